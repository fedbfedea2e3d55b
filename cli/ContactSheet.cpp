/*
 * Lays out the cases' DSA tiles in a grid with one shared colour bar and writes the result as a
 * PNG and a matching PDF. The geometry follows from the tile count alone: the column count feeds
 * the sheet size, and the painting works out the same columns and size again, so the two must stay
 * in step. The tile images are loaded once and one painting routine draws both outputs in the same
 * pixel units. The PNG is written first, then the PDF under a temporary name that is renamed when
 * complete.
 */
#include "ContactSheet.h"

#include <QFont>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "figure/JetColormap.h"
#include "files/CSVTable.h"
#include "files/LiveTemporaries.h"
#include "files/PNGEncoder.h"

namespace fs = std::filesystem;

namespace {
constexpr int kTileW = 256, kTileH = 144, kLabelH = 24, kGap = 12, kMargin = 16, kTitleH = 36;
constexpr int kBarW = 22, kBarLabelsW = 56;

// Few tiles take one column each, up to 6, and more than 64 tiles widen the grid to 10: 4 tiles
// give 4 columns, 20 give 6, 100 give 10. A count of 0 still gives 1, so the divisions by the
// column count hold.
int columns_for(size_t count) { return static_cast<int>(std::clamp<size_t>(count, 1, count > 64 ? 10 : 6)); }

QFont sheet_font(int pixels, bool bold = false)
{
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setStyleHint(QFont::SansSerif);
    f.setPixelSize(pixels);
    f.setBold(bold);
    return f;
}

// Whole-dB ticks every 5, 10 or 20 dB, whichever gives at most about 10.
int tick_step(int span)
{
    // The integer division rounds down, so a span of 43 dB passes over 1 and 2 (43 / 2 = 21) and
    // takes 5 (43 / 5 = 8).
    for (const int step : {1, 2, 5, 10, 20, 50, 100})
        if (span / step <= 10) return step;
    // Reached from a span of 1100 dB up, where even steps of 100 give more than 10.
    return std::max(1, span / 10);
}

// The temporary name lies in the target's own folder, so the rename stays on one file system:
// out/sheet.pdf is written as out/.sheet.pdf.partial.
fs::path partial_of(const fs::path& target)
{
    std::string name = ".";
    name += target.filename().string();
    name += ".partial";
    return target.parent_path() / name;
}
}  // namespace

ContactSheetSize contact_sheet_size(size_t count)
{
    const int cols = columns_for(count);
    // Rounds up to whole rows: 14 tiles in 6 columns give (14 + 5) / 6 = 3. No tiles still count
    // as one row, so the sheet never loses its grid height.
    const int rows = static_cast<int>((std::max<size_t>(count, 1) + cols - 1) / cols);
    return {2 * kMargin + cols * kTileW + (cols - 1) * kGap + kGap * 2 + kBarW + kBarLabelsW,
            2 * kMargin + kTitleH + rows * (kTileH + kLabelH) + (rows - 1) * kGap};
}

// images must hold an entry for each tile, in the same order, since both are read with one index
// and no check. The drawing starts at the origin and fills contact_sheet_size's whole area.
void paint_contact_sheet(QPainter& p, const std::vector<ContactTile>& tiles,
                         const std::vector<QImage>& images, int min_db, int max_db)
{
    const ContactSheetSize size = contact_sheet_size(tiles.size());
    const int cols = columns_for(tiles.size());
    p.fillRect(0, 0, size.width, size.height, Qt::white);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setPen(Qt::black);
    p.setFont(sheet_font(18, true));
    p.drawText(QRect(kMargin, kMargin, size.width - 2 * kMargin, kTitleH), Qt::AlignLeft | Qt::AlignTop,
               QStringLiteral("DSA of %1 cases, one colour scale (%2 to %3 dB)")
                   .arg(tiles.size())
                   .arg(min_db)
                   .arg(max_db));

    const int top = kMargin + kTitleH;
    for (size_t i = 0; i < tiles.size(); ++i) {
        // Fills row by row: with 6 columns, tile 7 lands in column 1 of row 1, both counted from
        // 0.
        const int col = static_cast<int>(i) % cols, row = static_cast<int>(i) / cols;
        const QRect frame(kMargin + col * (kTileW + kGap), top + row * (kTileH + kLabelH + kGap), kTileW,
                          kTileH);
        const ContactTile& t = tiles[i];
        const QImage& image = images[i];
        if (!image.isNull()) {
            p.drawImage(frame, image);
        } else {
            // A null image gets a grey frame, with the note in red or, without a note, "no DSA" in
            // dark grey. A tile whose file could not be loaded ends up here too.
            p.fillRect(frame, QColor(225, 225, 225));
            p.setPen(t.note.empty() ? QColor(90, 90, 90) : QColor(180, 0, 0));
            p.setFont(sheet_font(16, true));
            p.drawText(frame, Qt::AlignCenter, QString::fromStdString(t.note.empty() ? "no DSA" : t.note));
        }
        p.setPen(QColor(60, 60, 60));
        // drawRect's outline reaches one pixel past the rectangle's width and height, so the
        // rectangle is shrunk by one to keep the line on the tile's own edge.
        p.drawRect(frame.adjusted(0, 0, -1, -1));
        p.setPen(Qt::black);
        p.setFont(sheet_font(14));
        // QRect::bottom() is the last row inside the frame (top + height - 1), hence the + 1 to
        // start below it.
        const QRect label(frame.left(), frame.bottom() + 1, kTileW, kLabelH);
        p.drawText(label, Qt::AlignHCenter | Qt::AlignVCenter,
                   p.fontMetrics().elidedText(QString::fromStdString(t.name), Qt::ElideMiddle, kTileW));
    }

    // One colour bar for every tile: the scale they were all coloured with.
    const int bar_left = kMargin + cols * kTileW + (cols - 1) * kGap + 2 * kGap;
    // Ends the bar level with the last row's frames, leaving that row's label height for the "dB"
    // caption. Three rows make the sheet 596 high, and 596 - 52 - 16 - 24 = 504.
    const int bar_h = std::max(kTileH, size.height - top - kMargin - kLabelH);
    const QRect bar(bar_left, top, kBarW, bar_h);
    for (int y = 0; y < bar_h; ++y) {
        // The top line takes the highest level, and the level falls to the lowest at the bottom,
        // as the tick positions below expect.
        const int level = kJetLevels - 1 - y * kJetLevels / bar_h;
        p.fillRect(bar.left(), bar.top() + y, kBarW, 1, QColor::fromRgb(jet_level(level)));
    }
    p.setPen(Qt::black);
    p.drawRect(bar.adjusted(0, 0, -1, -1));
    p.setFont(sheet_font(13));
    // At least 1, because the tick positions divide by it even when both limits are equal.
    const int span = std::max(1, max_db - min_db);
    const int step = tick_step(span);
    // Starts at the first multiple of the step that is not below min_db: from -33 with a step of
    // 5, ceil(-6.6) * 5 = -30.
    for (int db = static_cast<int>(std::ceil(min_db / double(step))) * step; db <= max_db; db += step) {
        // min_db falls on the bar's last line and max_db on its first, which is why the factor is
        // bar_h - 1.
        const int y = bar.bottom() - (db - min_db) * (bar_h - 1) / span;
        p.drawLine(bar.right(), y, bar.right() + 4, y);
        p.drawText(QRect(bar.right() + 6, y - 10, kBarLabelsW, 20), Qt::AlignLeft | Qt::AlignVCenter,
                   QString::number(db));
    }
    p.drawText(QRect(bar.left() - 8, bar.bottom() + 4, kBarW + kBarLabelsW, kLabelH),
               Qt::AlignLeft | Qt::AlignTop, QStringLiteral("dB"));
}

void write_contact_sheet(const std::vector<ContactTile>& tiles, int min_db, int max_db, const fs::path& png)
{
    const ContactSheetSize size = contact_sheet_size(tiles.size());
    // Read once for both the PNG and the PDF.
    std::vector<QImage> images(tiles.size());
    // Tiles without a path keep a null image, and so do those whose loading fails; neither stops
    // the sheet.
    for (size_t i = 0; i < tiles.size(); ++i)
        if (!tiles[i].tile.empty()) images[i].load(QString::fromStdString(tiles[i].tile.string()));
    QImage image(size.width, size.height, QImage::Format_RGB32);
    {
        // The scope ends the painter before the image's pixels are read for the encoder.
        QPainter painter(&image);
        paint_contact_sheet(painter, tiles, images, min_db, max_db);
    }
    // The encoder takes 32-bit pixels, so the line length in bytes is divided by 4 to give the
    // stride in pixels.
    write_csv_file(png, encode_png_rgb32(reinterpret_cast<const std::uint32_t*>(image.constBits()),
                                         image.width(), image.height(), image.bytesPerLine() / 4));

    const fs::path pdf = fs::path(png).replace_extension(".pdf");
    const fs::path pdf_partial = partial_of(pdf);
    // Registered before the writer can create the file, and forgotten only after the rename or
    // when painting cannot begin.
    const int pdf_slot = remember_temporary(pdf_partial.string());
    {
        QPdfWriter writer(QString::fromStdString(pdf_partial.string()));
        // At 96 dots per inch one painter unit equals one sheet pixel: a width of 960 becomes a
        // page of 720 points, which is again 960 units. Resolution and page size must therefore
        // change together.
        writer.setResolution(96);
        writer.setPageSize(
            QPageSize(QSizeF(size.width * 72.0 / 96.0, size.height * 72.0 / 96.0), QPageSize::Point));
        // Margins would shrink the drawable area and shift the sheet, which brings its own margin.
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        QPainter painter;
        if (!painter.begin(&writer)) {
            forget_temporary(pdf_slot);
            throw std::runtime_error("Cannot write the contact sheet " + pdf.string() + ".");
        }
        paint_contact_sheet(painter, tiles, images, min_db, max_db);
        // The PDF must be finished and the writer gone before the rename below puts the file in
        // place.
        painter.end();
    }
    fs::rename(pdf_partial, pdf);
    forget_temporary(pdf_slot);
}
