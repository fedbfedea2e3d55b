/*
 * Writes 16-bit mono samples to a WAV file and works out the length of an existing one, both
 * through libsndfile. The writer fills a temporary file and commits it only after every block and
 * the close have succeeded, so an exception on the way leaves the commit undone. The reader opens
 * the file just for its frame count and rate and reads no samples.
 */
#include "files/WAVFile.h"

#include <sndfile.h>
#include <unistd.h>

#include <stdexcept>
#include <string>

#include "files/AtomicOutput.h"

void write_wav_mono16(const std::filesystem::path& path, std::span<const int16_t> samples, int rate_hz)
{
    // Tested before the AtomicOutput exists, so a bad rate fails without starting any output.
    if (rate_hz <= 0)
        throw std::runtime_error("Unable to write " + path.string() + ": sample rate " +
                                 std::to_string(rate_hz) + " Hz");
    AtomicOutput output(path);
    SF_INFO info{};
    info.samplerate = rate_hz;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    // libsndfile takes the exclusive descriptor and closes it with sf_close.
    const int fd = output.release_fd();
    SNDFILE* file = sf_open_fd(fd, SFM_WRITE, &info, SF_TRUE);
    if (!file) ::close(fd);
    if (!file) throw std::runtime_error("Unable to write " + path.string() + ": " + sf_strerror(nullptr));

    // Written in blocks: sf_write_short takes a count that may be narrower than size_t.
    constexpr std::size_t kBlock = 1 << 16;
    for (std::size_t at = 0; at < samples.size(); at += kBlock) {
        const auto n = static_cast<sf_count_t>(std::min(kBlock, samples.size() - at));
        if (sf_write_short(file, samples.data() + at, n) != n) {
            // Copied before sf_close, which frees the handle the message is asked from.
            const std::string reason = sf_strerror(file);
            sf_close(file);
            throw std::runtime_error("Unable to write " + path.string() + ": " + reason);
        }
    }
    // Closing can still write to the file, so its result is checked before the commit.
    if (sf_close(file) != 0) throw std::runtime_error("Unable to write " + path.string());
    output.commit();
}

double wav_duration_s(const std::filesystem::path& path)
{
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file) throw std::runtime_error("Unable to read " + path.string() + ": " + sf_strerror(nullptr));
    sf_close(file);
    if (info.samplerate <= 0) throw std::runtime_error("Invalid sample rate in " + path.string());
    return double(info.frames) / double(info.samplerate);
}
