#include "support/fake_gyro.h"

#include <algorithm>

namespace support {
namespace {

constexpr uint8_t WHO_AM_I = 0x75;
constexpr uint8_t GYRO_FIRST = 0x43;
constexpr uint8_t GYRO_LAST = 0x48;

} // namespace

std::vector<Transaction> FakeGyro::writes() const {
    std::vector<Transaction> out;
    std::copy_if(transactions_.begin(), transactions_.end(), std::back_inserter(out),
                 [](const Transaction& t) { return !t.read; });
    return out;
}

bool FakeGyro::start(bool read, devices::Nanoseconds now) {
    if (!open_) {
        transactions_.push_back({.read = false, .reg = 0, .data = {}, .start = now, .stop = 0});
        open_ = true;
        register_written_ = false;
    }
    if (read) {
        transactions_.back().read = true;
        transactions_.back().data.clear();
        if (pointer_ == GYRO_FIRST) {
            ++sample_reads_;
        }
    }
    return true;
}

bool FakeGyro::write(uint8_t byte, devices::Nanoseconds /*now*/) {
    auto& transaction = transactions_.back();
    if (!register_written_) {
        transaction.reg = byte;
        pointer_ = byte;
        register_written_ = true;
        return true;
    }
    transaction.data.push_back(byte);
    ++pointer_;
    return true;
}

uint8_t FakeGyro::read(devices::Nanoseconds /*now*/) {
    uint8_t value = 0;
    if (pointer_ == WHO_AM_I) {
        value = identity_;
    } else if (pointer_ >= GYRO_FIRST && pointer_ <= GYRO_LAST && !samples_.empty()) {
        const auto index = std::min(sample_reads_ - 1, samples_.size() - 1);
        value = samples_[index].at(pointer_ - GYRO_FIRST);
    }
    transactions_.back().data.push_back(value);
    ++pointer_;
    return value;
}

void FakeGyro::stop(devices::Nanoseconds now) {
    if (open_) {
        transactions_.back().stop = now;
    }
    open_ = false;
}

} // namespace support
