#pragma once
#include <functional>

#include <QAbstractNativeEventFilter>

class QWidget;

// Calls on_destroyed when the native window of `window` is destroyed by another
// program. On X11 any client (a window manager's "destroy", a script) may destroy any
// window; Qt does not notice, the widget stays alive and invisible, and the main loop
// would run on with nothing left to close. Qt's own destruction of the window
// (QWidget::destroy, a re-creation) is not reported: by the time the server's notice
// arrives the widget no longer holds that window id. Other platforms do not let one
// program destroy another's windows, so their events pass untouched.
class ExternalDestroyWatch : public QAbstractNativeEventFilter {
public:
    ExternalDestroyWatch(QWidget* window, std::function<void()> on_destroyed);
    ~ExternalDestroyWatch() override;
    ExternalDestroyWatch(const ExternalDestroyWatch&) = delete;
    ExternalDestroyWatch& operator=(const ExternalDestroyWatch&) = delete;

    bool nativeEventFilter(const QByteArray& event_type, void* message, qintptr* result) override;

private:
    QWidget* window_;
    std::function<void()> on_destroyed_;
};
