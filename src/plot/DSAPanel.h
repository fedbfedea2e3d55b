#pragma once
#include <QMetaObject>
#include <QSize>
#include <vector>

#include "figure/PlotStyle.h"
#include "plot/FrequencyTicks.h"
#include "spectral/DSAMatrix.h"

class QCustomPlot;
class QCPAxis;
class QCPAxisRect;
class QCPColorScale;
class QCPLayoutGrid;
class ColorBarLabel;
class DSACellImage;

// What the DSA panel reads from the settings.
struct DSAPanelSettings {
    double T_slow = 1200;            // s; the time axis spans -int(T_slow / 60) .. 0 minutes
    double min_db_power = -40;       // dB, lowest colour
    double max_db_power = 5;         // dB, highest colour
    double max_plot_frequency = 40;  // Hz; with the top bin at it, the axis gets its five ticks
    // The bilateral displays: 0 Hz at the top edge, frequency growing downward; the
    // asymmetry colours (diverging, labelled "L - R (dB)"); no visible colour bar (its
    // room is kept, so that stacked panels line up).
    bool flipped = false;
    bool asymmetry_colours = false;
    bool colour_bar_visible = true;
};

// The one layout in which a DSA matrix is drawn: the matrix as a jet-coloured image,
// newest epoch at the right and highest frequency at the top, time in minutes
// (-int(T_slow / 60) .. 0, 0 being the start time), frequency in Hz, and a colour bar
// labelled "Power (dB)" beside it. The still image and the animation's spectrogram
// panel both use it.
//
// Frequency axis: it reads true frequencies, upward, from 0 at the bottom edge to the
// top displayed bin (DSAMatrix::f_top) at the top edge, so overlays (the SEF line)
// are plotted at their frequency in Hz. The rows share that span equally.
//
// The image is resampled (bilinear between cell centres, in dB, as matplotlib does)
// to the panel's pixel size every time the plot is laid out, so raster and vector
// outputs show the same picture at the figure's resolution.
class DSAPanel {
public:
    // Fills `grid` (empty, owned by `plot`): the panel in column 0, the colour bar in
    // column 1 and its label in column 2. `plot` must outlive the panel.
    DSAPanel(QCustomPlot& plot, QCPLayoutGrid& grid, const DSAPanelSettings& settings);
    ~DSAPanel();
    DSAPanel(const DSAPanel&) = delete;
    DSAPanel& operator=(const DSAPanel&) = delete;

    // Fonts and line sizes: labels at style.label_pt, the panel's tick labels at
    // style.tick_pt (the still image keeps the default, the animation passes
    // tick_size); the colour bar's tick labels always keep the default size.
    // Call whenever the dpi or the sizes change, before painting.
    void set_style(const PlotStyle& style);
    // Shows `matrix` (copied). Its f_top sets the frequency span and ticks.
    void set_matrix(const DSAMatrix& matrix);
    // The matrix shown, for updates in place; call matrix_changed() after changing
    // values (same size).
    DSAMatrix& matrix() { return matrix_; }
    void matrix_changed() { image_valid_ = false; }
    // Columns that hold no data (a gap), drawn in kNoDataRgb; empty: none. Kept in step
    // with the matrix's columns by the caller; call matrix_changed() after a change.
    std::vector<bool>& no_data_columns() { return no_data_columns_; }

    QCPAxisRect* axis_rect() const { return axis_rect_; }
    QCPAxis* time_axis() const;
    QCPAxis* frequency_axis() const;
    QCPColorScale* color_scale() const { return color_scale_; }

    // Span of the axes: minutes at the left edge (the right edge is 0) and Hz at the
    // top edge (the bottom edge is 0).
    double left_minutes() const { return left_minutes_; }
    double top_frequency() const { return top_frequency_; }
    const std::vector<FrequencyTick>& frequency_ticks() const { return ticks_; }

private:
    void after_layout();
    void refresh_image();

    QCustomPlot& plot_;
    QCPLayoutGrid& grid_;
    DSAPanelSettings settings_;
    PlotStyle style_;
    DSAMatrix matrix_;
    std::vector<bool> no_data_columns_;
    QCPAxisRect* axis_rect_ = nullptr;
    DSACellImage* image_ = nullptr;
    QCPColorScale* color_scale_ = nullptr;
    ColorBarLabel* bar_label_ = nullptr;
    double left_minutes_ = 0;
    double top_frequency_ = 0;
    std::vector<FrequencyTick> ticks_;
    QSize image_size_;
    bool image_valid_ = false;
    bool relayout_running_ = false;
    QMetaObject::Connection layout_hook_;
};
