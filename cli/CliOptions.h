#pragma once
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "recording/SampleScope.h"
#include "render/AdvancedRequest.h"

namespace CLI {
class App;
}
class DSADisplay;
class ConsoleBroadcaster;
class FieldError;

// How the commands that compute spectra estimate them: --estimate, --nw, --tapers.
struct EstimateOptions {
    std::string estimate = "periodogram";  // or "multitaper"
    double nw = 2.0;                       // time-half-bandwidth of the tapers
    int tapers = 0;                        // 0: 2 NW - 1
};

// The main window's rows that every command sets, and the Advanced tab's fields. The
// number fields are kept as typed: the request functions read them.
struct RecordingOptions {
    std::vector<std::string> files;  // EDF files of one case
    std::string output;              // the output file; its ending picks the output
    std::string channel = "L1";      // "L1", "L2", "R1" or "R2"
    AdvancedRequest advanced;        // --slow-time, --fast-time (and --time-amplitude)
    EstimateOptions estimate;        // the Advanced tab's "Spectral Estimate", NW and K
    bool record = false;             // --record: a parameter record beside the output
    std::string join = "end";        // --join: "end" (end to end) or "clock"
};

// Adds --join: how the files of a case meet ("end" or "clock").
void add_join_option(CLI::App& cmd, std::string& join);
// Sets the renderer's file_join from --join's text, before a load.
void apply_join_option(const std::string& join, DSADisplay& renderer);

// Adds --record.
void add_record_option(CLI::App& cmd, bool& record);

// The command line being run (after the program's name), for the parameter record.
void set_command_arguments(const std::vector<std::string>& arguments);

// A command's end: with `record` and a successful `exit_code`, writes the parameter
// record of the renderer's output (OUTPUT.json) and reports "Parameter record written
// to {path}" (info); `request` holds what the command added to the settings. Returns
// the exit code, 1 when the record could not be written (the reason on standard error).
int finish_command(int exit_code, bool record, const DSADisplay& renderer, const nlohmann::json& request);

// Adds --estimate, --nw and --tapers.
void add_estimate_options(CLI::App& cmd, EstimateOptions& opt);

// The window's defaults: the Advanced fields as the tab is built.
RecordingOptions default_recording_options();

// Adds the input files, -o/--output, --channel, --start (into `start_time`, the main
// window's start-time field), --slow-time and --fast-time; the command describes its
// output and what the start time means for it.
void add_recording_options(CLI::App& cmd, RecordingOptions& opt, std::string& start_time,
                           const std::string& output_help, const std::string& start_help);

// Reads a field's text as the request will, for a check the window does not make;
// a text that is no number is bad usage. Throw CLI::ValidationError.
double read_real_option(std::string_view label, const std::string& text);
int read_integer_option(std::string_view label, const std::string& text);
int read_truncated_option(std::string_view label, const std::string& text);

// Reads --slow-time and --fast-time as the request will, so that a text that is no
// number is bad usage before any file is read. Their ranges are the request's to
// check. Throws CLI::ValidationError.
void check_recording_options(const RecordingOptions& opt);

// Loads the files through the renderer's loader, which reports "File Loaded" or the
// loading error; true when a recording is loaded. `scope`: which samples it keeps (an
// output of one window reads its own from the files).
bool load_recording(const RecordingOptions& opt, DSADisplay& renderer,
                    SampleScope scope = SampleScope::every_channel);

// Writes the output name and the channel as the window's pickers do, the tapers' NW
// and K, then the Advanced fields and the estimate's menu text through
// update_advanced_settings, which checks them against the loaded recording; false when
// it refused them (the reason is reported).
bool apply_recording_options(const RecordingOptions& opt, DSADisplay& renderer);

// The short forms of the resolution menu with their menu names, one per line.
std::string resolution_help();
// The menu name for a menu name or a short form, any case; throws CLI::ValidationError.
std::string resolution_name(const std::string& text);

// A field that a request could not read, told as bad usage of its option:
// "--start: expected a number, got """.
std::string usage_text(const FieldError& error);

// Exit code of a finished command: 1 when any error was reported, else 0.
int exit_code(const ConsoleBroadcaster& console);

// The console broadcaster of every command: errors and plain diagnostic lines on
// standard error, the rest on standard output, each coloured when it is a terminal.
ConsoleBroadcaster make_console();
