#include "gui/CSVTab.h"

#include "render/DSADisplay.h"

void create_csv_tab(DSADisplay& /*renderer*/, QWidget* /*frame*/, StartTimeField& /*start_time_var*/)
{
    // The tab's widgets arrive with its own change.
}
