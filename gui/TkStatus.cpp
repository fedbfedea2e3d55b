/*
 * Shows a status message on a Qt label in a colour chosen by its level and writes it to a console
 * stream. broadcast() looks the level up first, updates the label and then either throws or goes
 * on to the console, so the label has changed even when an exception leaves. print_line() leaves
 * the label alone.
 */
#include "gui/TkStatus.h"

#include <QLabel>
#include <QPalette>

#include <ostream>

#include "gui/StatusLabel.h"
#include "report/StatusLevel.h"

namespace {
const char* label_colour(const std::string& log_level)
{
    if (log_level == "info") return "black";
    if (log_level == "success") return "green";
    if (log_level == "warn") return "orange";
    if (log_level == "error" || log_level == "except") return "red";
    return nullptr;
}
}  // namespace

TkStatus::TkStatus(QWidget* master, QLabel* tk_label, std::ostream& console)
    : master_(master), label_(tk_label), console_(console)
{
}

void TkStatus::broadcast(const std::string& msg, const std::string& log_level)
{
    const char* colour_name = label_colour(log_level);
    if (!colour_name) return;
    show(msg, colour_name);
    // Thrown before the console write, so nothing is printed here; WindowOperations::run writes
    // the text to its error stream when it catches this.
    if (log_level == "except") throw StatusException(msg);
    if (const auto colour = console_colour(log_level))
        console_ << coloured_console_line(msg, *colour) << '\n' << std::flush;
}

void TkStatus::print_line(const std::string& line) { console_ << line << '\n' << std::flush; }

void TkStatus::show(const std::string& msg, const char* colour_name)
{
    QPalette palette = label_->palette();
    palette.setColor(QPalette::WindowText, QColor(colour_name));
    label_->setPalette(palette);
    const QString text = QString::fromStdString(msg);
    // The window's status line elides a long text; a plain label shows it as it is.
    if (auto* status_line = qobject_cast<StatusLabel*>(label_))
        status_line->set_full_text(text);
    else
        label_->setText(text);
}
