/*
 * Draws a figure into a single still-image file. export_still checks the ending, the pixel size
 * and the folder, claims an AtomicOutput and hands it to the writer for that format. PNG and JPG
 * are rendered to a QImage and then encoded; SVG and PDF are painted into a memory buffer, patched
 * there and written in one go. Each writer reports failure by throwing, which skips the commit at
 * the end, so the temporary file is removed and an earlier target stays as it was.
 */
#include "figure/StillExport.h"

#include <QBuffer>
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

#include "figure/CheckedFileDevice.h"
#include "figure/Figure.h"
#include "figure/FigureImage.h"
#include "figure/ImageStandIns.h"
#include "files/AtomicOutput.h"
#include "files/PNGEncoder.h"
#include "files/ReproducibleDate.h"

namespace fs = std::filesystem;

namespace {

[[noreturn]] void fail(const fs::path& target, const std::string& reason)
{
    throw std::runtime_error("Unable to write " + target.string() + ": " + reason);
}

void check_folder(const fs::path& target)
{
    // A bare name such as "plot.png" has an empty parent path, which is_directory would not take
    // for the current folder, hence ".".
    const fs::path folder = target.parent_path().empty() ? fs::path(".") : target.parent_path();
    std::error_code ec;
    // With an error_code, is_directory returns false instead of throwing, so an error while
    // looking also ends in fail() and its message.
    if (!fs::is_directory(folder, ec)) fail(target, "the folder " + folder.string() + " does not exist");
}

// The temporary file as a QIODevice for Qt's writers; the descriptor stays with
// `output`, which closes it on commit.
class OutputDevice {
public:
    explicit OutputDevice(AtomicOutput& output) : output_(output), device_(output.fd()) {}
    QIODevice* device() { return &device_; }
    // A failed or short write anywhere in the file, seen only now (see CheckedFileDevice).
    void finish()
    {
        const std::string reason = device_.finish();
        if (!reason.empty()) fail(output_.target(), reason);
    }

private:
    AtomicOutput& output_;
    CheckedFileDevice device_;
};

void write_png(Figure& figure, AtomicOutput& output, const QSize& pixels, double dpi)
{
    const QImage image = render_figure(figure, pixels, dpi);
    // Checked before constBits() is read below, since a null image has no pixels to encode.
    if (image.isNull()) fail(output.target(), "the image is too large");
    PNGOptions options;
    options.dpi = dpi;
    // The cast and the division rely on 32-bit pixels: the row stride goes in as pixels, not
    // bytes, so a line of 3200 bytes counts as 800.
    const std::string png =
        encode_png_rgb32(reinterpret_cast<const std::uint32_t*>(image.constBits()), image.width(),
                         image.height(), image.bytesPerLine() / 4, options);
    output.write_all(png.data(), png.size());
}

void write_raster(Figure& figure, AtomicOutput& output, const QSize& pixels, double dpi, const char* format,
                  int quality)
{
    const QImage image = render_figure(figure, pixels, dpi);
    if (image.isNull()) fail(output.target(), "the image is too large");
    OutputDevice device(output);
    QImageWriter writer(device.device(), format);
    // A negative quality leaves the choice to Qt's handler for the format.
    if (quality >= 0) writer.setQuality(quality);
    if (!writer.write(image)) fail(output.target(), writer.errorString().toStdString());
    // The encoder's bytes go through the device and not through write_all, so AtomicOutput counts
    // none of them and commit() skips its size comparison. A short write therefore has to be
    // caught here, before the rename.
    device.finish();
}

void write_svg(Figure& figure, AtomicOutput& output, const QSize& pixels, double dpi)
{
    // Drawn into memory with stand-ins for the large images, which go in afterwards
    // through our own encoder (see ImageStandIns).
    ImageStandIns embedded;
    // The buffer writes into this array while the painter is active; it holds the complete
    // document only after painter.end().
    QByteArray svg;
    QBuffer buffer(&svg);
    buffer.open(QIODevice::WriteOnly);
    QSvgGenerator generator;
    generator.setOutputDevice(&buffer);
    generator.setSize(pixels);
    // The view box equals the size, so one user unit is one figure pixel and paint() can use the
    // same coordinates as for an image.
    generator.setViewBox(QRect(QPoint(0, 0), pixels));
    generator.setResolution(static_cast<int>(std::lround(dpi)));
    generator.setTitle(QStringLiteral("DSA"));
    generator.setDescription(QStringLiteral("Density spectral array, made by Orvanta"));
    QPainter painter;
    if (!painter.begin(&generator)) fail(output.target(), "the drawing could not be started");
    // An SVG has no background of its own; without this the page would show through.
    painter.fillRect(QRect(QPoint(0, 0), pixels), Qt::white);
    figure.paint(painter, pixels, dpi);
    // Ending the painter writes the closing part of the document, so it must come before
    // embed_in_svg edits the text.
    if (!painter.end()) fail(output.target(), "the drawing could not be finished");
    embed_in_svg(svg, embedded);
    output.write_all(svg.constData(), static_cast<std::size_t>(svg.size()));
}

// Paints the figure on a single page held in memory, then edits the finished bytes: first the
// large images go in, then the creation date is set, and only then is anything written to the
// output.
void write_pdf(Figure& figure, AtomicOutput& output, const FigureSize& size, const QSize& pixels, double dpi)
{
    ImageStandIns embedded;
    QByteArray pdf;
    QBuffer buffer(&pdf);
    buffer.open(QIODevice::WriteOnly);
    {
        // The inner block destroys the painter and then the writer, in reverse order of
        // declaration, so that neither can still touch the buffer when the bytes are edited below.
        QPdfWriter writer(&buffer);
        writer.setCreator(QStringLiteral("Orvanta"));
        writer.setTitle(QStringLiteral("DSA"));
        writer.setResolution(static_cast<int>(std::lround(dpi)));
        // ExactMatch keeps Qt from snapping a figure whose size is close to a standard page, such
        // as A4, to that page.
        writer.setPageSize(
            QPageSize(QSizeF(size.width, size.height), QPageSize::Inch, QString(), QPageSize::ExactMatch));
        // Without margins, writer.width() and height() span the whole page, which the scale below
        // depends on.
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        QPainter painter;
        if (!painter.begin(&writer)) fail(output.target(), "the drawing could not be started");
        // Colours encode dB: images that Qt embeds itself (the colour bar's) go in
        // losslessly (Flate), never as JPEG; the large ones are ours, Flate too.
        painter.setRenderHint(QPainter::LosslessImageRendering);
        // The page measures figure_size inches at dpi; map the figure's pixels onto
        // it exactly, whatever rounding the page size received.
        painter.scale(writer.width() / static_cast<double>(pixels.width()),
                      writer.height() / static_cast<double>(pixels.height()));
        figure.paint(painter, pixels, dpi);
        if (!painter.end()) fail(output.target(), "the drawing could not be finished");
    }
    embed_in_pdf(pdf, embedded);
    // Qt stamps the clock's time; the same figure must give the same bytes.
    set_pdf_creation_date(pdf.data(), static_cast<std::size_t>(pdf.size()), reproducible_time());
    output.write_all(pdf.constData(), static_cast<std::size_t>(pdf.size()));
}

}  // namespace

// Looks at the file name alone, so a dot in a folder's name does not count. "Plot.PNG" gives
// "png", "a.tar.gz" gives "gz", and "plot." gives an empty ending just like "plot".
std::string still_ending(const fs::path& path)
{
    const std::string name = path.filename().string();
    const auto dot = name.rfind('.');
    if (dot == std::string::npos) return {};
    std::string ending = name.substr(dot + 1);
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // a plain char can hold for bytes above 127.
    std::transform(ending.begin(), ending.end(), ending.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ending;
}

void export_still(Figure& figure, const fs::path& path, const FigureSize& figure_size, double dpi)
{
    const std::string ending = still_ending(path);
    // The comparison is exact, so "jpeg" is refused. The last branch below takes whatever is left
    // as PDF, so a new format needs both an entry here and a branch there.
    if (ending != "png" && ending != "jpg" && ending != "svg" && ending != "pdf")
        throw std::runtime_error("Unsupported image format \"" + ending + "\" for " + path.string() +
                                 ": use .png, .jpg, .svg or .pdf");
    const QSize pixels = figure_pixels(figure_size, dpi);
    // A tiny size or dpi can come to zero pixels, which would leave nothing to draw and make the
    // PDF writer divide by zero.
    if (pixels.width() < 1 || pixels.height() < 1)
        throw std::runtime_error("Figure of " + std::to_string(figure_size.width) + " x " +
                                 std::to_string(figure_size.height) + " inches at " + std::to_string(dpi) +
                                 " dpi has no pixels");
    check_folder(path);

    // Claimed before drawing: a folder that takes no new file fails before the work.
    AtomicOutput output(path);
    if (ending == "png")
        write_png(figure, output, pixels, dpi);
    else if (ending == "jpg")
        write_raster(figure, output, pixels, dpi, "jpg", 95);
    else if (ending == "svg")
        write_svg(figure, output, pixels, dpi);
    else
        write_pdf(figure, output, figure_size, pixels, dpi);
    // Reached only when the writer returned normally; this is the step that replaces the target.
    output.commit();
}
