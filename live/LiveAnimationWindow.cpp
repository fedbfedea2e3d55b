#include "live/LiveAnimationWindow.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>

#include <algorithm>
#include <chrono>
#include <climits>

#include "figure/FigureImage.h"
#include "live/ExternalDestroyWatch.h"
#include "media/Animation.h"

namespace {
// Room left on the screen for the window's frame and the desktop's panels.
constexpr double kScreenShare = 0.9;
}  // namespace

LiveAnimationWindow::LiveAnimationWindow(Animation& animation, QSize figure_pixels, double dpi,
                                         double frame_interval_s, QWidget* parent)
    : QWidget(parent, Qt::Window), animation_(animation), figure_pixels_(figure_pixels), dpi_(dpi),
      clock_(frame_interval_s)
{
    setWindowTitle(QStringLiteral("Orvanta DSA"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    // The renderer is busy with this animation until the window closes: the main
    // window takes no input meanwhile, as during a saved animation.
    setWindowModality(Qt::ApplicationModal);
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.callOnTimeout(this, [this] { show_next_frame(); });
    resize(initial_size());
    // A window destroyed by another X client gets no close request; it ends the play too.
    destroy_watch_ = std::make_unique<ExternalDestroyWatch>(this, [this] { stop_playing(); });
}

LiveAnimationWindow::~LiveAnimationWindow() = default;

QSize LiveAnimationWindow::initial_size() const
{
    QSize size = figure_pixels_.isEmpty() ? QSize(640, 360) : figure_pixels_;
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (!screen) return size;
    const QSize room = screen->availableGeometry().size() * kScreenShare;
    if (size.width() > room.width() || size.height() > room.height()) size.scale(room, Qt::KeepAspectRatio);
    return size.expandedTo(QSize(1, 1));
}

void LiveAnimationWindow::start()
{
    show_next_frame();
    if (!closed_) show();
}

bool LiveAnimationWindow::finished() const { return next_frame_ >= animation_.total_frames; }

void LiveAnimationWindow::show_next_frame()
{
    if (closed_ || finished()) return;
    // Counted from frame 0's step, so that every step, not only the later ones, keeps
    // the interval whatever the first draw costs.
    if (next_frame_ == 0) since_first_frame_.start();
    try {
        animation_.frame_step(next_frame_);
        frame_ = render_figure(*animation_.figure, figure_pixels_, dpi_);
    } catch (...) {
        // Exceptions must not cross the event loop; the player rethrows this one.
        failure_ = std::current_exception();
        hide();
        stop_playing();
        return;
    }
    ++next_frame_;
    scaled_ = QImage();
    update();
    schedule_next_frame();
}

void LiveAnimationWindow::schedule_next_frame()
{
    if (finished()) return;
    const auto elapsed = std::chrono::nanoseconds(since_first_frame_.nsecsElapsed());
    const int64_t delay = clock_.delay_ms(next_frame_, elapsed);
    timer_.start(static_cast<int>(std::min<int64_t>(delay, INT_MAX)));
}

QRect LiveAnimationWindow::frame_rect() const
{
    if (frame_.isNull()) return {};
    const QSize fitted = frame_.size().scaled(size(), Qt::KeepAspectRatio);
    return QRect(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
}

void LiveAnimationWindow::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.fillRect(event->rect(), Qt::black);
    const QRect target = frame_rect();
    if (target.isEmpty()) return;
    // Scaled to device pixels, so that a high-density screen gets a sharp frame.
    const qreal ratio = devicePixelRatioF();
    const QSize device_size = (QSizeF(target.size()) * ratio).toSize();
    if (scaled_.size() != device_size) {
        scaled_ = device_size == frame_.size()
                      ? frame_
                      : frame_.scaled(device_size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        scaled_.setDevicePixelRatio(ratio);
    }
    painter.drawImage(QRectF(target), scaled_);
}

void LiveAnimationWindow::keyPressEvent(QKeyEvent* event)
{
    // Escape closes it as a dialog closes: a window shown without a frame can still go.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void LiveAnimationWindow::closeEvent(QCloseEvent* event)
{
    QWidget::closeEvent(event);
    stop_playing();
}

void LiveAnimationWindow::stop_playing()
{
    timer_.stop();
    if (closed_) return;
    closed_ = true;
    if (on_closed) on_closed();
}
