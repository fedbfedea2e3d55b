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
    EXPECT_EQ(p.T_fast, 2.5);
    EXPECT_EQ(p.channel_number, 0);
}
