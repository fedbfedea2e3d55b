/*
 * Overwrites the renderer's earlier values with every choice, false ones included, so a box that
 * is no longer ticked switches its option off.
 */
#include "render/PictureChoices.h"

#include "render/DSADisplay.h"

void apply_picture_choices(DSADisplay& renderer, const PictureChoices& choices)
{
    FrequencyDomainParameters& freq = renderer.graphicsSettings.frequencyDomainParameters;
    freq.auto_db_range = choices.auto_db_range;
    freq.auto_db_low_percentile = choices.low_percentile;
    freq.auto_db_high_percentile = choices.high_percentile;
    renderer.do_clock_time = choices.clock_time;
    renderer.do_show_title = choices.show_title;
}
