#pragma once
#include <filesystem>
#include <string>

#include "settings/GraphicsSettings.h"

class Figure;

// Writes `figure` to `path` in the format its ending names (png, jpg, svg, pdf; case
// does not matter): PNG and JPG as images of exactly figure_pixels on white; SVG and
// PDF as vector documents of figure_size inches at dpi, with text as text and images
// embedded. The file is written beside the target under a temporary name and renamed
// over it only when complete, so an earlier file survives any failure. Throws
// std::runtime_error for another ending, a missing or unwritable folder, or a write
// that fails.
void export_still(Figure& figure, const std::filesystem::path& path, const FigureSize& figure_size,
                  double dpi);

// The still-image ending of `path` (lower-cased text after the last "." of its file
// name), or empty when it has none.
std::string still_ending(const std::filesystem::path& path);
