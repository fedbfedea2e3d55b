// The animated DSA display's panel frame against the still's: the DSA picture and the
// ticks meet the frame where QCustomPlot maps the axes, in both. A frame drawn one
// row low once clipped the picture's top row and left a white row above the bottom
// line.
#include <gtest/gtest.h>

#include <qcustomplot.h>

#include <QImage>

#include <string>

#include "figure/FigureImage.h"
#include "figure/JetColormap.h"
#include "plot/DSAAnimationFigure.h"
#include "plot/DSAAnimationSpectrogramPanel.h"
#include "plot/DSAImageFigure.h"

namespace {

constexpr int kRows = 101, kCols = 480;
constexpr double kTopDb = 5;  // every cell at the top of the colour range

// One letter a pixel: k black (frame, ticks), i the picture's colour, w white, ? other.
char letter(const QImage& image, int x, int y)
{
    const QRgb p = image.pixel(x, y) & 0xffffff;
    if (p == 0) return 'k';
    if (p == 0xffffff) return 'w';
    if (p == (jet_rgb(kTopDb, -40, 5) & 0xffffff)) return 'i';
    return '?';
}

// The pixels across the rect's four edges, `reach` either side of each, read in the
// middle of the edge and a quarter along it (the middle of the time axis carries a
// tick; a quarter along neither axis does).
std::string edges(const QImage& image, const QRect& r, int reach)
{
    std::string s;
    for (const int x : {r.center().x(), r.left() + r.width() / 4 + 1}) {
        s += " top:";
        for (int y = r.top() - reach; y <= r.top() + reach; ++y) s += letter(image, x, y);
        s += " bottom:";
        for (int y = r.bottom() - reach; y <= r.bottom() + reach; ++y) s += letter(image, x, y);
    }
    for (const int y : {r.center().y(), r.top() + r.height() / 4 + 1}) {
        s += " left:";
        for (int x = r.left() - reach; x <= r.left() + reach; ++x) s += letter(image, x, y);
        s += " right:";
        for (int x = r.right() - reach; x <= r.right() + reach; ++x) s += letter(image, x, y);
    }
    return s;
}

}  // namespace

TEST(DSAAnimationFrame, PictureAndTicksMeetTheFrameAsInTheStill)
{
    struct Case {
        QSize pixels;
        double dpi;  // 40: frame lines 1 px wide; 240: 3 px
    };
    for (const Case& c : {Case{QSize(640, 360), 40}, Case{QSize(960, 720), 240}}) {
        DSAMatrix m;
        m.rows = kRows;
        m.cols = kCols;
        m.f_top = 40;
        m.values.assign(kRows * kCols, kTopDb);
        DSAImageFigure still(m, DSAPanelSettings{}, 18);
        const QImage still_image = render_figure(still, c.pixels, c.dpi);
        const QRect still_rect = still.panel().axis_rect()->rect();

        DSAAnimationSettings settings;  // the DSA panel alone, no SEF line
        settings.num_frequency_points = kRows;
        settings.f_top = m.f_top;
        settings.num_image_frames = kCols;
        DSAAnimationFigure animation(settings);
        animation.data().spectrogram.values = m.values;
        const QImage frame = render_figure(animation, c.pixels, c.dpi);
        const QRect frame_rect = animation.spectrogram_panel()->axis_rect()->rect();

        const int reach = 3;
        const std::string expected = edges(still_image, still_rect, reach);
        // The still itself: picture inside, frame lines on its edges.
        EXPECT_NE(expected.find("ik"), std::string::npos) << expected;
        EXPECT_NE(expected.find("ki"), std::string::npos) << expected;
        EXPECT_EQ(expected.find("iw"), std::string::npos) << expected;
        EXPECT_EQ(edges(frame, frame_rect, reach), expected) << "dpi " << c.dpi;
    }
}
