#pragma once
#include <cstdint>
#include <filesystem>
#include <span>

// Writes a mono 16-bit PCM WAV file (plain RIFF/WAVE, format tag 1) at `rate_hz`
// through libsndfile, by way of an AtomicOutput temporary file, written through its descriptor.
// Throws std::runtime_error with libsndfile's reason when it fails.
void write_wav_mono16(const std::filesystem::path& path, std::span<const int16_t> samples, int rate_hz);

// Length of a WAV file in seconds: its frames over its sample rate. Throws
// std::runtime_error when it cannot be read or has no sample rate.
double wav_duration_s(const std::filesystem::path& path);
