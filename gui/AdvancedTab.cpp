#include "gui/AdvancedTab.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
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
    QWidget* frame = grid->parentWidget();
    auto* label = new QLabel(qt_text(kSpectralEstimateLabel), frame);
    label->setFont(label_font());
    label->setContentsMargins(0, 0, 6, 0);  // the field rows' gap after a label
    grid->addWidget(label, row, 1, Qt::AlignLeft | Qt::AlignVCenter);
    auto* menu = new QComboBox(frame);
    menu->addItem(qt_text(kPeriodogramText));
    menu->addItem(qt_text(kMultitaperText));
    menu->setCurrentText(QString::fromStdString(initial));
    grid->addWidget(menu, row, 2, Qt::AlignLeft | Qt::AlignVCenter);
    return menu;
}
}  // namespace

void create_advanced_tab(DSADisplay& renderer, QWidget* frame)
{
    auto* grid = static_cast<QGridLayout*>(frame->layout());
    // No column takes extra width: the grid keeps its natural size at the top left.
    set_up_tab_grid(grid, Qt::AlignTop | Qt::AlignLeft);

    const AdvancedRequest initial = initial_advanced_request(renderer);
    QLineEdit* slow_time = add_field_row(grid, 0, kSlowTimeLabel, initial.slow_time_min);
    QLineEdit* fast_time = add_field_row(grid, 1, kFastTimeLabel, initial.fast_time_s);
    QLineEdit* time_amplitude = add_field_row(grid, 2, kTimeAmplitudeLabel, initial.time_amplitude_uV);
    QComboBox* estimate = add_estimate_row(grid, 3, initial.spectral_estimate);
    QPushButton* update = add_wide_button(grid, 4, "Update Settings");

    QObject::connect(update, &QPushButton::clicked, update, guarded([=, &renderer] {
                         const AdvancedRequest request{
                             slow_time->text().toStdString(), fast_time->text().toStdString(),
                             time_amplitude->text().toStdString(), estimate->currentText().toStdString()};
                         update_advanced_settings(renderer, request);
                     }));
    // The settings must not change under a running operation.
    if (WindowOperations* operations = WindowOperations::of(frame)) operations->add_starter(update);
}
