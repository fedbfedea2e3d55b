// What a person sees on the bilateral, mirrored and asymmetry stills.
#include <gtest/gtest.h>

#include <qcustomplot.h>

#include <QFontMetricsF>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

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
// The box of the dark pixels in rows top .. bottom (none: invalid).
QRect ink_box(const QImage& image, int top, int bottom)
{
    QRect box;
    for (int y = std::max(0, top); y <= bottom; ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 128) box |= QRect(x, y, 1, 1);
    return box;
}
}  // namespace

TEST(BilateralDSAFigure, StacksTwoPanelsOnOneTimeAxisAndMirroredFlipsTheLower)
{
    for (const auto& [mirrored, titled] :
         {std::pair{false, false}, {true, false}, {false, true}, {true, true}}) {
        SCOPED_TRACE(std::string(mirrored ? "mirrored" : "bilateral") + (titled ? ", titled" : ""));
        DisplayFigureOptions options;
        options.settings.T_slow = 60;
        options.mirrored = mirrored;
        BilateralDSAFigure figure({{tone_matrix(), "Left (L1)", {}}, {tone_matrix(), "Right (R1)", {}}},
                                  options);
        if (titled) figure.set_title("Left: L1  |  Right: R1");
        const QImage image = paint_figure(figure, kPixels, kDpi);
        // The title's line above the upper panel, and nothing there without it.
        EXPECT_EQ(ink_box(image, 0, figure.panel(0).axis_rect()->top() - 16).isValid(), titled);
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

TEST(BilateralDSAFigure, ATitleTooWideForTheFigureIsSetSmallerInsteadOfCut)
{
    DisplayFigureOptions options;
    options.settings.T_slow = 60;
    const QString wide =
        QString("Left: mean of L1 (signal 0, Fp1-Ref) and L2 (signal 1, F3-Ref)  |  ").repeated(4);
    for (const QString& text : {QString("Left: L1  |  Right: R1"), wide}) {
        BilateralDSAFigure figure({{tone_matrix(), "Left (L1)", {}}, {tone_matrix(), "Right (R1)", {}}},
                                  options);
        figure.set_title(text);
        const QImage image = paint_figure(figure, kPixels, kDpi);
        const QRect title = ink_box(image, 0, figure.panel(0).axis_rect()->top() - 16);
        ASSERT_TRUE(title.isValid());
        // Inside the figure's blank border on both sides, centred.
        EXPECT_GT(title.left(), 5);
        EXPECT_LT(title.right(), kPixels.width() - 6);
        EXPECT_NEAR(title.center().x(), kPixels.width() / 2, 10);
        // The whole line in its room: the wide one in a smaller font than the labels'.
        const auto* line = dynamic_cast<QCPTextElement*>(figure.plot().plotLayout()->element(0, 0));
        ASSERT_NE(line, nullptr);
        EXPECT_LE(QFontMetricsF(line->font()).horizontalAdvance(text), line->rect().width());
        EXPECT_EQ(line->font().pixelSize() < std::lround(18 * kDpi / 72), text == wide);
        if (text == wide) EXPECT_GT(title.width(), kPixels.width() * 0.9);
    }
}
