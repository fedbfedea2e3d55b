#include "gui/CSVTab.h"

#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>

#include "gui/BusyIndicator.h"
#include "gui/GridWidgets.h"
#include "gui/SlotGuard.h"
#include "gui/StartTimeField.h"
#include "render/CSVRequest.h"
#include "render/DSADisplay.h"

void create_csv_tab(DSADisplay& renderer, QWidget* frame, StartTimeField& start_time_var)
{
    // No column takes extra width: the grid keeps its natural size at the top left.
    QGridLayout* grid = set_up_tab_grid(frame, Qt::AlignTop | Qt::AlignLeft);

    using Submit = void (*)(DSADisplay&, const CSVRequest&);
    const struct {
        const char* text;
        Submit submit;
    } buttons[] = {{"Generate DSA CSV", submit_dsa_csv}, {"Generate Time CSV", submit_time_csv}};
    for (int row = 0; row < 2; ++row) {
        QPushButton* button = add_wide_button(grid, row, buttons[row].text);
        const Submit submit = buttons[row].submit;
        QObject::connect(button, &QPushButton::clicked, button, guarded([=, &renderer, &start_time_var] {
                             const CSVRequest request{start_time_var.entry()->text().toStdString()};
                             run_busy(frame, [&] { submit(renderer, request); });
                         }));
    }
}
