#include "gui/AdvancedTab.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>

#include "gui/GridWidgets.h"
#include "gui/SlotGuard.h"
#include "gui/WindowOperations.h"
#include "render/AdvancedRequest.h"
#include "render/DSADisplay.h"
#include "render/WindowFields.h"

namespace {
// The "Spectral Estimate" row: its label in column 1, the menu in column 2.
QComboBox* add_estimate_row(QGridLayout* grid, int row, const std::string& initial)
{
    add_field_label(grid, row, 1, kSpectralEstimateLabel);
    auto* menu = new QComboBox(grid->parentWidget());
    menu->addItem(qt_text(kPeriodogramText));
    menu->addItem(qt_text(kMultitaperText));
    menu->setCurrentText(QString::fromStdString(initial));
    grid->addWidget(menu, row, 2, Qt::AlignLeft | Qt::AlignVCenter);
    return menu;
}
}  // namespace

void create_advanced_tab(DSADisplay& renderer, QWidget* frame)
{
    // No column takes extra width: the grid keeps its natural size at the top left.
    QGridLayout* grid = set_up_tab_grid(frame, Qt::AlignTop | Qt::AlignLeft);

    const AdvancedRequest initial = initial_advanced_request(renderer);
    QLineEdit* slow_time = add_field_row(grid, 0, kSlowTimeLabel, initial.slow_time_min);
    QLineEdit* fast_time = add_field_row(grid, 1, kFastTimeLabel, initial.fast_time_s);
    QLineEdit* time_amplitude = add_field_row(grid, 2, kTimeAmplitudeLabel, initial.time_amplitude_uV);
    QComboBox* estimate = add_estimate_row(grid, 3, initial.spectral_estimate);
    QPushButton* update = add_wide_button(grid, 4, "Update Settings");
    // Below the button, so that the rows above keep their places.
    QCheckBox* join_by_clock = add_check_box(grid, 5, 1, kJoinByClockText, 2);
    join_by_clock->setChecked(initial.join_by_clock);

    QObject::connect(update, &QPushButton::clicked, update, guarded([=, &renderer] {
                         const AdvancedRequest request{
                             text_of(slow_time), text_of(fast_time), text_of(time_amplitude),
                             estimate->currentText().toStdString(), join_by_clock->isChecked()};
                         update_advanced_settings(renderer, request);
                     }));
    // The settings must not change under a running operation.
    if (WindowOperations* operations = WindowOperations::of(frame)) operations->add_starter(update);
}
