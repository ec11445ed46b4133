// The firmware probe reads each report field from the global of its own name, finds each global
// once, and tells of every global the firmware lacks, by name, once, reading it as zero.
#include "support/recorder.h"
#include "support/row_name.h"
#include "tools/firmware_probe.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

// A firmware's globals as named byte blocks; addresses are positions in a list of blocks.
class FakeMemory final : public tools::FirmwareMemory {
  public:
    template <typename T> void put(const std::string& name, T value) {
        std::vector<std::byte> bytes(sizeof value);
        std::memcpy(bytes.data(), &value, sizeof value);
        index_[name] = blocks_.size();
        blocks_.push_back(std::move(bytes));
    }
    void make_unreadable(const std::string& name) { unreadable_.insert(index_.at(name)); }

    [[nodiscard]] std::optional<Address> find(std::string_view name, size_t size) const override {
        ++lookups_;
        const auto it = index_.find(std::string(name));
        if (it == index_.end() || blocks_[it->second].size() != size) {
            return std::nullopt;
        }
        return it->second;
    }
    bool read(Address address, void* out, size_t size) const override {
        if (unreadable_.contains(address)) {
            return false;
        }
        std::memcpy(out, blocks_.at(address).data(), size);
        return true;
    }
    [[nodiscard]] int lookups() const { return lookups_; }

  private:
    std::map<std::string, size_t> index_;
    std::vector<std::vector<std::byte>> blocks_;
    std::set<Address> unreadable_;
    mutable int lookups_ = 0;
};

// Every global but those in `left_out`, each with a value of its own, so that a field read from
// the wrong global shows.
void put_all(FakeMemory& memory, const std::set<std::string>& left_out = {}) {
    const auto put = [&](const std::string& name, auto value) {
        if (!left_out.contains(name)) {
            memory.put(name, value);
        }
    };
    put("min_zval", int16_t{-3});
    put("max_zval", int16_t{4});
    put("min_yval", int16_t{-5});
    put("max_yval", int16_t{6});
    put("Gx", 1.5F);
    put("Gy", -2.5F);
    put("Gz", 3.25F);
    put("newzval", int16_t{7});
    put("newyval", int16_t{-8});
    put("movFB", int16_t{900});
    put("movLR", int16_t{-1000});
    put("BV", int16_t{3});
}

// Told of PA8 edges and bytes, the probe tells its sink the band and the state at their times;
// the lookups happen once, however many events follow.
TEST(FirmwareProbe, EachFieldComesFromItsOwnGlobalFoundOnce) {
    FakeMemory memory;
    put_all(memory);
    std::vector<std::string> warnings;
    support::Recorder out;
    tools::FirmwareProbe probe(
        memory, [&](const std::string& text) { warnings.push_back(text); }, out);
    probe.pa8(10, true);
    probe.tx(20, 0x01, 104'000'000);
    probe.tx(30, 0x01, 104'000'000);
    probe.pa8(40, false);

    const trace::Band band{.min_z = -3, .max_z = 4, .min_y = -5, .max_y = 6};
    ASSERT_EQ(out.bands.size(), 2U);
    EXPECT_EQ(out.bands[0].time, 10);
    EXPECT_EQ(out.bands[0].band, band);
    EXPECT_EQ(out.bands[1].time, 40);
    const trace::Variables state{.gx = 1.5F,
                                 .gy = -2.5F,
                                 .gz = 3.25F,
                                 .newzval = 7,
                                 .newyval = -8,
                                 .movFB = 900,
                                 .movLR = -1000,
                                 .BV = 3};
    ASSERT_EQ(out.states.size(), 2U);
    EXPECT_EQ(out.states[0].time, 20);
    EXPECT_EQ(out.states[0].vars, state);
    EXPECT_EQ(out.states[1].time, 30);
    EXPECT_TRUE(out.levels.empty() && out.bytes.empty()) << "the events themselves are not its";
    EXPECT_EQ(memory.lookups(), 12);
    EXPECT_TRUE(warnings.empty());
    EXPECT_TRUE(probe.absent().empty());
}

struct MissingCase {
    std::string name;
    std::vector<std::string> absent; // the globals the firmware lacks, in the probe's order
};

class FirmwareProbeMissing : public testing::TestWithParam<MissingCase> {};

// A global the firmware lacks reads as 0 and is told of once, by name, however often it is read;
// the others still read their own values.
TEST_P(FirmwareProbeMissing, AbsentGlobalReadsZeroAndIsToldOfOnceByName) {
    const std::set<std::string> absent(GetParam().absent.begin(), GetParam().absent.end());
    FakeMemory memory;
    put_all(memory, absent);
    FakeMemory full;
    put_all(full);
    std::vector<std::string> warnings;
    support::Recorder out;
    const tools::FirmwareProbe probe(
        memory, [&](const std::string& text) { warnings.push_back(text); }, out);
    const tools::FirmwareProbe reference(
        full, [](const std::string& /*text*/) {}, out);
    (void)probe.current_band();
    (void)probe.current_variables();

    EXPECT_EQ(probe.absent(), GetParam().absent);
    ASSERT_EQ(warnings.size(), GetParam().absent.size());
    for (size_t n = 0; n < warnings.size(); ++n) {
        EXPECT_NE(warnings[n].find(GetParam().absent[n]), std::string::npos) << warnings[n];
    }
    const auto pick = [&](const std::string& name, auto own, auto zero) {
        return absent.contains(name) ? zero : own;
    };
    const trace::Band want = reference.current_band();
    const trace::Band band = probe.current_band();
    EXPECT_EQ(band.min_z, pick("min_zval", want.min_z, int16_t{0}));
    EXPECT_EQ(band.max_z, pick("max_zval", want.max_z, int16_t{0}));
    EXPECT_EQ(band.min_y, pick("min_yval", want.min_y, int16_t{0}));
    EXPECT_EQ(band.max_y, pick("max_yval", want.max_y, int16_t{0}));
    const trace::Variables wv = reference.current_variables();
    const trace::Variables v = probe.current_variables();
    EXPECT_EQ(v.gx, pick("Gx", wv.gx, 0.0F));
    EXPECT_EQ(v.gy, pick("Gy", wv.gy, 0.0F));
    EXPECT_EQ(v.gz, pick("Gz", wv.gz, 0.0F));
    EXPECT_EQ(v.newzval, pick("newzval", wv.newzval, int16_t{0}));
    EXPECT_EQ(v.newyval, pick("newyval", wv.newyval, int16_t{0}));
    EXPECT_EQ(v.movFB, pick("movFB", wv.movFB, int16_t{0}));
    EXPECT_EQ(v.movLR, pick("movLR", wv.movLR, int16_t{0}));
    EXPECT_EQ(v.BV, pick("BV", wv.BV, int16_t{0}));
}

INSTANTIATE_TEST_SUITE_P(
    Table, FirmwareProbeMissing,
    testing::Values(MissingCase{"OneBandEdge", {"max_yval"}}, MissingCase{"OneRate", {"Gx"}},
                    MissingCase{"RateAndMappingStateDroppedByTheLinker",
                                {"Gx", "newzval", "newyval"}},
                    MissingCase{"Everything",
                                {"min_zval", "max_zval", "min_yval", "max_yval", "Gx", "Gy", "Gz",
                                 "newzval", "newyval", "movFB", "movLR", "BV"}}),
    support::RowName{});

// A global found but not readable (outside the memory) reads as 0 without a warning: it exists.
TEST(FirmwareProbe, UnreadableGlobalReadsZero) {
    FakeMemory memory;
    put_all(memory);
    memory.make_unreadable("movFB");
    std::vector<std::string> warnings;
    support::Recorder out;
    const tools::FirmwareProbe probe(
        memory, [&](const std::string& text) { warnings.push_back(text); }, out);
    EXPECT_EQ(probe.current_variables().movFB, 0);
    EXPECT_EQ(probe.current_variables().movLR, -1000);
    EXPECT_TRUE(warnings.empty());
}

} // namespace
