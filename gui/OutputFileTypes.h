#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

// One row of a file dialog's type filter, e.g. {"PNG files", "*.png"}.
struct FileTypeFilter {
    std::string caption;
    std::string pattern;
    bool operator==(const FileTypeFilter&) const = default;
};

// The save dialog's filters: "Video files" (only when ffmpeg was found), PNG, JPG, GIF,
// CSV, STL, "All files", then SVG and PDF.
std::vector<FileTypeFilter> supported_output_filetypes(bool ffmpeg_found);
// The save dialog's default extension: ".mp4" with ffmpeg, ".png" without.
std::string default_output_filetype(bool ffmpeg_found);

// The one ending a filter names (".png" for "*.png"), or none ("*.*", "*.png *.jpg").
std::optional<std::string> filter_ending(const FileTypeFilter& filter);

// The ending that the save dialog adds to a typed name without one while `chosen` is
// selected: the filter's own ending (".png" for "*.png"), or default_extension under a
// filter that names no single ending ("All files", "*.*").
std::string typed_name_ending(const FileTypeFilter& chosen, const std::string& default_extension);

// The row the save dialog opens on: the first whose ending is default_extension
// ("Video files" with ffmpeg, "PNG files" without), else the first row.
std::size_t initial_output_filter(const std::vector<FileTypeFilter>& filters,
                                  const std::string& default_extension);
