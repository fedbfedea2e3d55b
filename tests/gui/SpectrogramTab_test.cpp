// The Spectrogram tab driven through its widgets: layout, initial values, and what a
// press of "Generate 3D Spectrogram" reads and produces.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

#include <algorithm>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "gui/StartTimeField.h"
#include "gui/TkStatus.h"
#include "gui/support/WindowFixture.h"
#include "render/DSADisplay.h"
#include "report/StatusBroadcaster.h"
#include "support/BinarySTL.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"

namespace fs = std::filesystem;

namespace {
// Index of the tab under test, passed to every cell lookup of the fixture.
constexpr int kSpectrogram = 1;

// The window with the sample recording loaded, at 360p, on the Spectrogram tab.
struct SpectrogramTabFixture : WindowFixture {
    // Holds the files a test writes, so each test starts with an empty output place.
    TempDir dir;
    // With `load` false no recording is picked, which the layout test and the missing-recording
    // test rely on. The resolution is chosen in both cases, because the still's size is checked
    // against it.
    explicit SpectrogramTabFixture(bool load = true)
    {
        show();
        if (load) pick_input({testpaths::sample_file().string()});
        choose(window->resolution_menu(), "360p (640x360)");
        open_tab(kSpectrogram);
    }
    // The cast gives null when the cell holds another kind of widget, so a moved field shows up as
    // a null entry. Labels sit in columns 0 and 2, entries in 1 and 3.
    QLineEdit* entry(int row, int column) const
    {
        return qobject_cast<QLineEdit*>(tab_at(kSpectrogram, row, column));
    }
    QCheckBox* box(int column) const { return qobject_cast<QCheckBox*>(tab_at(kSpectrogram, 3, column)); }
    QPushButton* generate() const { return qobject_cast<QPushButton*>(tab_at(kSpectrogram, 4, 0)); }
    // The start time belongs to the window and not to this tab's grid, so it is reached without a
    // row and column.
    QLineEdit* start() const { return window->start_time_var().entry(); }
    // Another tab's button, by its text (their rows are theirs to change).
    QPushButton* button_named(const QString& text) const
    {
        for (QPushButton* button : window->findChildren<QPushButton*>())
            if (button->text() == text) return button;
        return nullptr;
    }
    // Answers the output picker with a path in the temporary directory and hands the same path
    // back for checks on disk. A later call replaces the choice, so one test can write several
    // kinds of file.
    fs::path output(const std::string& name)
    {
        pick_output((dir / name).string());
        return dir / name;
    }
};
}  // namespace

TEST(SpectrogramTab, FieldsBoxesAndButtonSitInTheirCellsWithTheirInitialValues)
{
    // No recording is needed for the layout, so none is loaded.
    SpectrogramTabFixture f(false);
    // Row and column of the label, its text, and the initial text of the entry one column to its
    // right.
    const std::tuple<int, int, const char*, const char*> fields[] = {
        {0, 0, "Start Angle Azimuth (degrees)", "30"},
        {0, 2, "Start Angle Elevation (degrees)", "45"},
        {1, 0, "End Angle Azimuth (degrees)", "-89.9"},
        {1, 2, "End Angle Elevation (degrees)", "89.9"},
        {2, 0, "Floor Height", "10"},
        {2, 2, "Smoothing Radius", "0"}};
    for (const auto& [row, column, text, value] : fields) {
        auto* label = qobject_cast<QLabel*>(f.tab_at(kSpectrogram, row, column));
        ASSERT_NE(label, nullptr) << text;
        EXPECT_EQ(label->text(), text);
        EXPECT_EQ(label->font().family(), "calibre");
        EXPECT_EQ(label->font().pointSize(), 10);
        EXPECT_TRUE(label->font().bold());
        QLineEdit* entry = f.entry(row, column + 1);
        ASSERT_NE(entry, nullptr) << text;
        EXPECT_EQ(entry->text(), value);
        // The toolkit's default entry width of 20 characters.
        const int zero = QFontMetrics(entry->font()).horizontalAdvance(QLatin1Char('0'));
        // A range and not an exact width, since frame and margins add to the 20 characters and
        // depend on the style.
        EXPECT_GE(entry->width(), zero * 20) << text;
        EXPECT_LT(entry->width(), zero * 30) << text;
    }

    const char* boxes[] = {"No Angle Reset", "Use Triangle Mesh", "Closed Solid"};
    // Column 0 of this row is skipped: the boxes start at column 1, hence the `column - 1` into
    // the texts.
    for (int column = 1; column <= 3; ++column) {
        QCheckBox* box = f.box(column);
        ASSERT_NE(box, nullptr) << column;
        EXPECT_EQ(box->text(), boxes[column - 1]);
        EXPECT_FALSE(box->isChecked());
    }

    // One button over columns 0 to 3, 10 px clear above and below.
    QGridLayout* grid = f.tab_grid(kSpectrogram);
    QPushButton* button = f.generate();
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), "Generate 3D Spectrogram");
    int row, column, row_span, column_span;
    QLayoutItem* cell = grid->itemAtPosition(4, 0);
    // The grid reports spans only by item index, so the item at the button's first cell is looked
    // up first. The expected tuple reads row 4, column 0, one row high, four columns wide.
    grid->getItemPosition(grid->indexOf(cell), &row, &column, &row_span, &column_span);
    EXPECT_EQ(std::tie(row, column, row_span, column_span), std::make_tuple(4, 0, 1, 4));
    EXPECT_EQ(button->geometry().left(), grid->cellRect(4, 0).left());
    EXPECT_EQ(button->geometry().right(), grid->cellRect(4, 3).right());
    EXPECT_EQ(button->geometry().top(), cell->geometry().top() + 10);
    EXPECT_EQ(button->geometry().bottom(), cell->geometry().bottom() - 10);
}

namespace {
// Height of the highest vertex. The search starts at 0, so a mesh wholly below 0 would still give
// 0.
float highest(const BinarySTL& stl)
{
    float z = 0;
    for (const auto& t : stl.triangles)
        for (const auto& v : t) z = std::max(z, v[2]);
    return z;
}
// Depth of the lowest vertex, also starting at 0: an open terrain that stays above the floor gives
// 0, and a negative result proves a vertex below it.
float lowest(const BinarySTL& stl)
{
    float z = 0;
    for (const auto& t : stl.triangles)
        for (const auto& v : t) z = std::min(z, v[2]);
    return z;
}
}  // namespace

TEST(SpectrogramTab, APressWritesTheSTLWithTheTypedFloorAndTheClosedSolid)
{
    SpectrogramTabFixture f;
    // The upper-case ending is deliberate: the press must take ".STL" as it takes ".stl".
    const fs::path stl = f.output("terrain.STL");
    type_into(f.start(), "30");
    click(f.generate());
    EXPECT_EQ(f.status(), "STL Ouput Written");
    EXPECT_EQ(f.status_colour(), QColor("green").name().toStdString());
    const BinarySTL deep = BinarySTL::read(stl);
    ASSERT_TRUE(deep.valid);
    // The exact count pins the mesh's grid for this recording, start time and the default
    // settings, so a change to any of them moves it.
    EXPECT_EQ(deep.triangles.size(), 95800u);

    // "Floor Height" -5 puts the floor 5 dB above min_db_power, 15 dB above the default.
    type_into(f.entry(2, 1), "-5");
    click(f.generate());
    const BinarySTL shallow = BinarySTL::read(stl);
    ASSERT_TRUE(shallow.valid);
    // Heights are measured from the floor at one unit per dB, so raising the floor lowers the peak
    // by the same amount: 10 - (-5) = 15. The tolerance covers the rounding of the stored
    // coordinates.
    EXPECT_NEAR(highest(deep) - highest(shallow), 15, 1e-3);
    EXPECT_EQ(f.entry(2, 1)->text(), "-5");  // the entry keeps what was typed

    // Ticks "Closed Solid". The floor is still -5 from the step before, so the solid is compared
    // with `shallow` and not with `deep`.
    click(f.box(3));
    click(f.generate());
    const BinarySTL solid = BinarySTL::read(stl);
    ASSERT_TRUE(solid.valid);
    // Closing the terrain adds triangles around and under it; the equal peak below shows that the
    // surface itself stays where it was.
    EXPECT_GT(solid.triangles.size(), shallow.triangles.size());
    EXPECT_EQ(lowest(solid), -1.0f);  // the base, one unit below the floor
    EXPECT_EQ(highest(solid), highest(shallow));
}

TEST(SpectrogramTab, AStillIsDrawnAtTheWindowsResolution)
{
    SpectrogramTabFixture f;
    const fs::path png = f.output("terrain.png");
    // This is "End Angle Azimuth", which only an animation uses. Text that is no number must
    // therefore not stop a still, while the same kind of text in an end angle does stop a ".gif".
    type_into(f.entry(1, 1), "not read for a still");
    // Ticks "Use Triangle Mesh", so the still goes through the mesh drawing.
    click(f.box(2));
    click(f.generate());
    EXPECT_EQ(f.status(), "Image Generated");
    EXPECT_EQ(QImage(QString::fromStdString(png.string())).size(), QSize(640, 360));
}

TEST(SpectrogramTab, AnAnimationWithoutTheReturnLegHas121Frames)
{
    SpectrogramTabFixture f;
    const fs::path gif = f.output("flight.gif");
    type_into(f.start(), "30");
    // Ticks "No Angle Reset", which leaves out the leg back to the start angles and so shortens
    // the animation.
    click(f.box(1));
    click(f.generate());
    EXPECT_EQ(f.status(), "Complete");
    // The bar keeps the animation's range after the run, which makes the number of frames readable
    // here.
    EXPECT_EQ(f.window->progress_bar()->maximum(), 121);
    EXPECT_GT(fs::file_size(gif), 0u);
}

TEST(SpectrogramTab, AFieldThatIsNoNumberStopsThePressAtThatField)
{
    // Each row spoils one field and leaves the others at valid values, so the message can only
    // come from that field. "-1" and "101" lie just outside 0 to 100, and "1e308" still fits a
    // double, so the range check has to refuse it and not the parsing. Console and status line
    // word the same fault differently, hence two texts.
    const struct {
        const char* output;
        int row, column;  // the entry typed into; row -1 the start time
        const char* text;
        const char* message;  // on the console
        const char* status;   // on the status line, in red
    } cases[] = {
        {"t.stl", 0, 1, "east", "Start Angle Azimuth (degrees): expected a number, got \"east\"",
         "Start Angle Azimuth (degrees): \"east\" is not a number"},
        {"t.png", 2, 3, "1.5", "Smoothing Radius: expected a whole number, got \"1.5\"",
         "Smoothing Radius: \"1.5\" is not a whole number"},
        {"t.gif", 1, 3, "", "End Angle Elevation (degrees): expected a number, got \"\"",
         "End Angle Elevation (degrees): \"\" is not a number"},
        {"t.mp4", -1, 0, "soon", "Start Time (min): expected a number, got \"soon\"",
         "Start Time (min): \"soon\" is not a number"},
        // The CLI's bound, in the window too.
        {"t.stl", 2, 3, "-1", "Smoothing Radius: must be 0 to 100, got \"-1\"",
         "Smoothing Radius: \"-1\" is out of range: it must be 0 to 100"},
        {"t.png", 2, 3, "101", "Smoothing Radius: must be 0 to 100, got \"101\"",
         "Smoothing Radius: \"101\" is out of range: it must be 0 to 100"},
        {"t.stl", 2, 1, "1e308", "Floor Height: must be -1000000 to 1000000 dB, got \"1e308\"",
         "Floor Height: \"1e308\" is out of range: it must be -1000000 to 1000000 dB"},
    };
    for (const auto& c : cases) {
        // A new window for every case: the bad text of an earlier one would otherwise stop the
        // press first.
        SpectrogramTabFixture f;
        const fs::path out = f.output(c.output);
        type_into(c.row < 0 ? f.start() : f.entry(c.row, c.column), c.text);
        // Capture starts after the setup, so the text searched is what the press itself wrote.
        testing::internal::CaptureStderr();
        click(f.generate());
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
        EXPECT_EQ(f.status(), c.status) << c.message;
        EXPECT_EQ(f.status_colour(), QColor("red").name().toStdString()) << c.message;
        // The fields are read before any output is made, so a refused press leaves no file behind.
        EXPECT_FALSE(fs::exists(out)) << c.message;
    }
}

TEST(SpectrogramTab, AnEndingItDoesNotHandleIsReported)
{
    SpectrogramTabFixture f;
    // CSV is among the endings the output dialog offers, so a user can arrive at this tab with one
    // chosen.
    f.output("terrain.csv");
    click(f.generate());
    EXPECT_EQ(f.status(), "File ending '.csv' is not supported.");
    EXPECT_EQ(f.status_colour(), QColor("red").name().toStdString());
}

// The failure reached the console only, and the status line kept its earlier text.
TEST(SpectrogramTab, WithoutARecordingTheOperationsErrorReachesTheConsoleAndTheStatusLineInRed)
{
    SpectrogramTabFixture f(false);
    const fs::path stl = f.output("terrain.stl");
    testing::internal::CaptureStderr();
    click(f.generate());
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("No recording is loaded"), std::string::npos) << err;
    EXPECT_EQ(f.status(), "No recording is loaded: the terrain cannot be made.");
    EXPECT_EQ(f.status_colour(), QColor("red").name().toStdString());
    EXPECT_FALSE(fs::exists(stl));
}

// The tab writes no settings but reads what the Advanced and DSA tabs stored.
TEST(SpectrogramTab, TheTerrainFollowsTheAdvancedWindowAndTheDSATabsMinDb)
{
    constexpr int kDSA = 0, kAdvanced = 3;
    SpectrogramTabFixture f;
    f.open_tab(kAdvanced);
    // 60 s in epochs of 5 s make 12 epochs, and 5 s epochs give bins of 1/5 = 0.2 Hz, the numbers
    // behind the triangle count below.
    type_into(f.tab_entry(kAdvanced, 0), "1");    // slow window: 1 minute
    type_into(f.tab_entry(kAdvanced, 1), "5.0");  // epochs of 5 s
    // Typed values count only once this button has stored them; the status is asserted so that a
    // refused update does not surface later as a wrong triangle count.
    click(f.button_named("Update Settings"));
    ASSERT_EQ(f.status(), "Updated Advanced Settings");

    const fs::path stl = f.output("terrain.stl");
    type_into(f.start(), "30");
    f.open_tab(kSpectrogram);
    click(f.generate());
    ASSERT_EQ(f.status(), "STL Ouput Written");
    const BinarySTL before = BinarySTL::read(stl);
    // 0.2 Hz bins up to 40 Hz by 12 epochs: 2 x 200 x 11 triangles.
    EXPECT_EQ(before.triangles.size(), 4400u);

    // Min dB 10 dB higher raises the floor by as much, with the terrain's top unchanged in dB.
    f.open_tab(kDSA);
    type_into(f.tab_entry(kDSA, 0), "-30");
    click(f.button_named("Generate DSA"));  // stores the range, then refuses the ending
    // The output is still "terrain.stl", which the DSA tab refuses; the refusal is asserted to
    // show that the press got past reading the fields.
    ASSERT_EQ(f.status(), "File ending '.stl' is not supported.");
    f.open_tab(kSpectrogram);
    click(f.generate());
    ASSERT_EQ(f.status(), "STL Ouput Written");
    // The peak drops by the 10 dB the floor rose, as heights count from the floor.
    EXPECT_NEAR(highest(before) - highest(BinarySTL::read(stl)), 10, 1e-3);
}

namespace {
// Notes, at each status message, the bar's range and whether the wait cursor showed.
struct BusySpy : StatusBroadcaster {
    // What the user could see at the moment of one message.
    struct Seen {
        std::string message;
        int bar_max;  // 0: busy
        bool wait_cursor;
        // Lets whole lists of messages be compared in one expectation.
        bool operator==(const Seen&) const = default;
    };
    // Neither the broadcaster nor the bar is owned; both must outlive the spy.
    StatusBroadcaster& next;
    const QProgressBar* bar;
    std::vector<Seen> seen;

    BusySpy(StatusBroadcaster& next, const QProgressBar* bar) : next(next), bar(bar) {}
    // Takes the note before passing the message on, so that it shows the state at the moment of
    // sending, and then forwards it so the status line still works as usual.
    void broadcast(const std::string& msg, const std::string& level) override
    {
        // Qt returns null when no override cursor is set, so the pointer is tested before its
        // shape is read.
        const QCursor* cursor = QApplication::overrideCursor();
        seen.push_back({msg, bar->maximum(), cursor && cursor->shape() == Qt::WaitCursor});
        next.broadcast(msg, level);
    }
    void print_line(const std::string& line) override { next.print_line(line); }
};
// Gives GoogleTest readable text for a list that does not match.
std::ostream& operator<<(std::ostream& out, const BusySpy::Seen& s)
{
    return out << "{" << s.message << ", " << s.bar_max << ", " << s.wait_cursor << "}";
}
}  // namespace

TEST(SpectrogramTab, AStillAndTheSTLShowTheBusySignsAndAnAnimationCountsItsFrames)
{
    SpectrogramTabFixture f;
    QProgressBar* bar = f.window->progress_bar();
    BusySpy spy(f.window->broadcaster(), bar);
    // Puts the spy between the renderer and the window's broadcaster.
    f.renderer().broadcaster = &spy;
    type_into(f.start(), "30");
    using Seen = BusySpy::Seen;

    f.output("terrain.png");
    click(f.generate());
    f.output("terrain.stl");
    click(f.generate());
    // The still sends two messages and the STL one; a maximum of 0 with the wait cursor in each
    // shows that the busy signs went up before the first and stayed through the last.
    EXPECT_EQ(spy.seen, (std::vector<Seen>{{"Plotting Triangle Mesh", 0, true},
                                           {"Image Generated", 0, true},
                                           {"STL Ouput Written", 0, true}}));
    // Afterwards the bar is determinate again and the override cursor is gone, so neither press
    // leaves the window looking busy.
    EXPECT_EQ(std::make_pair(bar->minimum(), bar->maximum()), std::make_pair(0, 100));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    // Drops the earlier notes so that the last one belongs to the animation.
    spy.seen.clear();
    f.output("flight.gif");
    click(f.box(1));
    click(f.generate());
    ASSERT_FALSE(spy.seen.empty());
    // An animation has a known number of frames, so its bar has a real maximum instead of 0 while
    // the wait cursor still shows.
    EXPECT_EQ(spy.seen.back(), (Seen{"Complete", 121, true}));
    EXPECT_EQ(bar->maximum(), 121);  // the animation's count stays
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    // `spy` is declared after `f` and destroyed before it, so the renderer is pointed back at the
    // window's broadcaster instead of keeping the address of a dead object.
    f.renderer().broadcaster = &f.window->broadcaster();
}
