// The CSV tab driven through its widgets: its two buttons, the start time they read
// and the Advanced settings they use.
#include <gtest/gtest.h>

#include <QApplication>
#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "gui/StartTimeField.h"
#include "gui/support/WindowFixture.h"
#include "render/DSADisplay.h"
#include "support/TempDir.h"
#include "support/TestFiles.h"
#include "support/TestPaths.h"

namespace fs = std::filesystem;

namespace {
constexpr int kCSV = 2;
// Needed here because the length of the exported window is set on that tab.
constexpr int kAdvanced = 3;

// std::getline drops the line ends and a final newline adds no empty entry, so "a\nb\n" gives two
// lines and the size can be compared with a row count.
std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}
}  // namespace

TEST(CSVTab, TwoButtonsOverColumnsOneToThreeWithSpaceAboveAndBelow)
{
    WindowFixture f;
    // Geometry is meaningful only after the layout has been applied, so the window is shown before
    // positions are read.
    f.show();
    f.open_tab(kCSV);
    QGridLayout* grid = f.tab_grid(kCSV);
    const char* texts[] = {"Generate DSA CSV", "Generate Time CSV"};
    for (int row = 0; row < 2; ++row) {
        QPushButton* button = f.tab_button(kCSV, row);
        ASSERT_NE(button, nullptr) << row;
        EXPECT_EQ(button->text(), texts[row]);
        // The buttons keep the application's default font.
        EXPECT_EQ(button->font(), QApplication::font(button));
        int r, column, row_span, column_span;
        QLayoutItem* cell = grid->itemAtPosition(row, 1);
        grid->getItemPosition(grid->indexOf(cell), &r, &column, &row_span, &column_span);
        EXPECT_EQ(std::tie(r, column, row_span, column_span), std::make_tuple(row, 1, 1, 3));
        // The layout item reaches 10 px beyond the button at the top and bottom but is exactly as
        // wide.
        EXPECT_EQ(button->geometry().top(), cell->geometry().top() + 10);
        EXPECT_EQ(button->geometry().bottom(), cell->geometry().bottom() - 10);
        EXPECT_EQ(button->geometry().width(), cell->geometry().width());
    }
    // 10 px below the first button plus 10 px above the second.
    EXPECT_GE(f.tab_button(kCSV, 1)->geometry().top() - f.tab_button(kCSV, 0)->geometry().bottom(), 20);
}

// The start time comes from the main window and the window length from the Advanced
// tab: both reach the tables.
TEST(CSVTab, EachButtonWritesItsTableForTheStartTimeAndTheAdvancedSettings)
{
    TempDir dir;
    WindowFixture f;
    f.show();
    f.pick_input({testpaths::sample_file().string()});
    f.open_tab(kAdvanced);
    // Half a minute, so the tables cover 30 s; the fast time stays at its initial 2.5 s. The
    // update is pressed before the CSV tab is used, so that the new length is in the settings when
    // the tables are written.
    type_into(f.tab_entry(kAdvanced, 0), "0.5");
    click(f.tab_button(kAdvanced, 4));
    ASSERT_EQ(f.status(), "Updated Advanced Settings");

    f.open_tab(kCSV);
    // One minute, which the sample table has to show as a first time of 60 s.
    type_into(f.window->start_time_var().entry(), "1");
    // The ending is in capitals on purpose: it must be accepted like ".csv".
    const fs::path dsa = dir / "dsa.CSV";
    f.pick_output(dsa.string());
    click(f.tab_button(kCSV, 0));
    EXPECT_EQ(f.status(), "CSV Ouput Written");
    EXPECT_EQ(f.status_colour(), QColor("green").name().toStdString());
    const auto dsa_lines = lines_of(read_file(dsa));
    // An epoch of 2.5 * 256 = 640 samples gives bins 256 / 640 = 0.4 Hz apart. From 40 Hz down to
    // 0 that is 40 / 0.4 + 1 = 101 rows, and the time row makes 102.
    ASSERT_EQ(dsa_lines.size(), 102u);  // the time row, then 2.5 s epochs at 256 Hz: 0.4 Hz bins, 40 Hz to 0
    // 30 / 2.5 = 12 epochs, with one comma for each.
    EXPECT_EQ(std::count(dsa_lines[1].begin(), dsa_lines[1].end(), ','), 12);  // 30 s of 2.5 s epochs

    const fs::path samples = dir / "samples.csv";
    f.pick_output(samples.string());
    click(f.tab_button(kCSV, 1));
    EXPECT_EQ(f.status(), "CSV Ouput Written");
    const auto lines = lines_of(read_file(samples));
    // The header, then one row per sample: 30 * 256 = 7680.
    ASSERT_EQ(lines.size(), 1u + 30 * 256);
    EXPECT_EQ(lines[0], "Time (s), Amplitude (uV)");
    EXPECT_EQ(lines[1].substr(0, 5), "60.0,");
}

TEST(CSVTab, RefusalsReportOrStopAndWriteNothing)
{
    TempDir dir;
    const fs::path csv = dir / "table.csv";
    for (int row = 0; row < 2; ++row) {
        {
            // The inner scope destroys this window before the next one is built. An output is
            // picked, so the missing input is the only thing left to complain about.
            WindowFixture f;
            f.show();
            f.pick_output(csv.string());
            click(f.tab_button(kCSV, row));
            EXPECT_EQ(f.status(), "No Input Data Selected");
            EXPECT_EQ(f.status_colour(), QColor("red").name().toStdString());
        }
        WindowFixture f;
        f.show();
        f.pick_input({testpaths::sample_file().string()});
        // Here the input is present and the ending is wrong, which separates this refusal from the
        // one above.
        f.pick_output((dir / "table.txt").string());
        click(f.tab_button(kCSV, row));
        EXPECT_EQ(f.status(), "File ending '.txt' is not supported for this button. Try '.csv' instead.");
        EXPECT_EQ(f.status_colour(), QColor("red").name().toStdString());

        // A start time that is no number stops the press, and the status line says so
        // in red; the console keeps the whole text.
        f.pick_output(csv.string());
        type_into(f.window->start_time_var().entry(), "soon");
        // Capture starts right before the click and ends right after it, so the text checked comes
        // from this press.
        testing::internal::CaptureStderr();
        click(f.tab_button(kCSV, row));
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find("Start Time (min): expected a number, got \"soon\""), std::string::npos) << err;
        EXPECT_EQ(f.status(), "Start Time (min): \"soon\" is not a number");
        EXPECT_EQ(f.status_colour(), QColor("red").name().toStdString());
    }
    // Checked once after both buttons, on a folder all the picked outputs share: an empty or
    // half-written file from one of the refusals would show up here.
    EXPECT_TRUE(fs::is_empty(dir.path()));
}
