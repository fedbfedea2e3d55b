#pragma once
#include <string>
#include <string_view>

// The bounds of the number fields and options that every request function checks, so
// that the window and orvanta-cli refuse the same values the same way: a value outside
// them throws FieldError (field_bound_error) naming the field and the bound. Each bound
// is one the code can hold: no product or conversion made from a value inside it
// overflows, and every output made from it holds finite numbers only.

// Start time: at most a million minutes (about 694 days). A negative start keeps the
// operations' own message ("predates the start of the file").
inline constexpr double kMaxStartTimeMin = 1e6;
// Smoothing radius: the median window grows with its square (see orvanta-cli's help).
inline constexpr int kMaxSmoothingRadius = 100;
// Min dB, Max dB and Floor Height: within +-a million dB (heights stay finite floats).
inline constexpr double kMaxDbMagnitude = 1e6;
// Camera angles: within +-a million degrees (the views interpolate by differences).
inline constexpr double kMaxAngleMagnitude = 1e6;
// Font sizes of the DSA tab, in points.
inline constexpr int kMinFontSize = 1;
inline constexpr int kMaxFontSize = 500;

// A number as a bound shows it: "100", "1000000", "0.5".
std::string bound_text(double value);

// The start-time field: read_real_field, then at most kMaxStartTimeMin.
double read_start_time_field(std::string_view text);
// A floating-point field within [low, high] (`unit` after the bound, may be empty).
double read_bounded_real_field(std::string_view label, std::string_view text, double low, double high,
                               std::string_view unit = {});
// An integer field within [low, high].
int read_bounded_integer_field(std::string_view label, std::string_view text, int low, int high,
                               std::string_view unit = {});
// A truncated field (read_truncated_field) within [low, high].
int read_bounded_truncated_field(std::string_view label, std::string_view text, double low, double high,
                                 std::string_view unit = {});
