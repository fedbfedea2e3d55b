/*
 * Shows an animation's frames from pictures rendered ahead, and paints the axes directly when no
 * picture fits. The painters given to frames_ render through ViewFigure, each keeping its last
 * view and picture; ready_image takes the current frame's picture, and paint draws it or falls
 * back.
 */
#include "plot3d/PaintedAheadFigure.h"

#include <QPainter>

#include <algorithm>
#include <optional>
#include <utility>

#include "figure/FigureImage.h"

namespace {

// Passes its own view to the axes, so rendering a frame leaves their current view alone; the axes
// are held by reference and must outlive it.
class ViewFigure : public Figure {
public:
    ViewFigure(const Axes3D& axes, View view) : axes_(axes), view_(view) {}
    void paint(QPainter& painter, const QSize& pixels, double dpi) override
    {
        axes_.paint(painter, pixels, dpi, view_);
    }

private:
    const Axes3D& axes_;
    View view_;
};

}  // namespace

PaintedAheadFigure::PaintedAheadFigure(const Axes3D& axes, std::function<View(int64_t)> view_of_frame,
                                       int64_t total_frames, QSize pixels, double dpi, int threads)
    : axes_(axes), view_of_frame_(std::move(view_of_frame)), total_frames_(total_frames), pixels_(pixels),
      dpi_(dpi),
      frames_(
          [this]() -> FramesPaintedAhead::Painter {
              // A camera that holds still shows the same picture: a worker
              // hands over its last frame again (shared, not copied).
              return [this, last_view = std::optional<View>(), last = QImage()](int64_t frame) mutable {
                  const View view = view_of_frame_(frame);
                  // An empty last_view differs from every view, so a painter's first call renders.
                  if (last_view != view) {
                      ViewFigure figure(axes_, view);
                      last = render_figure(figure, pixels_, dpi_);
                      last_view = view;
                  }
                  return last;
              };
          },
          total_frames, 2 * std::max(threads, 1), threads)
{
}

PaintedAheadFigure::~PaintedAheadFigure() = default;

QImage PaintedAheadFigure::ready_image(const QSize& pixels, double dpi)
{
    const int64_t frame = frame_;
    // The range test comes before view_of_frame_ is called; the view comparison turns a picture
    // down once the camera has left the frame's scripted view.
    const bool painted_ahead = frame >= 0 && frame < total_frames_ && pixels == pixels_ && dpi == dpi_ &&
                               view_of_frame_(frame) == axes_.view();
    return painted_ahead ? frames_.take(frame) : QImage();  // null: handed over already
}

void PaintedAheadFigure::paint(QPainter& painter, const QSize& pixels, double dpi)
{
    const QImage image = ready_image(pixels, dpi);
    if (image.isNull()) {
        axes_.paint(painter, pixels, dpi);
        return;
    }
    painter.drawImage(QPoint(0, 0), image);
}
