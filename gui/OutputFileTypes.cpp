#include "gui/OutputFileTypes.h"

std::vector<FileTypeFilter> supported_output_filetypes(bool ffmpeg_found)
{
    std::vector<FileTypeFilter> filters;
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

std::string typed_name_ending(const FileTypeFilter& chosen, const std::string& default_extension)
{
    // Only a pattern of the form "*.<ending>" names one ending; wildcards or several
    // patterns in the ending leave the choice to the default.
    const std::string& p = chosen.pattern;
    if (p.size() > 2 && p.starts_with("*.") && p.find_first_of("*?[] ;", 2) == std::string::npos)
        return p.substr(1);
    return default_extension;
}

std::size_t initial_output_filter(const std::vector<FileTypeFilter>& filters, const std::string& default_extension)
{
    for (std::size_t i = 0; i < filters.size(); ++i)
        if (filters[i].pattern == "*" + default_extension) return i;
    return 0;
}
