#include "live/ExternalDestroyWatch.h"

#include <gtest/gtest.h>

#include <QAbstractEventDispatcher>
#include <QWidget>

#include <xcb/xcb.h>

namespace {

struct OwnWindow : QWidget {
    using QWidget::create;
    using QWidget::destroy;
};

// What Qt's X11 connection hands the native event filters, as the server would send it.
void deliver(uint8_t response_type, WId window)
{
    xcb_destroy_notify_event_t event{};
    event.response_type = response_type;
    event.event = static_cast<xcb_window_t>(window);
    event.window = static_cast<xcb_window_t>(window);
    qintptr result = 0;
    QAbstractEventDispatcher::instance()->filterNativeEvent("xcb_generic_event_t", &event, &result);
}

}  // namespace

TEST(ExternalDestroyWatch, OnlyTheServersNoticeForTheWindowItHoldsCounts)
{
    OwnWindow window;
    window.show();
    int destroyed = 0;
    ExternalDestroyWatch watch(&window, [&] { ++destroyed; });
    const WId own = window.internalWinId();
    ASSERT_NE(own, 0u);

    deliver(XCB_DESTROY_NOTIFY, own + 1);     // someone else's window
    deliver(XCB_UNMAP_NOTIFY, own);           // hidden, not destroyed
    deliver(XCB_DESTROY_NOTIFY | 0x80, own);  // sent by a client: destroys nothing
    EXPECT_EQ(destroyed, 0);
    deliver(XCB_DESTROY_NOTIFY, own);
    EXPECT_EQ(destroyed, 1);

    // Qt destroys and re-creates its own window: the server's notice for the old id
    // arrives when the widget already holds the new one.
    window.destroy();
    window.create();
    ASSERT_NE(window.internalWinId(), own);
    deliver(XCB_DESTROY_NOTIFY, own);
    EXPECT_EQ(destroyed, 1);
}
