#include "tools/outputs.h"

#include "tools/errors.h"
#include "tools/expectation_file.h"
#include "tools/golden_log.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <iostream>
#include <optional>
#include <string>
#include <system_error>
#include <utility>

namespace tools {
namespace {

// Whether two paths name one file: the same file when both exist (a link or a FIFO included:
// the library's equivalent() declines FIFOs), otherwise the same place once resolved. A
// character device (such as /dev/null) takes any number of writers. `-` is standard output for
// an output and standard input for an input, so it names one file only with another output's `-`.
bool same_file(const std::filesystem::path& a, const std::filesystem::path& b) {
    if (is_standard_output(a) || is_standard_output(b)) {
        return false;
    }
    struct stat first {};
    struct stat second {};
    if (::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0) {
        return first.st_dev == second.st_dev && first.st_ino == second.st_ino &&
               !S_ISCHR(first.st_mode);
    }
    std::error_code error;
    return std::filesystem::weakly_canonical(a, error) ==
           std::filesystem::weakly_canonical(b, error);
}

void refuse_clashes(const std::vector<std::pair<const char*, std::filesystem::path>>& outputs,
                    const std::vector<std::filesystem::path>& inputs) {
    for (std::size_t n = 0; n < outputs.size(); ++n) {
        const auto& [option, path] = outputs[n];
        for (const std::filesystem::path& input : inputs) {
            if (same_file(path, input)) {
                throw InputError(std::string(option) + " " + path.string() +
                                 " would overwrite an input");
            }
        }
        for (std::size_t m = n + 1; m < outputs.size(); ++m) {
            const bool both_standard =
                is_standard_output(path) && is_standard_output(outputs[m].second);
            if (both_standard || same_file(path, outputs[m].second)) {
                throw InputError(std::string(option) + " and " + outputs[m].first +
                                 " name one file: " + path.string());
            }
        }
    }
}

void commit_standard_output() {
    errno = 0;
    std::cout.flush();
    if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0 || !std::cout) {
        throw WriteError("cannot write standard output: " +
                         std::generic_category().message(errno != 0 ? errno : EIO));
    }
}

// Every output file a run may write, by its option.
std::array<std::pair<const char*, const std::optional<std::filesystem::path>*>, 5>
output_options(const RunOptions& options) {
    return {{{"--log", &options.log},
             {"--vcd", &options.vcd},
             {"--junit", &options.junit},
             {"--coverage", &options.coverage},
             {"--profile", &options.profile}}};
}

// The summary goes to standard output, unless an output file does: then to standard error.
std::ostream& summary_stream(const RunOptions& options) {
    const auto outputs = output_options(options);
    const bool taken = std::any_of(outputs.begin(), outputs.end(), [](const auto& output) {
        return *output.second && is_standard_output(**output.second);
    });
    return taken ? std::cerr : std::cout;
}

// What a report names of the run: its input files, and the scenario when it is built in.
std::vector<std::pair<std::string, std::string>>
run_properties(const RunOptions& options, const std::vector<std::filesystem::path>& inputs) {
    std::vector<std::pair<std::string, std::string>> properties;
    properties.reserve(inputs.size() + 1);
    for (const std::filesystem::path& input : inputs) {
        properties.emplace_back("input", input.string());
    }
    if (!options.scenario) {
        properties.emplace_back("scenario", "built in");
    }
    return properties;
}

} // namespace

Outputs::Outputs(const RunOptions& options, const std::vector<std::filesystem::path>& inputs,
                 std::string tool, std::ostream* summary_out)
    : summary_out_(summary_out != nullptr ? *summary_out : summary_stream(options)),
      summary_(summary_out_), junit_suite_{.tool = std::move(tool),
                                           .scenario = options.scenario ? options.scenario->string()
                                                                        : "built-in scenario",
                                           .properties = run_properties(options, inputs)} {
    std::vector<std::pair<const char*, std::filesystem::path>> files;
    for (const auto& [option, path] : output_options(options)) {
        if (*path) {
            files.emplace_back(option, **path);
        }
    }
    refuse_clashes(files, inputs);
    if (options.expect || options.expect_log) {
        std::vector<Expectation> all;
        if (options.expect) {
            all = read_expectations(*options.expect);
        }
        if (options.expect_log) {
            all.push_back(golden_log(*options.expect_log, options.tolerance_us * 1000));
        }
        expectations_ = std::make_unique<Expectations>(
            std::move(all), (options.expect ? *options.expect : *options.expect_log).string());
    }
    fanout_.add(summary_);
    if (options.log) {
        log_file_ = std::make_unique<OutputFile>(*options.log);
        log_ = std::make_unique<trace::EventLog>(log_file_->stream());
        fanout_.add(*log_);
    }
    if (options.vcd) {
        vcd_file_ = std::make_unique<OutputFile>(*options.vcd);
        vcd_ = std::make_unique<trace::VcdWriter>(vcd_file_->stream());
        fanout_.add(*vcd_);
    }
    if (expectations_) {
        fanout_.add(*expectations_);
    }
    // The reports written once the run has ended.
    for (const auto& [file, path] :
         {std::pair{&junit_file_, &options.junit}, std::pair{&coverage_file_, &options.coverage},
          std::pair{&profile_file_, &options.profile}}) {
        if (*path) {
            *file = std::make_unique<OutputFile>(**path);
        }
    }
}

void Outputs::write_image_reports(const RunReport& report) {
    for (const auto& [file, write] : {std::pair{coverage_file_.get(), &report.write_coverage},
                                      std::pair{profile_file_.get(), &report.write_profile}}) {
        if (file != nullptr && *write) {
            (*write)(file->stream());
        }
    }
}

void Outputs::stream_out() {
    summary_out_.flush();
    if (log_) {
        log_->hand_over();
    }
    if (vcd_) {
        vcd_->hand_over();
    }
    for (OutputFile* file : {log_file_.get(), vcd_file_.get()}) {
        if (file != nullptr) {
            file->stream_out();
        }
    }
}

void Outputs::commit() {
    const std::array<OutputFile*, 5> files{log_file_.get(), vcd_file_.get(), junit_file_.get(),
                                           coverage_file_.get(), profile_file_.get()};
    if (expectations_) {
        expectations_->verdict(summary_out_);
    }
    if (junit_file_ && expectations_) {
        write_junit(junit_file_->stream(), junit_suite_, *expectations_);
    }
    commit_standard_output();
    for (OutputFile* file : files) {
        if (file != nullptr) {
            file->finish();
        }
    }
    for (OutputFile* file : files) {
        if (file != nullptr) {
            file->put_in_place();
        }
    }
}

} // namespace tools
