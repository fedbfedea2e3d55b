#include "render/ArtefactSummary.h"

#include <array>
#include <cctype>
#include <stdexcept>
#include <string>

#include "recording/SideDSAFrame.h"
#include "render/DSADisplay.h"
#include "spectral/EpochGrid.h"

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
        for (size_t c = 0; c < eeg.data.size(); ++c) {
            const int64_t epochs = static_cast<int64_t>(eeg.data[c].size()) / n;
            const auto flags = detect_artefacts(
                eeg.data[c], eeg.sampleRate, n, 0, epochs, ps.spectral_estimate,
                clip_levels_of(eeg, static_cast<int>(c)), renderer.displaySettings.artefacts);
            std::array<int64_t, kArtefactKinds> counts{};
            for (uint8_t f : flags)
                for (int k = 0; k < kArtefactKinds; ++k)
                    counts[static_cast<size_t>(k)] +=
                        has_artefact(f, kArtefactKindList[static_cast<size_t>(k)]);
            const std::string name = c < eeg.channel_labels.size() && !eeg.channel_labels[c].empty()
                                         ? eeg.channel_labels[c]
                                         : "signal " + std::to_string(c);
            std::string line = "Artefacts in " + name + " (" + std::to_string(epochs) + " epochs):";
            for (int k = 0; k < kArtefactKinds; ++k) {
                std::string kind = artefact_kind_name(kArtefactKindList[static_cast<size_t>(k)]);
                kind[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(kind[0])));
                line += (k ? ", " : " ") + std::to_string(counts[static_cast<size_t>(k)]) + " " + kind;
            }
            renderer.console_line(line);
        }
    } catch (const std::invalid_argument& e) {
        renderer.external_broadcast(std::string("Unable to detect artefacts: ") + e.what(), "error");
    }
}
