#pragma once
#include <QImage>

#include <vector>

// Large images of a figure, kept out of a vector writer's hands. Qt's SVG and PDF
// writers compress every image at zlib's default level, which for a DSA panel costs
// most of the export; while an ImageStandIns scope is active on the thread, a
// figure draws a small stand-in for each opaque image instead (same place, same
// size on the page), and the writer's caller swaps in the real image, encoded by our
// own fast encoder, once the document is complete.
class ImageStandIns {
public:
    ImageStandIns();
    ~ImageStandIns();
    ImageStandIns(const ImageStandIns&) = delete;
    ImageStandIns& operator=(const ImageStandIns&) = delete;

    // The scope active on this thread, or null.
    static ImageStandIns* active();

    // What a figure draws for `image`: a stand-in, or the image itself when it is
    // not worth replacing (small, or with transparency).
    QImage image_to_draw(const QImage& image);

    struct Entry {
        QImage image;
        QImage stand_in;  // 1 x (kStandInBase + index) pixels of one colour
    };
    const std::vector<Entry>& entries() const { return entries_; }

    static constexpr int kStandInBase = 7001;

private:
    std::vector<Entry> entries_;
    ImageStandIns* outer_;
};

// Replace each stand-in in a finished document written by QSvgGenerator or
// QPdfWriter with its image (SVG: a PNG data URL; PDF: a Flate image stream with the
// PNG predictor, the cross-reference table moved to match). Throw
// std::runtime_error when a stand-in is not found where the writer puts it.
void embed_in_svg(QByteArray& svg, const ImageStandIns& images);
void embed_in_pdf(QByteArray& pdf, const ImageStandIns& images);
