#pragma once
#include <QString>
#include <vector>

// One tick of a frequency axis: its position in Hz and the text shown there, which
// always reads the frequency at that position.
struct FrequencyTick {
    double frequency;
    QString label;
};

// Ticks of a frequency axis spanning 0 .. frequency_axis_top(f_top, max_plot_frequency).
// When the top displayed bin is max_plot_frequency, five ticks at i x max_plot_frequency
// / 4 ("0" .. "40" for 40 Hz); otherwise whole multiples of a round step (10 Hz for
// 31.6 Hz: 0, 10, 20, 30), at most six ticks.
std::vector<FrequencyTick> dsa_frequency_ticks(double f_top, double max_plot_frequency);

// A frequency as a tick label: whole numbers without a decimal point.
QString frequency_text(double f);
