#include <devices/faulty_target.h>

namespace devices {

void FaultyTarget::take_due(Nanoseconds now) {
    for (; next_ < faults_.size() && faults_[next_].time <= now; ++next_) {
        const Fault& fault = faults_[next_];
        switch (fault.kind) {
        case Fault::Kind::SensorLost:
            lost_ = true;
            break;
        case Fault::Kind::SensorBack:
            lost_ = false;
            break;
        case Fault::Kind::NackBurst:
            refusals_left_ = fault.value;
            break;
        case Fault::Kind::CorruptByte:
            flip_next_ = static_cast<uint8_t>(fault.value);
            break;
        case Fault::Kind::SensorReset:
            sensor_.power_on_reset(fault.time);
            break;
        }
    }
}

bool FaultyTarget::start(bool read, Nanoseconds now) {
    take_due(now);
    const bool new_transfer = !in_transfer_;
    if (lost_) {
        return false;
    }
    if (new_transfer && refusals_left_ > 0) {
        --refusals_left_;
        return false;
    }
    in_transfer_ = sensor_.start(read, now);
    return in_transfer_;
}

bool FaultyTarget::write(uint8_t byte, Nanoseconds now) {
    take_due(now);
    return !lost_ && sensor_.write(byte, now);
}

uint8_t FaultyTarget::read(Nanoseconds now) {
    take_due(now);
    if (lost_) {
        return 0xFF; // nothing drives SDA: the master reads the pull-up
    }
    const auto byte = static_cast<uint8_t>(sensor_.read(now) ^ flip_next_);
    flip_next_ = 0;
    return byte;
}

void FaultyTarget::stop(Nanoseconds now) {
    take_due(now);
    if (in_transfer_) {
        sensor_.stop(now);
    }
    in_transfer_ = false;
}

} // namespace devices
