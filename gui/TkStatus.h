#pragma once
#include <iosfwd>
#include <string>

#include "report/StatusBroadcaster.h"

class QLabel;
class QWidget;

// The window's status broadcaster: the message on the status label in the level's
// colour (elided to its width when the label is a StatusLabel, the full text in the
// tooltip) and as a coloured line on the console, whole. "except" turns the label red and
// throws StatusException; a level outside the five changes nothing.
class TkStatus : public StatusBroadcaster {
public:
    TkStatus(QWidget* master, QLabel* tk_label, std::ostream& console);
    void broadcast(const std::string& msg, const std::string& log_level = "info") override;
    void print_line(const std::string& line) override;

private:
    void show(const std::string& msg, const char* colour_name);

    QWidget* master_;
    QLabel* label_;
    std::ostream& console_;
};
