/*
 * Describes a finished output in JSON, stores that description beside it, and later tells whether
 * the inputs have changed. parameter_record gathers settings, paths, sizes and hashes,
 * write_parameter_record saves the result, and changed_inputs compares a saved record with the
 * files on disk. file_sha256 supplies the hashes for both making and checking. The output must be
 * complete before parameter_record runs, because its bytes are hashed there.
 */
#include "render/ParameterRecord.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <stdexcept>

#include "files/AtomicOutput.h"
#include "render/DSADisplay.h"
#include "render/RequestFields.h"
#include "settings/Version.h"

namespace fs = std::filesystem;

std::string file_sha256(const fs::path& file)
{
    // The error number is passed in as an argument, so it is captured from errno before the
    // message is put together.
    const auto fail = [&file](int error) {
        return std::runtime_error("Cannot read " + file.string() + " to hash it: " + std::strerror(error));
    };
    // O_CLOEXEC keeps the descriptor from being inherited by a program started while the file is
    // being hashed.
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw fail(errno);
    // Closes the descriptor on every way out, including the exceptions thrown below.
    const std::unique_ptr<int, void (*)(int*)> closer(new int(fd), [](int* f) {
        ::close(*f);
        delete f;
    });
    const std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1)
        throw std::runtime_error("SHA-256 is not available from libcrypto.");
    // Large blocks: a recording of a day is hundreds of MB, and each call costs little.
    std::vector<unsigned char> block(1 << 20);
    for (;;) {
        const ssize_t got = ::read(fd, block.data(), block.size());
        if (got < 0) {
            // A signal can interrupt a read before any byte arrives; that is no failure, so the
            // same read is tried again.
            if (errno == EINTR) continue;
            throw fail(errno);
        }
        if (got == 0) break;
        // Only the bytes actually read are hashed, since a read may fill just part of the block.
        EVP_DigestUpdate(context.get(), block.data(), static_cast<size_t>(got));
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(context.get(), digest, &length);
    static const char hex[] = "0123456789abcdef";
    std::string text;
    for (unsigned int i = 0; i < length; ++i) {
        // High half first, so byte 0x3a becomes "3a"; the 32 bytes of a SHA-256 give 64
        // characters.
        text += hex[digest[i] >> 4];
        text += hex[digest[i] & 15];
    }
    return text;
}

nlohmann::json parameter_record(const DSADisplay& renderer, const fs::path& output,
                                const nlohmann::json& request, const std::vector<std::string>& arguments,
                                const fs::path& working_directory, const InputHasher& input_sha256)
{
    if (!renderer.eegData)
        throw std::runtime_error("A parameter record needs the recording the output was made from.");
    const EEGArray& eeg = *renderer.eegData;
    nlohmann::json inputs = nlohmann::json::array();
    // Keeps the loader's order. The stored path is absolute, so the check in changed_inputs does
    // not depend on the directory it is run from.
    for (const std::string& path : eeg.load_report.read)
        inputs.push_back({{"path", fs::absolute(path).lexically_normal().string()},
                          {"size", fs::file_size(path)},
                          {"sha256", input_sha256 ? input_sha256(path) : file_sha256(path)}});
    const int channel = renderer.processingSettings.channel_number;
    // A channel position outside the label list, negative ones included, is recorded with an empty
    // label.
    const std::string label = channel >= 0 && static_cast<size_t>(channel) < eeg.channel_labels.size()
                                  ? eeg.channel_labels[static_cast<size_t>(channel)]
                                  : std::string();
    return {
        {"program", "orvanta-cli"},
        {"version", kOrvantaVersion},
        {"inputs", inputs},
        {"sample_rate_hz", eeg.sampleRate},
        {"channel", {{"position", channel}, {"label", label}, {"rate_hz", eeg.channel_rate_hz(channel)}}},
        {"settings", settings_record(renderer)},
        {"request", request},
        {"loader_warnings", eeg.load_report.warnings},
        {"command_line", arguments},
        {"working_directory", working_directory.string()},
        {"output",
         {{"path", fs::absolute(output).lexically_normal().string()}, {"sha256", file_sha256(output)}}},
    };
}

// The ending is kept, not replaced, so out.png and out.svg get separate records, out.png.json and
// out.svg.json.
fs::path record_path(const fs::path& output) { return fs::path(output.string() + ".json"); }

void write_parameter_record(const fs::path& output, const nlohmann::json& record)
{
    // A name the user did not choose: a link planted there is replaced, never written through.
    write_whole_file(record_path(output), record.dump(2) + "\n", LinkAtTarget::Replace);
}

std::vector<std::string> changed_inputs(const nlohmann::json& record)
{
    std::vector<std::string> changes;
    // at() throws when a key is absent, so a record without "inputs" raises an exception and does
    // not pass as unchanged.
    for (const auto& input : record.at("inputs")) {
        const std::string path = input.at("path").get<std::string>();
        std::error_code ec;
        // With the error code, a path that cannot be examined is reported as missing and does not
        // throw.
        if (!fs::is_regular_file(path, ec)) {
            changes.push_back(path + " is missing.");
            continue;
        }
        // The size is compared first because it is cheap; the whole file is hashed only when the
        // sizes agree. A file that cannot be read then makes file_sha256 throw.
        if (fs::file_size(path) != input.at("size").get<std::uintmax_t>() ||
            file_sha256(path) != input.at("sha256").get<std::string>())
            changes.push_back(path + " is not the file the output was made from (size or SHA-256 differ).");
    }
    return changes;
}
