#include "figure/ImageStandIns.h"

#include <QBuffer>

#include <cstdint>
#include <stdexcept>
#include <string>

#include "files/PNGEncoder.h"

namespace {
thread_local ImageStandIns* g_active = nullptr;
constexpr qsizetype kWorthReplacing = 64 * 1024;  // pixels
}  // namespace

// Scopes nest: each remembers the one it covers and its destructor restores it, so they must end
// in reverse order of creation, on the same thread.
ImageStandIns::ImageStandIns() : outer_(g_active) { g_active = this; }

ImageStandIns::~ImageStandIns() { g_active = outer_; }

ImageStandIns* ImageStandIns::active() { return g_active; }

QImage ImageStandIns::image_to_draw(const QImage& image)
{
    // 256 x 256 is 65,536 pixels and is replaced; 255 x 256 falls short and is drawn as it is.
    if (image.isNull() || image.hasAlphaChannel() ||
        static_cast<qsizetype>(image.width()) * image.height() < kWorthReplacing)
        return image;
    // Its height tells the stand-ins apart in the written document.
    QImage stand_in(1, kStandInBase + static_cast<int>(entries_.size()), QImage::Format_RGB32);
    stand_in.fill(Qt::white);
    entries_.push_back({image.convertToFormat(QImage::Format_RGB32), stand_in});
    return stand_in;
}

namespace {

std::string deflated_rows(const QImage& image)
{
    // The stride is given in pixels, 4 bytes each. The rows carry PNG filters, which /Predictor 15
    // in embed_in_pdf tells the reader to undo.
    return deflate_rgb32_rows(reinterpret_cast<const std::uint32_t*>(image.constBits()), image.width(),
                              image.height(), image.bytesPerLine() / 4, PNGOptions{}.compression_level,
                              PNGOptions{}.filter);
}

[[noreturn]] void missing(const char* format)
{
    throw std::runtime_error(std::string("the ") + format + " writer did not place an image as expected");
}

}  // namespace

void embed_in_svg(QByteArray& svg, const ImageStandIns& images)
{
    for (const ImageStandIns::Entry& entry : images.entries()) {
        // As QSvgGenerator encodes every image: a PNG from Qt's writer, in base64.
        QByteArray stand_in_png;
        QBuffer buffer(&stand_in_png);
        buffer.open(QIODevice::WriteOnly);
        entry.stand_in.save(&buffer, "PNG");
        // The closing quote makes the needle match a whole attribute value; the new URL ends with
        // one too.
        const QByteArray needle = "data:image/png;base64," + stand_in_png.toBase64() + '"';
        const qsizetype at = svg.indexOf(needle);
        if (at < 0) missing("SVG");
        const std::string png =
            encode_png_rgb32(reinterpret_cast<const std::uint32_t*>(entry.image.constBits()),
                             entry.image.width(), entry.image.height(), entry.image.bytesPerLine() / 4);
        const QByteArray url =
            "data:image/png;base64," +
            QByteArray::fromRawData(png.data(), static_cast<qsizetype>(png.size())).toBase64() + '"';
        svg.replace(at, needle.size(), url);
    }
}

void embed_in_pdf(QByteArray& pdf, const ImageStandIns& images)
{
    for (const ImageStandIns::Entry& entry : images.entries()) {
        const QImage& image = entry.image;
        // The newline after the number ends the match, so that a height of 7001 cannot match the
        // start of a longer number.
        const QByteArray size_keys =
            "/Width 1\n/Height " + QByteArray::number(entry.stand_in.height()) + "\n";
        const qsizetype keys_at = pdf.indexOf(size_keys);
        if (keys_at < 0) missing("PDF");
        // The object's dictionary starts after "N 0 obj\n"; its stream ends before "endobj".
        const qsizetype dict_at = pdf.lastIndexOf("<<", keys_at);
        const qsizetype end_at = pdf.indexOf("endstream\n", keys_at);
        if (dict_at < 0 || end_at < 0) missing("PDF");
        // sizeof counts the terminating null, hence the - 1. The replaced range runs from "<<"
        // through "endstream\n", so the object's number line and its "endobj" stay.
        const qsizetype old_end = end_at + qsizetype(sizeof("endstream\n") - 1);

        const std::string data = deflated_rows(image);
        const QByteArray w = QByteArray::number(image.width());
        QByteArray object =
            "<<\n/Type /XObject\n/Subtype /Image\n/Width " + w + "\n/Height " +
            QByteArray::number(image.height()) + "\n/BitsPerComponent 8\n/ColorSpace /DeviceRGB\n/Length " +
            QByteArray::number(static_cast<qsizetype>(data.size())) +
            "\n/Filter /FlateDecode\n/DecodeParms << /Predictor 15 /Colors 3 /BitsPerComponent 8 "
            "/Columns " +
            w + " >>\n>>\nstream\n";
        object.append(data.data(), static_cast<qsizetype>(data.size()));
        object += "\nendstream\n";
        // An object that grows from 400 to 90,400 bytes gives a delta of 90,000; a negative delta
        // works the same way.
        const qsizetype delta = object.size() - (old_end - dict_at);
        pdf.replace(dict_at, old_end - dict_at, object);

        // Every object after the image moves by delta: the cross-reference table's
        // offsets ("nnnnnnnnnn ggggg n \n", 20 bytes each) and startxref follow.
        const qsizetype xref_at = pdf.lastIndexOf("\nxref\n");
        if (xref_at < 0) missing("PDF");
        // Skips the 6 bytes of "\nxref\n" to the header, a first object number and a count: "0 42"
        // announces 42 entries.
        qsizetype line = xref_at + 6;
        const qsizetype header_end = pdf.indexOf('\n', line);
        const QList<QByteArray> header = pdf.mid(line, header_end - line).split(' ');
        if (header.size() != 2) missing("PDF");
        const int count = header[1].toInt();
        line = header_end + 1;
        for (int i = 0; i < count; ++i, line += 20) {
            // Byte 17 follows the ten-digit offset, a space, the five-digit generation and another
            // space. Entries not marked 'n' are free and hold no offset to move.
            if (pdf[line + 17] != 'n') continue;
            const qlonglong offset = pdf.mid(line, 10).toLongLong();
            // The image's own object starts before dict_at and keeps its offset. With a delta of
            // 90,000, 0000012345 becomes 0000102345; the zeros keep each entry at 20 bytes.
            if (offset > dict_at)
                pdf.replace(line, 10, QByteArray::number(offset + delta).rightJustified(10, '0'));
        }
        const qsizetype start_key = pdf.lastIndexOf("startxref\n");
        if (start_key < 0) missing("PDF");
        const qsizetype number_at = start_key + 10;
        const qsizetype number_end = pdf.indexOf('\n', number_at);
        const qlonglong start = pdf.mid(number_at, number_end - number_at).trimmed().toLongLong();
        // The table lies after the objects, so it moved by delta as well. This number may grow by
        // a digit, as no recorded offset points past it.
        pdf.replace(number_at, number_end - number_at, QByteArray::number(start + delta));
    }
}
