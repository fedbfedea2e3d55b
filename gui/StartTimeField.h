#pragma once
#include <string>
#include <string_view>

class QLineEdit;
class QWidget;

// Reads a floating-point field's text the way the window's number fields accept it:
// optional surrounding blanks and sign, decimal or exponent form. Throws
// std::runtime_error("expected floating-point number but got \"{text}\"") otherwise.
double parse_float_text(std::string_view text);
// A float as the fields show it: shortest round-trip text, "20.0" rather than "20".
std::string format_float_text(double value);

// The main window's start-time entry (minutes). Tabs read it when their buttons are
// pressed; the text is free, so get() is where a non-number is refused.
class StartTimeField {
public:
    explicit StartTimeField(QWidget* parent);

    double get() const;  // throws std::runtime_error when the text is no number
    void set(double minutes);
    QLineEdit* entry() const { return entry_; }

private:
    QLineEdit* entry_;  // owned by the Qt parent
};
