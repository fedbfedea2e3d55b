#pragma once
#include <QImage>
#include <QSize>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "figure/Figure.h"
#include "figure/PlotStyle.h"
#include "plot/AnnotationMark.h"
#include "recording/ClockTime.h"
#include "spectral/DSAMatrix.h"

class QCustomPlot;
class TitleLine;
class DSAAnimationPanel;
class DSAAnimationSpectrogramPanel;

// What the animated DSA display shows and how, read from the settings when the
// animation is built.
struct DSAAnimationSettings {
    bool time_domain = false;       // time trace of the current epoch
    bool frequency_domain = false;  // its spectrum
    bool spectrogram = true;        // the scrolling DSA panel
    bool sef_panel = false;         // history of the spectral edge frequency
    bool sef_overlay = false;       // the SEF as a white line over the DSA panel
    bool spectrum_as_scatter = true;

    double T_fast = 2.5;         // s, one epoch
    double T_slow = 1200;        // s, the slow window
    double time_amplitude = 40;  // uV, half-range of the time trace
    double min_db_power = -40;   // dB, colour limits
    double max_db_power = 5;
    double outside_db_to_plot = 10;  // dB shown beyond the limits in the spectrum panel
    double max_plot_frequency = 40;  // Hz
    double font_size = 18;           // pt, axis labels and the colour bar label
    double tick_size = 14;           // pt, tick labels of the panels

    int num_frequency_points = 0;     // rows of the DSA panel
    double f_top = 0;                 // Hz of the highest displayed bin
    int num_image_frames = 0;         // W = int(T_slow / T_fast), columns and history length
    int initial_spectrum_points = 0;  // int(max_plot_frequency x T_fast)

    // The time of day on the DSA and SEF panels' time axes (zero_s is the data's
    // window_end_s of each frame); none: minutes and seconds before the window's end.
    std::optional<ClockAxis> clock;

    // The bilateral displays: two DSA panels (left above right; the right flipped when
    // mirrored), or one of left minus right dB in the asymmetry colours spanning
    // +-asym_range_db; the SEF panel and the spectrum then show both sides. With
    // artefact_strips each DSA panel has its strip of artefact marks.
    int dsa_sides = 1;
    bool mirrored = false;
    bool asymmetry = false;
    double asym_range_db = 10;
    bool artefact_strips = false;
    bool two_sides() const { return dsa_sides == 2 || asymmetry; }

    int panel_count() const
    {
        return time_domain + frequency_domain + (spectrogram ? (dsa_sides == 2 ? 2 : 1) : 0) + sef_panel;
    }
};

// What changes from frame to frame; the frame update writes it, painting reads it.
// Only the items of panels that are on are used.
struct DSAAnimationData {
    std::vector<double> trace_t_s;   // time trace: seconds from the epoch's start
    std::vector<double> trace_uV;    // and microvolts
    std::vector<double> spectrum_f;  // spectrum: Hz (all bins, negative ones included)
    std::vector<double> spectrum_db;
    bool spectrum_coloured = false;         // false: the initial points, in the default colour
    DSAMatrix spectrogram;                  // num_frequency_points x W, highest bin first, oldest first
    std::vector<bool> spectrogram_no_data;  // W flags, oldest first: the column is a gap
    std::vector<double> overlay_hz;         // W SEF values over the DSA panel, oldest first; NaN: gap
    std::vector<double> sef_hz;             // W SEF values of the SEF panel, oldest first; NaN: gap
    double window_end_s = 0;                // s from the first sample to the end of the newest column
    // The right side of the bilateral displays (empty otherwise): its DSA (the two-panel
    // displays), SEF line and history and spectrum (dB over spectrum_f).
    DSAMatrix spectrogram_right;
    std::vector<double> overlay_hz_right;
    std::vector<double> sef_hz_right;
    std::vector<double> spectrum_db_right;
    // Artefact flags of the DSA columns, oldest first (the right DSA's in the second).
    std::vector<uint8_t> artefacts, artefacts_right;
    // The annotations over the DSA panel, in minutes from its right edge (none: off).
    std::vector<AnnotationMark> annotation_marks;
};

// The animated DSA display: the panels that are on (time trace, spectrum, DSA, SEF,
// in that order), stacked in one column of equal rows with a tight layout. The
// static parts are painted once per frame size and kept; each paint copies them and
// draws only what changes, so a frame costs little more than its new data.
class DSAAnimationFigure : public Figure {
public:
    // Throws std::invalid_argument when no panel is on or the colour range is empty.
    explicit DSAAnimationFigure(const DSAAnimationSettings& settings);
    ~DSAAnimationFigure() override;

    void paint(QPainter& painter, const QSize& pixels, double dpi) override;
    // Lays the figure out (and paints its background) without painting a frame, so
    // positions can be read in figure pixels.
    void layout(const QSize& pixels, double dpi);
    // Whether the figure is laid out for this size, so that paint_frame may be used.
    bool laid_out_for(const QSize& pixels, double dpi) const;
    // The frame that `data` shows, over the figure as laid out last. Changes nothing,
    // so several threads may paint frames at once while no one lays the figure out.
    void paint_frame(QPainter& painter, const DSAAnimationData& data) const;

    const DSAAnimationSettings& settings() const { return settings_; }
    DSAAnimationData& data() { return data_; }
    const DSAAnimationData& data() const { return data_; }

    // Positions of the SEF points: minutes over the DSA panel, seconds in the SEF panel.
    const std::vector<double>& overlay_minutes() const { return overlay_minutes_; }
    const std::vector<double>& sef_seconds() const { return sef_seconds_; }

    // The panels in their order from the top, and the DSA panel (null when off).
    const std::vector<DSAAnimationPanel*>& panels() const { return order_; }
    DSAAnimationSpectrogramPanel* spectrogram_panel() const { return spectrogram_; }
    // The right side's DSA panel of the two-panel displays (null otherwise).
    DSAAnimationSpectrogramPanel* right_spectrogram_panel() const { return spectrogram_right_; }
    QCustomPlot& plot() { return *plot_; }
    // One line above the panels (none by default); call before the first paint.
    void set_title(const QString& text);

private:
    void prepare(const QSize& pixels, double dpi);

    DSAAnimationSettings settings_;
    DSAAnimationData data_;
    std::vector<double> overlay_minutes_;
    std::vector<double> sef_seconds_;
    std::unique_ptr<QCustomPlot> plot_;
    std::unique_ptr<TitleLine> title_;
    std::vector<std::unique_ptr<DSAAnimationPanel>> owned_;
    std::vector<DSAAnimationPanel*> order_;
    DSAAnimationSpectrogramPanel* spectrogram_ = nullptr;
    DSAAnimationSpectrogramPanel* spectrogram_right_ = nullptr;
    PlotStyle style_;
    QImage background_;
    QSize background_size_;
    double background_dpi_ = 0;
};
