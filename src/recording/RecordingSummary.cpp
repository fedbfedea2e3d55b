/*
 * Builds plain text for the user from a recording that is already loaded, using its metadata and
 * annotations but no samples. The recording summary goes from files to channels to channel
 * choices, then groups the channels whose rate differs from the recording's. The annotation
 * summary passes each annotation's text through visible_text before adding it to the output.
 */
#include "recording/RecordingSummary.h"

#include <cstdio>
#include <iomanip>
#include <map>
#include <sstream>
#include <vector>

#include "recording/EEGArray.h"
#include "settings/Resolutions.h"

namespace {
// A stream of its own keeps the caller's precision and notation out of the number: at most six
// significant digits, so 256.0 gives "256 Hz".
std::string hz_text(double hz)
{
    std::ostringstream s;
    s << hz << " Hz";
    return s.str();
}

// "3, 5-9, 12": signal numbers as runs.
std::string runs_text(const std::vector<size_t>& signals)
{
    std::string out;
    // Needs ascending numbers. For 3, 5, 6, 7, 8, 9, 12 the inner loop stops at once on 3, runs on
    // from 5 to 9, then leaves 12 alone.
    for (size_t i = 0; i < signals.size();) {
        size_t j = i;
        while (j + 1 < signals.size() && signals[j + 1] == signals[j] + 1) ++j;
        if (!out.empty()) out += ", ";
        out += std::to_string(signals[i]);
        if (j > i) {
            out += '-';
            out += std::to_string(signals[j]);
        }
        i = j + 1;
    }
    return out;
}

}  // namespace

std::string recording_summary(const EEGArray& recording)
{
    std::ostringstream out;
    out << "Recording of " << recording.load_report.read.size() << " file(s), joined in sorted path order\n";
    for (const auto& path : recording.load_report.read) out << "  " << path << "\n";
    out << "Sample rate: " << hz_text(recording.sampleRate)
        << " (signal 0 of the last file read; every output reads each channel at its own rate)\n";
    out << "Channels: " << recording.channel_count() << "\n";
    for (size_t k = 0; k < recording.channel_count(); ++k) {
        const auto n = static_cast<long long>(recording.channel_length(k));
        const std::string label = k < recording.channel_labels.size() ? recording.channel_labels[k] : "";
        const double rate =
            k < recording.channel_rates_hz.size() ? recording.channel_rates_hz[k] : recording.sampleRate;
        const double seconds = static_cast<double>(n) / rate;
        // std::right undoes the left alignment, and defaultfloat the fixed notation, for what
        // follows; 15360 samples at 256 Hz end as "60.00 s (1.00 min)".
        out << "  " << std::setw(3) << k << "  " << std::left << std::setw(16) << label << std::right
            << std::setw(12) << n << " samples  " << std::setw(10) << hz_text(rate) << "  " << std::fixed
            << std::setprecision(2) << seconds << " s (" << seconds / 60.0 << " min)\n"
            << std::defaultfloat;
    }

    out << "Channel choices (signals are taken by position, not by label):\n";
    // The index in channel_map is itself the signal position.
    for (size_t c = 0; c < channel_map().size(); ++c) {
        out << "  " << channel_map()[c].name << " = ";
        if (c < recording.channel_count())
            out << "signal " << c << " \""
                << (c < recording.channel_labels.size() ? recording.channel_labels[c] : "") << "\" at "
                << hz_text(recording.channel_rate_hz(static_cast<int>(c))) << "\n";
        else
            out << "none (the recording has " << recording.channel_count() << " channels)\n";
    }

    // Each channel is read at its own rate; the summary says where they differ.
    std::map<double, std::vector<size_t>> other_rates;
    // Walking k upwards gives each list the ascending order that runs_text needs, and the map
    // sorts the groups by rate. Rates are compared exactly.
    for (size_t k = 0; k < recording.channel_rates_hz.size(); ++k)
        if (recording.channel_rates_hz[k] != recording.sampleRate)
            other_rates[recording.channel_rates_hz[k]].push_back(k);
    if (!other_rates.empty()) {
        out << "Sample rates differ between the signals: ";
        bool first = true;
        for (const auto& [rate, signals] : other_rates) {
            out << (first ? "" : "; ") << (signals.size() == 1 ? "signal " : "signals ") << runs_text(signals)
                << " at " << hz_text(rate);
            first = false;
        }
        out << ". Each is analysed at its own rate.\n";
    }
    return out.str();
}

std::string visible_text(const std::string& text)
{
    std::string shown;
    for (const char c : text) {
        // Bytes from 0x80 up pass unchanged, so UTF-8 text survives; a line feed becomes "\x0a"
        // and cannot split the line.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\x%02x", byte);
            shown += escape;
        } else {
            shown += c;
        }
    }
    return shown;
}

std::string annotation_summary(const EEGArray& recording, size_t listed)
{
    const auto& annotations = recording.annotations;
    if (annotations.empty()) return "Annotations: none\n";
    std::ostringstream out;
    out << "Annotations: " << annotations.size() << "\n";
    for (size_t i = 0; i < annotations.size() && i < listed; ++i) {
        const auto& a = annotations[i];
        char onset[32];
        std::snprintf(onset, sizeof onset, "%10.3f s", a.onset_s);
        out << "  " << onset;
        // Tests presence, not value: a duration of 0 is still printed.
        if (a.duration_s) {
            char duration[32];
            std::snprintf(duration, sizeof duration, "  for %.3f s", *a.duration_s);
            out << duration;
        }
        out << "  " << visible_text(a.text) << "\n";
    }
    // The test also keeps the unsigned subtraction from wrapping: 8 annotations with 5 listed give
    // 3 more, while 2 give no such line.
    if (annotations.size() > listed) out << "  ... and " << annotations.size() - listed << " more\n";
    return out.str();
}
