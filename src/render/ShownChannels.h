#pragma once

class DSADisplay;

// Holds the channels the renderer's outputs show (the selected channel, and the
// channels of both sides for the displays of sides), so that the next output of the
// window copies them instead of reading the files again. Channels the recording lacks
// are left to the outputs, which refuse them. Between operations only.
void keep_shown_channels(DSADisplay& renderer);
