// What a picture tells besides its colours: gaps as no data, the time of day, the
// title line, and the tables' date-time column.
#include <gtest/gtest.h>

#include <QImage>

#include <chrono>
#include <filesystem>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "figure/JetColormap.h"
#include "figure/NoDataColour.h"
#include "files/AnnotationCSV.h"
#include "render/AnnotationRequest.h"
#include "render/DSADisplay.h"
#include "render/TitleText.h"
#include "render/TrendRequest.h"
#include "settings/Resolutions.h"
#include "support/HeldChannels.h"
#include "support/TempDir.h"
#include "support/TestFiles.h"

namespace fs = std::filesystem;

namespace {

using namespace std::chrono;

// 30 minutes at 256 Hz of a 10 Hz rhythm on every channel, with some broadband
// wobble so every bin has power; `gap` zeroed.
std::unique_ptr<EEGArray> rhythm(std::vector<EEGArray::GapSpan> gaps = {})
{
    // Builds the samples first, then the facts about them that the pictures and tables read: rate,
    // labels, source files and gaps. The whole is 30 * 60 * 256 = 460800 samples per channel, the
    // same on all four.
    auto eeg = std::make_unique<EEGArray>();
    eeg->sampleRate = 256;
    std::vector<double> x(30 * 60 * 256);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = 0.02 * std::sin(2 * std::numbers::pi * 10 * i / 256.0) + 0.002 * std::sin(0.37 * i * i);
    // A gap has to be present twice, as zeros in the samples and as a span in gap_spans. The loop
    // reads the spans, so they may be moved into the recording only after it. A span must lie
    // inside the 30 minutes, as the index is not checked.
    for (const auto& g : gaps)
        for (int64_t i = g.start_sample; i < g.start_sample + g.length_samples; ++i)
            x[static_cast<size_t>(i)] = 0;
    eeg->set_channels(std::vector<std::vector<double>>(4, x));
    eeg->totalNumSamples = static_cast<int64_t>(x.size());
    eeg->channel_labels = {"Fp1-Ref", "Fp2-Ref", "F7-Ref", "F8-Ref"};
    // Two paths, so that the title has a first file to name and a count of files to give.
    eeg->load_report.read = {"/data/case/a.edf", "/data/case/b.edf"};
    eeg->gap_spans = std::move(gaps);
    return eeg;
}

ClockPoint at(int h, int mi, double s)
{
    // The time of day is passed as seconds after midnight of 19 December 2026: at(23, 40, 0) is
    // 85200 s. Late times let a test run over into the next date.
    return clock_after(sys_days{year{2026} / 12 / 19}, h * 3600.0 + mi * 60.0 + s);
}

// A renderer with its recording, status log and temporary directory. The renderer points at
// status, which is declared first and so outlives it.
struct Picture {
    TempDir dir;
    RecordingBroadcaster status;
    DSADisplay renderer;

    explicit Picture(std::unique_ptr<EEGArray> eeg)
    {
        renderer.eegData = std::move(eeg);
        renderer.broadcaster = &status;
        // Keeps warnings about a saturated colour range out of the log, since the tests pick
        // messages by their position. The test of that warning switches it back on.
        status.ignore_saturation_warnings = true;
        // A fixed 1920 by 1080 size is what the pixel positions in the tests rest on: row 540 is
        // half way down and column 960 half way across.
        apply_resolution(renderer.graphicsSettings.renderSettings, "1080p (1920x1080)");
    }
    QImage still(const std::string& name, double start_min = 25)
    {
        // Draws to a file and reads it back. When nothing was written the QImage is null, which is
        // how the tests see a refusal. The default of 25 minutes shows the window from minute 5 to
        // minute 25.
        renderer.outputFileName = (dir / name).string();
        renderer.create_dsa_image(start_min);
        return QImage(QString::fromStdString(renderer.outputFileName));
    }
};

// First row from the top whose middle pixel is not white: the panel's (or title's) top.
int first_inked_row(const QImage& image, int x)
{
    // Walks down column x and masks off the alpha byte, so that only the colour is compared with
    // white. A column that is white throughout gives -1.
    for (int y = 0; y < image.height(); ++y)
        if ((image.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF) return y;
    return -1;
}

}  // namespace

TEST(PictureContext, GapEpochsAreDrawnAsNoDataAndLeftEmptyInTheTrendTable)
{
    // Minutes 10 to 12 of the recording filled in; the window 5 .. 25 shows it at
    // -15 .. -13 of its axis, i.e. from a quarter to a fifth of the way across.
    const int64_t rate = 256;
    // In samples the gap starts at 600 * 256 = 153600 and is 120 * 256 = 30720 long.
    Picture p(rhythm({{10 * 60 * rate, 2 * 60 * rate}}));
    const QImage image = p.still("gap.png");
    ASSERT_FALSE(image.isNull());
    int grey_at = -1, jet_at = -1;
    for (int x = 0; x < image.width(); ++x) {
        // The alpha byte is forced to opaque so that the pixel can be compared with kNoDataRgb as
        // a whole number.
        const QRgb px = image.pixel(x, 540) | 0xFF000000u;
        if (px == kNoDataRgb && grey_at < 0) grey_at = x;
        if (px == jet_level(0) || (qRed(px) != qGreen(px) && jet_at < 0)) jet_at = x;
    }
    ASSERT_GT(grey_at, 0) << "no pixel in the no-data colour";
    EXPECT_GE(jet_at, 0);
    // The grey band is two minutes wide, with colour map on both sides of it.
    int width = 0;
    // Counts the unbroken run of grey from its first pixel, so a band split by other colours would
    // come out too narrow.
    for (int x = grey_at; (image.pixel(x, 540) | 0xFF000000u) == kNoDataRgb; ++x) ++width;
    // For 1920 pixels this is 76.8 per minute, which puts two minutes at about 154. The limits
    // below work out at about 92 and 240, wide enough for the rough guess at the panel's width.
    const double panel_px_per_min = (image.width() * 0.8) / 20;  // roughly: the panel spans most of it
    EXPECT_GT(width, 1.5 * panel_px_per_min * 0.8);
    EXPECT_LT(width, 2.5 * panel_px_per_min * 1.25);
    // Three pixels clear of the band on either side, so the check does not hang on the exact pixel
    // where the colour changes.
    EXPECT_NE(image.pixel(grey_at - 3, 540) | 0xFF000000u, kNoDataRgb);
    EXPECT_NE(image.pixel(grey_at + width + 3, 540) | 0xFF000000u, kNoDataRgb);

    // The trend table: the 48 epochs of the gap keep their time and nothing else.
    p.renderer.outputFileName = (p.dir / "trends.csv").string();
    submit_trend_table(p.renderer, TrendRequest{});
    const std::string table = read_file(p.renderer.outputFileName);
    // Sixteen commas and then the line's end: the time is followed by sixteen empty fields, and a
    // value in one of them would break the match.
    const std::string empty_fields(16, ',');
    EXPECT_NE(table.find("\n600.0" + empty_fields + "\n"), std::string::npos);  // minute 10: epoch 240
    EXPECT_NE(table.find("\n717.5" + empty_fields + "\n"), std::string::npos);  // its last
    // An empty first field after the time would show as two commas, so their absence at 720.0 and
    // 597.5 shows that the gap does not spread to its neighbours.
    EXPECT_EQ(table.find("\n720.0,,"), std::string::npos);                      // data again
    EXPECT_EQ(table.find("\n597.5,,"), std::string::npos);
}

TEST(PictureContext, AnAutoRangeWithoutDataKeepsTheTypedOneAndSaysSo)
{
    Picture p(rhythm());
    p.renderer.graphicsSettings.frequencyDomainParameters.auto_db_range = true;
    // A window ending within the first epoch is all lead-in: no cell to choose from.
    EXPECT_FALSE(p.still("lead-in.png", 0.01).isNull());
    // The first message is the one to look at, because the picture is still made after the warning
    // and reports itself later.
    EXPECT_EQ(
        p.status.messages.front(),
        std::make_pair(std::string("Auto dB Range: the picture holds no cell with data; Min dB -40 and Max "
                                   "dB 5 are kept."),
                       std::string("warn")));
    // With no cell to choose from there must be no choice stored, and the minimum of -40 stays as
    // it was typed.
    EXPECT_FALSE(p.renderer.auto_db_choice);
    EXPECT_EQ(p.renderer.graphicsSettings.frequencyDomainParameters.min_db_power, -40);
}

TEST(PictureContext, ALoudRecordingIsReportedSaturatedAtTheTop)
{
    auto loud = rhythm();
    auto channels = channels_of(*loud);
    // A factor of 1000 in amplitude is 20 * log10(1000) = 60 dB in power, for each channel alike.
    for (auto& channel : channels)
        for (double& v : channel) v *= 1000;
    loud->set_channels(std::move(channels));  // 60 dB up: nearly every cell above 5 dB
    Picture p(std::move(loud));
    p.status.ignore_saturation_warnings = false;
    ASSERT_FALSE(p.still("loud.png").isNull());
    // One warning and one further message for the finished picture: the warning must come first
    // and must not be repeated.
    ASSERT_EQ(p.status.messages.size(), 2u);
    EXPECT_EQ(p.status.messages[0].second, "warn");
    EXPECT_TRUE(p.status.messages[0].first.starts_with(
        "The colour range saturates the picture: 100 % of its cells are at or above Max dB (5)"))
        << p.status.messages[0].first;
    EXPECT_NE(p.status.messages[0].first.find("Auto dB Range would choose Min dB "), std::string::npos);
}

TEST(PictureContext, ClockTimeNeedsAValidStartAndLabelsTheAxesWithTheTimeOfDay)
{
    Picture p(rhythm());
    // The recording from rhythm() has no start_clock yet, so asking for clock time has to fail
    // before any file is made.
    p.renderer.do_clock_time = true;
    EXPECT_TRUE(p.still("refused.png").isNull());
    EXPECT_EQ(
        p.status.messages.back(),
        std::make_pair(std::string("Unable to label the time axes with the time of day: the first file's "
                                   "header gives no valid start date and time."),
                       std::string("error")));
    EXPECT_FALSE(fs::exists(p.dir / "refused.png"));

    p.renderer.eegData->start_clock = at(23, 40, 0);  // the window 5 .. 25 min is 23:45 .. 00:05
    const QImage clock = p.still("clock.png");
    ASSERT_FALSE(clock.isNull());
    EXPECT_EQ(p.status.messages.back().first, "Image Generated");
    p.renderer.do_clock_time = false;
    const QImage minutes = p.still("minutes.png");
    // Only the time axis differs: the panel above it is the same picture.
    const int y = 540;
    // Twelve columns across the panel, 97 pixels apart, are compared on the middle row. The
    // comparison of the whole images below then shows that something outside these points, the
    // axis labels, did change.
    for (int x = 300; x < 1400; x += 97) EXPECT_EQ(clock.pixel(x, y), minutes.pixel(x, y)) << x;
    EXPECT_NE(clock, minutes);
}

TEST(PictureContext, TheTerrainsTimeAxisTakesTheClockAndItsGapsTheNoDataColour)
{
    const int64_t rate = 256;
    Picture p(rhythm({{10 * 60 * rate, 2 * 60 * rate}}));
    p.renderer.do_clock_time = true;
    p.renderer.outputFileName = (p.dir / "refused.png").string();
    // The terrain has its own drawing call, so the refusal without a start time is checked here
    // again, apart from the DSA's.
    p.renderer.create_spectrogram_image(25);
    EXPECT_EQ(p.status.messages.back().second, "error");
    EXPECT_FALSE(fs::exists(p.renderer.outputFileName));

    p.renderer.eegData->start_clock = at(9, 0, 0);
    p.renderer.outputFileName = (p.dir / "clock.png").string();
    p.renderer.create_spectrogram_image(25, {90, -90});  // from above: time across, gap visible
    EXPECT_EQ(p.status.messages.back().first, "Image Generated");
    const QImage image(QString::fromStdString(p.renderer.outputFileName));
    // Looks at every third pixel both ways, one in nine. More than 1000 hits therefore stand for
    // roughly 9000 grey pixels, too many to be stray edges or text.
    int grey = 0;
    for (int y = 0; y < image.height(); y += 3)
        for (int x = 0; x < image.width(); x += 3) grey += (image.pixel(x, y) | 0xFF000000u) == kNoDataRgb;
    EXPECT_GT(grey, 1000);
}

TEST(PictureContext, TheTitleLineNamesChannelFilesWindowAndEstimate)
{
    Picture p(rhythm());
    // The two numbers are seconds from the start of the recording: 300 and 1500 become minutes 5.0
    // and 25.0.
    EXPECT_EQ(picture_title(p.renderer, 300, 1500),
              "L1 (signal 0, Fp1-Ref)  |  a.edf (first of 2 files)  |  min 5.0 to 25.0  |  periodogram");
    p.renderer.processingSettings.channel_number = 3;
    p.renderer.processingSettings.spectral_estimate.estimator = SpectralEstimator::multitaper;
    // With a start time the minutes give way to clock times: 23:40 plus 300 s is 23:45, and plus
    // 1500 s is 00:05 on the next day, so both dates are named.
    p.renderer.eegData->start_clock = at(23, 40, 0);
    EXPECT_EQ(picture_title(p.renderer, 300, 1500),
              "R2 (signal 3, F8-Ref)  |  a.edf (first of 2 files)  |  23:45:00 to 00:05:00, 2026-12-19 to "
              "2026-12-20  |  multitaper (NW 2, K 3)");

    // Back to the defaults, so that the two pictures differ in the title alone and not in channel
    // or estimator.
    p.renderer.processingSettings = ProcessingSettings{};
    const QImage plain = p.still("plain.png");
    p.renderer.do_show_title = true;
    const QImage titled = p.still("titled.png");
    EXPECT_EQ(plain.size(), titled.size());
    // The title takes a line above the panel, which starts lower by about its height.
    const int x = 700;
    const int plain_top = first_inked_row(plain, x);
    // Takes the colour found 200 rows below the top of the plain picture's panel and looks for the
    // first row of the titled one with that colour in the same column, from row 6 down. If there
    // is none, the -1 fails the last check.
    const int panel_top = [&] {
        for (int y = 0; y < titled.height(); ++y)
            if (titled.pixel(x, y) == plain.pixel(x, plain_top + 200) && y > 5) return y;
        return -1;
    }();
    EXPECT_GT(first_inked_row(titled, 960), -1);
    EXPECT_GT(panel_top, plain_top + 20);
}

TEST(PictureContext, TablesGainADateTimeColumnWhenTheStartIsKnown)
{
    Picture p(rhythm());
    p.renderer.outputFileName = (p.dir / "plain.csv").string();
    submit_trend_table(p.renderer, TrendRequest{});
    const std::string plain = read_file(p.renderer.outputFileName);

    // A start on a quarter of a second makes the milliseconds of the new column visible.
    p.renderer.eegData->start_clock = at(8, 30, 0.25);
    p.renderer.outputFileName = (p.dir / "clock.csv").string();
    submit_trend_table(p.renderer, TrendRequest{});
    const std::string clock = read_file(p.renderer.outputFileName);
    // Every line is the plain one with one field more at its end.
    std::string expected;
    size_t from = 0;
    int row = -1;
    // Rebuilds the table line by line from the plain one. Row -1 is the heading and takes the
    // column's name; the rows from 0 take the start time plus 2.5 s per epoch, so row 1 gets
    // 08:30:02.750. At the last line end is plain.size(), so from passes it, the loop stops and no
    // newline is added.
    while (from <= plain.size()) {
        size_t end = plain.find('\n', from);
        if (end == std::string::npos) end = plain.size();
        expected += plain.substr(from, end - from) + ",";
        if (row < 0) {
            expected += kDateTimeColumn;
        } else {
            expected += iso_date_time(clock_after(at(8, 30, 0.25), row * 2.5));
        }
        if (end < plain.size()) expected += '\n';
        from = end + 1;
        ++row;
    }
    EXPECT_EQ(clock, expected);
    EXPECT_NE(clock.find("\n2.5,"), std::string::npos);
    EXPECT_NE(clock.find(",2026-12-19T08:30:02.750\n"), std::string::npos);

    // The second note covers three cases at once: no duration leaves an empty field, the comma in
    // its text calls for quotes, and 70 s after 23:59:30 is 00:00:40 on the next date.
    EDFAnnotations notes = {{12.5, 3.0, "eyes open"}, {70.0, std::nullopt, "drug, bolus"}};
    EXPECT_EQ(annotation_csv_text(notes, at(23, 59, 30)), "Onset (s),Duration (s),Text,Date-Time (ISO 8601)\n"
                                                          "12.5,3.0,eyes open,2026-12-19T23:59:42.500\n"
                                                          "70.0,,\"drug, bolus\",2026-12-20T00:00:40.000");
    // Without a start time the column is left out altogether, heading included.
    EXPECT_EQ(annotation_csv_text(notes),
              "Onset (s),Duration (s),Text\n12.5,3.0,eyes open\n70.0,,\"drug, bolus\"");
}
