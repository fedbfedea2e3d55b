#pragma once

class DSADisplay;

// The DSA tab's boxes that shape every picture of the recording (the still, the
// animation, the 3D outputs and the STL's heights), and the automatic range's
// percentiles, which only orvanta-cli sets.
struct PictureChoices {
    bool auto_db_range = false;   // "Auto dB Range"
    double low_percentile = 2;    // percent, the automatic Min dB
    double high_percentile = 98;  // percent, the automatic Max dB
    bool clock_time = false;      // "Clock Time": time axes in the time of day
    bool show_title = false;      // "Show Title": a line of context above the picture
};

// Stores the choices in the renderer's settings and flags.
void apply_picture_choices(DSADisplay& renderer, const PictureChoices& choices);
