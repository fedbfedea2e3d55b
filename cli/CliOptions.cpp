/*
 * Carries the command line into the option structs and from there into the renderer. The add
 * functions run while a command is being built and bind options to fields that the caller owns, so
 * those must live until parsing is over. After parsing, the read and check functions test number
 * texts with the request's own field readers, and the apply functions copy the choices into the
 * renderer. A field that cannot be read is reported under its option's name instead of its label
 * in the window.
 */
#include "CliOptions.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cctype>
#include <utility>

#include "render/DSADisplay.h"
#include "render/WindowFields.h"
#include "settings/FieldText.h"
#include "settings/Resolutions.h"

namespace {
// The unsigned char parameter matters: std::tolower is undefined for negative char values.
std::string lower(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// Short forms of the resolution menu, in menu order.
const std::vector<std::pair<std::string, std::string>>& resolution_aliases()
{
    // The short forms must be in lower case, since resolution_name lowers only the user's text
    // before comparing with them.
    static const std::vector<std::pair<std::string, std::string>> aliases = {
        {"360p", "360p (640x360)"},     {"480p", "480p (640x480)"}, {"720p", "720p (1280x720)"},
        {"1080p", "1080p (1920x1080)"}, {"1440p", "2560x1440"},     {"4k", "4K (3840x2160)"},
    };
    return aliases;
}

// Runs one of the field readers and turns its FieldError into the parser's own error, so that a
// bad text ends as bad usage. Other exceptions pass through.
template <typename Read> auto read_option(std::string_view label, const std::string& text, Read read)
{
    try {
        return read(label, text);
    } catch (const FieldError& e) {
        throw CLI::ValidationError(std::string(option_of_label(label)), e.reason());
    }
}
}  // namespace

// Takes the Advanced fields from a freshly built DSADisplay, so the defaults are not written down
// a second time here.
RecordingOptions default_recording_options()
{
    RecordingOptions opt;
    opt.advanced = initial_advanced_request(DSADisplay());
    return opt;
}

FieldOptions add_recording_options(CLI::App& cmd, RecordingOptions& opt, const std::string& output_help,
                                   std::initializer_list<std::string_view> advanced)
{
    cmd.add_option("files", opt.files, "EDF file(s) of one case, joined in sorted path order")
        ->required()
        ->type_name("EDF");
    cmd.add_option("-o,--output", opt.output, output_help)->required()->type_name("FILE");
    // The names come from the channel map, and the transform stores the listed spelling: "l1"
    // becomes "L1", the form that apply_recording_options later looks up.
    std::vector<std::string> channels;
    for (const auto& entry : channel_map()) channels.push_back(entry.name);
    cmd.add_option("--channel", opt.channel, "EEG channel")
        ->capture_default_str()
        ->transform(CLI::IsMember(channels, CLI::ignore_case));
    add_join_option(cmd, opt);
    // An empty list means no Advanced options here, but add_request_options takes an empty list as
    // every row, so it must not be called with one.
    if (advanced.size() == 0) return {};
    FieldOptions made = add_request_options(cmd, opt.advanced, advanced_request_fields(), advanced);
    // The option is there only when the caller named it. The short words are replaced by the
    // menu's texts, so the request gets the same text as from the window.
    if (const auto estimate = made.find("--estimate"); estimate != made.end())
        estimate->second->transform(
            CLI::CheckedTransformer(
                std::map<std::string, std::string>{{"periodogram", std::string(kPeriodogramText)},
                                                   {"multitaper", std::string(kMultitaperText)}},
                CLI::ignore_case)
                .description("{periodogram,multitaper}"));
    return made;
}

// The overload is picked by the type of the request field that a table row refers to, so a row
// with a new type of field needs an overload of its own.
CLI::Option* add_field_option(CLI::App& cmd, const std::string& name, const std::string& help,
                              const std::string& unit, std::string& text)
{
    return cmd.add_option(name, text, help)->capture_default_str()->type_name(unit);
}

// The unit goes unused, since a flag takes no value.
CLI::Option* add_field_option(CLI::App& cmd, const std::string& name, const std::string& help,
                              const std::string&, bool& flag)
{
    return cmd.add_flag(name, flag, help);
}

CLI::Option* add_field_option(CLI::App& cmd, const std::string& name, const std::string& help,
                              const std::string& unit, double& number)
{
    return cmd.add_option(name, number, help)->capture_default_str()->type_name(unit);
}

CLI::Option* add_field_option(CLI::App& cmd, const std::string& name, const std::string& help,
                              const std::string& unit, std::array<double, kTrendBands>& edges)
{
    // An option made from a function has no variable to show a default from, so the text is put
    // together here: edges 1, 4, 8, 13, 30 give "1,4,8,13,30".
    std::string shown;
    for (const double e : edges) shown += (shown.empty() ? "" : ",") + CLI::detail::to_string(e);
    return cmd
        .add_option_function<std::vector<double>>(
            name,
            [name, &edges](const std::vector<double>& values) {
                // The count is checked before the copy, because a longer list would run past the
                // end of the array. A refused list leaves the edges as they were.
                if (values.size() != edges.size())
                    throw CLI::ValidationError(name, "needs " + std::to_string(edges.size()) + " values");
                std::copy(values.begin(), values.end(), edges.begin());
            },
            help)
        ->expected(static_cast<int>(kTrendBands))
        ->delimiter(',')
        ->default_str(shown)
        ->type_name(unit);
}

void add_record_option(CLI::App& cmd, bool& record)
{
    cmd.add_flag("--record", record,
                 "Also write OUTPUT.json: inputs with SHA-256, settings, the command line (see 'remake')");
}

void add_estimate_options(CLI::App& cmd, EstimateOptions& opt)
{
    cmd.add_option("--nw", opt.nw, "Multitaper time-half-bandwidth NW; resolution +-NW / fast time Hz")
        ->check(CLI::PositiveNumber)
        ->capture_default_str();
    // The range applies only to a value that is given. The default 0 lies outside it and is
    // reached by leaving the option out; with NW 2 that stands for 3 tapers.
    cmd.add_option("--tapers", opt.tapers, "Multitaper taper count K (default 2 NW - 1)")
        ->check(CLI::Range(1, 1000000));
}

void add_db_range_option(CLI::App& cmd, bool& auto_db_range)
{
    // The function runs only when the option is given. "fixed" below is just the default shown in
    // help, so the caller's variable must already start out false to agree with it.
    cmd.add_option_function<std::string>(
           "--db-range", [&auto_db_range](const std::string& mode) { auto_db_range = mode == "auto"; },
           "Colour range: fixed (--min-db .. --max-db) or auto: from the low and high percentiles of the "
           "cells shown, silent and gap cells left out, widened to whole dB (\"Auto dB Range\")")
        ->check(CLI::IsMember({"fixed", "auto"}))
        ->default_str("fixed")
        ->type_name("MODE");
}

void add_title_option(CLI::App& cmd, bool& show_title)
{
    // As with --db-range, the flag keeps the caller's initial value when the option is left out.
    cmd.add_option_function<std::string>(
           "--title", [&show_title](const std::string& mode) { show_title = mode == "auto"; },
           "auto: one line above the picture with the channel, the files, the window and the spectral "
           "estimate; none: no title (\"Show Title\")")
        ->check(CLI::IsMember({"none", "auto"}))
        ->default_str("none")
        ->type_name("MODE");
}

void add_picture_options(CLI::App& cmd, PictureChoices& choices)
{
    add_db_range_option(cmd, choices.auto_db_range);
    // The same texts as the dsa command's rows.
    for (const auto& row : dsa_request_fields()) {
        // Only the name, help and unit come from the row; the value goes into `choices`, not into
        // a DSA request.
        if (row.option == "--db-low-percentile")
            cmd.add_option(std::string(row.option), choices.low_percentile, std::string(row.help))
                ->capture_default_str()
                ->type_name(std::string(row.unit));
        if (row.option == "--db-high-percentile")
            cmd.add_option(std::string(row.option), choices.high_percentile, std::string(row.help))
                ->capture_default_str()
                ->type_name(std::string(row.unit));
    }
    cmd.add_flag("--clock-time", choices.clock_time, std::string(kClockTimeHelp));
}

void check_percentiles(double low_percentile, double high_percentile)
{
    // Written as a negated condition so that NaN is refused too, as every comparison with it is
    // false. 5 and 95 pass; 95 and 95 do not, since low must be below high.
    if (!(low_percentile >= 0 && low_percentile < high_percentile && high_percentile <= 100))
        throw CLI::ValidationError("--db-low-percentile",
                                   "the percentiles must satisfy 0 <= low < high <= 100");
}

// This and the two readers below differ only in the field reader they pass on, which decides what
// text counts as a number.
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

// The values are thrown away: the calls matter only for the exception on unreadable text.
void check_recording_options(const RecordingOptions& opt)
{
    read_real_option(kSlowTimeLabel, opt.advanced.slow_time_min);
    read_real_option(kFastTimeLabel, opt.advanced.fast_time_s);
}

// The output name, channel and tapers are set before the Advanced fields are checked, so they stay
// set even when the result is false. `opt.join` is not read here; the join choice travels in the
// Advanced request or through apply_join_option.
bool apply_recording_options(const RecordingOptions& opt, DSADisplay& renderer)
{
    renderer.outputFileName = opt.output;
    renderer.processingSettings.channel_number = channel_number_of(opt.channel);
    renderer.processingSettings.spectral_estimate.nw = opt.estimate.nw;
    renderer.processingSettings.spectral_estimate.tapers = opt.estimate.tapers;
    return update_advanced_settings(renderer, opt.advanced);
}

// The last step runs only when --join is given and sets the Advanced request's flag along with the
// text. Code that changes `join` directly must set the flag as well.
void add_join_option(CLI::App& cmd, RecordingOptions& opt)
{
    cmd.add_option("--join", opt.join,
                   "How the files of a case meet: end (end to end, warning when their start times disagree) "
                   "or clock (each at its header start time: gaps hold zeros, overlaps are refused)")
        ->transform(CLI::IsMember({"end", "clock"}, CLI::ignore_case))
        ->capture_default_str()
        ->each([&opt](const std::string& join) { opt.advanced.join_by_clock = join == "clock"; });
}

void apply_join_option(const std::string& join, DSADisplay& renderer)
{
    // Any text other than "clock" means end to end, so the spelling must already be the one stored
    // by --join.
    renderer.processingSettings.file_join = join == "clock" ? FileJoin::clock : FileJoin::end_to_end;
}

std::string resolution_help()
{
    std::string text;
    for (const auto& [alias, name] : resolution_aliases()) {
        // Pads the short form to eight columns: "360p" gets four spaces. A short form may not be
        // longer than eight characters, since the subtraction is unsigned and would wrap.
        text += "  " + alias + std::string(8 - alias.size(), ' ') + "\"" + name + "\"\n";
    }
    return text;
}

// Tries the full menu names first, then the short forms, and returns the menu's spelling either
// way: "4K" is lowered to "4k" and gives "4K (3840x2160)".
std::string resolution_name(const std::string& text)
{
    const std::string key = lower(text);
    for (const auto& entry : resolutions())
        if (key == lower(entry.name)) return entry.name;
    for (const auto& [alias, name] : resolution_aliases())
        if (key == alias) return name;
    // Nothing matched, so the message lists the short forms, separated by commas.
    std::string known;
    for (const auto& [alias, name] : resolution_aliases()) known += (known.empty() ? "" : ", ") + alias;
    throw CLI::ValidationError("--resolution", "unknown resolution '" + text + "'; use one of " + known +
                                                   " or a menu name (see --help)");
}

// Uses the same mapping from label to option as read_option, for a FieldError that reaches the
// caller directly.
std::string usage_text(const FieldError& error)
{
    return std::string(option_of_label(error.label())) + ": " + error.reason();
}
