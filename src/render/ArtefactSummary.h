#pragma once

class DSADisplay;

// After a load with artefact detection on: one console line per channel with the
// epochs of each kind over the whole recording ("Artefacts in L1 (1440 epochs): 0
// flat, 0 clipping, 2 amplitude, 5 muscle"). Criteria or an epoch the recording cannot
// take are reported as an error, as is a missing recording.
void report_artefact_summary(DSADisplay& renderer);
