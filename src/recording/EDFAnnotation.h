#pragma once
#include <optional>
#include <string>
#include <vector>

// One EDF+ annotation: an event the recording system or a person marked. Time-keeping
// entries (the onset of each data record) are not annotations.
struct EDFAnnotation {
    double onset_s = 0;                // from the start of the recording's time axis
    std::optional<double> duration_s;  // none when the file gives no duration
    std::string text;                  // UTF-8
};
using EDFAnnotations = std::vector<EDFAnnotation>;
