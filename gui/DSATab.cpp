/*
 * Builds the tab's form and, at a press of the button, gathers its state into a DSARequest that
 * goes to submit_dsa through run_operation. The text fields start from the renderer's current
 * values and are read again only at the press. The display menu is different: a change writes its
 * mode to the renderer's settings at once, and the request carries its text as well. The start
 * time comes from a field that the caller owns.
 */
#include "gui/DSATab.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <string>
#include <string_view>

#include "gui/GridWidgets.h"
#include "gui/SlotGuard.h"
#include "gui/StartTimeField.h"
#include "gui/WindowOperations.h"
#include "render/DSADisplay.h"
#include "render/DSARequest.h"
#include "render/WindowFields.h"
#include "settings/DisplaySettings.h"

// The handlers keep references to the renderer, the progress sink and the start time field, so all
// three must outlive the widgets made here.
void create_dsa_tab(DSADisplay& renderer, ProgressSink& progress, QWidget* frame,
                    StartTimeField& start_time_var)
{
    // Rows keep their natural height at the top; column 2 takes the extra width.
    QGridLayout* grid = set_up_tab_grid(frame, Qt::AlignTop);

    const DSARequest initial = initial_dsa_request(renderer);
    QLineEdit* min_db = add_field_row(grid, 0, kMinDbLabel, initial.min_db);
    QLineEdit* max_db = add_field_row(grid, 1, kMaxDbLabel, initial.max_db);
    QLineEdit* axis_font_size = add_field_row(grid, 2, kAxisFontSizeLabel, initial.axis_font_size);
    QLineEdit* tick_font_size = add_field_row(grid, 3, kTickFontSizeLabel, initial.tick_font_size);

    QCheckBox* plot_sef = add_check_box(grid, 4, 1, kPlotSEFText);
    QCheckBox* sonicate = add_check_box(grid, 4, 2, kSonicateText);
    QCheckBox* plot_freq_domain = add_check_box(grid, 4, 3, kPlotFreqDomainText);
    QCheckBox* plot_time_domain = add_check_box(grid, 5, 1, kPlotTimeDomainText);
    QCheckBox* show_annotations = add_check_box(grid, 5, 2, kShowAnnotationsText);
    QCheckBox* auto_db_range = add_check_box(grid, 5, 3, kAutoDbRangeText);
    QCheckBox* clock_time = add_check_box(grid, 6, 1, kClockTimeText);
    QCheckBox* show_title = add_check_box(grid, 6, 2, kShowTitleText);

    QPushButton* generate = add_wide_button(grid, 7, "Generate DSA");

    auto* display_label = new QLabel(qt_text(kDisplayLabel), frame);
    display_label->setFont(label_font());
    grid->addWidget(display_label, 8, 1, Qt::AlignLeft | Qt::AlignVCenter);
    auto* display = new QComboBox(frame);
    display->setObjectName(QStringLiteral("display"));
    // The menu is filled before its signal is connected: adding the first entry to an empty menu
    // selects it and emits currentTextChanged, which would otherwise overwrite the display mode
    // while the tab is being built.
    for (const auto& entry : display_menu_entries()) display->addItem(qt_text(entry));
    grid->addWidget(display, 8, 2, Qt::AlignLeft | Qt::AlignVCenter);
    QCheckBox* artefacts = add_check_box(grid, 8, 3, kArtefactsText);
    // The menu reaches the settings when chosen, as the main window's menus do, so the
    // CSV tab's DSA table follows it without a press here.
    QObject::connect(display, &QComboBox::currentTextChanged, display, guarded([&renderer, display] {
                         renderer.displaySettings.mode =
                             display_mode_from_name(display->currentText().toStdString());
                     }));

    // The widget pointers are copied, not the widgets' contents, so every press reads what the
    // form holds at that moment.
    const auto submit = [=, &renderer, &progress, &start_time_var] {
        DSARequest request;
        request.min_db = text_of(min_db);
        request.max_db = text_of(max_db);
        request.axis_font_size = text_of(axis_font_size);
        request.tick_font_size = text_of(tick_font_size);
        request.plot_sef = plot_sef->isChecked();
        request.sonicate = sonicate->isChecked();
        request.plot_freq_domain = plot_freq_domain->isChecked();
        request.plot_time_domain = plot_time_domain->isChecked();
        request.show_annotations = show_annotations->isChecked();
        request.display = display->currentText().toStdString();
        request.artefacts = artefacts->isChecked();
        request.auto_db_range = auto_db_range->isChecked();
        request.clock_time = clock_time->isChecked();
        request.show_title = show_title->isChecked();
        request.start_time = text_of(start_time_var.entry());
        // The inner lambda refers to the local request, so it must have run before this handler
        // returns.
        run_operation(frame, [&] { submit_dsa(renderer, request, &progress); });
    };
    QObject::connect(generate, &QPushButton::clicked, generate, guarded(submit));
    // In a window without WindowOperations the button still works; it is just not registered as a
    // starter.
    if (WindowOperations* operations = WindowOperations::of(frame)) operations->add_starter(generate);
}
