#include <gtest/gtest.h>

#include <qcustomplot.h>

#include <QImage>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <new>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "figure/JetColormap.h"
#include "plot/DSAImageFigure.h"
#include "render/DSADisplay.h"
#include "report/StatusBroadcaster.h"
#include "support/DSATestMatrix.h"
#include "support/SyntheticRecording.h"
#include "support/TempDir.h"
#include "support/TestFiles.h"

namespace fs = std::filesystem;

namespace {

const std::string kFrameMsg = "Unable to generate DSA Frame. Consider Checking the Start Time.";

// One error: the frame message, then the first line of its cause.
bool is_frame_message(const RecordingBroadcaster::Messages& messages)
{
    return messages.size() == 1 && messages[0].second == "error" &&
           messages[0].first.rfind(kFrameMsg + " ", 0) == 0;
}
using Messages = RecordingBroadcaster::Messages;

// 30 minutes at 256 Hz: channel 0 a 30 Hz tone, channel 1 a 10 Hz tone, both 20 uV
// (16 dB, above the colour range); silence elsewhere (far below it).
std::unique_ptr<EEGArray> make_recording()
{
    return synthetic_recording(256, 256 * 60 * 30, 4, [](int k, size_t i) {
        const double t = static_cast<double>(i) / 256;
        if (k == 0) return 0.02 * std::sin(2 * M_PI * 30 * t);
        if (k == 1) return 0.02 * std::sin(2 * M_PI * 10 * t);
        return 0.0;
    });
}

struct ImageRun {
    TempDir dir;
    RecordingBroadcaster status;
    DSADisplay renderer;

    explicit ImageRun(const std::string& output = "dsa.png")
    {
        renderer.eegData = make_recording();
        renderer.broadcaster = &status;
        status.ignore_saturation_warnings = true;
        renderer.outputFileName = (dir / output).string();
        renderer.graphicsSettings.renderSettings.figure_size = {16, 9};
        renderer.graphicsSettings.renderSettings.dpi = 40;
    }
    fs::path output() const { return renderer.outputFileName; }
    QImage image() const { return QImage(QString::fromStdString(output().string())); }
};

// The panel of a still image laid out at 640 x 360, 40 dpi, for reading positions.
struct Layout {
    DSAImageFigure figure{make_dsa_matrix(101, 0.4, 480, -20), DSAPanelSettings{}, 18};
    Layout() { figure.layout(QSize(640, 360), 40); }
    QRect panel() { return figure.panel().axis_rect()->rect(); }
    double row_of(double hz) { return figure.panel().frequency_axis()->coordToPixel(hz); }
};

}  // namespace

// The image shows the slow window of the chosen channel: its tone at the height of
// its frequency, nothing else in range.
TEST(CreateDSAImage, DrawsTheChosenChannelsWindowAndReportsSuccess)
{
    Layout layout;
    const QRect panel = layout.panel();
    const int x = panel.left() + panel.width() * 37 / 100;
    struct Case {
        int channel;
        double tone_hz;
    };
    for (const Case c : {Case{0, 30}, Case{1, 10}}) {
        ImageRun run;
        run.renderer.processingSettings.channel_number = c.channel;
        run.renderer.create_dsa_image(20.0);
        EXPECT_EQ(run.status.messages, (Messages{{"Image Generated", "success"}}));
        const QImage image = run.image();
        ASSERT_EQ(image.size(), QSize(640, 360));
        // Inside the frame, the only pixels of a column above the lowest colour are
        // the tone's.
        double sum = 0;
        int count = 0;
        for (int y = panel.top() + 2; y < panel.bottom() - 1; ++y)
            if (image.pixel(x, y) != jet_level(0)) {
                sum += y;
                ++count;
            }
        ASSERT_GT(count, 0) << "channel " << c.channel;
        const double half_cell = panel.height() / 101.0 / 2;
        EXPECT_NEAR(sum / count, layout.row_of(c.tone_hz), half_cell) << "channel " << c.channel;
        EXPECT_LE(count, 2 * half_cell + 1) << "channel " << c.channel;
    }
}

TEST(CreateDSAImage, StartWithinTheFirstEpochShowsOnlyTheLowestColour)
{
    ImageRun run;
    run.renderer.create_dsa_image(0.0);
    const QImage image = run.image();
    const QRect panel = Layout().panel();
    for (double fx : {0.1, 0.5, 0.9})
        for (double fy : {0.1, 0.5, 0.9})
            EXPECT_EQ(image.pixel(panel.left() + static_cast<int>(fx * panel.width()),
                                  panel.top() + static_cast<int>(fy * panel.height())),
                      jet_level(0));
}

TEST(CreateDSAImage, StartFarPastTheEndShowsTheWindowEndingAtTheEnd)
{
    ImageRun at_end, far_past("later.png");
    at_end.renderer.create_dsa_image(30.0);
    far_past.renderer.create_dsa_image(1000.0);
    EXPECT_EQ(far_past.status.messages, (Messages{{"Image Generated", "success"}}));
    const QImage a = at_end.image(), b = far_past.image();
    ASSERT_FALSE(a.isNull());
    EXPECT_TRUE(a == b);
}

// A DSA matrix that cannot be computed: the message, and no file written or touched.
TEST(CreateDSAImage, UnusableStartOrRecordingReportsAndTouchesNoFile)
{
    struct Case {
        const char* what;
        double time;
        bool recording;
        int channel;
    };
    const Case cases[] = {
        {"negative start", -1.0, true, 0},
        {"not a number", std::numeric_limits<double>::quiet_NaN(), true, 0},
        {"no recording", 20.0, false, 0},
        {"missing channel", 20.0, true, 7},
    };
    for (const Case& c : cases) {
        for (bool earlier : {false, true}) {
            ImageRun run;
            if (!c.recording) run.renderer.eegData.reset();
            run.renderer.processingSettings.channel_number = c.channel;
            if (earlier) std::ofstream(run.output()) << "earlier file";
            run.renderer.create_dsa_image(c.time);
            EXPECT_PRED1(is_frame_message, run.status.messages) << c.what;
            if (earlier)
                EXPECT_EQ(read_file(run.output()), "earlier file") << c.what;
            else
                EXPECT_FALSE(fs::exists(run.output())) << c.what;
            EXPECT_EQ(std::distance(fs::directory_iterator(run.dir.path()), fs::directory_iterator()),
                      earlier ? 1 : 0)
                << c.what;
        }
    }
}

// Drawing or saving failures reach the caller; no status, the earlier file stays.
TEST(CreateDSAImage, SaveFailuresPropagateWithoutStatus)
{
    {
        ImageRun run("dsa.bmp");
        std::ofstream(run.output()) << "earlier file";
        EXPECT_THROW(run.renderer.create_dsa_image(20.0), std::runtime_error);
        EXPECT_TRUE(run.status.messages.empty());
        EXPECT_EQ(read_file(run.output()), "earlier file");
        EXPECT_EQ(std::distance(fs::directory_iterator(run.dir.path()), fs::directory_iterator()), 1);
    }
    {
        ImageRun run;
        run.renderer.outputFileName = (run.dir / "missing" / "dsa.png").string();
        EXPECT_THROW(run.renderer.create_dsa_image(20.0), std::runtime_error);
        EXPECT_TRUE(run.status.messages.empty());
        EXPECT_FALSE(fs::exists(run.dir / "missing"));
    }
}

// The DSA tab stores the dB range as typed; an image cannot be drawn with an empty or
// reversed one, and the status line says which fields to mend.
TEST(CreateDSAImage, AColourRangeWithoutWidthIsReportedAndNothingIsWritten)
{
    for (const auto& [min_db, max_db] : {std::pair{5, 5}, std::pair{10, -40}}) {
        ImageRun run;
        std::ofstream(run.output()) << "earlier file";
        run.renderer.graphicsSettings.frequencyDomainParameters.min_db_power = min_db;
        run.renderer.graphicsSettings.frequencyDomainParameters.max_db_power = max_db;
        run.renderer.create_dsa_image(20.0);
        const std::string message = "Unable to draw the DSA: Min dB (" + std::to_string(min_db) +
                                    ") must be below Max dB (" + std::to_string(max_db) + ").";
        EXPECT_EQ(run.status.messages, (Messages{{message, "error"}}));
        EXPECT_EQ(read_file(run.output()), "earlier file");
    }
}

// Epoch settings that give no window are refused like a bad start time, before any file.
TEST(CreateDSAImage, UnusableEpochSettingsReportTheFrameMessage)
{
    struct Case {
        const char* what;
        double T_fast;
        double T_slow;
    };
    const Case cases[] = {
        {"fast time 0", 0.0, 1200},
        {"negative fast time", -2.5, 1200},
        {"slow below fast", 2.5, 2.0},
    };
    for (const Case& c : cases) {
        ImageRun run;
        std::ofstream(run.output()) << "earlier file";
        run.renderer.processingSettings.T_fast = c.T_fast;
        run.renderer.processingSettings.T_slow = c.T_slow;
        run.renderer.create_dsa_image(20.0);
        EXPECT_PRED1(is_frame_message, run.status.messages) << c.what;
        EXPECT_EQ(read_file(run.output()), "earlier file") << c.what;
    }
}

// A silent channel reads -2000 dB everywhere: an image in the lowest colour, no failure.
TEST(CreateDSAImage, SilentChannelDrawsTheLowestColour)
{
    Layout layout;
    const QRect panel = layout.panel();
    ImageRun run;
    run.renderer.processingSettings.channel_number = 2;  // all zeros in make_recording
    run.renderer.create_dsa_image(20.0);
    EXPECT_EQ(run.status.messages, (Messages{{"Image Generated", "success"}}));
    const QImage image = run.image();
    for (int y = panel.top() + 2; y < panel.bottom() - 1; y += 7)
        for (int x = panel.left() + 2; x < panel.right() - 1; x += 13)
            ASSERT_EQ(image.pixel(x, y), jet_level(0)) << x << "," << y;
}

// The status line keeps the one message; the console line after it says why.
TEST(CreateDSAImage, TheFrameMessageIsFollowedByItsCauseOnTheConsole)
{
    struct LineRecorder : RecordingBroadcaster {
        std::vector<std::string> lines;
        void print_line(const std::string& line) override { lines.push_back(line); }
    };
    struct Case {
        const char* what;
        double time;
        bool recording;
        int channel;
        double T_fast;
        const char* cause;
    };
    const Case cases[] = {
        {"negative start", -1.0, true, 0, 2.5, "Requested start time predates the start of the file."},
        {"no recording", 20.0, false, 0, 2.5, "No recording is loaded."},
        {"missing channel", 20.0, true, 7, 2.5, "The recording has 4 signals; there is no signal 7."},
        {"fast time 0", 20.0, true, 0, 0.0, "holds fewer than one sample."},
    };
    for (const Case& c : cases) {
        ImageRun run;
        LineRecorder console;
        run.renderer.broadcaster = &console;
        if (!c.recording) run.renderer.eegData.reset();
        run.renderer.processingSettings.channel_number = c.channel;
        run.renderer.processingSettings.T_fast = c.T_fast;
        run.renderer.create_dsa_image(c.time);
        EXPECT_PRED1(is_frame_message, console.messages) << c.what;
        ASSERT_EQ(console.lines.size(), 1u) << c.what;
        EXPECT_NE(console.lines[0].find(c.cause), std::string::npos) << c.what << ": " << console.lines[0];
        // The status line names the cause too.
        EXPECT_NE(console.messages[0].first.find(c.cause), std::string::npos) << console.messages[0].first;
    }

    // Running out of memory names itself rather than "std::bad_alloc".
    LineRecorder console;
    DSADisplay renderer;
    renderer.broadcaster = &console;
    renderer.report_dsa_frame_failure(std::bad_alloc());
    EXPECT_PRED1(is_frame_message, console.messages);
    EXPECT_EQ(console.lines,
              std::vector<std::string>{"Not enough memory for the DSA matrix of these settings."});
}
