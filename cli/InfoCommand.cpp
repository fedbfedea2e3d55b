#include <CLI/CLI.hpp>

#include <iomanip>
#include <iostream>
#include <string>
#include <vector>

#include "CliCommands.h"
#include "recording/EEGArray.h"

namespace {
struct InfoOptions {
    std::vector<std::string> files;
};

int run_info(const InfoOptions& opt)
{
    EEGArray recording(opt.files);
    std::cout << "Recording of " << opt.files.size() << " file(s), joined in sorted path order\n";
    std::cout << "Sample rate: " << recording.sampleRate << " Hz\n";
    std::cout << "Channels: " << recording.data.size() << "\n";
    for (size_t k = 0; k < recording.data.size(); ++k) {
        const auto n = static_cast<long long>(recording.data[k].size());
        const std::string label = k < recording.channel_labels.size() ? recording.channel_labels[k] : "";
        std::cout << "  " << std::setw(3) << k << "  " << std::left << std::setw(16) << label << std::right
                  << std::setw(12) << n << " samples  " << std::fixed << std::setprecision(2)
                  << n / recording.sampleRate << " s (" << n / recording.sampleRate / 60.0 << " min)\n"
                  << std::defaultfloat;
    }
    return 0;
}
}

void add_info_command(CLI::App& app, CliRun& run)
{
    auto opt = std::make_shared<InfoOptions>();
    auto* cmd = app.add_subcommand("info", "Print the channels, sample rate, samples per channel and "
                                           "duration of a recording");
    cmd->add_option("files", opt->files, "EDF file(s) of one case")->required();
    cmd->callback([&run, opt] { run = [opt] { return run_info(*opt); }; });
}
