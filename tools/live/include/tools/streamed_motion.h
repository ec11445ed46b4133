// A motion scenario streamed by a producer (standard input, a FIFO, a TCP connection), its rows
// read as the run needs them with the file's rules and line limit. Input that breaks the rules
// ends the stream: the input is closed (a producer's connection with it), the reason is said,
// and the last rates hold, as at a normal end, which is said too.
#pragma once

#include "devices/motion_scenario.h"
#include "devices/scenario_reader.h"

#include <functional>
#include <memory>
#include <optional>
#include <streambuf>
#include <string>

namespace tools {

class StreamedMotion final : public devices::MotionScenario::RowSource {
  public:
    using Say = std::function<void(const std::string&)>;

    // `name` names the input in what is said.
    StreamedMotion(std::string name, std::unique_ptr<std::streambuf> input, Say say);

    std::optional<devices::MotionScenario::Row> next() override;

  private:
    void end(const std::string& why);

    std::string name_;
    std::unique_ptr<std::streambuf> input_;
    devices::ScenarioReader reader_;
    Say say_;
};

} // namespace tools
