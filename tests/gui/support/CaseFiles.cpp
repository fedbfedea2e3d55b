/*
 * Fills an EDF spec with four identical constant channels, one record per second, and writes it to
 * disk.
 */
#include "gui/support/CaseFiles.h"

#include "support/EDFFixture.h"

void write_case_file(const std::filesystem::path& path, int seconds, int start_s)
{
    EDFFileSpec edf;
    edf.start_s = start_s;
    edf.records = seconds;
    for (const char* label : {"L1", "L2", "R1", "R2"})
        edf.channels.push_back({label, 256, constant_signal(10.0)});
    write_edf(path, edf);
}
