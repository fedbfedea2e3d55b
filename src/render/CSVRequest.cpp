/*
 * Checks that a CSV table can be written, then reads the start-time text and hands the number to
 * the renderer's export. Both buttons pass through one template that takes the export as a member
 * function pointer, so their checks and the order of them cannot drift apart.
 */
#include "render/CSVRequest.h"

#include <string>

#include "render/DSADisplay.h"
#include "render/RequestBounds.h"
#include "render/RequestMessages.h"
#include "render/WindowFields.h"
#include "settings/FieldText.h"

namespace {
// The two buttons differ only in the export they call.
template <typename Export> void submit_csv(DSADisplay& renderer, const CSVRequest& request, Export create_csv)
{
    // Asked before the field is read, so an unreadable start time raises no FieldError while the
    // recording or the output ending is still wrong.
    if (!csv_output_ready(renderer)) return;
    (renderer.*create_csv)(read_start_time_field(request.start_time));
}
}  // namespace

bool csv_output_ready(DSADisplay& renderer)
{
    // The recording comes first: when the ending is wrong as well, only the missing recording is
    // reported.
    if (!renderer.eegData) {
        renderer.external_broadcast("No Input Data Selected", "error");
        return false;
    }
    const std::string file_ending = renderer.get_ouput_file_ending();
    if (file_ending != "csv") {
        renderer.external_broadcast(unsupported_ending_text(renderer, "File ending '." + file_ending +
                                                                          "' is not supported for this "
                                                                          "button. Try '.csv' instead."),
                                    "error");
        return false;
    }
    return true;
}

CSVRequest initial_csv_request(const DSADisplay& renderer)
{
    return {initial_start_time_text(renderer.processingSettings)};
}

void submit_dsa_csv(DSADisplay& renderer, const CSVRequest& request)
{
    submit_csv(renderer, request, &DSADisplay::create_dsa_csv_file);
}

void submit_time_csv(DSADisplay& renderer, const CSVRequest& request)
{
    submit_csv(renderer, request, &DSADisplay::create_time_csv_file);
}
