#include <gtest/gtest.h>

#include <QImage>

#include <cmath>
#include <limits>

#include "figure/JetColormap.h"
#include "plot/DSAResampler.h"
#include "support/DSATestMatrix.h"

// Colour levels the resampler must give: 0 .. 256 dB map onto the 256 table levels.
TEST(DSAResampler, BlendsBetweenCellCentresInDBThenColours)
{
    DSAMatrix m = make_dsa_matrix(1, 1.0, 2, 0.0);
    m.at(0, 0) = 0;    // lowest colour
    m.at(0, 1) = 256;  // above the top: highest colour
    const QImage image = resample_dsa(m, QSize(8, 2), 0, 256);
    ASSERT_EQ(image.size(), QSize(8, 2));
    // Beyond the outer cell centres (the first and last two pixels) the edge cells hold flat.
    EXPECT_EQ(image.pixel(0, 0), jet_level(0));
    EXPECT_EQ(image.pixel(1, 1), jet_level(0));
    EXPECT_EQ(image.pixel(7, 0), jet_level(255));
    // Pixel 3's centre (3.5 of 8) is 0.375 of the way between the centres at 2 and 6 px:
    // 96 dB, level 96; a colour-then-blend resampler would give a mix of the end colours.
    EXPECT_EQ(image.pixel(3, 0), jet_level(96));
}

TEST(DSAResampler, RowZeroIsAtTheTopAndNaNIsTransparent)
{
    DSAMatrix m = make_dsa_matrix(2, 1.0, 1, 0.0);
    m.at(0, 0) = std::numeric_limits<double>::quiet_NaN();  // the highest bin
    m.at(1, 0) = 10;
    const QImage image = resample_dsa(m, QSize(3, 4), 0, 20);
    EXPECT_TRUE(image.hasAlphaChannel());
    EXPECT_EQ(qAlpha(image.pixel(1, 0)), 0);
    EXPECT_EQ(image.pixel(1, 3), jet_level(128));
}

TEST(DSAResampler, EmptyMatrixOrSizeGivesNoPicture)
{
    EXPECT_TRUE(resample_dsa(make_dsa_matrix(0, 1.0, 4, 0.0), QSize(10, 10), 0, 1).isNull());
    EXPECT_TRUE(resample_dsa(make_dsa_matrix(3, 1.0, 4, 0.0), QSize(0, 10), 0, 1).isNull());
}
