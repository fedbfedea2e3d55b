/*
 * Exports one plain two-colour figure as PNG, JPG, SVG and PDF, then reads the files back with
 * separate readers and checks size, colours and text. The failure tests plant an earlier file at
 * the target and check that it survives with no temporary beside it. Each test has its own
 * TempDir, so counting the files in it is meaningful. The PDF tests run pdftoppm, pdftotext,
 * pdfinfo and pdfimages, which must be on the path, and one failure case relies on /proc.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QSvgRenderer>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

#include <qcustomplot.h>

#include "figure/JetColormap.h"
#include "figure/StillExport.h"
#include "plot/DSAImageFigure.h"
#include "settings/Resolutions.h"
#include "support/DSATestMatrix.h"
#include "support/FileSizeLimit.h"
#include "support/TempDir.h"
#include "support/TestFiles.h"

namespace fs = std::filesystem;

namespace {

// The unnamed stream is destroyed at the end of the statement, so the text is flushed and the file
// closed before the caller goes on.
void write_text(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

// Files in `dir` other than `keep`.
int other_files(const fs::path& dir, const fs::path& keep = {})
{
    // Paths are compared as spelled, so keep must be built from the same dir. The default empty
    // path equals no entry, so everything is counted. Subfolders count as one entry and are not
    // searched.
    int n = 0;
    for (const auto& entry : fs::directory_iterator(dir))
        if (entry.path() != keep) ++n;
    return n;
}

// Left half of the epochs below the colour range, right half above it.
DSAImageFigure make_figure()
{
    // Values outside the range take the end colours of the jet table, so tests can expect exact
    // levels without knowing the range itself. The step lies at column 240 of 480, far from the
    // columns that are sampled.
    DSAMatrix m = make_dsa_matrix(101, 0.4, 480, -100);
    for (int r = 0; r < m.rows; ++r)
        for (int c = 240; c < 480; ++c) m.at(r, c) = 50;
    return DSAImageFigure(m, DSAPanelSettings{}, 18);
}

bool near_colour(QRgb a, QRgb b, int tolerance)
{
    // Each channel is compared on its own and alpha is ignored. Tolerance 0 asks for equal
    // colours.
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

// The image shows the panel: lowest jet colour in its left quarter, highest in its
// right quarter, white in the corners.
void expect_panel_colours(const QImage& image, int tolerance)
{
    const int y = image.height() / 2;
    // The positions are fractions of the whole image, not of the panel: at 1280 pixels wide they
    // are columns 320 and 896. A layout change that moves the panel must keep both inside their
    // halves.
    const QRgb left = image.pixel(image.width() * 25 / 100, y);
    const QRgb right = image.pixel(image.width() * 70 / 100, y);
    EXPECT_TRUE(near_colour(left, jet_level(0), tolerance)) << std::hex << left;
    EXPECT_TRUE(near_colour(right, jet_level(kJetLevels - 1), tolerance)) << std::hex << right;
    EXPECT_TRUE(near_colour(image.pixel(1, 1), qRgb(255, 255, 255), tolerance));
    EXPECT_TRUE(
        near_colour(image.pixel(image.width() - 2, image.height() - 2), qRgb(255, 255, 255), tolerance));
}

}  // namespace

TEST(StillExport, RasterImagesMeasureFigureSizeTimesDpiAtEveryResolution)
{
    TempDir dir;
    DSAImageFigure figure = make_figure();
    const std::pair<std::string, QSize> expected[] = {
        {"360p (640x360)", {640, 360}},      {"480p (640x480)", {640, 480}}, {"720p (1280x720)", {1280, 720}},
        {"1080p (1920x1080)", {1920, 1080}}, {"2560x1440", {2560, 1440}},    {"4K (3840x2160)", {3840, 2160}},
    };
    for (const auto& [name, size] : expected) {
        RenderSettings settings;
        apply_resolution(settings, name);
        // The same name is used for each resolution, so every pass after the first also replaces a
        // file of another size.
        const fs::path png = dir / "dsa.png";
        export_still(figure, png, settings.figure_size, settings.dpi);
        QImage image(QString::fromStdString(png.string()));
        ASSERT_FALSE(image.isNull()) << name;
        EXPECT_EQ(image.size(), size) << name;
        // PNG is lossless, so no deviation is allowed.
        expect_panel_colours(image, 0);
    }
    // JPG (upper-case ending too): same size, colours within compression noise.
    const fs::path jpg = dir / "dsa.JPG";
    export_still(figure, jpg, FigureSize{16, 9}, 80);
    QImage image(QString::fromStdString(jpg.string()), "JPG");
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(1280, 720));
    expect_panel_colours(image, 12);
}

TEST(StillExport, SvgIsVectorWithTextAndRendersBackAsThePanel)
{
    TempDir dir;
    DSAImageFigure figure = make_figure();
    const fs::path svg = dir / "dsa.svg";
    export_still(figure, svg, FigureSize{16, 9}, 120);

    const std::string text = read_file(svg);
    // The angle brackets tie each label to the whole text of an element; ">0<" is not satisfied by
    // the 0 in ">40<".
    for (const char* label : {">Frequency (Hz)<", ">Time (min)<", ">Power (dB)<", ">40<", ">0<"})
        EXPECT_NE(text.find(label), std::string::npos) << label;
    // A point is 1/72 inch, so 18 * 120 / 72 = 30 pixels.
    EXPECT_NE(text.find("font-family=\"DejaVu Sans\" font-size=\"30\""),
              std::string::npos);                                                     // 18 pt at 120 dpi
    EXPECT_NE(text.find("width=\"406.4mm\" height=\"228.6mm\""), std::string::npos);  // 16 x 9 in
    EXPECT_NE(text.find("<image"), std::string::npos);

    QSvgRenderer renderer(QString::fromStdString(svg.string()));
    ASSERT_TRUE(renderer.isValid());
    // User units are pixels at the export's dpi: 16 * 120 by 9 * 120.
    EXPECT_EQ(renderer.viewBox(), QRect(0, 0, 1920, 1080));
    QImage image(1920, 1080, QImage::Format_RGB32);
    // A new QImage holds uninitialised memory, so it is filled before the SVG is drawn over it.
    image.fill(Qt::white);
    QPainter painter(&image);
    renderer.render(&painter);
    painter.end();
    expect_panel_colours(image, 2);

    // Laid out like the raster image: the frame's top edge on the same row.
    const QImage png = paint_figure(figure, QSize(1920, 1080), 120);
    const int x = 1920 / 4;
    // Walks down one column and returns the first row darker than grey 160, or -1 if there is
    // none. At a quarter of the width, the first dark pixel met from the top has to be the frame
    // for the comparison to mean anything.
    auto first_dark = [x](const QImage& im) {
        for (int y = 0; y < im.height(); ++y)
            if (qGray(im.pixel(x, y)) < 160) return y;
        return -1;
    };
    EXPECT_NEAR(first_dark(image), first_dark(png), 1);
}

TEST(StillExport, PdfPageIsFigureSizeAndRendersThePanel)
{
    TempDir dir;
    DSAImageFigure figure = make_figure();
    const fs::path pdf = dir / "dsa.pdf";
    export_still(figure, pdf, FigureSize{16, 9}, 80);
    // rfind with position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(read_file(pdf).rfind("%PDF", 0), 0u);

    // Rendered back at the figure's dpi: the page is 16 x 9 in, so 1280 x 720 pixels.
    const fs::path prefix = dir / "page";
    // With -singlefile the output is prefix.png, without a page number. execute waits for the
    // program and gives a negative code if it cannot start or crashes.
    const int rc = QProcess::execute(QStringLiteral("pdftoppm"),
                                     {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("80"),
                                      QStringLiteral("-singlefile"), QString::fromStdString(pdf.string()),
                                      QString::fromStdString(prefix.string())});
    ASSERT_EQ(rc, 0) << "pdftoppm failed";
    QImage image(QString::fromStdString(prefix.string() + ".png"));
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(1280, 720));
    expect_panel_colours(image, 3);

    // Text is kept as text: pdftotext finds the labels.
    QProcess text;
    // The "-" sends the text to standard output instead of a file.
    text.start(QStringLiteral("pdftotext"), {QString::fromStdString(pdf.string()), QStringLiteral("-")});
    ASSERT_TRUE(text.waitForFinished(30000));
    const QString words = QString::fromUtf8(text.readAllStandardOutput());
    EXPECT_TRUE(words.contains(QStringLiteral("Frequency (Hz)"))) << words.toStdString();
    EXPECT_TRUE(words.contains(QStringLiteral("Time (min)")));
    EXPECT_TRUE(words.contains(QStringLiteral("Power (dB)")));
}

TEST(StillExport, ReplacesAnExistingFileAndLeavesNoTemporary)
{
    TempDir dir;
    DSAImageFigure figure = make_figure();
    const fs::path png = dir / "dsa.png";
    // The earlier content is no image, so reading back a 640 x 360 picture proves that it was
    // replaced.
    write_text(png, "earlier file");
    export_still(figure, png, FigureSize{16, 9}, 40);
    EXPECT_EQ(QImage(QString::fromStdString(png.string())).size(), QSize(640, 360));
    EXPECT_EQ(other_files(dir.path(), png), 0);
}

TEST(StillExport, FailuresThrowAndLeaveTheEarlierFileAlone)
{
    TempDir dir;
    DSAImageFigure figure = make_figure();
    struct Case {
        fs::path target;
        std::string reason;
    };
    // A regular file used as a parent folder, for the case where the path exists but is not a
    // directory.
    const fs::path file = dir / "not-a-folder";
    write_text(file, "x");
    const Case cases[] = {
        {dir / "dsa.bmp", "Unsupported image format \"bmp\""},
        {dir / "dsa", "Unsupported image format \"\""},
        {dir / "missing" / "dsa.png", "does not exist"},
        {file / "dsa.png", "does not exist"},
        // A folder in which no file can be created, whoever runs the test.
        {fs::path("/proc") / "orvanta-dsa.png", "Unable to write /proc/orvanta-dsa.png"},
    };
    for (const Case& c : cases) {
        // True only for the first two cases, whose folder is the test's own. The others have no
        // usable folder or lie in /proc, so nothing is planted there and the target must simply
        // not exist afterwards.
        const bool existing =
            fs::is_directory(c.target.parent_path()) && c.target.parent_path() == dir.path();
        if (existing) write_text(c.target, "earlier file");
        try {
            export_still(figure, c.target, FigureSize{16, 9}, 40);
            ADD_FAILURE() << "no error for " << c.target;
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
        }
        // The overload with an error code keeps a failed lookup from throwing out of the test.
        std::error_code ec;
        if (existing) {
            EXPECT_EQ(read_file(c.target), "earlier file") << c.target;
        } else {
            EXPECT_FALSE(fs::exists(c.target, ec)) << c.target;
        }
    }
    // Only the earlier files are there: no temporary was left behind.
    EXPECT_EQ(other_files(dir.path()), 3);
}

TEST(StillExport, DiskFullPartWayFailsEveryFormatAndKeepsTheEarlierFile)
{
    // Each format's file at 1080p is several times the limit (the smallest, the PDF of
    // this plain figure, is about 20 kB), so its writer meets the failure part-way
    // through, as on a full disk.
    TempDir dir;
    DSAImageFigure figure = make_figure();
    for (const char* name : {"dsa.png", "dsa.jpg", "dsa.svg", "dsa.pdf"}) {
        const fs::path target = dir / name;
        write_text(target, "earlier file");
        {
            // The inner block destroys the limit before the results are checked. The earlier file
            // is written before it begins.
            FileSizeLimit limit(6 * 1024);
            try {
                export_still(figure, target, FigureSize{16, 9}, 120);
                ADD_FAILURE() << "no error for " << name;
            } catch (const std::runtime_error& e) {
                // The message must begin with the target's own path, so an error that names a
                // temporary file would fail here.
                EXPECT_EQ(std::string(e.what()).rfind("Unable to write " + target.string() + ": ", 0), 0u)
                    << e.what();
            }
        }
        EXPECT_TRUE(read_file(target) == "earlier file") << name;
        EXPECT_EQ(other_files(dir.path(), target), 0) << name;
        // Without this, the next format's count of other files would include this target.
        fs::remove(target);
    }
}

TEST(StillExport, PdfEmbedsThePanelPixelForPixelAndLosslessly)
{
    TempDir dir;
    DSAImageFigure figure = make_figure();
    const fs::path pdf = dir / "dsa.pdf";
    export_still(figure, pdf, FigureSize{16, 9}, 80);
    const QString file = QString::fromStdString(pdf.string());

    // The document reads cleanly: its cross-reference table matches the objects.
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {file});
    ASSERT_TRUE(info.waitForFinished(30000));
    EXPECT_EQ(info.exitCode(), 0);
    // Complaints about a damaged structure go to standard error, so the exit code alone is not
    // enough.
    EXPECT_TRUE(info.readAllStandardError().isEmpty());

    QProcess list;
    list.start(QStringLiteral("pdfimages"), {QStringLiteral("-list"), file});
    ASSERT_TRUE(list.waitForFinished(30000));
    const QStringList lines = QString::fromUtf8(list.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    ASSERT_GE(lines.size(), 3) << lines.join('\n').toStdString();  // header, rule, the images
    // Starts after the header and the rule. simplified() folds the padding into single spaces, so
    // that column 8, counted from 0, is the encoding.
    for (int i = 2; i < lines.size(); ++i) {
        const QStringList columns = lines[i].simplified().split(' ');
        ASSERT_GE(columns.size(), 9);
        // "image" is Flate; "jpeg" would be DCT.
        EXPECT_EQ(columns[8], QStringLiteral("image")) << lines[i].toStdString();
    }

    // The panel's image, taken out of the file, is the raster still's panel exactly
    // (inside the frame, which is drawn over it).
    const QString prefix = QString::fromStdString((dir / "img").string());
    ASSERT_EQ(QProcess::execute(QStringLiteral("pdfimages"), {QStringLiteral("-png"), file, prefix}), 0);
    QImage largest;
    for (const auto& entry : fs::directory_iterator(dir.path())) {
        if (entry.path().filename().string().rfind("img-", 0) != 0) continue;
        QImage im(QString::fromStdString(entry.path().string()));
        // The panel is picked by area, so the order of extraction does not matter. The initial
        // null image has area 0 and loses to the first real one.
        if (im.width() * im.height() > largest.width() * largest.height()) largest = im;
    }
    const QSize pixels(1280, 720);
    const QImage raster = paint_figure(figure, pixels, 80);
    // Read after painting at 1280 x 720, because the rectangle must describe that layout.
    const QRect panel = figure.panel().axis_rect()->rect();
    ASSERT_EQ(largest.size(), panel.size());
    // Drops one pixel on each side, the same border that adjusted(1, 1, -1, -1) removes below.
    // Both sides are converted to RGB32 so that a difference in format cannot decide the result.
    const QImage inside =
        largest.copy(1, 1, panel.width() - 2, panel.height() - 2).convertToFormat(QImage::Format_RGB32);
    EXPECT_TRUE(inside == raster.copy(panel.adjusted(1, 1, -1, -1)).convertToFormat(QImage::Format_RGB32));
}
