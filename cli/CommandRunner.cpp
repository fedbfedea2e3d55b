#include "CommandRunner.h"

#include <sys/stat.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <QCoreApplication>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <future>
#include <iostream>
#include <map>
#include <memory>
#include <optional>

#include "CliCommands.h"
#include "CliOptions.h"
#include "CommandDocs.h"
#include "files/LiveTemporaries.h"
#include "live/DisplayCheck.h"
#include "live/WidgetApplication.h"
#include "media/FfmpegDiscovery.h"
#include "render/DSADisplay.h"
#include "render/DeterministicHashes.h"
#include "render/ParameterRecord.h"
#include "render/QtMessageFilter.h"
#include "report/ConsoleBroadcaster.h"
#include "report/ConsoleProgressBar.h"
#include "report/ProgressSink.h"
#include "settings/FieldText.h"
#include "settings/Version.h"

namespace fs = std::filesystem;

namespace {
// Colour on a stream only when it is a terminal that takes it: NO_COLOR (any
// non-empty value) and TERM=dumb switch it off.
bool colour_on(int fd)
{
    if (::isatty(fd) != 1) return false;
    const char* no_colour = std::getenv("NO_COLOR");
    if (no_colour && *no_colour) return false;
    const char* term = std::getenv("TERM");
    return !(term && std::string(term) == "dumb");
}

// The console of every command. With --quiet it prints only errors, and the plain
// lines (causes, diagnostics) once an error has been reported, those held before it
// first. It keeps the last status message, whatever was printed.
class CliConsole : public ConsoleBroadcaster {
public:
    explicit CliConsole(bool quiet)
        : ConsoleBroadcaster(std::cout, colour_on(STDOUT_FILENO), std::cerr, colour_on(STDERR_FILENO)),
          quiet_(quiet)
    {
    }

    void broadcast(const std::string& msg, const std::string& log_level) override
    {
        if (is_known_level(log_level)) last_status_ = msg;
        if (quiet_ && log_level != "error" && log_level != "except") return;
        if (log_level == "error") {
            for (const auto& line : held_) ConsoleBroadcaster::print_line(line);
            held_.clear();
        }
        ConsoleBroadcaster::broadcast(msg, log_level);
    }

    void print_line(const std::string& line) override
    {
        if (quiet_ && !saw_error())
            held_.push_back(line);
        else
            ConsoleBroadcaster::print_line(line);
    }

    const std::string& last_status() const { return last_status_; }

private:
    bool quiet_;
    std::vector<std::string> held_;
    std::string last_status_;
};

// The progress of an animation: the console bar on a terminal; else (a file, a pipe)
// a plain line at the start and at each quarter; nothing with --quiet.
class CliProgress : public ProgressSink {
public:
    explicit CliProgress(bool quiet)
        : mode_(quiet                          ? Mode::none
                : ::isatty(STDERR_FILENO) == 1 ? Mode::bar
                                               : Mode::plain)
    {
    }

    void set_bar_max(int64_t total) override
    {
        total_ = total;
        quarters_shown_ = 0;
        if (mode_ == Mode::bar) {
            bar_.reset();
            bar_.emplace("Saving video", total, std::cerr);
        } else if (mode_ == Mode::plain) {
            std::cerr << "Saving video: " << total << " frames" << std::endl;
        }
    }

    void update_bar(int64_t i, int64_t n) override
    {
        const int64_t done = i + 1;
        if (mode_ == Mode::bar && bar_) {
            if (done > bar_->count()) bar_->update(done - bar_->count());
            if (done >= n) bar_->close();
        } else if (mode_ == Mode::plain && n > 0) {
            while (quarters_shown_ < 4 && done * 4 >= (quarters_shown_ + 1) * n) {
                ++quarters_shown_;
                std::cerr << "Saving video: " << quarters_shown_ * 25 << "% (" << done << " of " << n
                          << " frames)" << std::endl;
            }
        }
    }

private:
    enum class Mode { none, bar, plain };
    Mode mode_;
    int64_t total_ = 0;
    int quarters_shown_ = 0;
    std::optional<ConsoleProgressBar> bar_;
};

// What tells that a file was written since: it appeared, or was replaced (a new
// inode), or its contents or metadata changed.
struct FileState {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    timespec modified{};
    timespec changed{};
};

FileState state_of(const std::string& path)
{
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
    return {true, st.st_dev, st.st_ino, st.st_mtim, st.st_ctim};
}

bool same_time(const timespec& a, const timespec& b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

bool written_since(const FileState& before, const FileState& after)
{
    if (!after.exists) return false;
    if (!before.exists) return true;
    return before.device != after.device || before.inode != after.inode ||
           !same_time(before.modified, after.modified) || !same_time(before.changed, after.changed);
}

// The record's command line: remake runs it without --record.
std::vector<std::string> recorded_arguments(const std::vector<std::string>& arguments)
{
    std::vector<std::string> kept;
    for (const auto& a : arguments)
        if (a != "--record") kept.push_back(a);
    return kept;
}

size_t edit_distance(const std::string& a, const std::string& b)
{
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            const size_t up = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = up;
        }
    }
    return row[b.size()];
}

// "Error: 'dsaa' is no command of orvanta-cli. Did you mean 'dsa'?" for a first word
// that names no command; none when it names one or is an option.
std::optional<std::string> unknown_command(CLI::App& app, const std::vector<std::string>& arguments)
{
    if (arguments.empty() || arguments.front().empty() || arguments.front().front() == '-')
        return std::nullopt;
    const std::string& word = arguments.front();
    std::string nearest;
    size_t best = std::string::npos;
    for (const CLI::App* cmd : app.get_subcommands([](CLI::App*) { return true; })) {
        if (cmd->get_name() == word) return std::nullopt;
        const size_t d = edit_distance(word, cmd->get_name());
        if (d < best) best = d, nearest = cmd->get_name();
    }
    std::string text = "Error: '" + word + "' is no command of orvanta-cli.";
    // A slip of a few letters; a word far from every command gets only the list.
    if (!nearest.empty() && best <= std::max<size_t>(2, nearest.size() / 3))
        text += " Did you mean '" + nearest + "'?";
    text += "\nRun 'orvanta-cli --help' for the commands.";
    return text;
}

// What the Qt application is given; it keeps references to them for its whole life.
int qt_argc = 1;
char* qt_argv[] = {const_cast<char*>("orvanta-cli"), nullptr};
}  // namespace

void add_console_options(CLI::App& cmd, CommandLine& line)
{
    cmd.add_flag("-q,--quiet", line.quiet,
                 "Print errors only (and their causes); the output, and info's summary, are still written");
}

int run_command(const CommandLine& line, const CommandSteps& steps)
{
    CliConsole console(line.quiet);
    DSADisplay renderer;
    renderer.broadcaster = &console;
    const RecordingOptions& rec = *steps.recording;

    if (line.must_write) {
        if (!steps.writes_output) {
            console.broadcast("The record's command line writes no output, so it cannot remake " +
                                  line.must_write->string() + ".",
                              "error");
            return kExitFailed;
        }
        const fs::path writes = fs::absolute(rec.output).lexically_normal();
        if (writes != *line.must_write) {
            console.broadcast("The record's command line writes " + writes.string() +
                                  ", not the recorded output " + line.must_write->string() + ".",
                              "error");
            return kExitFailed;
        }
    }

    // The inputs are hashed for the record on threads of their own while they are loaded
    // and the output is made: a day's recording takes about as long to hash as the run
    // takes to load it. A file the loader refuses is never asked for.
    std::map<std::string, std::shared_future<std::string>> input_hashes;
    if (rec.record && steps.writes_output)
        for (const std::string& path : rec.files)
            input_hashes.emplace(path, std::async(std::launch::async, [path] { return file_sha256(path); }));

    if (steps.prepare) steps.prepare(renderer);
    apply_join_option(rec.join, renderer);
    renderer.load_eeg_data(rec.files);
    if (!renderer.eegData) return kExitFailed;
    if (steps.applies_options) {
        if (!apply_recording_options(rec, renderer)) return kExitFailed;
    } else {
        renderer.outputFileName = rec.output;
    }
    if (steps.configure) steps.configure(renderer);
    if (steps.finds_ffmpeg && renderer.get_ouput_file_ending() == "mp4") {
        // As the window does at start-up; its lines go with the diagnostics.
        std::ostream silent(nullptr);
        if (const auto ffmpeg =
                find_ffmpeg(FfmpegSearchEnvironment::from_process(), line.quiet ? silent : std::cerr))
            renderer.set_ffmpeg_location(*ffmpeg);
    }

    const FileState before = state_of(rec.output);
    CliProgress progress(line.quiet);
    steps.submit(renderer, &progress);
    if (console.saw_error()) return kExitFailed;
    if (!steps.writes_output) return kExitDone;
    if (!written_since(before, state_of(rec.output))) {
        // The operation told why in a line that is no error ("Start Time is after the
        // end of the case"): exit 0 must mean the output is there.
        console.broadcast(rec.output + " was not written: " + console.last_status(), "error");
        return kExitFailed;
    }
    if (!rec.record) return kExitDone;

    nlohmann::json request = {{"command", steps.name}};
    if (steps.request) request.update(steps.request());
    try {
        const auto hashed = [&input_hashes](const std::string& path) {
            const auto found = input_hashes.find(path);
            return found != input_hashes.end() ? found->second.get() : file_sha256(path);
        };
        const auto record = parameter_record(renderer, rec.output, request,
                                             recorded_arguments(line.arguments), fs::current_path(), hashed);
        write_parameter_record(rec.output, record);
    } catch (const std::exception& e) {
        console.broadcast(std::string("The parameter record could not be written: ") + e.what(), "error");
        return kExitFailed;
    }
    console.broadcast("Parameter record written to " + record_path(rec.output).string(), "info");
    return kExitDone;
}

int run_command_line(const std::vector<std::string>& arguments, const std::optional<fs::path>& must_write)
{
    CommandLine line;
    line.arguments = arguments;
    line.must_write = must_write;
    CLI::App app{"Orvanta: turn frontal EEG recordings (EDF) into density spectral arrays (DSA).\n"
                 "Every command reads the EDF files of one case, joined in sorted path order, and\n"
                 "starts from the window's defaults (channel L1, start 20 min, 20-minute window of\n"
                 "2.5 s epochs, 0 to 40 Hz, -40 to 5 dB, 1080p)."};
    app.name("orvanta-cli");
    app.set_version_flag("--version", std::string("orvanta-cli ") + kOrvantaVersion);
    app.require_subcommand(1);
    app.footer("Run 'orvanta-cli COMMAND --help' for the options of one command.\n\n"
               "Examples:\n"
               "  orvanta-cli info case/*.edf\n"
               "  orvanta-cli dsa case/*.edf -o case.png                 still DSA image, 1920x1080\n"
               "  orvanta-cli dsa case.edf -o case.svg --start 45 --channel R1\n"
               "  orvanta-cli dsa case.edf -o case.mp4 --start 55 --sef --sound  DSA video from minute 55\n"
               "  orvanta-cli csv case/*.edf -o case.csv                 DSA matrix as a table\n"
               "  orvanta-cli csv case.edf -o samples.csv --table time   the channel's samples in uV\n"
               "  orvanta-cli spectrogram case.edf -o terrain.png        3D terrain of the window\n"
               "  orvanta-cli spectrogram case.edf -o terrain.stl        the same as an STL mesh\n"
               "  orvanta-cli annotations case/*.edf -o events.csv       the EDF+ annotations\n"
               "  orvanta-cli trends case/*.edf -o trends.csv            SEF, band powers, BSR per epoch\n"
               "  orvanta-cli remake case.csv.json                       make a recorded output again\n"
               "  orvanta-cli batch cases.csv -o out --jobs 8            every case of a manifest\n\n"
               "Streams: each output goes to its file, info's summary to standard output; status\n"
               "lines (File Loaded, Image Generated, warnings) to standard output; errors, their\n"
               "causes, the loader's and ffmpeg's diagnostics and the progress to standard error\n"
               "(a bar on a terminal, else a line per quarter). --quiet keeps errors only;\n"
               "NO_COLOR or TERM=dumb turn colour off.\n\n"
               "Exit status: 0 the output was written (remake: with the recorded bytes); 1 the\n"
               "operation failed and wrote nothing (the reason on standard error); 2 bad usage;\n"
               "3 remake made the output but its bytes differ from the recorded output's.");
    // Stopped by a signal mid-write, leave no temporary file beside the output.
    remove_temporaries_on_termination_signals();
    add_info_command(app, line);
    add_dsa_command(app, line);
    add_csv_command(app, line);
    add_spectrogram_command(app, line);
    add_annotations_command(app, line);
    add_trends_command(app, line);
    add_remake_command(app, line);
    add_batch_command(app, line);
    add_documentation_commands(app, line.run);

    if (const auto problem = unknown_command(app, arguments)) {
        std::cerr << *problem << std::endl;
        return kExitUsage;
    }
    try {
        // CLI11 takes a vector of arguments last first.
        std::vector<std::string> reversed(arguments.rbegin(), arguments.rend());
        app.parse(reversed);
    } catch (const CLI::ParseError& e) {
        if (must_write && e.get_exit_code() == static_cast<int>(CLI::ExitCodes::Success)) {
            // --help or --version: a line that writes nothing.
            std::cerr << "Error: the record's command line writes no output, so it cannot remake "
                      << must_write->string() << "." << std::endl;
            return kExitFailed;
        }
        return app.exit(e) == 0 ? kExitDone : kExitUsage;
    }

    // Qt's own notices (a missing XDG_RUNTIME_DIR, fonts) are no errors.
    if (line.quiet)
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
            if (type == QtCriticalMsg || type == QtFatalMsg) std::cerr << message.toStdString() << std::endl;
        });
    // Drawing needs a QApplication; without a display it runs on the offscreen platform.
    // The tables and the summary draw nothing and start faster without it. Only --play
    // shows a window, on the display that the environment names.
    std::unique_ptr<QCoreApplication> qt;
    if (app.got_subcommand("dsa") || app.got_subcommand("spectrogram") || app.got_subcommand("batch")) {
        if (app.got_subcommand("dsa") && app.get_subcommand("dsa")->count("--play") > 0) {
            if (const auto problem = display_problem("--play", true)) {
                std::cerr << "Error: " << *problem << std::endl;
                return kExitFailed;
            }
        } else if (!std::getenv("QT_QPA_PLATFORM")) {
            ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        }
        if (!line.quiet) drop_runtime_dir_warning();
        use_deterministic_hashes();
        if (!QCoreApplication::instance()) qt = make_widget_application(qt_argc, qt_argv);
    }
    try {
        return line.run();
    } catch (const FieldError& e) {
        std::cerr << "Error: " << usage_text(e) << std::endl;
        return kExitUsage;
    } catch (const std::exception& e) {
        std::cerr << "Error: " << e.what() << std::endl;
        return kExitFailed;
    }
}
