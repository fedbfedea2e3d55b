/*
 * Fills a tab's grid with labels, entries, check boxes and buttons. The grid must already be the
 * layout of its frame, since each builder takes the widget's parent from it, and Qt then deletes
 * the widgets along with that frame. Spacing is split between two places: set_up_tab_grid removes
 * the gaps between columns, and the label builder puts one back inside the label.
 */
#include "gui/GridWidgets.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QFont>
#include <QFontMetrics>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>
#include <stdexcept>

QString qt_text(std::string_view text)
{
    // The size goes along because a view need not end in a null character.
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string text_of(const QLineEdit* entry) { return entry->text().toStdString(); }

QFont label_font() { return QFont(QStringLiteral("calibre"), 10, QFont::Bold); }

void set_width_in_chars(QLineEdit* entry, int chars)
{
    // Set the entry's font before this call: the width is measured once and then fixed, so a later
    // font change leaves it stale.
    const QFontMetrics fm(entry->font());
    // Qt's own hint is 17 "x" plus frame and margins; keep its frame part.
    const int frame = std::max(0, entry->sizeHint().width() - fm.horizontalAdvance(QLatin1Char('x')) * 17);
    // With a hint of 142, "x" 7 wide and "0" 8 wide, the frame is 142 - 119 = 23, and 75
    // characters give 600 + 23 = 623 pixels.
    entry->setFixedWidth(fm.horizontalAdvance(QLatin1Char('0')) * chars + frame);
}

namespace {
// The space between a label and its entry.
constexpr int kLabelGap = 6;
}  // namespace

QGridLayout* tab_grid(QWidget* frame)
{
    // The cast yields null both for a frame without a layout and for one with another kind of
    // layout, so either throws.
    auto* grid = qobject_cast<QGridLayout*>(frame->layout());
    if (!grid) throw std::logic_error("a tab frame without its grid");
    return grid;
}

QGridLayout* set_up_tab_grid(QWidget* frame, Qt::Alignment alignment)
{
    QGridLayout* grid = tab_grid(frame);
    // Without spacing a button over columns 1 to 3 ends where the entries end.
    grid->setHorizontalSpacing(0);
    grid->setAlignment(alignment);
    return grid;
}

QLabel* add_field_label(QGridLayout* grid, int row, int column, std::string_view text)
{
    auto* label = new QLabel(qt_text(text), grid->parentWidget());
    label->setFont(label_font());
    label->setContentsMargins(0, 0, kLabelGap, 0);
    grid->addWidget(label, row, column, Qt::AlignLeft | Qt::AlignVCenter);
    return label;
}

QCheckBox* add_check_box(QGridLayout* grid, int row, int column, std::string_view text, int span)
{
    auto* box = new QCheckBox(qt_text(text), grid->parentWidget());
    grid->addWidget(box, row, column, 1, span, Qt::AlignLeft | Qt::AlignVCenter);
    return box;
}

QLineEdit* add_field_row(QGridLayout* grid, int row, std::string_view label, const std::string& text)
{
    return add_field(grid, row, 1, label, text, kCommonWidth);
}

QLineEdit* add_field(QGridLayout* grid, int row, int column, std::string_view label, const std::string& text,
                     int chars)
{
    add_field_label(grid, row, column, label);
    auto* entry = new QLineEdit(QString::fromStdString(text), grid->parentWidget());
    set_width_in_chars(entry, chars);
    // A new entry has its cursor after the text, which would scroll a long value to its end.
    entry->setCursorPosition(0);
    grid->addWidget(entry, row, column + 1, Qt::AlignLeft | Qt::AlignVCenter);
    return entry;
}

QPushButton* add_wide_button(QGridLayout* grid, int row, std::string_view text, int pad_y)
{
    return add_spanning_button(grid, row, 1, 3, text, pad_y);
}

QPushButton* add_spanning_button(QGridLayout* grid, int row, int column, int span, std::string_view text,
                                 int pad_y)
{
    // The padding belongs to the cell, not to the button: a box around it carries it.
    auto* button = new QPushButton(qt_text(text), grid->parentWidget());
    auto* box = new QVBoxLayout;
    box->setContentsMargins(0, pad_y, 0, pad_y);
    box->addWidget(button);
    // No alignment is given, so the button stretches over the whole span, unlike the check box,
    // which keeps its own width.
    grid->addLayout(box, row, column, 1, span);
    return button;
}
