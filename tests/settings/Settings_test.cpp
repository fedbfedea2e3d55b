/*
 * Pins the values that freshly built settings hold and the menu names that change them.
 * apply_resolution writes a figure size and a dpi into a RenderSettings, and their product is the
 * frame in pixels. channel_number_of turns a channel name into a zero-based position. Both throw
 * std::invalid_argument for a name they do not know.
 */
#include <gtest/gtest.h>

#include "settings/GraphicsSettings.h"
#include "settings/ProcessingSettings.h"

TEST(Settings, DefaultsAreTheRecordDefaults)
{
    GraphicsSettings g;
    ProcessingSettings p;
    EXPECT_EQ(g.timeDomainParameters.time_amplitude, 40);
    EXPECT_FALSE(g.timeDomainParameters.do_time_domain_plot);
    EXPECT_EQ(g.frequencyDomainParameters.min_db_power, -40);
    EXPECT_EQ(g.frequencyDomainParameters.max_db_power, 5);
    EXPECT_EQ(g.frequencyDomainParameters.outside_db_to_plot, 10);
    EXPECT_EQ(g.frequencyDomainParameters.max_plot_frequency, 40);
    EXPECT_FALSE(g.frequencyDomainParameters.do_frequency_domain_plot);
    EXPECT_TRUE(g.frequencyDomainParameters.do_frequency_domain_as_colored_scatter);
    EXPECT_EQ(g.renderSettings.figure_size.width, 10);
    EXPECT_EQ(g.renderSettings.figure_size.height, 10);
    EXPECT_EQ(g.renderSettings.font_size, 18);
    EXPECT_EQ(g.renderSettings.tick_size, 14);
    EXPECT_EQ(g.renderSettings.dpi, 100);
    EXPECT_EQ(g.renderSettings.fps, 30);
    EXPECT_EQ(p.T_slow, 1200);
    // 2.5 has an exact binary form, so comparing for equality is sound.
    EXPECT_EQ(p.T_fast, 2.5);
    EXPECT_EQ(p.channel_number, 0);
}

#include "settings/Resolutions.h"

TEST(Resolutions, EveryEntryGivesItsFrameInPixels)
{
    struct Case {
        const char* name;
        int dpi;
        double w, h;
        int px_w, px_h;
    };
    const Case cases[] = {
        {"360p (640x360)", 40, 16, 9, 640, 360},   {"480p (640x480)", 40, 16, 12, 640, 480},
        {"720p (1280x720)", 80, 16, 9, 1280, 720}, {"1080p (1920x1080)", 120, 16, 9, 1920, 1080},
        {"2560x1440", 160, 16, 9, 2560, 1440},     {"4K (3840x2160)", 240, 16, 9, 3840, 2160},
    };
    // This must stop the test on a mismatch, because the loop below indexes resolutions() by the
    // length of the local table.
    ASSERT_EQ(resolutions().size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        EXPECT_EQ(resolutions()[i].name, c.name) << "menu order";
        // Fresh settings for each entry keep one resolution from supplying a value that the next
        // fails to set.
        RenderSettings s;
        apply_resolution(s, c.name);
        EXPECT_EQ(s.dpi, c.dpi) << c.name;
        EXPECT_EQ(s.figure_size.width, c.w) << c.name;
        EXPECT_EQ(s.figure_size.height, c.h) << c.name;
        // Size times dpi gives the frame: 16 x 40 = 640 and 9 x 40 = 360 for the first entry. The
        // cast drops any fraction, so a product just under a whole number would show up as one
        // pixel less.
        EXPECT_EQ(static_cast<int>(s.figure_size.width * s.dpi), c.px_w) << c.name;
        EXPECT_EQ(static_cast<int>(s.figure_size.height * s.dpi), c.px_h) << c.name;
    }
}

TEST(Resolutions, LeavingFourByThreeRestoresSixteenByNine)
{
    RenderSettings s;
    // This entry shares its dpi of 40 and width of 16 with 360p and differs only in height, 12 x
    // 40 = 480. The next call therefore has to write the height as well, or 720p would come out as
    // 1280x960.
    apply_resolution(s, "480p (640x480)");
    EXPECT_EQ(s.figure_size.height, 12);
    apply_resolution(s, "720p (1280x720)");
    EXPECT_EQ(s.figure_size.width, 16);
    EXPECT_EQ(s.figure_size.height, 9);
    EXPECT_EQ(s.dpi, 80);
    EXPECT_THROW(apply_resolution(s, "8K"), std::invalid_argument);
}

TEST(Channels, MenuNamesSelectSignalPositions)
{
    EXPECT_EQ(channel_number_of("L1"), 0);
    EXPECT_EQ(channel_number_of("L2"), 1);
    EXPECT_EQ(channel_number_of("R1"), 2);
    EXPECT_EQ(channel_number_of("R2"), 3);
    // Names are matched with their case, so a lower-case l1 is unknown and does not fall back to
    // position 0.
    EXPECT_THROW(channel_number_of("l1"), std::invalid_argument);
}
