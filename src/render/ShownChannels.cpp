/*
 * Gathers the selected channel and, in every mode but single, those of both sides, then has the
 * recording keep each one it contains. Without a recording it does nothing.
 */
#include "render/ShownChannels.h"

#include <vector>

#include "render/DSADisplay.h"
#include "settings/DisplaySettings.h"

void keep_shown_channels(DSADisplay& renderer)
{
    if (!renderer.eegData) return;
    EEGArray& eeg = *renderer.eegData;
    std::vector<int> shown = {renderer.processingSettings.channel_number};
    const DisplaySettings& display = renderer.displaySettings;
    if (display.mode != DisplayMode::single)
        for (bool left : {true, false})
            for (int c : side_channels(left, left ? display.left : display.right)) shown.push_back(c);
    // The list may name a channel twice, when the selected one also belongs to a side.
    for (int c : shown)
        if (c >= 0 && static_cast<size_t>(c) < eeg.channel_count()) eeg.keep_channel(static_cast<size_t>(c));
}
