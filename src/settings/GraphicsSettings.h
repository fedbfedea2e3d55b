#pragma once
// Graphics settings records: plain fields with their defaults, no operations.

struct TimeDomainParameters {
    double time_amplitude = 40;  // uV; the time trace spans -/+ this value
    bool do_time_domain_plot = false;
};

struct FrequencyDomainParameters {
    int min_db_power = -40;       // dB, bottom of the colour scale
    int max_db_power = 5;         // dB, top of the colour scale
    int outside_db_to_plot = 10;  // dB margin of the spectrum panel
    int max_plot_frequency = 40;  // Hz, highest frequency of every frequency axis
    bool do_frequency_domain_plot = false;
    bool do_frequency_domain_as_colored_scatter = true;
    // "Auto dB Range": each output sets min_db_power and max_db_power, before it
    // draws, to these percentiles of the cells it shows (silent and gap cells left out).
    bool auto_db_range = false;
    double auto_db_low_percentile = 2;    // percent
    double auto_db_high_percentile = 98;  // percent
};

struct FigureSize {
    double width = 10;   // inches
    double height = 10;  // inches
};

struct RenderSettings {
    FigureSize figure_size;  // inches; the window sets 16 x 9 at start-up
    int font_size = 18;      // pt, axis labels and colour bar label
    int tick_size = 14;      // pt, tick labels of the animation panels
    int dpi = 100;           // dots per inch of saved images and frames
    int fps = 30;            // frames per second of saved animations
};

struct GraphicsSettings {
    TimeDomainParameters timeDomainParameters;
    FrequencyDomainParameters frequencyDomainParameters;
    RenderSettings renderSettings;
};
