#pragma once
#include <string>

#include "settings/DisplaySettings.h"

namespace CLI {
class App;
class Option;
}  // namespace CLI
class DSADisplay;

// --display, --left, --right, --asym-range and, with artefacts, --artefacts,
// --mask-artefacts and the criteria.
struct DisplayOptions {
    std::string display = "single";
    std::string left = "mean";
    std::string right = "mean";
    DisplaySettings settings;
    const CLI::Option* asym_range = nullptr;  // given: "Auto dB Range" keeps its value
};

void add_display_options(CLI::App& cmd, DisplayOptions& opt, bool with_artefacts);
// Writes them into the renderer's display settings; with --artefacts and
// print_summary, then prints the artefact summary of the loaded recording (dsa leaves
// that to its request). False when that summary failed.
bool apply_display_options(const DisplayOptions& opt, DSADisplay& renderer, bool print_summary = true);
