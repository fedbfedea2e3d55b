#include "gui/StatusLabel.h"

#include <QFontMetrics>
#include <QResizeEvent>

StatusLabel::StatusLabel(QWidget* parent) : QLabel(parent)
{
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
}

void StatusLabel::set_full_text(const QString& text)
{
    full_text_ = text;
    setToolTip(text);
    show_elided();
}

QSize StatusLabel::sizeHint() const
{
    const QSize natural = QLabel::sizeHint();
    return {fontMetrics().averageCharWidth() * 4, natural.height()};
}

QSize StatusLabel::minimumSizeHint() const
{
    const QSize natural = QLabel::minimumSizeHint();
    return {fontMetrics().averageCharWidth() * 4, natural.height()};
}

void StatusLabel::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    show_elided();
}

void StatusLabel::show_elided()
{
    // One line: a message's own line breaks would make the label taller.
    QString line = full_text_;
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    // A label not yet shown has no width of its own: it keeps the whole line until
    // its first resize in the laid-out window.
    const int room = isVisible() ? contentsRect().width() : 0;
    setText(room > 0 ? fontMetrics().elidedText(line, Qt::ElideMiddle, room) : line);
}
