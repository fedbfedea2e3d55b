#pragma once
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "render/AdvancedRequest.h"
#include "render/CSVRequest.h"
#include "render/DSARequest.h"
#include "render/SpectrogramRequest.h"
#include "render/TrendRequest.h"

class DSADisplay;

// Every field of each request, described once: one table per request, one row per
// field. orvanta-cli makes its options from the rows, the parameter record writes its
// "request" part from them and its "settings" part from what they fill, and the labels
// are the window's (WindowFields.h), so that a field added to a request and to its
// table reaches the command line and the record together. RequestFields_test checks
// that every member of each request has a row.
//
// Adding a field: add the member to its request, then one row to that request's table
// in RequestFields.cpp (the record's key, the window's label, the option, its help and
// unit, the member, and the setting it fills when it fills one).

// Where a field's value lives in its request: a text as typed (read by the request's
// submit), a check box, a number, or the trend table's band edges.
template <typename Request>
using FieldValue =
    std::variant<std::function<std::string&(Request&)>, std::function<bool&(Request&)>,
                 std::function<double&(Request&)>, std::function<std::array<double, kTrendBands>&(Request&)>>;

// A renderer setting that a submit stores from the field, as the record shows it.
struct FieldSetting {
    std::string_view key;                                   // JSON pointer into "settings"
    std::function<nlohmann::json(const DSADisplay&)> read;  // its stored value
};

template <typename Request> struct RequestField {
    std::string_view key;     // JSON pointer into the record's "request": "/min_db"
    std::string_view label;   // the window's label or check box text; empty when no control has it
    std::string_view option;  // orvanta-cli's option ("--min-db"); empty when the command line has none
    std::string_view help;    // the option's help
    std::string_view unit;    // the option's value as help names it ("DB"); empty for a check box
    FieldValue<Request> value;
    std::optional<FieldSetting> setting = std::nullopt;  // none: the value goes to the operation only
};

template <typename Request> using RequestTable = std::vector<RequestField<Request>>;

const RequestTable<DSARequest>& dsa_request_fields();
const RequestTable<SpectrogramRequest>& spectrogram_request_fields();
const RequestTable<CSVRequest>& csv_request_fields();
const RequestTable<TrendRequest>& trend_request_fields();
const RequestTable<AdvancedRequest>& advanced_request_fields();

// A field's value in the request, as the record writes it: the text as typed, true or
// false, the number, the band edges.
template <typename Request>
nlohmann::json field_value(const RequestField<Request>& field, const Request& request)
{
    auto& r = const_cast<Request&>(request);  // the accessors hand out references; none is written
    return std::visit([&r](const auto& get) { return nlohmann::json(get(r)); }, field.value);
}

// The record's "request" part of one request: every row's value at its key.
template <typename Request>
void add_request_record(nlohmann::json& record, const RequestTable<Request>& fields, const Request& request)
{
    for (const auto& field : fields)
        record[nlohmann::json::json_pointer(std::string(field.key))] = field_value(field, request);
}

// The record's "settings" part: every setting that a row of any table fills, at its
// key, and the settings no field fills (the frequency limit, sefPercent, the figure's
// size, dpi and frame rate, the DSA and SEF-history panels).
nlohmann::json settings_record(const DSADisplay& renderer);

// The option of a window label in any table ("Min dB" -> "--min-db"); the label itself
// when no row has it, for messages in the command line's terms.
std::string_view option_of_label(std::string_view label);
