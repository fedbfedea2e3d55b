#include "gui/GridWidgets.h"

#include <QBoxLayout>
#include <QFont>
#include <QFontMetrics>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>

QString qt_text(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QFont label_font() { return QFont(QStringLiteral("calibre"), 10, QFont::Bold); }

void set_width_in_chars(QLineEdit* entry, int chars)
{
    const QFontMetrics fm(entry->font());
    // Qt's own hint is 17 "x" plus frame and margins; keep its frame part.
    const int frame = std::max(0, entry->sizeHint().width() - fm.horizontalAdvance(QLatin1Char('x')) * 17);
    entry->setFixedWidth(fm.horizontalAdvance(QLatin1Char('0')) * chars + frame);
}

namespace {
// The space between a label and its entry.
constexpr int kLabelGap = 6;
}  // namespace

void set_up_tab_grid(QGridLayout* grid, Qt::Alignment alignment)
{
    // Without spacing a button over columns 1 to 3 ends where the entries end.
    grid->setHorizontalSpacing(0);
    grid->setAlignment(alignment);
}

QLineEdit* add_field_row(QGridLayout* grid, int row, std::string_view label, const std::string& text)
{
    return add_field(grid, row, 1, label, text, kCommonWidth);
}

QLineEdit* add_field(QGridLayout* grid, int row, int column, std::string_view label, const std::string& text,
                     int chars)
{
    QWidget* frame = grid->parentWidget();
    auto* label_widget = new QLabel(qt_text(label), frame);
    label_widget->setFont(label_font());
    label_widget->setContentsMargins(0, 0, kLabelGap, 0);
    grid->addWidget(label_widget, row, column, Qt::AlignLeft | Qt::AlignVCenter);
    auto* entry = new QLineEdit(QString::fromStdString(text), frame);
    set_width_in_chars(entry, chars);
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
    grid->addLayout(box, row, column, 1, span);
    return button;
}
