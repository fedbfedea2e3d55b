#pragma once
#include <string>
#include <string_view>

#include <Qt>

class QCheckBox;
class QFont;
class QString;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

// The common width: entries in characters, the DSA tab's column 2 in pixels, and 1.5
// times it the progress bar's requested length in pixels.
inline constexpr int kCommonWidth = 75;

// Qt text of a view (UTF-8).
QString qt_text(std::string_view text);

// An entry's text (UTF-8).
std::string text_of(const QLineEdit* entry);

// The labels of the window's rows and of the tabs' fields: "calibre", 10 pt, bold.
QFont label_font();

// An entry `chars` average characters wide ("0", as Tk measures) in its own font,
// plus its frame.
void set_width_in_chars(QLineEdit* entry, int chars);

// The grid that the main window gives each tab frame.
QGridLayout* tab_grid(QWidget* frame);

// A tab frame's grid as the toolkit's grids lay out: cells touch (the space after a
// label is the label's own margin) and the grid sits in the frame by `alignment`.
// Returns the grid.
QGridLayout* set_up_tab_grid(QWidget* frame, Qt::Alignment alignment);

// A field's label in `column`, in the label font, with the gap after it that every
// field row has.
QLabel* add_field_label(QGridLayout* grid, int row, int column, std::string_view text);

// A tab's field row: the label in column 1 and an entry of the common width, holding
// `text`, in column 2. Returns the entry.
QLineEdit* add_field_row(QGridLayout* grid, int row, std::string_view label, const std::string& text);

// A field anywhere in a tab's grid: the label in `column`, an entry `chars` wide
// holding `text` in the column after it. Returns the entry.
QLineEdit* add_field(QGridLayout* grid, int row, int column, std::string_view label, const std::string& text,
                     int chars);

// A check box at the left of its cell, or of `span` cells from `column`.
QCheckBox* add_check_box(QGridLayout* grid, int row, int column, std::string_view text, int span = 1);

// A button in `row` from column 1 over columns 1 to 3, as wide as they are, with
// `pad_y` pixels of space above and below it.
QPushButton* add_wide_button(QGridLayout* grid, int row, std::string_view text, int pad_y = 10);

// The same over `span` columns from `column`.
QPushButton* add_spanning_button(QGridLayout* grid, int row, int column, int span, std::string_view text,
                                 int pad_y = 10);
