#pragma once
#include <stdexcept>
#include <string>
#include <string_view>

// Reading the texts of the window's number fields. A text is read whole: blanks
// around it and a sign are allowed, anything else that is not part of the number is
// not. A text that does not read as a number of the field's kind throws FieldError.

// A field whose text is not a number of its kind, or a number outside what the
// operation can hold. what() is "{label}: {reason}".
class FieldError : public std::runtime_error {
public:
    // `complaint` is what the status line says after the quoted text; empty: the reason.
    FieldError(std::string label, std::string text, std::string reason, std::string complaint = {});

    const std::string& label() const { return label_; }    // the field's label, e.g. "Min dB"
    const std::string& text() const { return text_; }      // what was typed
    const std::string& reason() const { return reason_; }  // e.g. expected a number, got "abc"
    // The window's status line: the field, what was typed and what is wrong with it,
    // e.g. `Min dB: "abc" is not a number` or `Smoothing Radius: "-1" is out of range: it
    // must be 0 to 100`.
    std::string status_text() const;

private:
    std::string label_;
    std::string text_;
    std::string reason_;
    std::string complaint_;
};

// A number that reads but lies outside what the operation can hold: the reason is
// "must be {bound}, got \"{text}\"", the status `{label}: "{text}" is out of range: it
// must be {bound}`. `bound` is e.g. "at most 1000000 min" or "0 to 100".
FieldError field_bound_error(std::string_view label, std::string_view text, const std::string& bound);

// A floating-point field: decimal or exponent form ("2.5", "-.5", "1e-3", "+40").
// Only finite numbers are numbers here: "inf", "nan" and "1e999" are refused, since
// no field of the window means anything by them; "1e-400" reads as 0.
double read_real_field(std::string_view label, std::string_view text);

// An integer field: whole numbers only, within int ("18", "-3", "+7"; not "7.0").
int read_integer_field(std::string_view label, std::string_view text);

// A floating-point field stored as a whole number: read as above, then truncated
// toward zero (-40.9 gives -40). Refused when the whole part does not fit an int.
int read_truncated_field(std::string_view label, std::string_view text);
