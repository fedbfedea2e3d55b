#pragma once
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace CLI {
class App;
}
class DSADisplay;
class ProgressSink;
struct RecordingOptions;

// The exit codes of every command.
inline constexpr int kExitDone = 0;    // the output was written (remake: with the recorded bytes)
inline constexpr int kExitFailed = 1;  // the operation failed: nothing written, the reason on stderr
inline constexpr int kExitUsage = 2;   // bad usage: nothing read, nothing written
inline constexpr int kExitRemadeDiffers =
    3;  // remake: the output was made, its bytes differ from the record's

// One command line being parsed and run, and what every command reads of it: made by
// run_command_line for each line (remake's own included), never global.
struct CommandLine {
    std::vector<std::string> arguments;  // after the program's name
    // Set by remake: the output that the line must write (absolute, normalised); a line
    // that writes another file, or none, is refused before anything runs.
    std::optional<std::filesystem::path> must_write;
    bool quiet = false;        // --quiet: errors and their causes only
    std::function<int()> run;  // the chosen command's work, set by its callback
};

// Adds the options every command takes: --quiet.
void add_console_options(CLI::App& cmd, CommandLine& line);

// What one command does inside the preamble and the end that all commands share.
struct CommandSteps {
    std::string name;                             // the record's "command"
    const RecordingOptions* recording = nullptr;  // files, output, channel, Advanced fields, --record
    bool applies_options = true;                  // false: only the files and the output (info, annotations)
    bool finds_ffmpeg = false;                    // an MP4 output looks ffmpeg up first, as the window does
    bool writes_output = true;                    // false: info, --play
    std::function<void(DSADisplay&)> prepare;     // settings set before the files are loaded
    std::function<void(DSADisplay&)> configure;   // after the options are applied
    std::function<void(DSADisplay&, ProgressSink*)> submit;  // the request: the output's work
    // The record's "request" part, after "command": what the command's tables hold.
    std::function<nlohmann::json()> request;
};

// Runs one command, in this order: the console (colour unless NO_COLOR or TERM=dumb or
// not a terminal; --quiet), the renderer, remake's check of the output path, prepare,
// the files (the cause named when one cannot be opened), the options, configure, the
// ffmpeg lookup, submit with a progress sink (a bar on a terminal, else a few plain
// lines), then the output's check (exit 1 when it was not written, with the reason on
// standard error) and the parameter record with --record. Returns the exit code.
int run_command(const CommandLine& line, const CommandSteps& steps);

// Parses and runs one command line (the arguments after the program's name) and
// returns its exit code: main's work, and remake's (with `must_write`).
int run_command_line(const std::vector<std::string>& arguments,
                     const std::optional<std::filesystem::path>& must_write = std::nullopt);
