#pragma once

class DSADisplay;

// Writes the loaded recording's annotations (every file's, on the joined time axis)
// to the renderer's output file as a CSV table (annotation_csv_text). Without a
// recording, "No Input Data Selected" (error); with an output ending other than "csv",
// "File ending '.{ending}' is not supported for this button. Try '.csv' instead."
// (error); a recording without annotations gets the header alone, told as a warning.
// "Annotations CSV Written" (success) when the file is in place; a file that cannot
// be written is reported as an error naming it, and any earlier file stays.
void create_annotations_csv(DSADisplay& renderer);
