// What a person sees on the bilateral, mirrored and asymmetry stills.
#include <gtest/gtest.h>

#include <qcustomplot.h>

#include <cmath>

#include "figure/JetColormap.h"
#include "figure/NoDataColour.h"
#include "plot/AsymmetryColormap.h"
#include "plot/BilateralDSAFigure.h"
#include "spectral/ArtefactDetector.h"
#include "support/DSATestMatrix.h"

namespace {
const QSize kPixels(1920, 1080);
constexpr double kDpi = 120;

// Bins k - 1 .. k + 1 at db: bin k's band is that colour throughout, whatever the
// blending between cell centres.
void set_band(DSAMatrix& m, int k, double db)
{
    for (int b = k - 1; b <= k + 1; ++b) set_bin(m, b, db);
}

// 101 bins 0.4 Hz apart, 24 epochs at -40 dB with a 5 dB tone at 10 Hz (bin 25).
DSAMatrix tone_matrix()
{
    DSAMatrix m = make_dsa_matrix(101, 0.4, 24, -40);
    set_band(m, 25, 5);
    return m;
}

int pixel_y(DSAPanel& panel, double hz)
{
    return static_cast<int>(std::lround(panel.frequency_axis()->coordToPixel(hz)));
}
int pixel_x(DSAPanel& panel, double minutes)
{
    return static_cast<int>(std::lround(panel.time_axis()->coordToPixel(minutes)));
}
// The centre of bin k's band: 101 rows share 0 .. 40 Hz equally.
double row_centre_hz(int k) { return (k + 0.5) * 40.0 / 101; }
QRgb at(const QImage& image, int x, int y) { return image.pixel(x, y) & 0xffffff; }
}  // namespace

TEST(BilateralDSAFigure, StacksTwoPanelsOnOneTimeAxisAndMirroredFlipsTheLower)
{
    for (bool mirrored : {false, true}) {
        DisplayFigureOptions options;
        options.settings.T_slow = 60;
        options.mirrored = mirrored;
        BilateralDSAFigure figure({{tone_matrix(), "Left (L1)", {}}, {tone_matrix(), "Right (R1)", {}}},
                                  options);
        const QImage image = paint_figure(figure, kPixels, kDpi);
        DSAPanel& upper = figure.panel(0);
        DSAPanel& lower = figure.panel(1);
        const int x = pixel_x(upper, -0.5);
        EXPECT_EQ(pixel_x(lower, -0.5), x);
        // The tone is the top colour in both halves.
        EXPECT_EQ(at(image, x, pixel_y(upper, row_centre_hz(25))), jet_level(255) & 0xffffff);
        EXPECT_EQ(at(image, x, pixel_y(lower, row_centre_hz(25))), jet_level(255) & 0xffffff);
        EXPECT_LT(pixel_y(upper, 30), pixel_y(upper, 10));  // upward
        EXPECT_LT(pixel_y(upper, 10), pixel_y(lower, 30));  // the upper panel lies above
        if (mirrored) {
            // Frequency grows downward from 0 Hz at the centre line.
            EXPECT_LT(pixel_y(lower, 0), pixel_y(lower, 10));
            EXPECT_LT(pixel_y(lower, 0) - pixel_y(upper, 0), 60);
        } else {
            EXPECT_LT(pixel_y(lower, 30), pixel_y(lower, 10));
        }
        // One visible colour bar and one time axis with labels.
        EXPECT_TRUE(upper.color_scale()->visible());
        EXPECT_FALSE(lower.color_scale()->visible());
        EXPECT_EQ(upper.axis_rect()->height(), lower.axis_rect()->height());
        EXPECT_FALSE(upper.time_axis()->tickLabels());
        EXPECT_TRUE(lower.time_axis()->tickLabels());
    }
}

TEST(BilateralDSAFigure, AsymmetryIsDivergingAndMaskedEpochsShowTheNoDataColour)
{
    DSAMatrix diff = make_dsa_matrix(101, 0.4, 24, 0);
    set_band(diff, 25, 10);   // left 10 dB above right: the top (red) end
    set_band(diff, 50, -20);  // beyond the range on the other side: the bottom (blue) end
    for (int r = 0; r < diff.rows; ++r) diff.at(r, 5) = std::nan("");
    DisplayFigureOptions options;
    options.settings.T_slow = 60;
    options.settings.min_db_power = -10;
    options.settings.max_db_power = 10;
    options.settings.asymmetry_colours = true;
    options.show_artefacts = true;
    std::vector<uint8_t> flags(24, 0);
    flags[5] = static_cast<uint8_t>(ArtefactKind::flat);
    flags[12] = static_cast<uint8_t>(ArtefactKind::muscle);
    BilateralDSAFigure figure({{diff, "Left - Right", flags}}, options);
    const QImage image = paint_figure(figure, kPixels, kDpi);
    DSAPanel& panel = figure.panel(0);
    const auto& table = asymmetry_colour_table();
    const int x = pixel_x(panel, -50.0 / 60);  // a column far from the masked one
    EXPECT_EQ(at(image, x, pixel_y(panel, row_centre_hz(25))), table[255] & 0xffffff);
    EXPECT_EQ(at(image, x, pixel_y(panel, row_centre_hz(50))), table[0] & 0xffffff);
    EXPECT_EQ(at(image, x, pixel_y(panel, 30)), table[128] & 0xffffff);  // 0 dB: the white middle
    // Column 5 covers -1 + 5 / 24 .. -1 + 6 / 24 minutes: its centre is no data.
    EXPECT_EQ(at(image, pixel_x(panel, -1 + 5.5 / 24), pixel_y(panel, 30)), kNoDataRgb & 0xffffff);

    // The strip under the panel: the flat mark over column 5, the muscle mark over 12.
    ArtefactStrip* strip = figure.strip(0);
    ASSERT_NE(strip, nullptr);
    QCPAxis* sx = strip->axis_rect()->axis(QCPAxis::atBottom);
    QCPAxis* sy = strip->axis_rect()->axis(QCPAxis::atLeft);
    EXPECT_GT(sy->coordToPixel(0), panel.axis_rect()->bottom());
    const auto mark = [&](int column, int lane) {
        return at(image, static_cast<int>(sx->coordToPixel(-1 + (column + 0.5) / 24)),
                  static_cast<int>(sy->coordToPixel(lane + 0.5)));
    };
    EXPECT_EQ(mark(5, 0), artefact_colour(0).rgb() & 0xffffff);
    EXPECT_EQ(mark(12, 3), artefact_colour(3).rgb() & 0xffffff);
    EXPECT_EQ(mark(8, 0), 0xffffffu);
    EXPECT_EQ(mark(5, 3), 0xffffffu);
}
