// The MPU-6050 register file and its gyroscope sample clock.
#include <devices/mpu6050.h>
#include <devices/mpu6050_registers.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

namespace devices {
namespace {

using namespace mpu6050_reg;

constexpr uint8_t FIRST_SENSOR_OUT = ACCEL_XOUT_H;
constexpr uint8_t LAST_SENSOR_OUT = 0x60;

constexpr uint8_t PWR_MGMT_1_SLEEP = 0x40;
constexpr uint8_t PWR_MGMT_1_DEVICE_RESET = 0x80;
constexpr uint8_t CONFIG_DLPF_CFG_MASK = 0x07;
constexpr unsigned FS_SEL_SHIFT = 3; // FS_SEL in GYRO_CONFIG, AFS_SEL in ACCEL_CONFIG
constexpr uint8_t FS_SEL_MASK = 0x03;
constexpr uint8_t INT_STATUS_DATA_RDY = 0x01;
constexpr uint8_t INT_STATUS_FIFO_OFLOW = 0x10;
constexpr uint8_t USER_CTRL_FIFO_EN = 0x40;
constexpr uint8_t USER_CTRL_FIFO_RESET = 0x04;
// FIFO_EN's bits for the part's own sensors (the low three are the I2C slaves').
constexpr uint8_t TEMP_FIFO_EN = 0x80;
constexpr uint8_t ACCEL_FIFO_EN = 0x08;
constexpr std::array<uint8_t, 3> GYRO_FIFO_EN{0x40, 0x20, 0x10}; // x, y, z
// The samples of one span that can still be in the FIFO after it (the smallest frame is 2 bytes).
constexpr Nanoseconds MOST_FIFO_SAMPLES = Mpu6050Fifo::CAPACITY / 2 + 1;

constexpr uint8_t POINTER_MASK = 0x7F;
constexpr std::size_t MOST_UNMODELLED = 20;
// Gyroscope output period: 8 kHz with the low-pass filter off (DLPF_CFG 0 or 7), else 1 kHz.
constexpr Nanoseconds UNFILTERED_OUTPUT_PERIOD = 125'000;
constexpr Nanoseconds FILTERED_OUTPUT_PERIOD = 1'000'000;
// LSB per degree per second for FS_SEL 0..3, and per g for AFS_SEL 0..3.
constexpr std::array<double, 4> SENSITIVITY{131.0, 65.5, 32.8, 16.4};
constexpr std::array<double, 4> ACCEL_SENSITIVITY{16384.0, 8192.0, 4096.0, 2048.0};
// TEMP_OUT of a part at 25 deg C: deg C = TEMP_OUT / 340 + 36.53.
constexpr int16_t TEMP_OUT_25C = -3920;
// The gyroscope's bandwidth by DLPF_CFG (7, reserved, as 0).
constexpr std::array<double, 8> BANDWIDTH_HZ{256.0, 188.0, 98.0, 42.0, 20.0, 10.0, 5.0, 256.0};
// The attitude is integrated in steps of this length.
constexpr Nanoseconds ATTITUDE_STEP = 1'000'000;
constexpr double PI = 3.14159265358979323846;

// The registers of what the model leaves out, by name.
struct Unmodelled {
    uint8_t first;
    uint8_t last;
    const char* name;
    bool reads_count;          // a read of it, too, asks for what is not there
    uint8_t modelled_bits = 0; // bits of it that the model does model
};
constexpr std::array<Unmodelled, 8> UNMODELLED{{
    {0x0D, 0x10, "SELF_TEST", true},
    {0x1F, 0x1F, "MOT_THR", false},
    {0x23, 0x23, "FIFO_EN", false, 0xF8},
    {0x24, 0x36, "I2C_MST", false},
    {0x37, 0x38, "INT_PIN_CFG/INT_ENABLE", false},
    {0x68, 0x68, "SIGNAL_PATH_RESET", false},
    {0x6A, 0x6A, "USER_CTRL", false, USER_CTRL_FIFO_EN | USER_CTRL_FIFO_RESET},
    {0x6C, 0x6C, "PWR_MGMT_2", false},
}};

bool read_only(uint8_t reg) {
    return reg == INT_STATUS || (reg >= FIRST_SENSOR_OUT && reg <= LAST_SENSOR_OUT) ||
           reg == WHO_AM_I;
}

int16_t to_raw(double rate, double lsb_per_dps) {
    const double scaled = std::clamp(std::round(rate * lsb_per_dps), -32768.0, 32767.0);
    return static_cast<int16_t>(scaled);
}

uint8_t next_register(uint8_t reg) {
    return static_cast<uint8_t>((reg + 1) & POINTER_MASK);
}

void put_word(std::array<uint8_t, 128>& registers, uint8_t reg, int16_t word) {
    const auto bits = static_cast<uint16_t>(word);
    registers.at(reg) = static_cast<uint8_t>(bits >> 8U);
    registers.at(reg + 1U) = static_cast<uint8_t>(bits & 0xFFU);
}

// `v` as the device sees it after the device turned by `rates` (deg/s) for `seconds`: a vector
// fixed in the world turns the other way in the device's frame (Rodrigues' formula).
std::array<double, 3> turned(const std::array<double, 3>& v, const Rates& rates, double seconds) {
    const std::array<double, 3> w{rates.x, rates.y, rates.z};
    const double norm = std::sqrt(w[0] * w[0] + w[1] * w[1] + w[2] * w[2]);
    if (norm == 0.0) {
        return v;
    }
    const double angle = -norm * PI / 180.0 * seconds;
    const std::array<double, 3> k{w[0] / norm, w[1] / norm, w[2] / norm};
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    const double dot = k[0] * v[0] + k[1] * v[1] + k[2] * v[2];
    const std::array<double, 3> cross{k[1] * v[2] - k[2] * v[1], k[2] * v[0] - k[0] * v[2],
                                      k[0] * v[1] - k[1] * v[0]};
    std::array<double, 3> out{};
    for (std::size_t i = 0; i < out.size(); ++i) {
        out.at(i) = v.at(i) * c + cross.at(i) * s + k.at(i) * dot * (1.0 - c);
    }
    return out;
}

} // namespace

Mpu6050::Mpu6050(MotionScenario scenario, uint8_t identity, const SensorProfile& profile)
    : scenario_(std::move(scenario)), identity_(identity), profile_(profile),
      ideal_(profile == SensorProfile{}), random_(profile.seed) {
    reset();
}

bool Mpu6050::start(bool read, Nanoseconds now) {
    if (!in_transaction_) {
        advance(now);
        publish();
        in_transaction_ = true;
    }
    pointer_next_ = !read;
    return true;
}

bool Mpu6050::write(uint8_t byte, Nanoseconds now) {
    if (pointer_next_) {
        pointer_ = static_cast<uint8_t>(byte & POINTER_MASK);
        pointer_next_ = false;
        return true;
    }
    write_register(pointer_, byte, now);
    pointer_ = next_register(pointer_);
    return true;
}

uint8_t Mpu6050::read(Nanoseconds /*now*/) {
    note_unmodelled(pointer_, std::nullopt);
    if (pointer_ == FIFO_R_W) {
        return fifo_.read(); // a burst read stays on the FIFO
    }
    const std::optional<uint8_t> special = read_special();
    const uint8_t value = special.value_or(registers_.at(pointer_));
    pointer_ = next_register(pointer_);
    return value;
}

std::optional<uint8_t> Mpu6050::read_special() {
    if (pointer_ >= ACCEL_XOUT_H && pointer_ <= ACCEL_ZOUT_L && !acceleration_out_) {
        publish_acceleration();
    }
    switch (pointer_) {
    case INT_STATUS: {
        const bool overflowed = fifo_.take_overflow();
        registers_[INT_STATUS] = static_cast<uint8_t>((data_ready_ ? INT_STATUS_DATA_RDY : 0U) |
                                                      (overflowed ? INT_STATUS_FIFO_OFLOW : 0U));
        data_ready_ = false;
        return std::nullopt;
    }
    case FIFO_COUNT_H:
        return fifo_.count_high();
    case FIFO_COUNT_L:
        return fifo_.count_low();
    default:
        return std::nullopt;
    }
}

void Mpu6050::stop(Nanoseconds /*now*/) {
    in_transaction_ = false;
    pointer_next_ = false;
}

void Mpu6050::power_on_reset(Nanoseconds at) {
    advance(at);
    reset();
    pointer_ = 0;
    pointer_next_ = false;
    in_transaction_ = false;
}

void Mpu6050::reset() {
    registers_.fill(0);
    registers_[PWR_MGMT_1] = PWR_MGMT_1_SLEEP;
    registers_[WHO_AM_I] = identity_;
    sample_ = {};
    sampled_ = false;
    data_ready_ = false;
    fifo_ = {};
    filter_.set(0); // CONFIG's reset value
}

void Mpu6050::write_register(uint8_t reg, uint8_t value, Nanoseconds now) {
    writes_.push_back({reg, value, now});
    note_unmodelled(reg, value);
    if (read_only(reg)) {
        return;
    }
    advance(now);
    if (reg == FIFO_R_W) {
        fifo_.push(std::array{value});
        return;
    }
    if (reg == USER_CTRL && (value & USER_CTRL_FIFO_RESET) != 0) {
        fifo_.reset(); // and the bit clears itself
        value = static_cast<uint8_t>(value & ~USER_CTRL_FIFO_RESET);
    }
    const bool was_asleep = asleep();
    registers_.at(reg) = value;
    if (reg == CONFIG && profile_.filter) {
        (void)filter_.at(scenario_, now); // the old setting up to now
        filter_.set(value & CONFIG_DLPF_CFG_MASK);
    }
    if (reg == PWR_MGMT_1 && (value & PWR_MGMT_1_DEVICE_RESET) != 0) {
        reset();
    } else if (was_asleep && !asleep()) {
        clock_ = now;
    }
}

void Mpu6050::advance(Nanoseconds now) {
    if (asleep()) {
        return;
    }
    const Nanoseconds period = sample_period();
    const Nanoseconds periods = (now - clock_) / period;
    if (periods < 1) {
        return;
    }
    // Without the FIFO only the latest sample is seen; with it, every one that can still be in it.
    const bool into_fifo = fifo_on();
    const Nanoseconds first =
        into_fifo ? std::max<Nanoseconds>(1, periods - MOST_FIFO_SAMPLES + 1) : periods;
    if (into_fifo && first > 1) {
        fifo_.overflow(); // the samples left out would have pushed everything out
    }
    const Nanoseconds start = clock_;
    for (Nanoseconds k = first; k <= periods; ++k) {
        take_sample(start + k * period);
    }
    if (scenario_.is_streamed()) {
        turn_to(clock_); // a stream keeps only its latest rows: the attitude keeps up with it
    }
}

void Mpu6050::take_sample(Nanoseconds t) {
    clock_ = t;
    const Rates truth = profile_.filter ? filter_.at(scenario_, clock_) : scenario_.rates(clock_);
    const Rates rates = measure(truth);
    sample_ = convert(rates);
    note_clipping(rates);
    sampled_ = true;
    data_ready_ = true;
    if (fifo_on()) {
        fill_fifo();
    }
}

bool Mpu6050::fifo_on() const {
    return (registers_[USER_CTRL] & USER_CTRL_FIFO_EN) != 0;
}

// The sample's registers that FIFO_EN selects, in register order.
void Mpu6050::fill_fifo() {
    const uint8_t selected = registers_[FIFO_EN];
    std::vector<uint8_t> frame;
    const auto put = [&frame](int16_t word) {
        const auto bits = static_cast<uint16_t>(word);
        frame.push_back(static_cast<uint8_t>(bits >> 8U));
        frame.push_back(static_cast<uint8_t>(bits & 0xFFU));
    };
    if ((selected & ACCEL_FIFO_EN) != 0) {
        for (const int16_t word : acceleration()) {
            put(word);
        }
    }
    if ((selected & TEMP_FIFO_EN) != 0) {
        put(TEMP_OUT_25C);
    }
    for (std::size_t axis = 0; axis < GYRO_FIFO_EN.size(); ++axis) {
        if ((selected & GYRO_FIFO_EN.at(axis)) != 0) {
            put(sample_.at(axis));
        }
    }
    fifo_.push(frame);
}

void Mpu6050::publish() {
    for (std::size_t i = 0; i < sample_.size(); ++i) {
        put_word(registers_, static_cast<uint8_t>(GYRO_XOUT_H + 2 * i), sample_.at(i));
    }
    put_word(registers_, TEMP_OUT_H, sampled_ ? TEMP_OUT_25C : int16_t{0});
    acceleration_out_ = false;
}

void Mpu6050::publish_acceleration() {
    acceleration_out_ = true;
    if (!sampled_) {
        return;
    }
    const Sample words = acceleration();
    for (std::size_t i = 0; i < words.size(); ++i) {
        put_word(registers_, static_cast<uint8_t>(ACCEL_XOUT_H + 2 * i), words.at(i));
    }
}

Mpu6050::Sample Mpu6050::acceleration() {
    turn_to(clock_);
    const auto afs_sel = (registers_[ACCEL_CONFIG] >> FS_SEL_SHIFT) & FS_SEL_MASK;
    const double lsb_per_g = ACCEL_SENSITIVITY.at(static_cast<std::size_t>(afs_sel));
    return {to_raw(up_[0], lsb_per_g), to_raw(up_[1], lsb_per_g), to_raw(up_[2], lsb_per_g)};
}

Rates Mpu6050::measure(const Rates& truth) {
    const double steered = scenario_.noise_dps(clock_);
    if (ideal_ && steered == 0.0) {
        return truth;
    }
    Rates rates = ideal_ ? truth : profile_.measured(truth);
    const auto dlpf = static_cast<std::size_t>(registers_[CONFIG] & CONFIG_DLPF_CFG_MASK);
    // The profile's density over the filter's bandwidth, and the noise a page steers, together.
    const double density_sigma = profile_.noise_density * std::sqrt(BANDWIDTH_HZ.at(dlpf));
    const double sigma = std::sqrt(density_sigma * density_sigma + steered * steered);
    if (sigma > 0.0) {
        rates.x += sigma * noise();
        rates.y += sigma * noise();
        rates.z += sigma * noise();
    }
    return rates;
}

// A standard normal draw (Box-Muller over the generator's raw bits, the same on every library).
double Mpu6050::noise() {
    constexpr double TWO_TO_53 = 9007199254740992.0;
    const auto uniform = [this] {
        return (static_cast<double>(random_() >> 11U) + 0.5) / TWO_TO_53; // in (0, 1)
    };
    const double u = uniform();
    const double v = uniform();
    return std::sqrt(-2.0 * std::log(u)) * std::cos(2.0 * PI * v);
}

void Mpu6050::note_unmodelled(uint8_t reg, std::optional<uint8_t> written) {
    for (const Unmodelled& u : UNMODELLED) {
        if (reg < u.first || reg > u.last ||
            (written ? (*written & ~u.modelled_bits) == 0 : !u.reads_count)) {
            continue;
        }
        char text[96];
        if (written) {
            std::snprintf(text, sizeof text,
                          "the sensor's %s (0x%02X) was written 0x%02X: not modelled", u.name, reg,
                          *written);
        } else {
            std::snprintf(text, sizeof text, "the sensor's %s (0x%02X) was read: not modelled",
                          u.name, reg);
        }
        if (std::find(unmodelled_.begin(), unmodelled_.end(), text) == unmodelled_.end() &&
            unmodelled_.size() < MOST_UNMODELLED) {
            unmodelled_.emplace_back(text);
        }
    }
}

void Mpu6050::note_clipping(const Rates& rates) {
    const auto fs_sel = (registers_[GYRO_CONFIG] >> FS_SEL_SHIFT) & FS_SEL_MASK;
    const double full_scale = 32767.0 / SENSITIVITY.at(static_cast<std::size_t>(fs_sel));
    const std::array<double, 3> values{rates.x, rates.y, rates.z};
    for (std::size_t i = 0; i < values.size(); ++i) {
        const bool clips = std::fabs(values.at(i)) > full_scale;
        const auto axis = static_cast<char>('x' + i);
        if (clips && clipping_open_.at(i)) {
            const auto open = std::find_if(clipping_.rbegin(), clipping_.rend(),
                                           [axis](const Clipping& c) { return c.axis == axis; });
            open->to = clock_;
        } else if (clips) {
            clipping_.push_back({axis, clock_, clock_});
        }
        clipping_open_.at(i) = clips;
    }
}

// Steps of ATTITUDE_STEP at the rates of each step's middle, then what is left.
void Mpu6050::turn_to(Nanoseconds t) {
    while (attitude_time_ < t) {
        const Nanoseconds step = std::min(ATTITUDE_STEP, t - attitude_time_);
        const Rates rates = scenario_.rates(attitude_time_ + step / 2);
        up_ = turned(up_, rates, static_cast<double>(step) / 1e9);
        attitude_time_ += step;
    }
}

bool Mpu6050::asleep() const {
    return (registers_[PWR_MGMT_1] & PWR_MGMT_1_SLEEP) != 0;
}

Nanoseconds Mpu6050::sample_period() const {
    const auto dlpf = registers_[CONFIG] & CONFIG_DLPF_CFG_MASK;
    const Nanoseconds output =
        (dlpf == 0 || dlpf == 7) ? UNFILTERED_OUTPUT_PERIOD : FILTERED_OUTPUT_PERIOD;
    const Nanoseconds nominal = output * (1 + registers_[SMPLRT_DIV]);
    if (profile_.clock_error == 0.0) {
        return nominal;
    }
    return static_cast<Nanoseconds>(
        std::llround(static_cast<double>(nominal) * (1.0 + profile_.clock_error)));
}

Mpu6050::Sample Mpu6050::convert(const Rates& rates) const {
    const auto fs_sel = (registers_[GYRO_CONFIG] >> FS_SEL_SHIFT) & FS_SEL_MASK;
    const double lsb_per_dps = SENSITIVITY.at(static_cast<std::size_t>(fs_sel));
    return {to_raw(rates.x, lsb_per_dps), to_raw(rates.y, lsb_per_dps),
            to_raw(rates.z, lsb_per_dps)};
}

} // namespace devices
