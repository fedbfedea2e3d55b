/*
 * Fills the start-time field: T_slow over 60, so 1200 becomes 20 minutes.
 */
#include "render/WindowFields.h"

#include "files/NumberText.h"

std::string initial_start_time_text(const ProcessingSettings& processing)
{
    return number_text(processing.T_slow / 60.0);
}
