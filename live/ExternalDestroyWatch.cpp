/*
 * Filters the application's native events and runs a callback when the X server reports that the
 * watched widget's window was destroyed. The filter is installed for the lifetime of the object,
 * and the events go on to Qt.
 */
#include "live/ExternalDestroyWatch.h"

#include <QCoreApplication>
#include <QWidget>

#include <utility>

#include <xcb/xcb.h>

ExternalDestroyWatch::ExternalDestroyWatch(QWidget* window, std::function<void()> on_destroyed)
    : window_(window), on_destroyed_(std::move(on_destroyed))
{
    QCoreApplication::instance()->installNativeEventFilter(this);
}

ExternalDestroyWatch::~ExternalDestroyWatch()
{
    if (auto* app = QCoreApplication::instance()) app->removeNativeEventFilter(this);
}

bool ExternalDestroyWatch::nativeEventFilter(const QByteArray& event_type, void* message, qintptr*)
{
    if (event_type != "xcb_generic_event_t") return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The high bit marks an event sent with SendEvent, which destroys nothing.
    if (event->response_type != XCB_DESTROY_NOTIFY) return false;
    const auto* destroyed = static_cast<const xcb_destroy_notify_event_t*>(message);
    // internalWinId() only reads the id, whereas winId() would create a native window for a widget
    // that has none.
    const WId own = window_->internalWinId();
    if (own != 0 && destroyed->window == own) on_destroyed_();
    return false;  // Qt still gets to see it
}
