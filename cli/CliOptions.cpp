#include "CliOptions.h"

#include <unistd.h>

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <iostream>
#include <utility>

#include "render/DSADisplay.h"
#include "report/ConsoleBroadcaster.h"
#include "settings/Resolutions.h"

namespace {
std::string lower(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// Short forms of the resolution menu, in menu order.
const std::vector<std::pair<std::string, std::string>>& resolution_aliases()
{
    static const std::vector<std::pair<std::string, std::string>> aliases = {
        {"360p", "360p (640x360)"},   {"480p", "480p (640x480)"}, {"720p", "720p (1280x720)"},
        {"1080p", "1080p (1920x1080)"}, {"1440p", "2560x1440"},    {"4k", "4K (3840x2160)"},
    };
    return aliases;
}

void require_finite(double value, const std::string& option)
{
    if (!std::isfinite(value)) throw CLI::ValidationError(option, "must be a finite number");
}
}

void add_recording_options(CLI::App& cmd, RecordingOptions& opt, const std::string& output_help,
                           const std::string& start_help)
{
    cmd.add_option("files", opt.files, "EDF file(s) of one case, joined in sorted path order")
        ->required()
        ->type_name("EDF");
    cmd.add_option("-o,--output", opt.output, output_help)
        ->required()
        ->type_name("FILE");
    std::vector<std::string> channels;
    for (const auto& entry : channel_map()) channels.push_back(entry.name);
    cmd.add_option("--channel", opt.channel, "EEG channel")
        ->capture_default_str()
        ->transform(CLI::IsMember(channels, CLI::ignore_case));
    cmd.add_option("--start", opt.start_min, start_help)
        ->capture_default_str()
        ->type_name("MIN");
    cmd.add_option("--slow-time", opt.slow_time_min, "Slow time: length of the window, minutes")
        ->capture_default_str()
        ->type_name("MIN");
    cmd.add_option("--fast-time", opt.fast_time_s, "Fast time: length of one epoch (one FFT), seconds")
        ->capture_default_str()
        ->type_name("S");
}

void check_recording_options(const RecordingOptions& opt)
{
    require_finite(opt.start_min, "--start");
    require_finite(opt.slow_time_min, "--slow-time");
    require_finite(opt.fast_time_s, "--fast-time");
    if (!(opt.fast_time_s > 0)) throw CLI::ValidationError("--fast-time", "must be above 0 seconds");
    if (!(opt.slow_time_min * 60 >= opt.fast_time_s))
        throw CLI::ValidationError("--slow-time", "must hold at least one epoch (--fast-time seconds)");
}

void apply_recording_options(const RecordingOptions& opt, DSADisplay& renderer)
{
    renderer.outputFileName = opt.output;
    renderer.processingSettings.channel_number = channel_number_of(opt.channel);
    renderer.processingSettings.T_slow = opt.slow_time_min * 60;
    renderer.processingSettings.T_fast = opt.fast_time_s;
}

bool load_recording(const RecordingOptions& opt, DSADisplay& renderer)
{
    renderer.load_eeg_data(opt.files);
    return renderer.eegData != nullptr;
}

std::string resolution_help()
{
    std::string text;
    for (const auto& [alias, name] : resolution_aliases()) {
        text += "  " + alias + std::string(8 - alias.size(), ' ') + "\"" + name + "\"\n";
    }
    return text;
}

std::string resolution_name(const std::string& text)
{
    const std::string key = lower(text);
    for (const auto& entry : resolutions())
        if (key == lower(entry.name)) return entry.name;
    for (const auto& [alias, name] : resolution_aliases())
        if (key == alias) return name;
    std::string known;
    for (const auto& [alias, name] : resolution_aliases()) known += (known.empty() ? "" : ", ") + alias;
    throw CLI::ValidationError("--resolution", "unknown resolution '" + text + "'; use one of " + known +
                                                   " or a menu name (see --help)");
}

int exit_code(const ConsoleBroadcaster& console)
{
    return console.saw_error() ? 1 : 0;
}

ConsoleBroadcaster make_console()
{
    return ConsoleBroadcaster(std::cout, ::isatty(STDOUT_FILENO) == 1);
}
