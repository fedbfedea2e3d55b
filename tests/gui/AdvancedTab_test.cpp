// The Advanced tab driven through its widgets: its fields as built, what "Update
// Settings" stores, and the values it refuses.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <string>
#include <tuple>

#include "gui/StartTimeField.h"
#include "gui/support/WindowFixture.h"
#include "render/DSADisplay.h"
#include "support/TestPaths.h"

namespace {
// Index of this tab in the main window, which the fixture's lookups take as their first argument.
// If the tabs are reordered, this number has to follow.
constexpr int kAdvanced = 3;

// A snapshot of the three settings the text fields feed, compared as a whole so that a press which
// stored just one of them still fails the check. Both times are in seconds although the slow one
// is typed in minutes, and the member order is that of the brace lists in the tests.
struct Stored {
    double T_slow, T_fast, time_amplitude;
    // Exact comparison of doubles is enough here, since the expected numbers, such as 600, 2.5 and
    // 40, have exact binary forms.
    bool operator==(const Stored&) const = default;
};
// GoogleTest finds this by argument lookup and prints readable values when a comparison fails,
// instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const Stored& s)
{
    return out << "{" << s.T_slow << ", " << s.T_fast << ", " << s.time_amplitude << "}";
}
Stored stored(const DSADisplay& r)
{
    return {r.processingSettings.T_slow, r.processingSettings.T_fast,
            r.graphicsSettings.timeDomainParameters.time_amplitude};
}

// A shown window with the Advanced tab open. Pass true where a rule depends on the recording's
// sample rate or on files to load again; without it no input is picked.
struct AdvancedTabFixture : WindowFixture {
    explicit AdvancedTabFixture(bool load = false)
    {
        show();
        if (load) pick_input({testpaths::sample_file().string()});
        open_tab(kAdvanced);
    }
    // Overwrites all three fields before clicking, so text left over from an earlier, refused
    // press cannot influence the next one. The menu in row 3 and the box in row 5 are not touched,
    // so a test sets those itself beforehand.
    void press(const std::string& slow, const std::string& fast, const std::string& amplitude)
    {
        type_into(tab_entry(kAdvanced, 0), slow);
        type_into(tab_entry(kAdvanced, 1), fast);
        type_into(tab_entry(kAdvanced, 2), amplitude);
        click(tab_button(kAdvanced, 4));
    }
};
}  // namespace

TEST(AdvancedTab, FieldsAndButtonSitInTheirCells)
{
    AdvancedTabFixture f;
    QGridLayout* grid = f.tab_grid(kAdvanced);
    const std::pair<const char*, const char*> rows[] = {
        {"Slow Time (min)", "20.0"}, {"Fast Time (s)", "2.5"}, {"Time Amplitude (uV)", "40.0"}};
    for (int row = 0; row < 3; ++row) {
        auto* label = qobject_cast<QLabel*>(f.tab_at(kAdvanced, row, 1));
        ASSERT_NE(label, nullptr) << row;
        EXPECT_EQ(label->text(), rows[row].first);
        // QFont::family() returns the family that was asked for, not the one the system
        // substitutes, so this holds on a machine without that font.
        EXPECT_EQ(label->font().family(), "calibre");
        EXPECT_EQ(label->font().pointSize(), 10);
        EXPECT_TRUE(label->font().bold());
        QLineEdit* entry = f.tab_entry(kAdvanced, row);
        ASSERT_NE(entry, nullptr) << row;
        EXPECT_EQ(entry->text(), rows[row].second);
        // The minimum width is 75 digits measured in the entry's own font, so the check does not
        // depend on the font size or screen resolution.
        EXPECT_GE(entry->width(), QFontMetrics(entry->font()).horizontalAdvance(QLatin1Char('0')) * 75);
    }
    QPushButton* button = f.tab_button(kAdvanced, 4);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), "Update Settings");
    int row, column, row_span, column_span;
    // The layout item is fetched first because getItemPosition() works on an item's index; asking
    // for row 4, column 1 alone would not reveal how far the item spans.
    QLayoutItem* cell = grid->itemAtPosition(4, 1);
    grid->getItemPosition(grid->indexOf(cell), &row, &column, &row_span, &column_span);
    // Row 4, column 1, one row high and three columns wide.
    EXPECT_EQ(std::tie(row, column, row_span, column_span), std::make_tuple(4, 1, 1, 3));
    EXPECT_EQ(button->geometry().left(), grid->cellRect(4, 1).left());
    EXPECT_EQ(button->geometry().right(), grid->cellRect(4, 3).right());
    EXPECT_EQ(button->geometry().right(), f.tab_entry(kAdvanced, 0)->geometry().right());
    // The layout item is taller than the button by 10 px on either side, which is the space left
    // clear above and below it.
    EXPECT_EQ(button->geometry().top(), cell->geometry().top() + 10);
    EXPECT_EQ(button->geometry().bottom(), cell->geometry().bottom() - 10);
}

TEST(AdvancedTab, FieldsAreFilledFromTheSettingsWhenTheTabIsBuilt)
{
    // The settings are changed before the window takes the renderer over, because the fields get
    // their text while the tab is built.
    auto renderer = std::make_unique<DSADisplay>();
    renderer->processingSettings.T_slow = 90;
    renderer->processingSettings.T_fast = 2;
    renderer->graphicsSettings.timeDomainParameters.time_amplitude = 25.5;
    WindowFixture f(std::string("/usr/bin/ffmpeg"), std::move(renderer));
    QStringList texts;
    for (int row = 0; row < 3; ++row) texts << f.tab_entry(kAdvanced, row)->text();
    // The slow time is kept in seconds and shown in minutes: 90 / 60 gives "1.5". A whole number
    // keeps one decimal, so 2 appears as "2.0".
    EXPECT_EQ(texts, QStringList({"1.5", "2.0", "25.5"}));
}

TEST(AdvancedTab, UpdateStoresTheValuesAndLeavesTheStartTimeAlone)
{
    AdvancedTabFixture f;
    f.press("10", "2.5", "100");
    // 10 minutes are stored as 10 * 60 = 600 seconds; the other two values are stored in the unit
    // they are typed in.
    EXPECT_EQ(stored(f.renderer()), (Stored{600, 2.5, 100}));
    EXPECT_EQ(f.status(), "Updated Advanced Settings");
    EXPECT_EQ(f.status_colour(), QColor("black").name().toStdString());

    // Exponents and a leading plus sign are accepted: "0.5e1" is 5 and "+7" is 7.
    f.press("30", "0.5e1", "+7");
    EXPECT_EQ(stored(f.renderer()), (Stored{1800, 5, 7}));
    // The slow time field also starts at "20.0", so this would catch the two fields sharing one
    // variable: the start time would then read "30".
    EXPECT_EQ(f.window->start_time_var().entry()->text(), "20.0");
    EXPECT_EQ(f.tab_entry(kAdvanced, 1)->text(), "0.5e1");  // kept as typed
}

TEST(AdvancedTab, UnusableValuesAreRefusedInRedAndNothingOfThePressIsStored)
{
    const std::string kept = " Settings not updated.";
    // Each row breaks one rule and keeps the other fields usable. 0.01 min is 0.6 s, less than one
    // 2.5 s epoch (2.5 / 60 = 0.0416667 min). 0.001 s at 256 Hz is 0.256 of a sample, and one
    // sample lasts 1 / 256 = 0.00390625 s. 1e307 is a finite double, but times 60 it overflows to
    // infinity.
    const std::tuple<const char*, const char*, const char*, std::string> cases[] = {
        {"10", "0", "50", "Fast Time (s) must be above 0 s."},
        {"0.01", "2.5", "50",
         "Slow Time (min) must hold at least one epoch of Fast Time (s): at least 0.0416667 min (2.5 s)."},
        {"10", "0.001", "50",
         "Fast Time (s) must hold at least one sample at the recording's 256 Hz: at least 0.00390625 s."},
        {"10", "2.5", "-1", "Time Amplitude (uV) must be above 0 uV."},
        {"1e307", "2.5", "50", "Slow Time (min) must be a finite number of minutes."},
    };
    // The recording is needed for the 256 Hz limit. One window serves all rows, so a value that
    // slipped through in one row would also show in the next.
    AdvancedTabFixture f(true);
    for (const auto& [slow, fast, amplitude, message] : cases) {
        f.press(slow, fast, amplitude);
        EXPECT_EQ(f.status(), message + kept);
        EXPECT_EQ(f.status_colour(), QColor("red").name().toStdString());
        // Still the initial 20 min, 2.5 s and 40 uV, although most rows also typed a usable slow
        // time of 10 and an amplitude of 50.
        EXPECT_EQ(stored(f.renderer()), (Stored{1200, 2.5, 40})) << message;
    }
}

// All or nothing: Slow 15 with Fast "x" stored the 15 minutes before (and later CSVs
// had 360 columns); now nothing of the press is stored and the status line says which
// field, in red.
TEST(AdvancedTab, AFieldThatIsNoNumberStoresNothingOfThePress)
{
    AdvancedTabFixture f;
    // An accepted press first, so that the values kept later (600 and 2) differ from the initial
    // 1200 and 2.5: a refusal that reset the settings would be noticed.
    f.press("10", "2", "40");
    ASSERT_EQ(f.status(), "Updated Advanced Settings");

    // The unreadable field lies between two good ones, so neither a value read before it (15 min
    // would be 900 s) nor one after it may reach the settings.
    f.press("15", "x", "50");
    EXPECT_EQ(stored(f.renderer()), (Stored{600, 2, 40}));
    EXPECT_EQ(f.status(), "Fast Time (s): \"x\" is not a number. Settings not updated.");
    EXPECT_EQ(f.status_colour(), QColor("red").name().toStdString());
}

TEST(AdvancedTab, SpectralEstimateMenuIsStoredByUpdate)
{
    // Loaded, because the taper limit counts samples and so needs the sample rate.
    AdvancedTabFixture f(true);
    auto* label = qobject_cast<QLabel*>(f.tab_at(kAdvanced, 3, 1));
    auto* menu = qobject_cast<QComboBox*>(f.tab_at(kAdvanced, 3, 2));
    ASSERT_NE(label, nullptr);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(label->text(), "Spectral Estimate");
    ASSERT_EQ(menu->count(), 2);
    EXPECT_EQ(menu->itemText(0), "Periodogram");
    EXPECT_EQ(menu->itemText(1), "Multitaper");
    EXPECT_EQ(menu->currentText(), "Periodogram");

    // Choosing alone stores nothing; the press does, with the fields.
    menu->setCurrentIndex(1);
    EXPECT_FALSE(f.renderer().processingSettings.spectral_estimate.is_multitaper());
    f.press("10", "2.5", "40");
    EXPECT_TRUE(f.renderer().processingSettings.spectral_estimate.is_multitaper());
    EXPECT_EQ(f.status(), "Updated Advanced Settings");

    // An epoch too short for the tapers (NW 2 needs more than 4 samples) is refused with
    // the rest of the press.
    f.press("10", "0.01", "40");
    // 0.01 s at 256 Hz is 2.56 samples: enough for the one-sample minimum of the fast time, too
    // few for the tapers, so the message names the menu and not the field.
    EXPECT_EQ(f.status_colour(), QColor("red").name().toStdString());
    EXPECT_NE(f.status().find("Spectral Estimate: "), std::string::npos) << f.status();
    // The 2.5 s of the press before, not the refused 0.01.
    EXPECT_EQ(f.renderer().processingSettings.T_fast, 2.5);

    menu->setCurrentIndex(0);
    f.press("10", "2.5", "40");
    EXPECT_FALSE(f.renderer().processingSettings.spectral_estimate.is_multitaper());
}

TEST(AdvancedTab, JoinByClockIsStoredByUpdateAndRejoinsTheFiles)
{
    AdvancedTabFixture f(true);
    auto* box = qobject_cast<QCheckBox*>(f.tab_at(kAdvanced, 5, 1));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), "Join by Clock");
    EXPECT_FALSE(box->isChecked());
    // Copied as a number before the press, because the reload may replace the data behind the
    // pointer.
    const int64_t samples = f.renderer().eegData->totalNumSamples;

    box->setChecked(true);
    EXPECT_EQ(f.renderer().processingSettings.file_join, FileJoin::end_to_end) << "the press stores it";
    // These are the values the fields start with, so the way of joining is the one setting this
    // press changes.
    f.press("20", "2.5", "40");
    EXPECT_EQ(f.renderer().processingSettings.file_join, FileJoin::clock);
    // The one sample file is loaded again, as it was: "File Loaded" after the update.
    ASSERT_NE(f.renderer().eegData, nullptr);
    // With a single file there is nothing to join, so reading it by the clock must give the same
    // number of samples.
    EXPECT_EQ(f.renderer().eegData->totalNumSamples, samples);
    EXPECT_EQ(f.status(), "File Loaded");
}
