/*
 * Builds the form of one tab and connects its button. The fields start from the texts of
 * initial_spectrogram_request; a click copies the widgets' current contents into a new
 * SpectrogramRequest and hands it, with the numbers still as text, to submit_spectrogram through
 * run_operation. The start time comes from a field outside this tab. The renderer, the progress
 * sink and that field are held by reference, so they must outlive the button's connection.
 */
#include "gui/SpectrogramTab.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>

#include <string>
#include <string_view>

#include "gui/GridWidgets.h"
#include "gui/SlotGuard.h"
#include "gui/StartTimeField.h"
#include "gui/WindowOperations.h"
#include "render/DSADisplay.h"
#include "render/SpectrogramRequest.h"
#include "render/WindowFields.h"

namespace {
// The toolkit's default entry width, which this tab keeps.
constexpr int kDefaultEntryChars = 20;

QLineEdit* add_entry(QGridLayout* grid, int row, int column, std::string_view label, const std::string& text)
{
    return add_field(grid, row, column, label, text, kDefaultEntryChars);
}
}  // namespace

void create_spectrogram_tab(DSADisplay& renderer, ProgressSink& progress, QWidget* frame,
                            StartTimeField& start_time_var)
{
    // No column takes extra width: the grid keeps its natural size at the top left.
    QGridLayout* grid = set_up_tab_grid(frame, Qt::AlignTop | Qt::AlignLeft);

    // The azimuths sit left of the elevations, although a view is elevation first.
    const SpectrogramRequest initial = initial_spectrogram_request(renderer);
    QLineEdit* start_azimuth = add_entry(grid, 0, 0, kStartAzimuthLabel, initial.start_azimuth);
    QLineEdit* start_elevation = add_entry(grid, 0, 2, kStartElevationLabel, initial.start_elevation);
    QLineEdit* end_azimuth = add_entry(grid, 1, 0, kEndAzimuthLabel, initial.end_azimuth);
    QLineEdit* end_elevation = add_entry(grid, 1, 2, kEndElevationLabel, initial.end_elevation);
    QLineEdit* floor_height = add_entry(grid, 2, 0, kFloorHeightLabel, initial.floor_height);
    QLineEdit* smoothing_radius = add_entry(grid, 2, 2, kSmoothingRadiusLabel, initial.smoothing_radius);

    QCheckBox* no_angle_reset = add_check_box(grid, 3, 1, kNoAngleResetText);
    QCheckBox* use_triangle_mesh = add_check_box(grid, 3, 2, kUseTriangleMeshText);
    QCheckBox* closed_solid = add_check_box(grid, 3, 3, kClosedSolidText);

    QPushButton* generate = add_spanning_button(grid, 4, 0, 4, "Generate 3D Spectrogram");

    // The widget pointers are copied because they are locals that end with this function; the
    // three references go on naming the caller's objects.
    const auto submit = [=, &renderer, &progress, &start_time_var] {
        SpectrogramRequest request;
        request.start_elevation = text_of(start_elevation);
        request.start_azimuth = text_of(start_azimuth);
        request.end_elevation = text_of(end_elevation);
        request.end_azimuth = text_of(end_azimuth);
        // Read at the click, so an edit made after the tab was built counts. The text is passed on
        // as typed, without the parsing that StartTimeField::get() does.
        request.start_time = text_of(start_time_var.entry());
        request.floor_height = text_of(floor_height);
        request.smoothing_radius = text_of(smoothing_radius);
        request.use_triangle_mesh = use_triangle_mesh->isChecked();
        request.no_angle_reset = no_angle_reset->isChecked();
        request.closed_solid = closed_solid->isChecked();
        // The work runs before run_operation returns, so this lambda may hold the local request by
        // reference.
        run_operation(frame, [&] { submit_spectrogram(renderer, request, &progress); });
    };
    // The button is also the context object, so the connection ends with it. guarded matters when
    // the window has no WindowOperations, since run_operation then lets errors through.
    QObject::connect(generate, &QPushButton::clicked, generate, guarded(submit));
    if (WindowOperations* operations = WindowOperations::of(frame)) operations->add_starter(generate);
}
