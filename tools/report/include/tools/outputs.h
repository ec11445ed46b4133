// Where a run's events go: the person's summary on standard output, and the event log and the
// waveform trace when asked for; an output named `-` takes standard output, and the summary then
// goes to standard error. Nothing is put in place before the run has ended and every
// byte is written.
#pragma once

#include "tools/expectations.h"
#include "tools/fanout.h"
#include "tools/junit_report.h"
#include "tools/output_file.h"
#include "tools/run_options.h"
#include "tools/run_report.h"
#include "tools/summary.h"
#include "trace/event_log.h"
#include "trace/vcd_writer.h"

#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace tools {

class Outputs {
  public:
    // Refuses (InputError) an output path that is one of `inputs` or another output, then
    // creates the files (WriteError when one cannot be). `tool` names the tool in a report. The
    // summary goes to `summary_out` when given.
    Outputs(const RunOptions& options, const std::vector<std::filesystem::path>& inputs,
            std::string tool = {}, std::ostream* summary_out = nullptr);

    trace::Sink& sink() { return fanout_; }
    Summary& summary() { return summary_; }
    // Whether the run showed what its expectations (--expect) say; true without any.
    [[nodiscard]] bool as_expected() const { return !expectations_ || expectations_->all_held(); }
    // What is written so far, out to the outputs that are written directly and to the summary:
    // for a paced run, before it waits.
    void stream_out();
    // Once the run has ended, before commit(): what the image ran, into the --coverage file, and
    // its cycles by call stack, into the --profile file, as the run's report writes them.
    void write_image_reports(const RunReport& report);
    // Once the run has ended: the summary (and the expectations' verdict after it) and every file
    // written out, and only then the files put in place; WriteError naming the first that could not
    // be written, and why, with no file put in place.
    void commit();

  private:
    std::ostream& summary_out_;
    Summary summary_;
    std::unique_ptr<OutputFile> log_file_;
    std::unique_ptr<OutputFile> vcd_file_;
    std::unique_ptr<trace::EventLog> log_;
    std::unique_ptr<trace::VcdWriter> vcd_;
    std::unique_ptr<Expectations> expectations_;
    std::unique_ptr<OutputFile> junit_file_;
    std::unique_ptr<OutputFile> coverage_file_;
    std::unique_ptr<OutputFile> profile_file_;
    JUnitSuite junit_suite_;
    Fanout fanout_;
};

} // namespace tools
