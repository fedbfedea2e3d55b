/*
 * Decides which file types the save dialog offers, which one it opens on and what ending a bare
 * name gets. Endings are compared with their dot, as filter_ending returns them.
 */
#include "gui/OutputFileTypes.h"

std::vector<FileTypeFilter> supported_output_filetypes(bool ffmpeg_found)
{
    std::vector<FileTypeFilter> filters;
    // This row comes first, so PNG is row 1 with ffmpeg and row 0 without.
    if (ffmpeg_found) filters.push_back({"Video files", "*.mp4"});
    filters.insert(filters.end(), {{"PNG files", "*.png"},
                                   {"JPG files", "*.jpg"},
                                   {"GIF files", "*.gif"},
                                   {"CSV files", "*.csv"},
                                   {"STL files", "*.stl"},
                                   {"All files", "*.*"},
                                   {"SVG files", "*.svg"},
                                   {"PDF files", "*.pdf"}});
    return filters;
}

std::string default_output_filetype(bool ffmpeg_found) { return ffmpeg_found ? ".mp4" : ".png"; }

std::optional<std::string> filter_ending(const FileTypeFilter& filter)
{
    // Only "*.<ending>" names one; a wildcard or a second pattern after the dot does not.
    const std::string& p = filter.pattern;
    // The search starts after "*.": "*.png" passes and gives ".png", while "*.*" stops at index 2
    // and "*.png *.jpg" at the space.
    if (p.size() > 2 && p.starts_with("*.") && p.find_first_of("*?[] ;", 2) == std::string::npos)
        return p.substr(1);
    return std::nullopt;
}

std::string typed_name_ending(const FileTypeFilter& chosen, const std::string& default_extension)
{
    return filter_ending(chosen).value_or(default_extension);
}

std::size_t initial_output_filter(const std::vector<FileTypeFilter>& filters,
                                  const std::string& default_extension)
{
    // A filter without a single ending gives no value, which equals no string, so "All files"
    // never matches here.
    for (std::size_t i = 0; i < filters.size(); ++i)
        if (filter_ending(filters[i]) == default_extension) return i;
    // An empty list also gives 0, so the result is a valid index only when there are filters.
    return 0;
}
