#pragma once
#include <QLabel>
#include <QString>

// The window's status line: one line that never asks for more width than its cell
// has, so that a long message (a 300-character output path) never widens the window.
// A text wider than the label is elided in the middle, which keeps both the start of
// the message and the end of a path; the tooltip always holds the full text.
class StatusLabel : public QLabel {
    Q_OBJECT

public:
    explicit StatusLabel(QWidget* parent);

    void set_full_text(const QString& text);
    const QString& full_text() const { return full_text_; }

    // As wide as a few characters: the layout, not the text, decides the width.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void show_elided();

    QString full_text_;
};
