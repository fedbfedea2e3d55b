/*
 * Converts between a field's text and a double, and wraps the line edit that holds the start time.
 * set() writes through format_float_text, while get() parses what the entry holds at that moment,
 * so a bad text typed by the user surfaces as an exception from get().
 */
#include "gui/StartTimeField.h"

#include <QLineEdit>

#include <charconv>
#include <cmath>
#include <stdexcept>

double parse_float_text(std::string_view text)
{
    const auto fail = [&] {
        return std::runtime_error("expected floating-point number but got \"" + std::string(text) + "\"");
    };
    std::string_view s = text;
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    // from_chars takes "-" but not "+".
    if (!s.empty() && s.front() == '+' && (s.size() < 2 || s[1] != '-')) s.remove_prefix(1);
    if (s.empty()) throw fail();
    double value = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    // The end check refuses trailing text: "12abc" yields 12 but stops at the "a", so it fails.
    if (ec != std::errc() || end != s.data() + s.size()) throw fail();
    return value;
}

std::string format_float_text(double value)
{
    char buffer[64];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    std::string text(buffer, ec == std::errc() ? end : buffer);
    // 20 comes out as "20" and gains ".0"; 1e+30 already has an "e" and stays, as do inf and nan.
    if (std::isfinite(value) && text.find_first_of(".e") == std::string::npos) text += ".0";
    return text;
}

StartTimeField::StartTimeField(QWidget* parent) : entry_(new QLineEdit(parent)) {}

double StartTimeField::get() const { return parse_float_text(entry_->text().toStdString()); }

void StartTimeField::set(double minutes)
{
    entry_->setText(QString::fromStdString(format_float_text(minutes)));
}
