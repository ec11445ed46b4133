#include "tools/campaign.h"

#include "tools/command_line.h"
#include "tools/errors.h"
#include "tools/interrupt.h"
#include "tools/output_file.h"
#include "tools/scratch_folder.h"

#include <fmt/format.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <sstream>
#include <system_error>
#include <thread>
#include <vector>

extern char** environ; // NOLINT(readability-redundant-declaration): POSIX declares it nowhere

namespace tools {
namespace {

namespace fs = std::filesystem;

// How often the wait for the runs looks whether one ended or a signal came.
constexpr std::chrono::milliseconds WAIT_POLL{1};

// A scratch folder for the runs' outputs: run `n`'s of `kind` as "n.kind".
class Scratch {
  public:
    [[nodiscard]] fs::path file(std::size_t run, const char* kind) const {
        return folder_.file(fmt::format("{}.{}", run, kind));
    }

  private:
    ScratchFolder folder_{"campaign"};
};

std::string text_of(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Starts this program on run `n`'s scenario, its output and errors into the scratch folder.
pid_t start(const std::vector<std::string>& arguments, const Scratch& scratch, std::size_t n) {
    posix_spawn_file_actions_t files{};
    posix_spawn_file_actions_init(&files);
    const std::string out = scratch.file(n, "out").string();
    const std::string err = scratch.file(n, "err").string();
    posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, out.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&files, STDERR_FILENO, err.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 1);
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int error = posix_spawn(&pid, "/proc/self/exe", &files, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&files);
    if (error != 0) {
        throw WriteError("cannot start a run: " + std::generic_category().message(error));
    }
    return pid;
}

int status_of(int raw) {
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
}

// Runs every scenario, at most `at_once` at a time; the exit status of each. A signal to end is
// passed on to the runs under way, each of which then ends where it has got to, and no other
// is started.
std::vector<int> run_all(const RunOptions& options, const Scratch& scratch) {
    const std::size_t at_once = std::max(1U, std::thread::hardware_concurrency());
    std::vector<int> statuses(options.campaign.size(), 0);
    std::map<pid_t, std::size_t> running;
    bool passed_on = false;
    for (std::size_t next = 0; next < options.campaign.size() || !running.empty();) {
        while (next < options.campaign.size() && running.size() < at_once &&
               interrupt_signal() == 0) {
            // The arguments given, and which run this is: it takes its scenario from them.
            std::vector<std::string> arguments = invocation();
            arguments.insert(arguments.end(), {"--campaign-run", std::to_string(next)});
            if (options.junit) {
                arguments.insert(arguments.end(),
                                 {"--campaign-report", scratch.file(next, "xml").string()});
            }
            running.emplace(start(arguments, scratch, next), next);
            ++next;
        }
        if (running.empty()) {
            break; // interrupted before the rest started
        }
        int raw = 0;
        const pid_t ended = waitpid(-1, &raw, WNOHANG);
        if (ended < 0 && errno != EINTR) {
            throw WriteError("cannot wait for a run: " + std::generic_category().message(errno));
        }
        if (const auto it = running.find(ended); it != running.end()) {
            statuses[it->second] = status_of(raw);
            running.erase(it);
        } else if (ended <= 0) {
            if (const int signal = interrupt_signal(); signal != 0 && !passed_on) {
                passed_on = true;
                for (const auto& [pid, run] : running) {
                    (void)kill(pid, signal);
                }
            }
            std::this_thread::sleep_for(WAIT_POLL);
        }
    }
    return statuses;
}

// The line of the summary that says where the run ended, and the verdict's, if any.
std::string run_line(const std::string& out) {
    std::string ended;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with("expectations: ")) {
            return ended + "; " + line.substr(0, line.find(" held") + 5);
        }
        const std::size_t start = line.find_first_not_of(' ');
        const bool halted = line.find(" s  halted in ") != std::string::npos;
        if (start != std::string::npos &&
            (halted || (line.find(" s  end of run") != std::string::npos && ended.empty()))) {
            ended = line.substr(start); // a halt says more than the end that follows it
        }
    }
    return ended;
}

// What a run's verdict says did not hold: its lines from the first failure on, pass lines left
// out.
std::string failures(const std::string& out) {
    const std::size_t first = out.find("\n  FAIL  ");
    if (first == std::string::npos) {
        return {};
    }
    std::string kept;
    std::istringstream lines(out.substr(first + 1));
    for (std::string line; std::getline(lines, line);) {
        if (!line.starts_with("  pass  ")) {
            kept += "  " + line + "\n";
        }
    }
    return kept;
}

// The runs' reports as one: each one's suite, numbered in order.
void merge_reports(const RunOptions& options, const Scratch& scratch) {
    OutputFile report(*options.junit);
    report.stream() << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<testsuites>\n";
    for (std::size_t n = 0; n < options.campaign.size(); ++n) {
        const std::string xml = text_of(scratch.file(n, "xml"));
        const std::size_t begin = xml.find("  <testsuite ");
        const std::size_t end = xml.rfind("</testsuites>");
        if (begin == std::string::npos || end == std::string::npos) {
            continue; // the run failed before its report: its line says why
        }
        std::string suite = xml.substr(begin, end - begin);
        const std::size_t id = suite.find(" id=\"0\"");
        suite.replace(id, 7, fmt::format(" id=\"{}\"", n));
        report.stream() << suite;
    }
    report.stream() << "</testsuites>\n";
    report.finish();
    report.put_in_place();
}

// A run's lines on standard error, each naming its scenario once.
void say_errors(const std::string& tool, const std::string& scenario, const std::string& err) {
    std::istringstream lines(err);
    for (std::string line; std::getline(lines, line);) {
        const std::string own = tool + ": ";
        const std::string text = line.starts_with(own) ? line.substr(own.size()) : line;
        say(tool,
            text.starts_with(scenario) ? text : std::string(scenario).append(": ").append(text));
    }
}

int worst(const std::vector<int>& statuses) {
    for (const int status : statuses) {
        if (status != 0 && status != EXIT_EXPECTATIONS) {
            return status;
        }
    }
    return std::any_of(statuses.begin(), statuses.end(),
                       [](int status) { return status == EXIT_EXPECTATIONS; })
               ? EXIT_EXPECTATIONS
               : 0;
}

} // namespace

int run_campaign(const RunOptions& options, const std::string& tool) {
    catch_interrupts();
    const Scratch scratch;
    const std::vector<int> statuses = run_all(options, scratch);
    // The lines go where the summary would: standard error when the report takes the output.
    std::ostream& lines =
        options.junit && is_standard_output(*options.junit) ? std::cerr : std::cout;
    std::size_t held = 0;
    for (std::size_t n = 0; n < statuses.size(); ++n) {
        const std::string out = text_of(scratch.file(n, "out"));
        const int status = statuses[n];
        held += status == 0 ? 1 : 0;
        const std::string ended = run_line(out);
        lines << options.campaign[n].string() << ": " << (ended.empty() ? "did not run" : ended)
              << (status == 0 || status == EXIT_EXPECTATIONS ? ""
                                                             : fmt::format(" (status {})", status))
              << "\n"
              << failures(out);
        say_errors(tool, options.campaign[n].string(), text_of(scratch.file(n, "err")));
    }
    lines << (options.expect
                  ? fmt::format("{} scenarios: {} as expected, {} not\n", statuses.size(), held,
                                statuses.size() - held)
                  : fmt::format("{} scenarios run, {} ended as asked\n", statuses.size(), held));
    if (options.junit) {
        merge_reports(options, scratch);
    }
    lines.flush();
    if (!lines) {
        throw WriteError("cannot write the campaign's lines");
    }
    if (const int signal = interrupt_signal(); signal != 0) {
        return 128 + signal;
    }
    return worst(statuses);
}

} // namespace tools
