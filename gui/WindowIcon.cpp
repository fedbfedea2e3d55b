#include "gui/WindowIcon.h"

#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

QIcon orvanta_icon()
{
    // Drawn here rather than left to Qt's SVG icon plugin, which a system may lack.
    QSvgRenderer renderer(QStringLiteral(":/orvanta/org.orvanta.Orvanta.svg"));
    QIcon icon;
    if (!renderer.isValid()) return icon;
    for (const int size : {16, 24, 32, 48, 64, 128, 256}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter);
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}
