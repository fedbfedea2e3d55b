#pragma once
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "files/AtomicOutput.h"
#include "spectral/DSAMatrix.h"

// The two CSV layouts: ASCII, comma-separated, "\n" between lines and none after the
// last; every number in number_text form.

// Header "Frequency (Hz) \ Time (min)" and, per column c, T_fast * c / 60; then one
// line per matrix row, highest frequency first, led by row_labels[r] (Hz) and
// followed by the row's dB values. row_labels holds one entry per matrix row.
std::string dsa_csv_text(const DSAMatrix& matrix, std::span<const double> row_labels, double T_fast);

// Header "Time (s), Amplitude (uV)", then one line per sample: its time from the start
// of the recording, (first_index + i) / sampleRate in seconds, and the sample (mV)
// times 1000.0 in microvolts.
std::string time_csv_text(std::span<const double> samples_mV, int64_t first_index, double sampleRate);

// Writes `text` to `target` through a temporary file beside it, renamed over the
// target only when complete: on failure the target keeps its earlier content (or
// stays absent). Throws std::runtime_error naming the file and the reason (a missing
// folder, no permission, a full disk). `links`: what a symbolic link at the target
// means (AtomicOutput).
void write_csv_file(const std::filesystem::path& target, std::string_view text,
                    LinkAtTarget links = LinkAtTarget::Follow);
