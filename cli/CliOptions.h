#pragma once
#include <string>
#include <vector>

namespace CLI {
class App;
}
class DSADisplay;
class ConsoleBroadcaster;

// The main window's rows and the Advanced tab's fields, with the window's defaults.
struct RecordingOptions {
    std::vector<std::string> files;   // EDF files of one case
    std::string output;               // the output file; its ending picks the output
    std::string channel = "L1";       // "L1", "L2", "R1" or "R2"
    double start_min = 20.0;          // end of the slow window, minutes
    double slow_time_min = 20.0;      // Advanced tab "Slow Time (min)"
    double fast_time_s = 2.5;         // Advanced tab "Fast Time (s)"
};

// Adds the input files, -o/--output, --channel, --start, --slow-time and --fast-time;
// the command describes its output and what the start time means for it.
void add_recording_options(CLI::App& cmd, RecordingOptions& opt, const std::string& output_help,
                           const std::string& start_help);

// Checks what the window leaves unchecked but every output needs: finite numbers, an
// epoch longer than 0 s and a slow window of at least one epoch. Throws
// CLI::ValidationError (bad usage).
void check_recording_options(const RecordingOptions& opt);

// Writes the output name, channel, T_slow and T_fast into the renderer.
void apply_recording_options(const RecordingOptions& opt, DSADisplay& renderer);

// Loads the files through the renderer's loader, which reports "File Loaded" or the
// loading error; true when a recording is loaded.
bool load_recording(const RecordingOptions& opt, DSADisplay& renderer);

// The short forms of the resolution menu with their menu names, one per line.
std::string resolution_help();
// The menu name for a menu name or a short form, any case; throws CLI::ValidationError.
std::string resolution_name(const std::string& text);

// Exit code of a finished command: 1 when any error was reported, else 0.
int exit_code(const ConsoleBroadcaster& console);

// The console broadcaster of every command: standard output, coloured on a terminal.
ConsoleBroadcaster make_console();
