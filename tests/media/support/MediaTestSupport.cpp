/*
 * Drives ffmpeg and ffprobe as outside programs and turns their answers into values that tests
 * compare. A frame step stores its number in the figure, painting turns the number into a colour,
 * and the decoders bring saved pictures back, so a test can tell which frame it sees. Probing and
 * decoding with these programs go through one runner and throw when the program fails. Messages
 * and progress calls are kept in call order, and the folder helpers let a test see what a save
 * leaves behind.
 */
#include "media/support/MediaTestSupport.h"

#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QProcess>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

#include "media/FfmpegDiscovery.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;

namespace mediatest {

std::string find_on_path(const std::string& name)
{
    const auto found = find_on_search_path(FfmpegSearchEnvironment::from_process(), name);
    return found ? found->string() : std::string();
}

void RecordingBroadcaster::broadcast(const std::string& msg, const std::string& log_level)
{
    // Recorded before the throw, so a test can still see the message that raised the error.
    messages.emplace_back(msg, log_level);
    if (log_level == "except") throw StatusException(msg);
}

std::vector<std::string> RecordingBroadcaster::texts() const
{
    std::vector<std::string> out;
    for (const auto& m : messages) out.push_back(m.first);
    return out;
}

bool RecordingBroadcaster::said(const std::string& msg) const
{
    return std::any_of(messages.begin(), messages.end(), [&](const auto& m) { return m.first == msg; });
}

void RecordingProgress::set_bar_max(int64_t new_max)
{
    log_.events.push_back("max " + std::to_string(new_max));
}

void RecordingProgress::update_bar(int64_t i, int64_t n)
{
    log_.events.push_back("bar " + std::to_string(i) + "/" + std::to_string(n));
}

QColor FrameColourFigure::frame_colour(int64_t frame)
{
    // 47 and 360 share no factor, so 360 frames pass before a hue repeats, and neighbours lie 47
    // degrees apart: frame 7 has 329, frame 8 wraps to 16.
    return QColor::fromHsv(static_cast<int>((frame * 47) % 360), 255, 230);
}

void FrameColourFigure::paint(QPainter& painter, const QSize& pixels, double)
{
    const int w = pixels.width(), h = pixels.height();
    painter.fillRect(QRect(0, 0, w, h), Qt::white);
    painter.fillRect(QRect(0, 0, w / 2, h / 2), frame_colour(frame));
    // w - w / 2 takes the odd pixel: a width of 65 splits into 32 and 33, leaving no white edge.
    painter.fillRect(QRect(w / 2, h / 2, w - w / 2, h - h / 2), QColor(0, 0, 255));
}

// The animation keeps pointers to figure and log, so both must outlive it.
Animation make_animation(FrameColourFigure& figure, int64_t frames, EventLog* log)
{
    Animation a;
    a.figure = &figure;
    a.total_frames = frames;
    a.frame_step = [&figure, log](int64_t i) {
        figure.frame = i;
        if (log) log->events.push_back("step " + std::to_string(i));
    };
    return a;
}

std::pair<int, std::string> run(const std::string& program, const QStringList& args)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QString::fromStdString(program), args);
    // After two minutes, or if the program did not start, the code is -1; a crash gives -1 as
    // well.
    if (!p.waitForFinished(120000)) return {-1, "did not finish"};
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAll().toStdString()};
}

Probe probe(const std::string& ffprobe, const fs::path& file)
{
    // -count_frames decodes the streams and so counts real frames. The file: prefix keeps a colon
    // in the name from being read as a protocol.
    const auto [code, out] = run(ffprobe, {"-v", "error", "-count_frames", "-show_streams", "-show_format",
                                           "-of", "json", QString::fromStdString("file:" + file.string())});
    if (code != 0) throw std::runtime_error("ffprobe failed on " + file.string() + ": " + out);
    const QJsonObject root = QJsonDocument::fromJson(QByteArray::fromStdString(out)).object();
    Probe result;
    for (const auto& value : root.value("streams").toArray()) {
        const QJsonObject s = value.toObject();
        const QString type = s.value("codec_type").toString();
        if (type == "video") {
            ++result.video_streams;
            // ffprobe writes counts and durations as JSON strings but width and height as numbers,
            // hence the two ways of reading. An absent field gives 0.
            result.video_frames = s.value("nb_read_frames").toString().toInt();
            result.width = s.value("width").toInt();
            result.height = s.value("height").toInt();
            result.video_duration_s = s.value("duration").toString().toDouble();
        } else if (type == "audio") {
            ++result.audio_streams;
            result.audio_duration_s = s.value("duration").toString().toDouble();
        }
    }
    const QJsonObject format = root.value("format").toObject();
    result.format_duration_s = format.value("duration").toString().toDouble();
    result.format_name = format.value("format_name").toString().toStdString();
    return result;
}

QImage decode_frame(const std::string& ffmpeg, const fs::path& file, int index)
{
    TempDir dir;
    const fs::path png = dir / "frame.png";
    // The comma in eq(n\,5) is escaped because a bare one would start the next filter; n counts
    // from 0.
    const auto [code, out] =
        run(ffmpeg, {"-v", "error", "-i", QString::fromStdString("file:" + file.string()), "-vf",
                     QString("select=eq(n\\,%1)").arg(index), "-frames:v", "1",
                     QString::fromStdString(png.string())});
    if (code != 0) throw std::runtime_error("ffmpeg could not decode " + file.string() + ": " + out);
    QImage image(QString::fromStdString(png.string()));
    return image.convertToFormat(QImage::Format_RGB32);
}

std::vector<QImage> decode_all_frames(const std::string& ffmpeg, const fs::path& file)
{
    TempDir dir;
    const auto [code, out] =
        run(ffmpeg, {"-v", "error", "-i", QString::fromStdString("file:" + file.string()),
                     QString::fromStdString((dir / "f%05d.png").string())});
    if (code != 0) throw std::runtime_error("ffmpeg could not decode " + file.string() + ": " + out);
    std::vector<QImage> frames;
    // The five-digit names sort in frame order: f00002 comes before f00010, where f2 would come
    // after f10.
    for (const auto& name : folder_listing(dir.path()))
        frames.push_back(
            QImage(QString::fromStdString((dir / name).string())).convertToFormat(QImage::Format_RGB32));
    return frames;
}

GIFFrames read_gif(const fs::path& file)
{
    GIFFrames result;
    QImageReader reader(QString::fromStdString(file.string()), "gif");
    result.loop_count = reader.loopCount();
    for (;;) {
        QImage frame = reader.read();
        if (frame.isNull()) break;
        result.frames.push_back(frame.convertToFormat(QImage::Format_RGB32));
        // Asked after read(), so the delay belongs to the frame just read, and both lists keep the
        // same length.
        result.delays_ms.push_back(reader.nextImageDelay());
    }
    return result;
}

bool near(QColor a, QColor b, int tolerance)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

std::string describe(QColor c)
{
    char text[48];
    std::snprintf(text, sizeof text, "(%d, %d, %d)", c.red(), c.green(), c.blue());
    return text;
}

WorkingDirectory::WorkingDirectory(const fs::path& dir) : previous_(fs::current_path())
{
    fs::current_path(dir);
}

WorkingDirectory::~WorkingDirectory()
{
    std::error_code ec;
    // The error_code form does not throw, which a destructor must not do while another error
    // passes through.
    fs::current_path(previous_, ec);
}

std::vector<std::string> folder_listing(const fs::path& dir)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
    // Directory order is unspecified; sorting lets tests compare with fixed lists.
    std::sort(names.begin(), names.end());
    return names;
}

void write_script(const fs::path& path, const std::string& body)
{
    {
        // The inner block closes the file before anyone runs it: Linux refuses to execute a file
        // still open for writing.
        std::ofstream out(path);
        out << "#!/bin/sh\n" << body << "\n";
    }
    fs::permissions(path, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
}

}  // namespace mediatest
