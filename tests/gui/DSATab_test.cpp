// The DSA tab driven through its widgets: layout, initial values, and what a press of
// "Generate DSA" reads and stores.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <filesystem>
#include <string>
#include <tuple>

#include "gui/StartTimeField.h"
#include "gui/support/WindowFixture.h"
#include "render/DSADisplay.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"

namespace fs = std::filesystem;

namespace {
constexpr int kDSA = 0;

// What a press may store, in the order the press reads it.
struct Stored {
    // The order matters twice: the brace lists in the tests fill the members by position, and the
    // failure test below relies on it to tell what was stored before the stop. The dB limits are
    // whole numbers although the fields accept fractions.
    int min_db, max_db, font_size, tick_size;
    bool sef, sound, freq_domain, time_domain, annotations;
    // These have defaults so that expected values can leave them out when the three boxes are not
    // involved.
    bool auto_range = false, clock = false, title = false;
    bool operator==(const Stored&) const = default;
};
// The eight flags are printed as digits without separators, in member order: with only the
// spectral edge on, the output ends in "10000000".
std::ostream& operator<<(std::ostream& out, const Stored& s)
{
    return out << "{" << s.min_db << ", " << s.max_db << ", " << s.font_size << ", " << s.tick_size << ", "
               << s.sef << s.sound << s.freq_domain << s.time_domain << s.annotations << s.auto_range
               << s.clock << s.title << "}";
}
// Collects values that live in different places, some in the graphics settings and some on the
// display itself. The list must follow the member order of Stored: two swapped flags would still
// compile and make the tests check the wrong option.
Stored stored(const DSADisplay& r)
{
    const GraphicsSettings& g = r.graphicsSettings;
    return {g.frequencyDomainParameters.min_db_power,
            g.frequencyDomainParameters.max_db_power,
            g.renderSettings.font_size,
            g.renderSettings.tick_size,
            r.do_plot_spectral_edge_on_spectrogram,
            r.do_add_audio_to_animation,
            g.frequencyDomainParameters.do_frequency_domain_plot,
            g.timeDomainParameters.do_time_domain_plot,
            r.do_show_annotations,
            g.frequencyDomainParameters.auto_db_range,
            r.do_clock_time,
            r.do_show_title};
}

// The window with the sample recording loaded, at 360p, on the DSA tab.
struct DSATabFixture : WindowFixture {
    // A folder of its own for every fixture, so a file found there was written by this test case
    // and not by an earlier one.
    TempDir dir;
    // Pass false to get the window without a recording. The resolution is set here because the
    // image tests compare the file's size with 640x360.
    DSATabFixture(bool load = true)
    {
        show();
        if (load) pick_input({testpaths::sample_file().string()});
        choose(window->resolution_menu(), "360p (640x360)");
        open_tab(kDSA);
    }
    QLineEdit* entry(int row) const { return tab_entry(kDSA, row); }
    // Null when the cell holds something other than a check box; the layout tests assert on that
    // before using the result.
    QCheckBox* box(int row, int column) const { return qobject_cast<QCheckBox*>(tab_at(kDSA, row, column)); }
    QPushButton* generate() const { return tab_button(kDSA, 7); }
    // The start time belongs to the main window, not to this tab, yet a press of the button reads
    // it.
    QLineEdit* start() const { return window->start_time_var().entry(); }
    // Makes the path the answer to the next question for an output file and returns it, so the
    // test can look for the file on disk. It does not create the file, which the checks for a
    // missing image depend on.
    fs::path output(const std::string& name)
    {
        pick_output((dir / name).string());
        return dir / name;
    }
};
}  // namespace

TEST(DSATab, FieldsBoxesAndButtonSitInTheirCells)
{
    WindowFixture f;
    f.show();
    f.open_tab(kDSA);
    QGridLayout* grid = f.tab_grid(kDSA);

    const char* labels[] = {"Min dB", "Max dB", "Axis Font Size", "Tick Font Size"};
    for (int row = 0; row < 4; ++row) {
        auto* label = qobject_cast<QLabel*>(f.tab_at(kDSA, row, 1));
        ASSERT_NE(label, nullptr) << row;
        EXPECT_EQ(label->text(), labels[row]);
        EXPECT_EQ(label->font().family(), "calibre");
        EXPECT_EQ(label->font().pointSize(), 10);
        EXPECT_TRUE(label->font().bold());
        QLineEdit* entry = f.tab_entry(kDSA, row);
        ASSERT_NE(entry, nullptr) << row;
        // Room for 75 digits in the entry's own font, whatever that font turns out to be on the
        // machine.
        EXPECT_GE(entry->width(), QFontMetrics(entry->font()).horizontalAdvance(QLatin1Char('0')) * 75);
        EXPECT_FALSE(entry->isReadOnly());
    }

    // Row, column and text of each box. They start in row 4, directly below the four text fields,
    // and end in row 6, above the button.
    const std::tuple<int, int, const char*> boxes[] = {
        {4, 1, "Plot SEF"},         {4, 2, "Sonicate"},         {4, 3, "Plot Freq. Domain"},
        {5, 1, "Plot Time Domain"}, {5, 2, "Show Annotations"}, {5, 3, "Auto dB Range"},
        {6, 1, "Clock Time"},       {6, 2, "Show Title"}};
    for (const auto& [row, column, text] : boxes) {
        auto* box = qobject_cast<QCheckBox*>(f.tab_at(kDSA, row, column));
        ASSERT_NE(box, nullptr) << text;
        EXPECT_EQ(box->text(), text);
        // Everything starts switched off, which the expected values further down take as their
        // base.
        EXPECT_FALSE(box->isChecked()) << text;
        EXPECT_EQ(box->font(), QApplication::font(box)) << text;
    }

    // One button over columns 1 to 3, as wide as they are, 10 px clear above and below.
    QPushButton* button = f.tab_button(kDSA, 7);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), "Generate DSA");
    int row, column, row_span, column_span;
    // The item in the grid is looked up separately from the button because it is the larger of the
    // two: it includes the clear space.
    QLayoutItem* cell = grid->itemAtPosition(7, 1);
    grid->getItemPosition(grid->indexOf(cell), &row, &column, &row_span, &column_span);
    EXPECT_EQ(std::tie(row, column, row_span, column_span), std::make_tuple(7, 1, 1, 3));
    EXPECT_EQ(button->geometry().left(), grid->cellRect(7, 1).left());
    EXPECT_EQ(button->geometry().right(), grid->cellRect(7, 3).right());
    EXPECT_EQ(button->geometry().top(), cell->geometry().top() + 10);
    EXPECT_EQ(button->geometry().bottom(), cell->geometry().bottom() - 10);
    // The space must also exist between the button and the last row of boxes, not just inside the
    // button's own cell.
    EXPECT_GE(button->geometry().top(), f.tab_at(kDSA, 6, 1)->geometry().bottom() + 10);
}

TEST(DSATab, TheDbFieldsStartFromTheSettingsAndTheFontSizesFromTheTab)
{
    auto renderer = std::make_unique<DSADisplay>();
    renderer->graphicsSettings.frequencyDomainParameters.min_db_power = -25;
    renderer->graphicsSettings.frequencyDomainParameters.max_db_power = 12;
    // Sizes unlike the 18 and 14 expected in the fields, which proves that the tab brings its own
    // font sizes and ignores those of the renderer, while the dB limits are taken over.
    renderer->graphicsSettings.renderSettings.font_size = 30;
    renderer->graphicsSettings.renderSettings.tick_size = 3;
    WindowFixture f(std::string("/usr/bin/ffmpeg"), std::move(renderer));
    QStringList texts;
    for (int row = 0; row < 4; ++row) texts << f.tab_entry(kDSA, row)->text();
    EXPECT_EQ(texts, QStringList({"-25", "12", "18", "14"}));

    // A second window with an untouched renderer shows what the dB fields contain by default.
    WindowFixture defaults;
    texts.clear();
    for (int row = 0; row < 4; ++row) texts << defaults.tab_entry(kDSA, row)->text();
    EXPECT_EQ(texts, QStringList({"-40", "5", "18", "14"}));
}

TEST(DSATab, APressStoresTheTypedFieldsTruncatedAndDrawsTheImageAtTheStartTime)
{
    DSATabFixture f;
    // Capitals in the ending must not matter.
    const fs::path png = f.output("case.PNG");
    // The fraction is cut off towards zero: -40.9 becomes -40, where rounding down would give -41,
    // and 5.99 becomes 5, where rounding to nearest would give 6.
    type_into(f.entry(0), "-40.9");
    type_into(f.entry(1), "5.99");
    type_into(f.entry(2), "12");
    type_into(f.entry(3), "9");
    type_into(f.start(), "30");
    click(f.generate());

    EXPECT_EQ(f.status(), "Image Generated");
    EXPECT_EQ(f.status_colour(), QColor("green").name().toStdString());
    EXPECT_EQ(stored(f.renderer()), (Stored{-40, 5, 12, 9, false, false, false, false, false}));
    // The flag is set for a still image too, not just for animations.
    EXPECT_TRUE(f.renderer().do_save_animation);
    // A missing or unreadable file gives a null QImage of size 0x0, so this one check covers that
    // the image exists, can be decoded and has the chosen resolution.
    EXPECT_EQ(QImage(QString::fromStdString(png.string())).size(), QSize(640, 360));
    // The entries keep what was typed.
    EXPECT_EQ(f.entry(0)->text(), "-40.9");
    EXPECT_EQ(f.entry(1)->text(), "5.99");
}

TEST(DSATab, AFieldThatIsNoNumberStopsThePressAtThatField)
{
    struct Case {
        int row;  // 0..3 the tab's fields, 4 the start time
        const char* text;
        std::string message;  // on the console's error stream
        Stored after;
    };
    // The state before any press.
    const Stored untouched{-40, 5, 18, 14, false, false, false, false, false};
    // Settings are stored one by one as they are read, so what precedes the bad field stays stored
    // and what follows keeps its old value. A bad Max dB leaves -30 (from -30.5) behind, a bad
    // font size also 9 (from 9.5). The start time is read last, after the boxes, so in the final
    // row the sizes 12 and 8 and the ticked spectral edge are stored as well.
    const Case cases[] = {
        {0, "low", "Min dB: expected a number, got \"low\"", untouched},
        {1, "", "Max dB: expected a number, got \"\"", {-30, 5, 18, 14, false, false, false, false, false}},
        {2,
         "12.5",
         "Axis Font Size: expected a whole number, got \"12.5\"",
         {-30, 9, 18, 14, false, false, false, false, false}},
        {3,
         "big",
         "Tick Font Size: expected a whole number, got \"big\"",
         {-30, 9, 12, 14, false, false, false, false, false}},
        {4,
         "soon",
         "Start Time (min): expected a number, got \"soon\"",
         {-30, 9, 12, 8, true, false, false, false, false}},
    };
    // A new window for each case, since values stored by one stopped press would otherwise be part
    // of the next result.
    for (const auto& c : cases) {
        DSATabFixture f;
        const fs::path png = f.output("case.png");
        type_into(f.entry(0), "-30.5");
        type_into(f.entry(1), "9.5");
        type_into(f.entry(2), "12");
        type_into(f.entry(3), "8");
        click(f.box(4, 1));
        // Typed last, over the good value, so exactly one field is unreadable.
        type_into(c.row < 4 ? f.entry(c.row) : f.start(), c.text);

        testing::internal::CaptureStderr();
        click(f.generate());
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
        EXPECT_EQ(stored(f.renderer()), c.after) << c.message;
        // The status line names the field and what was typed, in red.
        const std::string typed = std::string("\"") + c.text + "\"";
        // rfind() with position 0 tests whether the status starts with the given text. The field
        // name is cut from the console message at its colon, which gives, for the second case, Max
        // dB: "" is not a. The end is left open because some fields want a number and others a
        // whole number.
        EXPECT_EQ(f.status().rfind(c.message.substr(0, c.message.find(':')) + ": " + typed + " is not a", 0),
                  0u)
            << f.status();
        EXPECT_EQ(f.status_colour(), QColor("red").name().toStdString()) << c.message;
        // The press stops before drawing, so no file may appear.
        EXPECT_FALSE(fs::exists(png)) << c.message;
    }
}

// Each box sets its own option, and unticking it switches the option off again.
TEST(DSATab, EachBoxSwitchesItsOwnOptionOnAndUntickingSwitchesItOff)
{
    DSATabFixture f;
    f.output("case.tif");  // refused after the settings are stored, so nothing is drawn
    const Stored off{-40, 5, 18, 14, false, false, false, false, false};
    struct Case {
        int row, column;
        // A pointer to member lets the table name the flag a box controls, and the loop can set it
        // without a branch per option.
        bool Stored::*option;
    };
    const Case cases[] = {{4, 1, &Stored::sef},         {4, 2, &Stored::sound},
                          {4, 3, &Stored::freq_domain}, {5, 1, &Stored::time_domain},
                          {5, 2, &Stored::annotations}, {5, 3, &Stored::auto_range},
                          {6, 1, &Stored::clock},       {6, 2, &Stored::title}};
    // The window is shared by all cases. That works because each one unticks its box and presses
    // again, which brings the settings back to the starting state.
    for (const auto& c : cases) {
        click(f.box(c.row, c.column));
        click(f.generate());
        Stored on = off;
        on.*c.option = true;
        // The whole state is compared, so a box that also changed a neighbour's option, or was
        // wired to the wrong one, fails here.
        EXPECT_EQ(stored(f.renderer()), on) << f.box(c.row, c.column)->text().toStdString();
        // The ending is refused only after the settings were stored, which is why the flags can be
        // checked without waiting for a drawing.
        EXPECT_EQ(f.status(), "File ending '.tif' is not supported.");
        EXPECT_EQ(f.status_colour(), QColor("red").name().toStdString());

        click(f.box(c.row, c.column));
        click(f.generate());
        EXPECT_EQ(stored(f.renderer()), off) << f.box(c.row, c.column)->text().toStdString();
    }
}

TEST(DSATab, WithoutARecordingOnlyTheMessageIsShownAndNothingIsStored)
{
    DSATabFixture f(false);
    const fs::path png = f.output("case.png");
    // A changed field and a ticked box give the press something it could store; otherwise
    // unchanged settings would prove nothing.
    type_into(f.entry(0), "-10");
    click(f.box(4, 1));
    click(f.generate());
    EXPECT_EQ(f.status(), "No Input Data Selected");
    EXPECT_EQ(f.status_colour(), QColor("red").name().toStdString());
    EXPECT_EQ(stored(f.renderer()), (Stored{-40, 5, 18, 14, false, false, false, false, false}));
    // The save flag is set by a successful image press, so its being off shows that this press
    // ended before that step.
    EXPECT_FALSE(f.renderer().do_save_animation);
    EXPECT_FALSE(fs::exists(png));
}

TEST(DSATab, AMinAboveTheMaxIsStoredAsTypedAndTheImageSaysWhyItIsNotDrawn)
{
    DSATabFixture f;
    const fs::path png = f.output("case.png");
    // Both numbers are readable, so the press gets past the fields, and it is the drawing that
    // rejects the range 10 to 5.
    type_into(f.entry(0), "10");
    type_into(f.entry(1), "5");
    click(f.generate());
    EXPECT_EQ(f.status(), "Unable to draw the DSA: Min dB (10) must be below Max dB (5).");
    EXPECT_EQ(f.status_colour(), QColor("red").name().toStdString());
    // The values are stored before the range is checked and are not taken back, unlike on the
    // Advanced tab, where a refused press leaves the settings alone.
    EXPECT_EQ(stored(f.renderer()).min_db, 10);
    EXPECT_EQ(stored(f.renderer()).max_db, 5);
    EXPECT_FALSE(fs::exists(png));
}

TEST(DSATab, TheDisplayRowBelowTheButtonPicksTheDisplayAndTheArtefactDetection)
{
    DSATabFixture f;
    auto* label = qobject_cast<QLabel*>(f.tab_at(kDSA, 8, 1));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), "Display");
    auto* menu = qobject_cast<QComboBox*>(f.tab_at(kDSA, 8, 2));
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->count(), 4);
    EXPECT_EQ(menu->currentText(), "Single");
    QCheckBox* artefacts = f.box(8, 3);
    ASSERT_NE(artefacts, nullptr);
    EXPECT_EQ(artefacts->text(), "Artefacts");
    EXPECT_FALSE(artefacts->isChecked());
    EXPECT_GE(menu->geometry().top(), f.generate()->geometry().bottom());

    const fs::path png = f.output("both.png");
    // Picked by its text, so the order of the entries may change. An unknown text would give index
    // -1, select nothing and fail the mode check that follows.
    menu->setCurrentIndex(menu->findText("Mirrored"));
    // Chosen is stored: the CSV tab's table follows without a press here.
    EXPECT_EQ(f.renderer().displaySettings.mode, DisplayMode::mirrored);
    artefacts->setChecked(true);
    click(f.generate());
    EXPECT_EQ(f.status(), "Image Generated");
    EXPECT_EQ(f.renderer().displaySettings.mode, DisplayMode::mirrored);
    EXPECT_TRUE(f.renderer().displaySettings.detect_artefacts);
    // The mirrored display has to fit the chosen resolution, not enlarge the image.
    EXPECT_EQ(QImage(QString::fromStdString(png.string())).size(), QSize(640, 360));

    // Back again in the same window, to show that both choices can be undone and do not stick once
    // they have been stored.
    menu->setCurrentIndex(menu->findText("Single"));
    artefacts->setChecked(false);
    click(f.generate());
    EXPECT_EQ(f.renderer().displaySettings.mode, DisplayMode::single);
    EXPECT_FALSE(f.renderer().displaySettings.detect_artefacts);
}
