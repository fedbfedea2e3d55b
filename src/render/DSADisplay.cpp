/*
 * Loads and replaces the renderer's recording, hands it out once checked, and routes messages to
 * the broadcaster or standard output. The accessors throw when the recording or the selected
 * channel is missing, whereas load_eeg_data reports its failures itself and leaves eegData empty.
 * Longer explanations go to the console, with a short form on the status line.
 */
#include "render/DSADisplay.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iostream>
#include <new>
#include <stdexcept>
#include <type_traits>

#include "render/AnimationRuns.h"
#include "render/RequestMessages.h"
#include "report/StatusBroadcaster.h"
#include "settings/FileEnding.h"
#include "spectral/SpectralEdge.h"

DSADisplay::DSADisplay(const EEGArray::FileList& inputFileName)
{
    // Both forms of the file list, one string or several paths, have empty(), so one lambda serves
    // them.
    const bool empty = std::visit([](const auto& files) { return files.empty(); }, inputFileName);
    if (!empty) eegData = std::make_unique<EEGArray>(inputFileName);
}

// Defined here because AnimationRuns.h completes the run types that the header only
// forward-declares.
DSADisplay::~DSADisplay() = default;

const EEGArray& DSADisplay::loaded_recording(std::string_view output) const
{
    if (!eegData)
        throw std::runtime_error(output.empty()
                                     ? std::string("No recording is loaded.")
                                     : "No recording is loaded: " + std::string(output) + " cannot be made.");
    return *eegData;
}

const EEGArray& DSADisplay::selected_recording(std::string_view output) const
{
    // Called first so that a missing recording throws a plain runtime_error; ChannelAbsent derives
    // from that type, so a caller telling them apart must catch ChannelAbsent first.
    const EEGArray& recording = loaded_recording(output);
    if (const auto absent = channel_absence_text(recording, processingSettings.channel_number))
        throw ChannelAbsent(*absent);
    return recording;
}

void DSADisplay::load_eeg_data(const EEGArray::FileList& inputFileName, SampleScope scope)
{
    // Freed before the new one is built, so the two are never held together. References handed out
    // earlier become invalid, and a failed load leaves no recording.
    eegData.reset();
    LoadReport report;
    std::unique_ptr<EEGArray> recording;
    try {
        // The report is filled through a reference and so outlives a constructor that throws; a
        // null recording is what marks the failure below.
        recording = std::make_unique<EEGArray>(inputFileName, report, processingSettings.file_join, scope);
    } catch (const std::exception&) {
    }
    // The loader prints nothing: its report is told here, each refused file with its
    // reason before the status, the notices about the joins after "File Loaded".
    for (const auto& refused : report.refused) {
        console_line("Unable to load file: " + refused.path);
        console_line("Reason: " + refused.reason);
    }
    if (!recording) {
        // A file that cannot be opened at all stops the load before any is read: name it.
        const auto paths = std::visit(
            [](const auto& files) {
                if constexpr (std::is_same_v<std::decay_t<decltype(files)>, std::string>) {
                    std::vector<std::string> split;  // the window's list: paths joined by ";"
                    // For "a;b" (size 3) the pieces start at 0 and 2, then at = 4 ends the loop.
                    // The <= lets a trailing ";" yield an empty last path, which the loop below
                    // skips.
                    for (size_t at = 0; at <= files.size();) {
                        const size_t end = std::min(files.find(';', at), files.size());
                        split.push_back(files.substr(at, end - at));
                        at = end + 1;
                    }
                    return split;
                } else {
                    return files;
                }
            },
            inputFileName);
        for (const auto& path : paths) {
            struct stat st {};
            if (path.empty() || ::stat(path.c_str(), &st) == 0) continue;
            // Copied at once, since the printing that follows may overwrite errno.
            const int error = errno;
            console_line("Unable to load file: " + path);
            console_line(std::string("Reason: ") + std::strerror(error));
        }
        external_broadcast("Error Opening file(s). No such files or invalid data format.", "error");
        return;
    }
    eegData = std::move(recording);
    // Set only after success, so a failed load leaves the previous list in place.
    loaded_files = inputFileName;
    external_broadcast("File Loaded", "info");
    for (const auto& warning : report.warnings) external_broadcast(warning, "warn");
}

void DSADisplay::external_broadcast(const std::string& msg, LogLevel log_level)
{
    if (broadcaster) {
        broadcaster->broadcast(msg, log_level.text());
        return;
    }
    std::cout << msg << std::endl;
}

void DSADisplay::console_line(const std::string& line)
{
    if (broadcaster) {
        broadcaster->print_line(line);
        return;
    }
    std::cout << line << std::endl;
}

std::string DSADisplay::get_ouput_file_ending() const { return output_file_ending(outputFileName); }

std::optional<double> DSADisplay::calc_SEF_value(const std::vector<double>& f,
                                                 const std::vector<double>& linear_data,
                                                 int num_frequency_points) const
{
    return spectral_edge_frequency(f, linear_data, num_frequency_points, sefPercent);
}

void DSADisplay::report_dsa_frame_failure(const std::exception& cause)
{
    // bad_alloc's own text ("std::bad_alloc") tells a user nothing; an absent channel is
    // told in the terms of the channel menu.
    std::string why = cause.what();
    // Lack of memory keeps its own message; for other causes, an absent channel replaces the
    // exception's text.
    if (dynamic_cast<const std::bad_alloc*>(&cause))
        why = "Not enough memory for the DSA matrix of these settings.";
    else if (eegData)
        if (const auto absent = channel_absence_text(*eegData, processingSettings.channel_number))
            why = *absent;
    // Without a line break find returns npos and substr takes the whole text; "a\nb" puts "a" on
    // the status line and both lines on the console.
    const std::string first_line = why.substr(0, why.find('\n'));
    external_broadcast("Unable to generate DSA Frame. Consider Checking the Start Time. " + first_line,
                       "error");
    console_line(why);
}
