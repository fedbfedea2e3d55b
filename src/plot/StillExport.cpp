/*
 * Writes a figure to one still image file whose format follows the path's ending. Format, pixel
 * size and folder are checked first; then one writer draws into a temporary path, and the result
 * is committed only if that writer returns without throwing. Raster formats go through a rendered
 * image, while SVG and PDF let the figure paint directly onto the file's painter.
 */
#include "plot/StillExport.h"

#include <QImage>
#include <QImageWriter>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSvgGenerator>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <stdexcept>
#include <system_error>

#include "files/AtomicOutput.h"
#include "plot/Figure.h"
#include "plot/FigureImage.h"

namespace fs = std::filesystem;

namespace {

QString qpath(const fs::path& p) { return QString::fromStdString(p.string()); }

// Takes the path the caller asked for, not the temporary one, so that messages name a file the
// user knows.
[[noreturn]] void fail(const fs::path& target, const std::string& reason)
{
    throw std::runtime_error("Unable to write " + target.string() + ": " + reason);
}

// A bare file name has an empty parent, which stands for the current folder. With the error_code
// overload a failed lookup returns false and ends in the same message instead of a filesystem
// exception.
void check_folder(const fs::path& target)
{
    const fs::path folder = target.parent_path().empty() ? fs::path(".") : target.parent_path();
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) fail(target, "the folder " + folder.string() + " does not exist");
}

// The format is passed explicitly, so it does not hang on the temporary file's name. A negative
// quality leaves the writer's default in place.
void write_raster(Figure& figure, const fs::path& temp, const fs::path& target, const QSize& pixels,
                  double dpi, const char* format, int quality)
{
    const QImage image = render_figure(figure, pixels, dpi);
    if (image.isNull()) fail(target, "the image is too large");
    QImageWriter writer(qpath(temp), format);
    if (quality >= 0) writer.setQuality(quality);
    if (!writer.write(image)) fail(target, writer.errorString().toStdString());
}

void write_svg(Figure& figure, const fs::path& temp, const fs::path& target, const QSize& pixels, double dpi)
{
    QSvgGenerator generator;
    generator.setFileName(qpath(temp));
    generator.setSize(pixels);
    // With the view box equal to the size, one SVG unit is one figure pixel, the coordinates the
    // figure paints in.
    generator.setViewBox(QRect(QPoint(0, 0), pixels));
    generator.setResolution(static_cast<int>(std::lround(dpi)));
    generator.setTitle(QStringLiteral("DSA"));
    generator.setDescription(QStringLiteral("Density spectral array, made by Orvanta"));
    QPainter painter;
    if (!painter.begin(&generator)) fail(target, "the file cannot be created");
    painter.fillRect(QRect(QPoint(0, 0), pixels), Qt::white);
    figure.paint(painter, pixels, dpi);
    // Ending the painter finishes the document, so this must succeed before the caller commits.
    if (!painter.end()) fail(target, "the drawing could not be finished");
}

void write_pdf(Figure& figure, const fs::path& temp, const fs::path& target, const FigureSize& size,
               const QSize& pixels, double dpi)
{
    QPdfWriter writer(qpath(temp));
    writer.setCreator(QStringLiteral("Orvanta"));
    writer.setTitle(QStringLiteral("DSA"));
    writer.setResolution(static_cast<int>(std::lround(dpi)));
    // ExactMatch keeps the figure's own dimensions instead of snapping to a standard paper size
    // close to them.
    writer.setPageSize(
        QPageSize(QSizeF(size.width, size.height), QPageSize::Inch, QString(), QPageSize::ExactMatch));
    // Without margins the writer's width and height cover the whole page, which the scale below
    // relies on.
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    // Declared after the writer so that it is destroyed first, also when fail() throws while
    // painting is active.
    QPainter painter;
    if (!painter.begin(&writer)) fail(target, "the file cannot be created");
    // The page measures figure_size inches at dpi; map the figure's pixels onto it
    // exactly, whatever rounding the page size received.
    painter.scale(writer.width() / static_cast<double>(pixels.width()),
                  writer.height() / static_cast<double>(pixels.height()));
    figure.paint(painter, pixels, dpi);
    if (!painter.end()) fail(target, "the drawing could not be finished");
}

}  // namespace

// The text after the last dot in lower case: "a.b.PNG" gives "png". A name without a dot, or
// ending in one, gives an empty string, which export_still rejects.
std::string still_ending(const fs::path& path)
{
    const std::string name = path.filename().string();
    const auto dot = name.rfind('.');
    if (dot == std::string::npos) return {};
    std::string ending = name.substr(dot + 1);
    // tolower is undefined for negative values other than EOF, so each character goes in as
    // unsigned char.
    std::transform(ending.begin(), ending.end(), ending.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ending;
}

void export_still(Figure& figure, const fs::path& path, const FigureSize& figure_size, double dpi)
{
    const std::string ending = still_ending(path);
    if (ending != "png" && ending != "jpg" && ending != "svg" && ending != "pdf")
        throw std::runtime_error("Unsupported image format \"" + ending + "\" for " + path.string() +
                                 ": use .png, .jpg, .svg or .pdf");
    // Both sides must be at least one pixel; write_pdf also divides by them.
    const QSize pixels = figure_pixels(figure_size, dpi);
    if (pixels.width() < 1 || pixels.height() < 1)
        throw std::runtime_error("Figure of " + std::to_string(figure_size.width) + " x " +
                                 std::to_string(figure_size.height) + " inches at " + std::to_string(dpi) +
                                 " dpi has no pixels");
    check_folder(path);

    AtomicOutput output(path);
    if (ending == "png")
        // Quality 80 is zlib level 1 in Qt's PNG writer: a noise-like spectrogram barely
        // compresses better at higher levels, which cost three times the time.
        write_raster(figure, output.temp_path(), path, pixels, dpi, "png", 80);
    else if (ending == "jpg")
        write_raster(figure, output.temp_path(), path, pixels, dpi, "jpg", 95);
    else if (ending == "svg")
        write_svg(figure, output.temp_path(), path, pixels, dpi);
    else
        write_pdf(figure, output.temp_path(), path, figure_size, pixels, dpi);
    // Reached only after a writer has returned normally, since each of their failures throws.
    output.commit();
}
