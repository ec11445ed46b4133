// A run of the firmware for Python, on the simulated board or the emulated one: its options as
// the tools take them on their command line (so that they mean the same and are refused in the
// same words), the motion given as a scenario's text or named by the options, the summary kept
// as text, every event recorded, and expectations checked afterwards against the recording.
#pragma once

#include "recording.h"
#include "tools/run_report.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace motion_py {

enum class Board { Simulated, Emulated };

struct Run {
    tools::RunReport report;
    std::string summary;
    std::shared_ptr<const Recording> recording;
};

// The scenario's text (its CSV), when the motion is not a file the arguments name.
struct Motion {
    std::optional<std::string> csv;
    std::string name = "scenario"; // names it in a message
};

// One run from reset; tools::InputError for bad arguments, motion or image (in the tools'
// words), tools::WriteError for an output that could not be written. Runs take turns: the
// simulation is one per process.
Run run_firmware(Board board, const std::vector<std::string>& args, const Motion& motion);

struct Verdict {
    struct Result {
        std::string expectation; // "line N: TEXT"
        bool held;
        std::string why;    // when it did not hold
        std::string events; // the events around the one that broke it, one a line
    };
    bool held;
    std::string text; // as the tools show it after the summary
    std::vector<Result> results;
};

// The expectations in `text` (the expectation file's language), or in the file `file`, checked
// against a run's events; tools::InputError for a line that is no expectation.
Verdict check(const Recording& recording, const std::string& text);
Verdict check_file(const Recording& recording, const std::string& file);
// The run's events against a stored event log, each time within `tolerance_us`.
Verdict check_log(const Recording& recording, const std::string& file, int64_t tolerance_us);

} // namespace motion_py
