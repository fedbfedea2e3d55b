#pragma once
#include <string>

class DSADisplay;

// A press of "Generate DSA CSV" or "Generate Time CSV": the CSV tab has no fields of
// its own, only the main window's start-time field.
struct CSVRequest {
    std::string start_time;  // "Start Time (min)", floating point, minutes
};

// Whether a table can be written for the loaded recording: without one, "No Input Data
// Selected" (error); with an output ending other than "csv", "File ending '.{ending}'
// is not supported for this button. Try '.csv' instead." (error). Every table's
// request asks this first.
bool csv_output_ready(DSADisplay& renderer);

// The tab as it is built: the start-time field as start-up fills it.
CSVRequest initial_csv_request(const DSADisplay& renderer);

// The two CSV buttons: without a recording, "No Input Data Selected" (error); with an
// output ending other than "csv", "File ending '.{ending}' is not supported for this
// button. Try '.csv' instead." (error, with " No output file is selected." when there is
// none); otherwise the start time is read (FieldError when it is no number or above
// 1000000 min) and create_dsa_csv_file or create_time_csv_file runs with it.
void submit_dsa_csv(DSADisplay& renderer, const CSVRequest& request);
void submit_time_csv(DSADisplay& renderer, const CSVRequest& request);
