/*
 * Counts the flagged epochs of each artefact kind per channel and prints the totals. One task per
 * channel reads its samples block by block and sums the flags, while the calling thread collects
 * the results in channel order, whichever task ends first. The tasks hold references to the
 * recording and the settings, so neither may change until all of them have finished.
 */
#include "render/ArtefactSummary.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <future>
#include <stdexcept>
#include <string>
#include <vector>

#include "recording/SideDSAFrame.h"
#include "render/DSADisplay.h"
#include "spectral/EpochGrid.h"

namespace {
// Target block size: 2^18 = 262144 samples, which is 2 MiB as doubles.
constexpr int64_t kBlockSamples = int64_t{1} << 18;
using KindCounts = std::array<int64_t, kArtefactKinds>;

// Channel c's flagged epochs of each kind, read in blocks of epochs in order, so that
// the channel is never held whole.
KindCounts channel_counts(const EEGArray& eeg, size_t c, int64_t n, const SpectralEstimate& estimate,
                          const ArtefactCriteria& criteria)
{
    // Integer division drops an incomplete last epoch: 1000 samples with n = 300 give 3 epochs,
    // and the last 100 samples are not examined.
    const int64_t epochs = eeg.channel_length(c) / n;
    KindCounts counts{};
    // With n = 1000 a block holds 262 epochs; an epoch longer than the target size still gets a
    // block of its own.
    const int64_t block_epochs = std::max<int64_t>(1, kBlockSamples / n);
    EEGArray::ChannelReader reader(eeg, c);
    std::vector<double> block;
    // An empty channel still has its criteria and estimate refused as a full one would.
    for (int64_t done = 0; done < epochs || done == 0; done += block_epochs) {
        // The last block may be shorter: 600 epochs in blocks of 262 are read as 262, 262 and 76.
        // Without epochs m is 0 and the single pass works on an empty block.
        const int64_t m = std::min(block_epochs, epochs - done);
        block.resize(static_cast<size_t>(m * n));
        reader.read_next(block);
        const auto flags = detect_artefacts(block, eeg.sampleRate, n, 0, m, estimate,
                                            clip_levels_of(eeg, static_cast<int>(c)), criteria);
        // Each kind is tested separately, so an epoch with two kinds counts in both and the totals
        // may exceed the number of epochs.
        for (uint8_t f : flags)
            for (int k = 0; k < kArtefactKinds; ++k)
                counts[static_cast<size_t>(k)] += has_artefact(f, kArtefactKindList[static_cast<size_t>(k)]);
    }
    return counts;
}
}  // namespace

void report_artefact_summary(DSADisplay& renderer)
{
    if (!renderer.eegData) {
        renderer.external_broadcast("No Input Data Selected", "error");
        return;
    }
    const EEGArray& eeg = *renderer.eegData;
    const auto& ps = renderer.processingSettings;
    try {
        const int64_t n = EpochGrid::samples_per_epoch(eeg.sampleRate, ps.T_fast);
        // The channels on threads of their own, each with its own reader; told in order.
        std::vector<std::future<KindCounts>> counted;
        for (size_t c = 0; c < eeg.channel_count(); ++c)
            counted.push_back(std::async(std::launch::async, channel_counts, std::cref(eeg), c, n,
                                         std::cref(ps.spectral_estimate),
                                         std::cref(renderer.displaySettings.artefacts)));
        for (size_t c = 0; c < counted.size(); ++c) {
            // get() rethrows what the channel's task threw. Destroying the remaining futures then
            // waits for their tasks, so the references they hold stay valid; lines of earlier
            // channels are already printed.
            const KindCounts counts = counted[c].get();
            const int64_t epochs = eeg.channel_length(c) / n;
            const std::string name = c < eeg.channel_labels.size() && !eeg.channel_labels[c].empty()
                                         ? eeg.channel_labels[c]
                                         : "signal " + std::to_string(c);
            std::string line = "Artefacts in " + name + " (" + std::to_string(epochs) + " epochs):";
            for (int k = 0; k < kArtefactKinds; ++k) {
                std::string kind = artefact_kind_name(kArtefactKindList[static_cast<size_t>(k)]);
                // The cast to unsigned char matters because tolower is undefined for negative char
                // values.
                kind[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(kind[0])));
                line += (k ? ", " : " ") + std::to_string(counts[static_cast<size_t>(k)]) + " " + kind;
            }
            renderer.console_line(line);
        }
    } catch (const std::invalid_argument& e) {
        renderer.external_broadcast(std::string("Unable to detect artefacts: ") + e.what(), "error");
    }
}
