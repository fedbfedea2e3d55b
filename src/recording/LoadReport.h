#pragma once
#include <string>
#include <vector>

// What a load of EDF files noticed, for the layer that talks to the user: the loader
// itself prints nothing.
struct LoadReport {
    struct RefusedFile {
        std::string path;
        std::string reason;  // why it added nothing, in words for the user
    };
    // The files that make up the recording, in reading order.
    std::vector<std::string> read;
    // Files that could not be read, in reading order; the load went on without them.
    std::vector<RefusedFile> refused;
    // Ways in which the joined recording differs from what its files hold (rates,
    // signal counts and labels that change between files, a file named twice), each
    // one line. They matter only when the load succeeds.
    std::vector<std::string> warnings;
};
