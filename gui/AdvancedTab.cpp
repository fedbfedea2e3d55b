#include "gui/AdvancedTab.h"

#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>

#include "gui/GridWidgets.h"
#include "gui/SlotGuard.h"
#include "render/AdvancedRequest.h"
#include "render/DSADisplay.h"
#include "render/WindowFields.h"

void create_advanced_tab(DSADisplay& renderer, QWidget* frame)
{
    auto* grid = static_cast<QGridLayout*>(frame->layout());
    // No column takes extra width: the grid keeps its natural size at the top left.
    set_up_tab_grid(grid, Qt::AlignTop | Qt::AlignLeft);

    const AdvancedRequest initial = initial_advanced_request(renderer);
    QLineEdit* slow_time = add_field_row(grid, 0, kSlowTimeLabel, initial.slow_time_min);
    QLineEdit* fast_time = add_field_row(grid, 1, kFastTimeLabel, initial.fast_time_s);
    QLineEdit* time_amplitude = add_field_row(grid, 2, kTimeAmplitudeLabel, initial.time_amplitude_uV);
    QPushButton* update = add_wide_button(grid, 3, "Update Settings");

    QObject::connect(update, &QPushButton::clicked, update, guarded([=, &renderer] {
                         update_advanced_settings(renderer, {slow_time->text().toStdString(),
                                                             fast_time->text().toStdString(),
                                                             time_amplitude->text().toStdString()});
                     }));
}
