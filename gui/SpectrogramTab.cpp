#include "gui/SpectrogramTab.h"

#include "render/DSADisplay.h"

void create_spectrogram_tab(DSADisplay& /*renderer*/, ProgressSink& /*progress*/, QWidget* /*frame*/,
                            StartTimeField& /*start_time_var*/)
{
    // The tab's widgets arrive with its own change.
}
