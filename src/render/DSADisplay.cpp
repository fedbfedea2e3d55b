#include "render/DSADisplay.h"

#include <algorithm>
#include <cctype>
#include <iostream>

#include "report/StatusBroadcaster.h"

DSADisplay::DSADisplay(const EEGArray::FileList& inputFileName)
{
    const bool empty = std::visit(
        [](const auto& files) { return files.empty(); }, inputFileName);
    if (!empty) eegData = std::make_unique<EEGArray>(inputFileName);
}

void DSADisplay::load_eeg_data(const EEGArray::FileList& inputFileName)
{
    eegData.reset();
    try {
        auto recording = std::make_unique<EEGArray>(inputFileName);
        eegData = std::move(recording);
    } catch (const std::exception&) {
        external_broadcast("Error Opening file(s). No such files or invalid data format.", "error");
        return;
    }
    external_broadcast("File Loaded", "info");
}

void DSADisplay::external_broadcast(const std::string& msg, const std::string& log_level)
{
    if (broadcaster) {
        broadcaster->broadcast(msg, log_level);
        return;
    }
    std::cout << msg << std::endl;
}

std::string DSADisplay::get_ouput_file_ending() const
{
    const auto dot = outputFileName.rfind('.');
    std::string ending = dot == std::string::npos ? outputFileName : outputFileName.substr(dot + 1);
    std::transform(ending.begin(), ending.end(), ending.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ending;
}
