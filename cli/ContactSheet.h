#pragma once
#include <filesystem>
#include <string>
#include <vector>

class QImage;
class QPainter;

// One case on the contact sheet: its name, and its tile (the DSA matrix in the
// batch's colours, one pixel per cell), or a note in its place.
struct ContactTile {
    std::string name;
    std::string note;            // "failed", or empty
    std::filesystem::path tile;  // empty: no tile
};

// The sheet's size in pixels for `count` tiles.
struct ContactSheetSize {
    int width = 0, height = 0;
};
ContactSheetSize contact_sheet_size(size_t count);

// Paints the sheet: the tiles in a grid in the given order, each image (a null one
// where a tile has none) scaled into a small frame with its name below, and one colour
// bar from min_db to max_db beside them.
void paint_contact_sheet(QPainter& painter, const std::vector<ContactTile>& tiles,
                         const std::vector<QImage>& images, int min_db, int max_db);

// Writes `png` and the same sheet as a PDF beside it (the ending .pdf), each through a
// temporary file renamed over the target. Throws std::runtime_error.
void write_contact_sheet(const std::vector<ContactTile>& tiles, int min_db, int max_db,
                         const std::filesystem::path& png);
