// The live player over animations of our own: a figure filled with one colour per
// frame, so that what the window shows tells which frame it is.
#include "live/LiveAnimationPlayer.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "figure/Figure.h"
#include "gui/TkProgress.h"
#include "gui/support/WindowFixture.h"
#include "live/LiveAnimationWindow.h"
#include "media/Animation.h"
#include "render/DSADisplay.h"
#include "render/DSARequest.h"
#include "settings/GraphicsSettings.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"

namespace fs = std::filesystem;

namespace {

// Hue advances 37 degrees a frame and wraps at 360: frame 0 gives 0, frame 1 gives 37, frame 10
// gives 370 % 360 = 10. Since 37 and 360 share no factor, a hue comes back only after 360 frames,
// so a colour names its frame in runs shorter than that.
QColor frame_colour(int64_t frame) { return QColor::fromHsv(static_cast<int>(frame * 37 % 360), 255, 220); }

// Shows the number of the latest frame step as its colour and as text.
class FrameNumberFigure : public Figure {
public:
    // Stays -1 until the first step; real frame numbers start at 0.
    int64_t frame = -1;
    void paint(QPainter& painter, const QSize& pixels, double dpi) override
    {
        painter.fillRect(QRect(QPoint(0, 0), pixels), frame_colour(frame));
        QFont font = painter.font();
        // Scales a 24 point size to the frame's resolution: at 20 dpi it is 24 * 20 / 72 = 6
        // pixels, at 120 dpi 40. The number stays in the top left corner, clear of the centre that
        // the tests sample.
        font.setPixelSize(static_cast<int>(24 * dpi / 72));
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(QRect(QPoint(0, 0), pixels).adjusted(8, 8, 0, 0), Qt::AlignLeft | Qt::AlignTop,
                         QString::number(frame));
    }
};

// A figure, a frame step that records each call, and a player at a given size.
struct PlayerRun {
    // Must stay above `player`, which is built from it, because members initialise in declaration
    // order. The constructor body sets the size and dpi after the player exists, so the player has
    // to see later changes to these settings.
    RenderSettings render;
    FrameNumberFigure figure;
    std::vector<int64_t> steps;
    std::function<void(int64_t)> after_step;  // runs inside the step, after recording it
    Animation animation;
    LiveAnimationPlayer player{render};

    // The defaults give small frames of 16 * 20 by 9 * 20, or 320 x 180 pixels.
    explicit PlayerRun(int64_t total_frames, FigureSize size = {16, 9}, int dpi = 20)
    {
        render.figure_size = size;
        render.dpi = dpi;
        animation.figure = &figure;
        animation.total_frames = total_frames;
        // The step captures `this` and the animation points at this object's figure, so a
        // PlayerRun must not be copied or moved: the copy would still drive the original.
        animation.frame_step = [this](int64_t frame) {
            figure.frame = frame;
            steps.push_back(frame);
            // Runs last, so a hook that throws still leaves its frame recorded in `steps`.
            if (after_step) after_step(frame);
        };
    }
    // Closes the window `delay_ms` after the step of `frame` (as a user would).
    void close_after(int64_t frame, int delay_ms)
    {
        // Takes the place of any `after_step` set earlier. The close is left to a timer, so even
        // with a delay of 0 it happens once the step has returned to the event loop, not inside
        // it.
        after_step = [this, frame, delay_ms](int64_t f) {
            if (f == frame)
                QTimer::singleShot(delay_ms, [this] {
                    // Play may have ended before the timer fires, and then there is no window left
                    // to close.
                    if (player.window()) player.window()->close();
                });
        };
    }
};

// Renders the widget into an image of its own, so the result does not depend on what covers the
// window on screen.
QColor centre_of(QWidget& window)
{
    const QImage shown = window.grab().toImage();
    return shown.pixelColor(shown.width() / 2, shown.height() / 2);
}

// A tolerance of 3 per channel absorbs rounding but cannot hide a wrong frame: frames 0 and 1
// already differ by about 136 in green.
void expect_colour_near(const QColor& seen, const QColor& wanted, const char* what)
{
    EXPECT_NEAR(seen.red(), wanted.red(), 3) << what;
    EXPECT_NEAR(seen.green(), wanted.green(), 3) << what;
    EXPECT_NEAR(seen.blue(), wanted.blue(), 3) << what;
}

// The steps expected of a run that got through n frames: numbers(3) is {0, 1, 2}.
std::vector<int64_t> numbers(int64_t n)
{
    std::vector<int64_t> v;
    for (int64_t i = 0; i < n; ++i) v.push_back(i);
    return v;
}

}  // namespace

TEST(LiveAnimationPlayer, PlaysEveryFrameOnceInOrderThenHoldsTheLastUntilClosed)
{
    PlayerRun run(6);
    std::vector<QColor> shown_before_step;
    bool finished_at_close = false;
    QColor shown_at_close;
    run.after_step = [&](int64_t frame) {
        // The hook runs inside the step, before the new frame is drawn, so the window still shows
        // the previous one. Frame 0 has no previous frame and is left out.
        if (frame > 0) shown_before_step.push_back(centre_of(*run.player.window()));
        if (frame == 5)
            // Ten intervals after the last frame: the window must still show it.
            QTimer::singleShot(200, [&] {
                LiveAnimationWindow* window = run.player.window();
                finished_at_close = window->finished();
                shown_at_close = centre_of(*window);
                window->close();
            });
    };
    // Blocks until the window closes, so the locals captured by reference above outlive the
    // callbacks that write them.
    run.player.play(run.animation, 0.02);

    EXPECT_EQ(run.steps, numbers(6));
    EXPECT_TRUE(finished_at_close);
    expect_colour_near(shown_at_close, frame_colour(5), "the last frame, held");
    ASSERT_EQ(shown_before_step.size(), 5u);
    // Entry k was taken during step k + 1, so it must show frame k.
    for (size_t k = 0; k < shown_before_step.size(); ++k)
        expect_colour_near(shown_before_step[k], frame_colour(static_cast<int64_t>(k)), "the previous frame");
    EXPECT_EQ(run.player.window(), nullptr);
}

TEST(LiveAnimationPlayer, ClosingTheWindowEndsPlayBeforeTheNextFrameIsDue)
{
    // Frame 1 is due 10 s after frame 0; the window is closed long before.
    PlayerRun run(1000);
    run.close_after(0, 50);
    run.player.play(run.animation, 10.0);
    // Only frame 0 was stepped. Had play slept until the next frame was due, this test would take
    // 10 s rather than about 50 ms.
    EXPECT_EQ(run.steps, numbers(1));

    // Mid-way through a fast one: no step after the close.
    PlayerRun fast(1000);
    // A delay of 0 beats the 40 ms interval, so the close lands between steps 3 and 4.
    fast.close_after(3, 0);
    fast.player.play(fast.animation, 0.04);
    EXPECT_EQ(fast.steps, numbers(4));
}

TEST(LiveAnimationPlayer, EscapeClosesTheWindow)
{
    PlayerRun run(100);
    run.after_step = [&](int64_t frame) {
        // The key goes out from the event loop, after step 1 has returned, as a real key press
        // would; step 2 is not due for another 40 ms.
        if (frame == 1) QTimer::singleShot(0, [&] { QTest::keyClick(run.player.window(), Qt::Key_Escape); });
    };
    run.player.play(run.animation, 0.04);
    EXPECT_EQ(run.steps, numbers(2));
}

TEST(LiveAnimationPlayer, AWindowOpensAtTheFigureSizeOrScaledToFitTheScreen)
{
    const QSize room = QGuiApplication::primaryScreen()->availableGeometry().size();
    struct Case {
        FigureSize size;
        int dpi;
        bool fits;
    };
    // The offscreen screen is 800 x 600: 4K frames (2240 x 1260) must shrink, 320 x 180 not.
    const Case cases[] = {{{16, 9}, 20, true}, {{16, 9}, 140, false}, {{9, 16}, 140, false}};
    for (const Case& c : cases) {
        PlayerRun run(1, c.size, c.dpi);
        // Copied out while the window is open, since `window()` is null once play returns.
        QSize opened, frame;
        QRect drawn;
        run.after_step = [&](int64_t) {
            QTimer::singleShot(0, [&] {
                LiveAnimationWindow* window = run.player.window();
                opened = window->size();
                frame = window->frame_image().size();
                drawn = window->frame_rect();
                window->close();
            });
        };
        run.player.play(run.animation, 1.0);
        // 16 x 9 at 140 dpi is 2240 x 1260, and the upright 9 x 16 case is 1260 x 2240, which is
        // limited by the height of the screen rather than its width.
        const QSize pixels(qRound(c.size.width * c.dpi), qRound(c.size.height * c.dpi));
        EXPECT_EQ(frame, pixels) << "frames are rendered at the figure's own size";
        if (c.fits) {
            EXPECT_EQ(opened, pixels);
        } else {
            EXPECT_LE(opened.width(), room.width()) << pixels.width();
            EXPECT_LE(opened.height(), room.height()) << pixels.height();
            // Whole pixels cannot keep the ratio exactly: a 9:16 window 600 high would be 337 or
            // 338 wide, 0.562 or 0.563 against 0.5625.
            EXPECT_NEAR(double(opened.width()) / opened.height(), c.size.width / c.size.height, 0.01);
        }
        EXPECT_TRUE(QRect(QPoint(0, 0), opened).contains(drawn)) << "nothing is clipped";
        EXPECT_NEAR(double(drawn.width()) / drawn.height(), c.size.width / c.size.height, 0.01);
    }
}

TEST(LiveAnimationPlayer, ScaledFrameFollowsTheWindowWhenResized)
{
    PlayerRun run(1);
    QColor corner_colour, centre;
    QRect drawn;
    run.after_step = [&](int64_t) {
        QTimer::singleShot(0, [&] {
            LiveAnimationWindow* window = run.player.window();
            // Resizing from inside the running play checks that the placement is worked out from
            // the current size, not kept from when the window opened.
            window->resize(300, 300);  // taller than 16:9: bands above and below
            drawn = window->frame_rect();
            const QImage shown = window->grab().toImage();
            // With bands 66 pixels high, (1, 1) lies in the upper one and (150, 150) in the middle
            // of the frame.
            corner_colour = shown.pixelColor(1, 1);
            centre = shown.pixelColor(150, 150);
            window->close();
        });
    };
    run.player.play(run.animation, 1.0);
    // Width limits the fit: 300 * 180 / 320 = 168.75, cut to 168, which leaves (300 - 168) / 2 =
    // 66 above.
    EXPECT_EQ(drawn, QRect(0, 66, 300, 168));
    EXPECT_EQ(corner_colour, QColor(Qt::black));
    expect_colour_near(centre, frame_colour(0), "the frame fills the middle");
}

TEST(LiveAnimationPlayer, AFailingFrameStepClosesTheWindowAndReachesTheCaller)
{
    PlayerRun run(10);
    run.after_step = [](int64_t frame) {
        if (frame == 2) throw std::runtime_error("epoch unreadable");
    };
    // The inner catch checks the message and throws again, because EXPECT_THROW itself looks only
    // at the type.
    EXPECT_THROW(
        {
            try {
                run.player.play(run.animation, 0.01);
            } catch (const std::runtime_error& e) {
                EXPECT_STREQ(e.what(), "epoch unreadable");
                throw;
            }
        },
        std::runtime_error);
    // Frame 2 counts, as it was recorded before the hook threw.
    EXPECT_EQ(run.steps, numbers(3));
    EXPECT_EQ(run.player.window(), nullptr);
}

TEST(LiveAnimationPlayer, AnAnimationWithNothingToShowReturnsAtOnce)
{
    PlayerRun none(0);
    // Nobody would close a window here, so a player that opened one would block the test.
    none.player.play(none.animation, 10.0);
    EXPECT_TRUE(none.steps.empty());

    PlayerRun no_figure(3);
    no_figure.animation.figure = nullptr;
    no_figure.player.play(no_figure.animation, 10.0);
    EXPECT_TRUE(no_figure.steps.empty());
}

TEST(LiveAnimationPlayer, TheWindowIsModalWhileItPlays)
{
    PlayerRun run(1);
    // Starts at the opposite value, so the check fails if the timer never reads the window.
    Qt::WindowModality modality = Qt::NonModal;
    run.after_step = [&](int64_t) {
        QTimer::singleShot(0, [&] {
            modality = run.player.window()->windowModality();
            run.player.window()->close();
        });
    };
    run.player.play(run.animation, 1.0);
    EXPECT_EQ(modality, Qt::ApplicationModal);
}

TEST(LiveAnimationPlayer, TheMainWindowInstallsOneOnItsRendererAtTheChosenResolution)
{
    WindowFixture f;
    ASSERT_NE(f.renderer().animation_player(), nullptr);
    auto* player = dynamic_cast<LiveAnimationPlayer*>(f.renderer().animation_player());
    ASSERT_NE(player, nullptr);

    // The size is read at each play: the resolution menu's choice reaches the window.
    choose(f.window->resolution_menu(), "360p (640x360)");
    FrameNumberFigure figure;
    Animation animation{&figure, [&](int64_t frame) { figure.frame = frame; }, 1};
    QSize frame;
    // Queued before play, so it fires when play first handles events; the window and its first
    // frame must exist by then.
    QTimer::singleShot(0, [&] {
        frame = player->window()->frame_image().size();
        player->window()->close();
    });
    player->play(animation, 1.0);
    EXPECT_EQ(frame, QSize(640, 360));
}

TEST(LiveAnimationPlayer, TheDSAAnimationPlaysLiveFromAPlayRequestAndWritesNothing)
{
    TempDir work;
    const fs::path before = fs::current_path();
    // An empty working directory makes a file written under a relative name show up in the last
    // check.
    fs::current_path(work.path());
    WindowFixture f;
    f.pick_input({testpaths::sample_file().string()});
    DSADisplay& renderer = f.renderer();
    ASSERT_TRUE(renderer.eegData);
    // 0.25 s epochs of 64 samples: 14,400 whole epochs, the last frame shows epoch 14,398.
    // A one-minute window keeps the pre-roll's shifts small.
    renderer.processingSettings.T_fast = 0.25;
    renderer.processingSettings.T_slow = 60;
    DSARequest request = initial_dsa_request(renderer);
    request.start_time = "59.98";  // frames_to_skip = floor(59.98 x 240) = 14,395: 4 frames
    request.plot_sef = true;
    request.plot_freq_domain = true;
    request.play_live = true;

    auto* player = dynamic_cast<LiveAnimationPlayer*>(renderer.animation_player());
    ASSERT_NE(player, nullptr);
    // Values no successful run can give, so a watch that never saw the end fails the checks below.
    int64_t shown = -1, next_epoch = -1;
    bool finished = false;
    QSize frame;
    std::string status_while_playing;
    QTimer watch;
    // Polls every 20 ms, because a play request offers no per-frame hook here. It reads everything
    // before closing, as the next epoch is gone once the run ends.
    watch.callOnTimeout([&] {
        LiveAnimationWindow* window = player->window();
        if (!window || !window->finished()) return;
        shown = window->frames_shown();
        finished = window->finished();
        frame = window->frame_image().size();
        next_epoch = renderer.animation_next_epoch().value_or(-1);
        status_while_playing = f.status();
        window->close();
    });
    watch.start(20);
    // Returns only after the watch has closed the window, so the results are complete here.
    submit_dsa(renderer, request, &f.window->progress_object());
    watch.stop();

    EXPECT_FALSE(renderer.do_save_animation);
    EXPECT_TRUE(finished);
    EXPECT_EQ(shown, 4);
    // Frames show epochs 14,395 to 14,398, so the next one due is 14,395 + 4 = 14,399.
    EXPECT_EQ(next_epoch, 14'399) << "pre-roll and the four frames each advanced one epoch";
    EXPECT_EQ(frame, QSize(1920, 1080)) << "the window's resolution, 1080p at start-up";
    EXPECT_EQ(status_while_playing, "Setting Up Plots");
    EXPECT_EQ(f.status(), "Setting Up Plots") << "playing reports nothing of its own";
    EXPECT_FALSE(renderer.animation_next_epoch()) << "the run ended when the window closed";
    EXPECT_TRUE(fs::is_empty(work.path())) << "nothing is written";
    // Leaves the temporary directory before `work` is destroyed, so later tests do not start in a
    // folder that is gone.
    fs::current_path(before);
}
