/*
 * Builds the annotation table as one string. csv_field decides the quoting of each text, and a
 * start clock adds the last column to the header and to each row alike, so the column counts
 * agree.
 */
#include "files/AnnotationCSV.h"

#include "files/NumberText.h"

std::string csv_field(const std::string& text)
{
    const bool needs_quotes = text.find_first_of(",\"\r\n") != std::string::npos ||
                              (!text.empty() && (text.front() == ' ' || text.back() == ' '));
    if (!needs_quotes) return text;
    std::string out = "\"";
    for (const char c : text) {
        // A quote inside is written twice: 5" tube becomes "5"" tube".
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

std::string annotation_csv_text(const EDFAnnotations& annotations, std::optional<ClockPoint> start_clock)
{
    std::string out = "Onset (s),Duration (s),Text";
    if (start_clock) out += "," + std::string(kDateTimeColumn);
    for (const auto& a : annotations) {
        out += '\n';
        append_number_text(out, a.onset_s);
        out += ',';
        // A missing duration leaves the field empty but keeps its commas, so the text stays in the
        // third column.
        if (a.duration_s) append_number_text(out, *a.duration_s);
        out += ',';
        out += csv_field(a.text);
        if (start_clock) out += "," + iso_date_time(clock_after(*start_clock, a.onset_s));
    }
    return out;
}
