#include "gui/AdvancedTab.h"

#include "render/DSADisplay.h"

void create_advanced_tab(DSADisplay& /*renderer*/, QWidget* /*frame*/)
{
    // The tab's widgets arrive with its own change.
}
