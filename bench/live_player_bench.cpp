// How closely the live window keeps time: each frame step's moment against the moment
// the frame is due (k intervals after frame 0), for a real figure (the still DSA
// image of the sample at 1080p, redrawn every frame) at a few intervals. The last
// frame's lateness is the drift over the whole run.
//
//   QT_QPA_PLATFORM=offscreen ./build/bench/live_player_bench
//
// Without a display the offscreen platform is used; the timing is the same code.
#include <QApplication>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "gui/LiveAnimationPlayer.h"
#include "gui/LiveAnimationWindow.h"
#include "media/Animation.h"
#include "plot/DSAImageFigure.h"
#include "plot/FigureImage.h"
#include "recording/EEGArray.h"
#include "settings/GraphicsSettings.h"

namespace {
using Clock = std::chrono::steady_clock;

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double quantile(std::vector<double> v, double q)
{
    std::sort(v.begin(), v.end());
    return v[static_cast<size_t>(q * static_cast<double>(v.size() - 1) + 0.5)];
}

struct Timing {
    double interval_ms, draw_ms, median_late_ms, p95_late_ms, max_late_ms, last_late_ms;
    int frames;
};

Timing time_play(Figure& figure, const RenderSettings& render, double interval_s, int frames)
{
    std::vector<Clock::time_point> steps;
    Animation animation{&figure, [&](int64_t) { steps.push_back(Clock::now()); }, frames};
    LiveAnimationPlayer player(render);
    // Close one interval after the last frame is due.
    QTimer closer;
    closer.callOnTimeout([&] {
        if (player.window() && player.window()->finished()) player.window()->close();
    });
    closer.start(static_cast<int>(interval_s * 1000));
    player.play(animation, interval_s);

    std::vector<double> late;
    const auto interval = std::chrono::duration<double>(interval_s);
    for (size_t k = 0; k < steps.size(); ++k)
        late.push_back(ms(steps[k] - steps[0]) -
                       ms(std::chrono::duration_cast<Clock::duration>(interval * k)));
    const auto t0 = Clock::now();
    for (int i = 0; i < 5; ++i)
        render_figure(figure, figure_pixels(render.figure_size, render.dpi), render.dpi);
    const double draw = ms(Clock::now() - t0) / 5;
    return {interval_s * 1000,
            draw,
            quantile(late, 0.5),
            quantile(late, 0.95),
            *std::max_element(late.begin(), late.end()),
            late.back(),
            static_cast<int>(steps.size())};
}
}  // namespace

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM")) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    const EEGArray recording(std::string(ORVANTA_SAMPLE_DIR) + "/orvanta_sample.edf");
    const DSAMatrix matrix = recording.get_dsa_frame(2.5, 1200, 40, 1200);
    DSAImageFigure figure(matrix, DSAPanelSettings{}, 18);
    RenderSettings render;
    render.figure_size = {16, 9};
    render.dpi = 120;

    std::printf("live window timing, still DSA figure at 1920x1080, lateness of each frame step "
                "against k x interval after frame 0\n\n");
    std::printf("| interval | frames | draw per frame | median late | 95th pct late | max late | last frame "
                "late |\n");
    std::printf("|---:|---:|---:|---:|---:|---:|---:|\n");
    for (const auto& [interval_s, frames] :
         {std::pair{0.25, 40}, std::pair{0.1, 100}, std::pair{0.04, 200}}) {
        const Timing t = time_play(figure, render, interval_s, frames);
        std::printf("| %.0f ms | %d | %.1f ms | %.2f ms | %.2f ms | %.2f ms | %.2f ms |\n", t.interval_ms,
                    t.frames, t.draw_ms, t.median_late_ms, t.p95_late_ms, t.max_late_ms, t.last_late_ms);
    }
    return 0;
}
