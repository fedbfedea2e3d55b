#pragma once
#include <CLI/CLI.hpp>

#include <initializer_list>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "render/AdvancedRequest.h"
#include "render/PictureChoices.h"
#include "render/RequestFields.h"

class FieldError;

// The multitaper estimate's --nw and --tapers (the estimate itself, --estimate, is the
// Advanced tab's menu).
struct EstimateOptions {
    double nw = 2.0;  // time-half-bandwidth of the tapers
    int tapers = 0;   // 0: 2 NW - 1
};

// The main window's rows that every command sets, and the Advanced tab's fields. The
// number fields are kept as typed: the request functions read them.
struct RecordingOptions {
    std::vector<std::string> files;  // EDF files of one case
    std::string output;              // the output file; its ending picks the output
    std::string channel = "L1";      // "L1", "L2", "R1" or "R2"
    AdvancedRequest advanced;        // --slow-time, --fast-time, --estimate (and --time-amplitude)
    EstimateOptions estimate;        // the estimate's NW and K
    bool record = false;             // --record: a parameter record beside the output
    std::string join = "end";        // --join: "end" (end to end) or "clock"
};

// Adds --join: how the files of a case meet ("end" or "clock"), into `opt.join` and
// the Advanced request's "Join by Clock".
void add_join_option(CLI::App& cmd, RecordingOptions& opt);
// Sets the renderer's file_join from --join's text, before a load.
void apply_join_option(const std::string& join, DSADisplay& renderer);

// The options a command made from a request's table, by option name, for its own
// checks and help (->excludes, ->check).
using FieldOptions = std::map<std::string, CLI::Option*, std::less<>>;

// One option of a row: a text as typed, a flag, a number, or the five band edges
// ("1,4,8,13,30"). The default is shown in help.
CLI::Option* add_field_option(CLI::App& cmd, const std::string& name, const std::string& help,
                              const std::string& unit, std::string& text);
CLI::Option* add_field_option(CLI::App& cmd, const std::string& name, const std::string& help,
                              const std::string& unit, bool& flag);
CLI::Option* add_field_option(CLI::App& cmd, const std::string& name, const std::string& help,
                              const std::string& unit, double& number);
CLI::Option* add_field_option(CLI::App& cmd, const std::string& name, const std::string& help,
                              const std::string& unit, std::array<double, kTrendBands>& edges);

// An option for each row of `fields` that has one (every such row, or those named in
// `only`), in the table's order, bound to `request`.
template <typename Request>
FieldOptions add_request_options(CLI::App& cmd, Request& request, const RequestTable<Request>& fields,
                                 std::initializer_list<std::string_view> only = {})
{
    FieldOptions made;
    for (const auto& field : fields) {
        if (field.option.empty()) continue;
        if (only.size() > 0 && std::find(only.begin(), only.end(), field.option) == only.end()) continue;
        const std::string name(field.option);
        std::visit(
            [&](const auto& get) {
                made[name] = add_field_option(cmd, name, std::string(field.help), std::string(field.unit),
                                              get(request));
            },
            field.value);
    }
    return made;
}

// Adds --record.
void add_record_option(CLI::App& cmd, bool& record);

// Adds --nw and --tapers.
void add_estimate_options(CLI::App& cmd, EstimateOptions& opt);

// --db-range fixed|auto: the "Auto dB Range" box.
void add_db_range_option(CLI::App& cmd, bool& auto_db_range);
// --title none|auto: the "Show Title" box.
void add_title_option(CLI::App& cmd, bool& show_title);
// For a command without the DSA tab's request: --db-range, --db-low-percentile,
// --db-high-percentile and --clock-time into `choices`.
void add_picture_options(CLI::App& cmd, PictureChoices& choices);
// The percentiles must rise from 0 to 100; throws CLI::ValidationError.
void check_percentiles(double low_percentile, double high_percentile);

// The window's defaults: the Advanced fields as the tab is built.
RecordingOptions default_recording_options();

// Adds the input files, -o/--output (described by `output_help`), --channel and the
// Advanced tab's options named in `advanced` (rows of advanced_request_fields();
// --estimate takes "periodogram" or "multitaper", any case, for the menu's texts).
FieldOptions add_recording_options(CLI::App& cmd, RecordingOptions& opt, const std::string& output_help,
                                   std::initializer_list<std::string_view> advanced = {
                                       "--slow-time", "--fast-time", "--estimate"});

// Reads a field's text as the request will, for a check the window does not make;
// a text that is no number is bad usage. Throw CLI::ValidationError.
double read_real_option(std::string_view label, const std::string& text);
int read_integer_option(std::string_view label, const std::string& text);
int read_truncated_option(std::string_view label, const std::string& text);

// Reads --slow-time and --fast-time as the request will, so that a text that is no
// number is bad usage before any file is read. Their ranges are the request's to
// check. Throws CLI::ValidationError.
void check_recording_options(const RecordingOptions& opt);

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
