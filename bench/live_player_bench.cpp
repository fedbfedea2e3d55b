// How closely the live window keeps time: the moment of each frame step against the
// moment it is due (k intervals after frame 0's step), for the real DSA animation
// (all four panels and the SEF line, 1080p frames drawn whole each frame) played
// through the renderer as `orvanta-cli dsa --play` plays it: the defaults (2.5 s, a
// 20-minute window), then shorter fast times with a 2-minute window, which keeps the
// pre-roll to near the recording's end short. The
// slow window is 2 minutes: the pre-roll to near the recording's end then stays short.
// The last frame's lateness is the drift over the whole run.
//
//   ./build/bench/live_player_bench
//
// Without QT_QPA_PLATFORM it runs on the offscreen platform; the timing is the same code.
#include <QApplication>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "figure/FigureImage.h"
#include "live/LiveAnimationPlayer.h"
#include "live/LiveAnimationWindow.h"
#include "media/Animation.h"
#include "render/DSADisplay.h"
#include "render/DSARequest.h"

namespace {
using Clock = std::chrono::steady_clock;

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double quantile(std::vector<double> v, double q)
{
    std::sort(v.begin(), v.end());
    return v[static_cast<size_t>(std::lround(q * static_cast<double>(v.size() - 1)))];
}

// The window's player, with each frame step's moment and cost recorded; closes the
// window once the last frame is shown.
class TimedPlayer : public AnimationPlayer {
public:
    explicit TimedPlayer(const RenderSettings& render)
        : live_(render), pixels_(figure_pixels(render.figure_size, render.dpi)), dpi_(render.dpi)
    {
    }
    std::vector<Clock::time_point> steps;
    std::vector<double> step_ms;
    double draw_ms = 0;  // median of a few draws of the last frame, as the window makes them

    void play(Animation& animation, double frame_interval_s) override
    {
        Animation timed = animation;
        timed.frame_step = [&](int64_t frame) {
            steps.push_back(Clock::now());
            animation.frame_step(frame);
            step_ms.push_back(ms(Clock::now() - steps.back()));
        };
        QTimer closer;
        closer.callOnTimeout([&] {
            if (live_.window() && live_.window()->finished()) live_.window()->close();
        });
        closer.start(static_cast<int>(frame_interval_s * 1000));
        live_.play(timed, frame_interval_s);
        std::vector<double> draws;
        for (int i = 0; i < 7; ++i) {
            const auto t0 = Clock::now();
            render_figure(*animation.figure, pixels_, dpi_);
            draws.push_back(ms(Clock::now() - t0));
        }
        draw_ms = quantile(draws, 0.5);
    }

private:
    LiveAnimationPlayer live_;
    QSize pixels_;
    double dpi_;
};
}  // namespace

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM")) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    DSADisplay renderer(std::string(ORVANTA_SAMPLE_DIR) + "/orvanta_sample.edf");
    renderer.graphicsSettings.renderSettings.figure_size = {16, 9};
    renderer.graphicsSettings.renderSettings.dpi = 120;
    renderer.do_spectral_edge_frequency = true;
    const double recording_s =
        static_cast<double>(renderer.eegData->totalNumSamples) / renderer.eegData->sampleRate;

    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    std::printf(
        "live window, DSA animation of the 60-minute sample: four panels and the SEF line, 1920x1080,\n"
        "played to near the recording's end;\n"
        "lateness of each frame step against k x interval after frame 0's step\n\n");
    std::printf("| fast time (interval) | slow time | frames | frame update, median | frame draw, median "
                "| median late | 95th pct late | max late | last frame late |\n"
                "|---:|---:|---:|---:|---:|---:|---:|---:|---:|\n");
    struct Case {
        double T_fast, T_slow;
        int frames;
    };
    for (const Case& c : {Case{2.5, 1200, 8}, Case{0.5, 120, 30}, Case{0.25, 120, 60}}) {
        renderer.processingSettings.T_fast = c.T_fast;
        renderer.processingSettings.T_slow = c.T_slow;
        TimedPlayer player(renderer.graphicsSettings.renderSettings);
        renderer.set_animation_player(&player);
        DSARequest request = initial_dsa_request(renderer);
        request.plot_sef = request.plot_freq_domain = request.plot_time_domain = true;
        request.play_live = true;
        // The last c.frames epochs before the last whole one.
        const double start_s = (std::floor(recording_s / c.T_fast) - 1 - c.frames) * c.T_fast;
        request.start_time = std::to_string(start_s / 60.0 + 1e-9);
        submit_dsa(renderer, request, nullptr);
        renderer.set_animation_player(nullptr);

        std::vector<double> late;
        for (size_t k = 0; k < player.steps.size(); ++k)
            late.push_back(ms(player.steps[k] - player.steps[0]) -
                           1000.0 * c.T_fast * static_cast<double>(k));
        std::printf(
            "| %.2f s | %.0f min | %zu | %.2f ms | %.1f ms | %.2f ms | %.2f ms | %.2f ms | %.2f ms |\n",
            c.T_fast, c.T_slow / 60, player.steps.size(), quantile(player.step_ms, 0.5), player.draw_ms,
            quantile(late, 0.5), quantile(late, 0.95), *std::max_element(late.begin(), late.end()),
            late.back());
    }
    return 0;
}
