/*
 * Turns the loaded recording's annotations into CSV text and writes it to the output file, with
 * each outcome handled here told on the status line.
 */
#include "render/AnnotationRequest.h"

#include <stdexcept>

#include "files/AnnotationCSV.h"
#include "files/CSVTable.h"
#include "render/CSVRequest.h"
#include "render/DSADisplay.h"

void create_annotations_csv(DSADisplay& renderer)
{
    if (!csv_output_ready(renderer)) return;
    // Dereferencing eegData relies on csv_output_ready having returned false when there is no
    // recording.
    const auto& annotations = renderer.eegData->annotations;
    if (annotations.empty()) renderer.external_broadcast("The recording holds no annotations.", "warn");
    try {
        write_csv_file(renderer.outputFileName,
                       annotation_csv_text(annotations, renderer.eegData->start_clock));
    } catch (const std::runtime_error& e) {
        renderer.external_broadcast(e.what(), "error");
        return;
    }
    renderer.external_broadcast("Annotations CSV Written", "success");
}
