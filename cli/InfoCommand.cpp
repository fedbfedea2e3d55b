#include <CLI/CLI.hpp>

#include <unistd.h>

#include <algorithm>
#include <iomanip>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "CliCommands.h"
#include "CliOptions.h"
#include "render/DSADisplay.h"
#include "report/ConsoleBroadcaster.h"

namespace {
struct InfoOptions {
    std::vector<std::string> files;
};

const char* const kChannelNames[] = {"L1", "L2", "R1", "R2"};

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
    for (size_t i = 0; i < signals.size();) {
        size_t j = i;
        while (j + 1 < signals.size() && signals[j + 1] == signals[j] + 1)
            ++j;
        out += (out.empty() ? "" : ", ") + std::to_string(signals[i]) +
               (j > i ? "-" + std::to_string(signals[j]) : std::string());
        i = j + 1;
    }
    return out;
}

int run_info(const InfoOptions& opt)
{
    // Loading goes the renderer's way, so the refused files, their reasons and the
    // notices about the joins read as they do for every other command.
    ConsoleBroadcaster console = make_console();
    DSADisplay renderer;
    renderer.broadcaster = &console;
    renderer.load_eeg_data(opt.files);
    if (!renderer.eegData) return 1;
    const EEGArray& recording = *renderer.eegData;

    std::cout << "Recording of " << recording.load_report.read.size()
              << " file(s), joined in sorted path order\n";
    std::cout << "Sample rate: " << hz_text(recording.sampleRate)
              << " (signal 0 of the last file read; every output reads every channel at this rate)\n";
    std::cout << "Channels: " << recording.data.size() << "\n";
    for (size_t k = 0; k < recording.data.size(); ++k) {
        const auto n = static_cast<long long>(recording.data[k].size());
        const std::string label = k < recording.channel_labels.size() ? recording.channel_labels[k] : "";
        const double rate =
            k < recording.channel_rates_hz.size() ? recording.channel_rates_hz[k] : recording.sampleRate;
        const double seconds = static_cast<double>(n) / rate;
        std::cout << "  " << std::setw(3) << k << "  " << std::left << std::setw(16) << label << std::right
                  << std::setw(12) << n << " samples  " << std::setw(10) << hz_text(rate) << "  "
                  << std::fixed << std::setprecision(2) << seconds << " s (" << seconds / 60.0 << " min)\n"
                  << std::defaultfloat;
    }

    std::cout << "Channel choices (signals are taken by position, not by label):\n";
    for (size_t c = 0; c < 4; ++c) {
        std::cout << "  " << kChannelNames[c] << " = ";
        if (c < recording.data.size())
            std::cout << "signal " << c << " \""
                      << (c < recording.channel_labels.size() ? recording.channel_labels[c] : "") << "\"\n";
        else
            std::cout << "none (the recording has " << recording.data.size() << " channels)\n";
    }

    // Signals at another rate than the recording's are read at the recording's by
    // every output: their time scale is wrong there.
    std::map<double, std::vector<size_t>> other_rates;
    for (size_t k = 0; k < recording.channel_rates_hz.size(); ++k)
        if (recording.channel_rates_hz[k] != recording.sampleRate)
            other_rates[recording.channel_rates_hz[k]].push_back(k);
    if (!other_rates.empty()) {
        std::cout << "Sample rates differ between the signals: ";
        bool first = true;
        for (const auto& [rate, signals] : other_rates) {
            std::cout << (first ? "" : "; ") << (signals.size() == 1 ? "signal " : "signals ")
                      << runs_text(signals) << " at " << hz_text(rate);
            first = false;
        }
        std::cout << ". The outputs read them at " << hz_text(recording.sampleRate);
        std::vector<std::string> affected;
        for (size_t c = 0; c < 4 && c < recording.channel_rates_hz.size(); ++c)
            if (recording.channel_rates_hz[c] != recording.sampleRate) affected.push_back(kChannelNames[c]);
        if (!affected.empty()) {
            std::cout << ", so ";
            for (size_t i = 0; i < affected.size(); ++i)
                std::cout << (i ? (i + 1 == affected.size() ? " and " : ", ") : "") << affected[i];
            std::cout << " would be shown on a wrong time scale";
        }
        std::cout << ".\n";
    }
    return 0;
}
}

void add_info_command(CLI::App& app, CliRun& run)
{
    auto opt = std::make_shared<InfoOptions>();
    auto* cmd =
        app.add_subcommand("info", "Print the channels, their labels, sample rates, samples and durations, "
                                   "and which signal each channel choice takes");
    cmd->add_option("files", opt->files, "EDF file(s) of one case")->required();
    cmd->callback([&run, opt] { run = [opt] { return run_info(*opt); }; });
}
