/*
 * Checks the rows the output dialog offers and how a row and a default extension settle the ending
 * of a typed file name. The same rows feed both halves: `initial_output_filter` picks the index
 * the dialog opens on, and `typed_name_ending` later turns the chosen row into an ending. The bool
 * argument adds the video row in front, so it shifts the index of the rows after it.
 */
#include "gui/OutputFileTypes.h"

#include <gtest/gtest.h>

TEST(OutputFileTypes, RowsFollowTheFfmpegResultWithSVGAndPDFLast)
{
    const std::vector<FileTypeFilter> without = {
        {"PNG files", "*.png"}, {"JPG files", "*.jpg"}, {"GIF files", "*.gif"}, {"CSV files", "*.csv"},
        {"STL files", "*.stl"}, {"All files", "*.*"},   {"SVG files", "*.svg"}, {"PDF files", "*.pdf"}};
    std::vector<FileTypeFilter> with = without;
    // The copy is taken before the insert, so both lists differ in this row alone and the order of
    // the rest is compared too.
    with.insert(with.begin(), {"Video files", "*.mp4"});
    EXPECT_EQ(supported_output_filetypes(false), without);
    EXPECT_EQ(supported_output_filetypes(true), with);
    EXPECT_EQ(default_output_filetype(true), ".mp4");
    EXPECT_EQ(default_output_filetype(false), ".png");
}

TEST(OutputFileTypes, ATypedNameTakesTheChosenRowsEndingAndTheDefaultUnderAllFiles)
{
    struct Case {
        FileTypeFilter chosen;
        std::string default_extension, ending;
    };
    const Case cases[] = {
        {{"PNG files", "*.png"}, ".mp4", ".png"},  // not the default: the row chosen
        {{"Video files", "*.mp4"}, ".mp4", ".mp4"},  {{"SVG files", "*.svg"}, ".png", ".svg"},
        {{"PDF files", "*.pdf"}, ".mp4", ".pdf"},    {{"All files", "*.*"}, ".mp4", ".mp4"},
        {{"All files", "*.*"}, ".png", ".png"},      {{"Anything", "*"}, ".png", ".png"},
        {{"Images", "*.png *.jpg"}, ".mp4", ".mp4"},  // no single ending
        {{"Numbered", "*.p?g"}, ".mp4", ".mp4"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(typed_name_ending(c.chosen, c.default_extension), c.ending) << c.chosen.pattern;
        // Only a pattern that is exactly "*" plus the ending counts as its own: "*.png" gives
        // ".png", while "*.*" with default ".mp4" is compared with "*.mp4" and expects nullopt.
        const bool own = c.chosen.pattern == "*" + c.ending;
        EXPECT_EQ(filter_ending(c.chosen), own ? std::optional(c.ending) : std::nullopt) << c.chosen.pattern;
    }
}

TEST(OutputFileTypes, TheDialogOpensOnTheDefaultExtensionsRow)
{
    EXPECT_EQ(
        supported_output_filetypes(true).at(initial_output_filter(supported_output_filetypes(true), ".mp4")),
        (FileTypeFilter{"Video files", "*.mp4"}));
    EXPECT_EQ(supported_output_filetypes(false).at(
                  initial_output_filter(supported_output_filetypes(false), ".png")),
              (FileTypeFilter{"PNG files", "*.png"}));
    // Without the video row the index counts from PNG at 0, which puts SVG at 6.
    EXPECT_EQ(initial_output_filter(supported_output_filetypes(false), ".svg"), 6u);
    EXPECT_EQ(initial_output_filter({{"All files", "*.*"}}, ".mp4"), 0u);  // no row of its own
}
