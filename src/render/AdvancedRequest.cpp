#include "render/AdvancedRequest.h"

#include "files/NumberText.h"
#include "render/DSADisplay.h"
#include "render/WindowFields.h"
#include "settings/FieldText.h"

AdvancedRequest initial_advanced_request(const DSADisplay& renderer)
{
    return {number_text(renderer.processingSettings.T_slow / 60),
            number_text(renderer.processingSettings.T_fast),
            number_text(renderer.graphicsSettings.timeDomainParameters.time_amplitude)};
}

void update_advanced_settings(DSADisplay& renderer, const AdvancedRequest& request)
{
    renderer.processingSettings.T_slow = read_real_field(kSlowTimeLabel, request.slow_time_min) * 60;
    renderer.processingSettings.T_fast = read_real_field(kFastTimeLabel, request.fast_time_s);
    renderer.graphicsSettings.timeDomainParameters.time_amplitude =
        read_real_field(kTimeAmplitudeLabel, request.time_amplitude_uV);
    renderer.external_broadcast("Updated Advanced Settings", "info");
}
