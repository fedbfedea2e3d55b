/*
 * Stops a drawing whose dB limits are equal or reversed, naming both values to the user.
 */
#include "render/ColourRangeCheck.h"

#include <string>

#include "render/DSADisplay.h"
#include "render/WindowFields.h"

bool check_colour_range(DSADisplay& renderer)
{
    const FrequencyDomainParameters& freq = renderer.graphicsSettings.frequencyDomainParameters;
    // Strictly below: limits of -10 and -10 are refused too, as they span no range.
    if (freq.min_db_power < freq.max_db_power) return true;
    renderer.external_broadcast(
        "Unable to draw the DSA: " + std::string(kMinDbLabel) + " (" + std::to_string(freq.min_db_power) +
            ") must be below " + std::string(kMaxDbLabel) + " (" + std::to_string(freq.max_db_power) + ").",
        "error");
    return false;
}
