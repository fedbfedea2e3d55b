#include "gui/CSVTab.h"

#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>

#include <functional>

#include "gui/GridWidgets.h"
#include "gui/SlotGuard.h"
#include "gui/StartTimeField.h"
#include "gui/WindowOperations.h"
#include "render/AnnotationRequest.h"
#include "render/CSVRequest.h"
#include "render/DSADisplay.h"
#include "render/TrendRequest.h"

void create_csv_tab(DSADisplay& renderer, ProgressSink& progress, QWidget* frame,
                    StartTimeField& start_time_var)
{
    // No column takes extra width: the grid keeps its natural size at the top left.
    QGridLayout* grid = set_up_tab_grid(frame, Qt::AlignTop | Qt::AlignLeft);

    // Every table of the program: the DSA matrix and the samples of the window at the
    // start time, and the whole recording's trends (the defaults of orvanta-cli's
    // trends) and annotations. Each checks the recording and the ".csv" ending first.
    const auto start_time = [&start_time_var] {
        return CSVRequest{start_time_var.entry()->text().toStdString()};
    };
    const struct {
        const char* text;
        std::function<void()> submit;
    } buttons[] = {
        {"Generate DSA CSV", [&renderer, start_time] { submit_dsa_csv(renderer, start_time()); }},
        {"Generate Time CSV", [&renderer, start_time] { submit_time_csv(renderer, start_time()); }},
        {"Generate Trend CSV",
         [&renderer, &progress] { submit_trend_table(renderer, TrendRequest{}, &progress); }},
        {"Generate Annotations CSV", [&renderer] { create_annotations_csv(renderer); }},
    };
    WindowOperations* operations = WindowOperations::of(frame);
    for (int row = 0; row < 4; ++row) {
        QPushButton* button = add_wide_button(grid, row, buttons[row].text);
        const std::function<void()> submit = buttons[row].submit;
        QObject::connect(button, &QPushButton::clicked, button,
                         guarded([=] { run_operation(frame, submit); }));
        if (operations) operations->add_starter(button);
    }
}
