#include "CliOptions.h"

#include <unistd.h>

#include <CLI/CLI.hpp>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <iostream>
#include <utility>

#include "render/DSADisplay.h"
#include "render/ParameterRecord.h"
#include "render/TrendRequest.h"
#include "render/WindowFields.h"
#include "report/ConsoleBroadcaster.h"
#include "settings/FieldText.h"
#include "settings/Resolutions.h"

namespace {
std::string lower(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// Short forms of the resolution menu, in menu order.
const std::vector<std::pair<std::string, std::string>>& resolution_aliases()
{
    static const std::vector<std::pair<std::string, std::string>> aliases = {
        {"360p", "360p (640x360)"},     {"480p", "480p (640x480)"}, {"720p", "720p (1280x720)"},
        {"1080p", "1080p (1920x1080)"}, {"1440p", "2560x1440"},     {"4k", "4K (3840x2160)"},
    };
    return aliases;
}

// The option that carries each field of the window, for messages in the command's terms.
std::string_view option_of(std::string_view label)
{
    static const std::pair<std::string_view, std::string_view> options[] = {
        {kStartTimeLabel, "--start"},
        {kSlowTimeLabel, "--slow-time"},
        {kFastTimeLabel, "--fast-time"},
        {kTimeAmplitudeLabel, "--time-amplitude"},
        {kMinDbLabel, "--min-db"},
        {kMaxDbLabel, "--max-db"},
        {kAxisFontSizeLabel, "--font-size"},
        {kTickFontSizeLabel, "--tick-size"},
        {kStartAzimuthLabel, "--start-azimuth"},
        {kStartElevationLabel, "--start-elevation"},
        {kEndAzimuthLabel, "--end-azimuth"},
        {kEndElevationLabel, "--end-elevation"},
        {kFloorHeightLabel, "--floor-height"},
        {kSmoothingRadiusLabel, "--smoothing"},
        {kBandEdgesLabel, "--band-edges"},
        {kBSRThresholdLabel, "--bsr-threshold"},
        {kBSRMinDurationLabel, "--bsr-min-duration"},
        {kBSRWindowLabel, "--bsr-window"},
    };
    for (const auto& [field, option] : options)
        if (field == label) return option;
    return label;
}

template <typename Read> auto read_option(std::string_view label, const std::string& text, Read read)
{
    try {
        return read(label, text);
    } catch (const FieldError& e) {
        throw CLI::ValidationError(std::string(option_of(label)), e.reason());
    }
}
}  // namespace

RecordingOptions default_recording_options()
{
    RecordingOptions opt;
    opt.advanced = initial_advanced_request(DSADisplay());
    return opt;
}

void add_recording_options(CLI::App& cmd, RecordingOptions& opt, std::string& start_time,
                           const std::string& output_help, const std::string& start_help)
{
    cmd.add_option("files", opt.files, "EDF file(s) of one case, joined in sorted path order")
        ->required()
        ->type_name("EDF");
    cmd.add_option("-o,--output", opt.output, output_help)->required()->type_name("FILE");
    std::vector<std::string> channels;
    for (const auto& entry : channel_map()) channels.push_back(entry.name);
    cmd.add_option("--channel", opt.channel, "EEG channel")
        ->capture_default_str()
        ->transform(CLI::IsMember(channels, CLI::ignore_case));
    cmd.add_option("--start", start_time, start_help)->capture_default_str()->type_name("MIN");
    add_join_option(cmd, opt.join);
    cmd.add_option("--slow-time", opt.advanced.slow_time_min, "Slow time: length of the window, minutes")
        ->capture_default_str()
        ->type_name("MIN");
    cmd.add_option("--fast-time", opt.advanced.fast_time_s,
                   "Fast time: length of one epoch (one FFT), seconds")
        ->capture_default_str()
        ->type_name("S");
}

namespace {
std::vector<std::string>& arguments_being_run()
{
    static std::vector<std::string> arguments;
    return arguments;
}
}  // namespace

void set_command_arguments(const std::vector<std::string>& arguments) { arguments_being_run() = arguments; }

void add_record_option(CLI::App& cmd, bool& record)
{
    cmd.add_flag("--record", record,
                 "Also write OUTPUT.json: inputs with SHA-256, settings, the command line (see 'remake')");
}

int finish_command(int exit_code, bool record, const DSADisplay& renderer, const nlohmann::json& request)
{
    if (exit_code != 0 || !record) return exit_code;
    // Remake runs the command line without --record, so the record keeps only the rest.
    std::vector<std::string> arguments;
    for (const auto& a : arguments_being_run())
        if (a != "--record") arguments.push_back(a);
    try {
        const auto record_of = parameter_record(renderer, renderer.outputFileName, request, arguments,
                                                std::filesystem::current_path());
        write_parameter_record(renderer.outputFileName, record_of);
    } catch (const std::exception& e) {
        std::cerr << "Error: the parameter record could not be written: " << e.what() << std::endl;
        return 1;
    }
    std::cout << "Parameter record written to " << record_path(renderer.outputFileName).string() << std::endl;
    return 0;
}

void add_estimate_options(CLI::App& cmd, EstimateOptions& opt)
{
    cmd.add_option("--estimate", opt.estimate,
                   "Spectral estimate of each epoch: periodogram (one FFT) or multitaper (Slepian tapers)")
        ->transform(CLI::IsMember({"periodogram", "multitaper"}, CLI::ignore_case))
        ->capture_default_str();
    cmd.add_option("--nw", opt.nw, "Multitaper time-half-bandwidth NW; resolution +-NW / fast time Hz")
        ->check(CLI::PositiveNumber)
        ->capture_default_str();
    cmd.add_option("--tapers", opt.tapers, "Multitaper taper count K (default 2 NW - 1)")
        ->check(CLI::Range(1, 1000000));
}

double read_real_option(std::string_view label, const std::string& text)
{
    return read_option(label, text, read_real_field);
}

int read_integer_option(std::string_view label, const std::string& text)
{
    return read_option(label, text, read_integer_field);
}

int read_truncated_option(std::string_view label, const std::string& text)
{
    return read_option(label, text, read_truncated_field);
}

void check_recording_options(const RecordingOptions& opt)
{
    read_real_option(kSlowTimeLabel, opt.advanced.slow_time_min);
    read_real_option(kFastTimeLabel, opt.advanced.fast_time_s);
}

bool apply_recording_options(const RecordingOptions& opt, DSADisplay& renderer)
{
    renderer.outputFileName = opt.output;
    renderer.processingSettings.channel_number = channel_number_of(opt.channel);
    renderer.processingSettings.spectral_estimate.nw = opt.estimate.nw;
    renderer.processingSettings.spectral_estimate.tapers = opt.estimate.tapers;
    AdvancedRequest advanced = opt.advanced;
    advanced.spectral_estimate = spectral_estimate_text(estimator_from_name(opt.estimate.estimate));
    advanced.join_by_clock = renderer.processingSettings.file_join == FileJoin::clock;
    return update_advanced_settings(renderer, advanced);
}

void add_join_option(CLI::App& cmd, std::string& join)
{
    cmd.add_option("--join", join,
                   "How the files of a case meet: end (end to end, warning when their start times disagree) "
                   "or clock (each at its header start time: gaps hold zeros, overlaps are refused)")
        ->transform(CLI::IsMember({"end", "clock"}, CLI::ignore_case))
        ->capture_default_str();
}

void apply_join_option(const std::string& join, DSADisplay& renderer)
{
    renderer.processingSettings.file_join = join == "clock" ? FileJoin::clock : FileJoin::end_to_end;
}

bool load_recording(const RecordingOptions& opt, DSADisplay& renderer, SampleScope scope)
{
    apply_join_option(opt.join, renderer);
    renderer.load_eeg_data(opt.files, scope);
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

std::string usage_text(const FieldError& error)
{
    return std::string(option_of(error.label())) + ": " + error.reason();
}

int exit_code(const ConsoleBroadcaster& console) { return console.saw_error() ? 1 : 0; }

ConsoleBroadcaster make_console()
{
    return ConsoleBroadcaster(std::cout, ::isatty(STDOUT_FILENO) == 1, std::cerr,
                              ::isatty(STDERR_FILENO) == 1);
}
