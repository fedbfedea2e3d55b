#pragma once

// How the files of a case meet on the recording's time axis.
enum class FileJoin {
    end_to_end,  // each file right after the one before, whatever their start times
    clock,       // each file at its header start time: gaps hold zeros, overlaps are refused
};
