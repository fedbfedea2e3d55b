// Renders the SVG icon as square PNGs of the given sizes, for the hicolor theme:
//   render_icon ICON.svg OUTDIR SIZE...   writes OUTDIR/SIZExSIZE.png
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cstdio>
#include <cstdlib>
#include <string>

// Loads the SVG once and draws it anew for each size, so small icons come from the shapes and not
// from a shrunken bitmap. The first bad size or failed write ends the run, leaving earlier PNGs in
// place.
int main(int argc, char** argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: render_icon ICON.svg OUTDIR SIZE...\n");
        return 2;
    }
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Qt picks its platform here, so the variable must be set before; offscreen needs no display.
    QGuiApplication app(argc, argv);
    QSvgRenderer renderer{QString::fromLocal8Bit(argv[1])};
    if (!renderer.isValid()) {
        std::fprintf(stderr, "render_icon: cannot read %s\n", argv[1]);
        return 1;
    }
    for (int i = 3; i < argc; ++i) {
        // atoi gives 0 for "abc", which the check below rejects, but reads "48x48" as 48.
        const int size = std::atoi(argv[i]);
        if (size <= 0) {
            std::fprintf(stderr, "render_icon: %s is no size\n", argv[i]);
            return 2;
        }
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        // A new QImage starts with uninitialised pixels, which would show wherever the icon draws
        // nothing.
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter);
        painter.end();
        const std::string path =
            std::string(argv[2]) + "/" + std::to_string(size) + "x" + std::to_string(size) + ".png";
        // save does not create OUTDIR, so a missing directory ends here.
        if (!image.save(QString::fromStdString(path), "PNG")) {
            std::fprintf(stderr, "render_icon: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
