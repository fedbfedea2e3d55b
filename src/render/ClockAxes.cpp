/*
 * Decides whether time axes can show the time of day and builds the clock for them.
 * check_clock_time tells the user why not, while clock_axis_at tests the same conditions silently.
 */
#include "render/ClockAxes.h"

#include "render/DSADisplay.h"

bool check_clock_time(DSADisplay& renderer)
{
    if (!renderer.do_clock_time || (renderer.eegData && renderer.eegData->start_clock)) return true;
    renderer.external_broadcast("Unable to label the time axes with the time of day: the first file's header "
                                "gives no valid start date and time.",
                                "error");
    return false;
}

std::optional<ClockAxis> clock_axis_at(const DSADisplay& renderer, double window_end_s,
                                       double seconds_per_unit)
{
    // The recording is tested before its start_clock, which is dereferenced below.
    if (!renderer.do_clock_time || !renderer.eegData || !renderer.eegData->start_clock) return std::nullopt;
    return ClockAxis{*renderer.eegData->start_clock, window_end_s, seconds_per_unit};
}
