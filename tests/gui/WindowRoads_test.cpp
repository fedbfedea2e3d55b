// The window driven as a user drives it, from loading the split sample to every kind
// of output, and the roads where the user gets something wrong.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "gui/StartTimeField.h"
#include "gui/support/WindowFixture.h"
#include "media/support/MediaTestSupport.h"
#include "render/DSADisplay.h"
#include "support/TempDir.h"
#include "support/TestFiles.h"
#include "support/TestPaths.h"

namespace fs = std::filesystem;

namespace {
constexpr int kDSA = 0;
constexpr int kSpectrogram = 1;
constexpr int kCSV = 2;
constexpr int kAdvanced = 3;

std::string green() { return QColor("green").name().toStdString(); }
std::string red() { return QColor("red").name().toStdString(); }

std::vector<std::string> split_sample()
{
    const fs::path dir = testpaths::sample_dir() / "split";
    return {(dir / "orvanta_sample_part1.edf").string(), (dir / "orvanta_sample_part2.edf").string()};
}

// The window at 360p with the split sample loaded.
struct Road : WindowFixture {
    TempDir dir;
    Road()
    {
        renderer().set_ffmpeg_location("/usr/bin/ffmpeg");  // as the program does at start-up
        show();
        pick_input(split_sample());
        choose(window->resolution_menu(), "360p (640x360)");
    }
    QPushButton* generate_dsa() const { return tab_button(kDSA, 7); }
    QLineEdit* start() const { return window->start_time_var().entry(); }
    // Picks `name` in the test's folder as the output, opens `tab` and presses `button`.
    fs::path press(const std::string& name, int tab, QPushButton* (Road::*button)() const)
    {
        const fs::path out = dir / name;
        pick_output(out.string());
        open_tab(tab);
        click((this->*button)());
        return out;
    }
    QPushButton* generate_3d() const { return qobject_cast<QPushButton*>(tab_at(kSpectrogram, 4, 0)); }
    QPushButton* dsa_csv() const { return tab_button(kCSV, 0); }
    QPushButton* time_csv() const { return tab_button(kCSV, 1); }
};

bool starts_with(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }
}  // namespace

TEST(WindowRoads, TheSplitSampleLoadsAsOneRecordingWithItsSummaryOnTheConsole)
{
    Road f;
    EXPECT_EQ(f.status(), "File Loaded");
    ASSERT_TRUE(f.renderer().eegData);
    EXPECT_EQ(f.renderer().eegData->channel_length(0), 60 * 60 * 256);
    EXPECT_TRUE(f.renderer().eegData->held_channel(0).empty())
        << "the window reads what it shows from the files";
    const std::string console = f.console.str();
    const auto part1 = console.find("orvanta_sample_part1.edf");
    const auto part2 = console.find("orvanta_sample_part2.edf");
    ASSERT_NE(part1, std::string::npos) << console;
    ASSERT_NE(part2, std::string::npos) << console;
    EXPECT_LT(part1, part2) << console;
    EXPECT_NE(console.find("L1"), std::string::npos) << console;
}

// Every kind of output the DSA and CSV tabs write, each checked as a reader would.
TEST(WindowRoads, EachOutputKindIsWrittenWithItsStatusInGreenAndTheBarPutBack)
{
    Road f;
    f.start()->setText("30");
    struct Case {
        const char* name;
        int tab;
        QPushButton* (Road::*button)() const;
        const char* status;
        std::function<void(const fs::path&)> check;
    };
    const auto image = [](const fs::path& p) {
        const QImage img(QString::fromStdString(p.string()));
        ASSERT_FALSE(img.isNull()) << p;
        EXPECT_EQ(img.size(), QSize(640, 360)) << p;
    };
    const auto begins = [](const char* prefix) {
        return [prefix](const fs::path& p) { EXPECT_TRUE(starts_with(read_file(p), prefix)) << p; };
    };
    const auto svg = [](const fs::path& p) {
        const std::string text = read_file(p);
        EXPECT_NE(text.find("<svg"), std::string::npos) << p;
        EXPECT_NE(text.find("</svg>"), std::string::npos) << p;
    };
    const Case cases[] = {
        {"dsa.png", kDSA, &Road::generate_dsa, "Image Generated", image},
        {"dsa.jpg", kDSA, &Road::generate_dsa, "Image Generated", image},
        {"dsa.svg", kDSA, &Road::generate_dsa, "Image Generated", svg},
        {"dsa.pdf", kDSA, &Road::generate_dsa, "Image Generated", begins("%PDF-")},
        {"dsa.csv", kCSV, &Road::dsa_csv, "CSV Ouput Written", begins("Frequency (Hz) \\ Time (min),")},
        {"samples.csv", kCSV, &Road::time_csv, "CSV Ouput Written",
         begins("Time (s), Amplitude (uV)\n1800.0,")},
    };
    for (const Case& c : cases) {
        const fs::path out = f.press(c.name, c.tab, c.button);
        EXPECT_EQ(f.status(), c.status) << c.name;
        EXPECT_EQ(f.status_colour(), green()) << c.name;
        ASSERT_TRUE(fs::is_regular_file(out)) << c.name;
        c.check(out);
        EXPECT_EQ(f.window->progress_bar()->maximum(), 100) << c.name;
    }
}

TEST(WindowRoads, AnOutputKeepsTheChannelItShowedAndTheNextIsTheSameBytes)
{
    Road f;
    f.start()->setText("30");
    const std::string first = read_file(f.press("first.png", kDSA, &Road::generate_dsa));
    ASSERT_EQ(f.status(), "Image Generated");
    EXPECT_EQ(f.renderer().eegData->held_channel(0).size(), 60u * 60u * 256u);
    EXPECT_TRUE(f.renderer().eegData->held_channel(1).empty()) << "a channel not shown is not kept";
    EXPECT_EQ(read_file(f.press("second.png", kDSA, &Road::generate_dsa)), first);
}

TEST(WindowRoads, MistakesAreToldOnTheStatusLineAndWriteNothing)
{
    {  // Nothing loaded yet.
        WindowFixture f;
        f.show();
        TempDir dir;
        f.pick_output((dir / "dsa.png").string());
        click(f.tab_button(kDSA, 7));
        EXPECT_EQ(f.status(), "No Input Data Selected");
        EXPECT_EQ(f.status_colour(), red());
        EXPECT_TRUE(fs::is_empty(dir.path()));
    }
    Road f;
    f.press("dsa.tif", kDSA, &Road::generate_dsa);
    EXPECT_EQ(f.status_colour(), red());
    EXPECT_NE(f.status().find("'.tif'"), std::string::npos) << f.status();

    // Past the end: the still shows the last window; the samples table has none to give.
    f.start()->setText("61");
    f.press("late.png", kDSA, &Road::generate_dsa);
    EXPECT_EQ(f.status(), "Image Generated");
    f.press("late.csv", kCSV, &Road::time_csv);
    EXPECT_EQ(f.status(), "Requested start time is outside the length of the input files.");
    EXPECT_EQ(f.status_colour(), red());

    // A field that is no number stops the press there: the fields before it are stored.
    f.start()->setText("30");
    type_into(f.tab_entry(kDSA, 0), "-35");
    type_into(f.tab_entry(kDSA, 1), "loud");
    testing::internal::CaptureStderr();
    f.press("stopped.png", kDSA, &Road::generate_dsa);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("loud"), std::string::npos) << err;
    EXPECT_EQ(f.renderer().graphicsSettings.frequencyDomainParameters.min_db_power, -35);
    EXPECT_EQ(f.renderer().graphicsSettings.frequencyDomainParameters.max_db_power, 5);
    type_into(f.tab_entry(kDSA, 1), "5");

    // An output folder that does not exist: the window stays usable.
    testing::internal::CaptureStderr();
    f.press("missing/dsa.png", kDSA, &Road::generate_dsa);
    testing::internal::GetCapturedStderr();
    EXPECT_FALSE(fs::exists(f.dir / "missing"));
    f.press("after.png", kDSA, &Road::generate_dsa);
    EXPECT_EQ(f.status(), "Image Generated");

    for (const char* name : {"dsa.tif", "late.csv", "stopped.png"})
        EXPECT_FALSE(fs::exists(f.dir / name)) << name;
}

// What the Advanced tab stores is what the other tabs' outputs use.
TEST(WindowRoads, AdvancedSettingsTakeEffectInTheOtherTabs)
{
    Road f;
    f.open_tab(kAdvanced);
    type_into(f.tab_entry(kAdvanced, 0), "1");    // slow window: 1 minute
    type_into(f.tab_entry(kAdvanced, 1), "5.0");  // epochs of 5 s
    click(f.tab_button(kAdvanced, 4));
    ASSERT_EQ(f.status(), "Updated Advanced Settings");
    f.start()->setText("10");

    const fs::path table = f.press("dsa.csv", kCSV, &Road::dsa_csv);
    std::istringstream in(read_file(table));
    std::string header, first;
    std::getline(in, header);
    std::getline(in, first);
    EXPECT_EQ(std::count(header.begin(), header.end(), ','), 12) << header;  // 60 s of 5 s epochs
    EXPECT_TRUE(starts_with(first, "40.0")) << first;                        // 0.2 Hz bins up to 40 Hz

    const fs::path samples = f.press("samples.csv", kCSV, &Road::time_csv);
    const std::string text = read_file(samples);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n') + (text.back() != '\n'), 1 + 60 * 256);

    const fs::path image = f.press("dsa.png", kDSA, &Road::generate_dsa);
    EXPECT_EQ(f.status(), "Image Generated");
    EXPECT_FALSE(QImage(QString::fromStdString(image.string())).isNull());
}

// The animations of the DSA tab and the terrain of the Spectrogram tab, from the last
// minute of the sample so that the videos stay short.
TEST(WindowRoads, AnimationsAndTheTerrainAreWrittenFromTheirTabs)
{
    const std::string ffprobe = mediatest::find_on_path("ffprobe");
    ASSERT_FALSE(ffprobe.empty()) << "ffprobe is installed with ffmpeg";
    Road f;
    const mediatest::WorkingDirectory cwd(f.dir.path());  // the sound track's temporary files
    f.start()->setText("59");
    f.open_tab(kDSA);
    click(f.tab_at(kDSA, 4, 1));  // Plot SEF
    click(f.tab_at(kDSA, 4, 2));  // Sonicate
    click(f.tab_at(kDSA, 4, 3));  // Plot Freq. Domain
    click(f.tab_at(kDSA, 5, 1));  // Plot Time Domain

    // 60 minutes hold 1440 epochs; from minute 59 (epoch 1416) the last whole one is 1439.
    struct Case {
        const char* name;
        int audio_streams;
    };
    for (const Case c : {Case{"dsa.mp4", 1}, Case{"dsa.gif", 0}}) {
        const fs::path out = f.press(c.name, kDSA, &Road::generate_dsa);
        EXPECT_EQ(f.status(), "Complete") << c.name;
        EXPECT_EQ(f.status_colour(), green()) << c.name;
        const mediatest::Probe p = mediatest::probe(ffprobe, out);
        EXPECT_EQ(p.video_frames, 1439 - 1416) << c.name;
        EXPECT_EQ(std::make_pair(p.width, p.height), std::make_pair(640, 360)) << c.name;
        EXPECT_EQ(p.audio_streams, c.audio_streams) << c.name;
        // The bar ends full: every frame done.
        EXPECT_EQ(f.window->progress_bar()->maximum(), 1439 - 1416) << c.name;
        EXPECT_EQ(f.window->progress_bar()->value(), 1439 - 1416) << c.name;
    }

    f.start()->setText("20");
    const fs::path still = f.press("terrain.png", kSpectrogram, &Road::generate_3d);
    EXPECT_EQ(f.status(), "Image Generated");
    EXPECT_EQ(QImage(QString::fromStdString(still.string())).size(), QSize(640, 360));

    const fs::path stl = f.press("terrain.stl", kSpectrogram, &Road::generate_3d);
    EXPECT_EQ(f.status(), "STL Ouput Written");
    // 101 x 480 grid points, two triangles per cell: 80-byte header, count, 50 bytes each.
    EXPECT_EQ(fs::file_size(stl), 84u + 50u * 2u * 100u * 479u);

    const fs::path flight = f.press("flight.mp4", kSpectrogram, &Road::generate_3d);
    EXPECT_EQ(f.status(), "Complete");
    const mediatest::Probe p = mediatest::probe(ffprobe, flight);
    EXPECT_EQ(p.video_frames, 361);
    EXPECT_EQ(p.audio_streams, 0);
}
