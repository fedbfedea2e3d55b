#pragma once
#include <QColor>
#include <QImage>
#include <QStringList>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "figure/Figure.h"
#include "media/Animation.h"
#include "report/ProgressSink.h"
#include "report/StatusBroadcaster.h"

namespace mediatest {

// The program `name` along PATH, as a shell would find it; empty when absent.
std::string find_on_path(const std::string& name);

// Broadcaster that keeps every (message, level) and raises for "except" like the window's.
class RecordingBroadcaster : public StatusBroadcaster {
public:
    void broadcast(const std::string& msg, const std::string& log_level = "info") override;
    std::vector<std::pair<std::string, std::string>> messages;
    std::vector<std::string> texts() const;
    bool said(const std::string& msg) const;
};

// One log of everything a save does, in order: "step 3", "max 5", "bar 3/5".
struct EventLog {
    std::vector<std::string> events;
};

class RecordingProgress : public ProgressSink {
public:
    explicit RecordingProgress(EventLog& log) : log_(log) {}
    void set_bar_max(int64_t new_max) override;
    void update_bar(int64_t i, int64_t n) override;

private:
    EventLog& log_;
};

// A figure whose picture tells its frame: the top-left quarter is frame_colour(frame),
// the bottom-right quarter pure blue, the rest white. A mirrored, flipped or
// channel-swapped frame shows up at once.
class FrameColourFigure : public Figure {
public:
    void paint(QPainter& painter, const QSize& pixels, double dpi) override;
    int64_t frame = -1;
    static QColor frame_colour(int64_t frame);
};

// An animation over `figure` of `frames` frames whose step logs "step i" to `log`
// (when given) and shows frame i.
Animation make_animation(FrameColourFigure& figure, int64_t frames, EventLog* log = nullptr);

// Runs a program with arguments; returns (exit code, standard output + error).
std::pair<int, std::string> run(const std::string& program, const QStringList& args);

struct Probe {
    int video_streams = 0, audio_streams = 0;
    int video_frames = 0;  // counted by decoding
    int width = 0, height = 0;
    double video_duration_s = 0, audio_duration_s = 0, format_duration_s = 0;
    std::string format_name;
};
// ffprobe's view of a media file (ffprobe beside the test's ffmpeg); throws when unreadable.
Probe probe(const std::string& ffprobe, const std::filesystem::path& file);

// Frame `index` of a video decoded by ffmpeg into RGB.
QImage decode_frame(const std::string& ffmpeg, const std::filesystem::path& file, int index);

// Every frame of a video, decoded by ffmpeg into RGB.
std::vector<QImage> decode_all_frames(const std::string& ffmpeg, const std::filesystem::path& file);

// Every frame of a GIF with its delay in ms, and the loop count Qt reads.
struct GIFFrames {
    std::vector<QImage> frames;
    std::vector<int> delays_ms;
    int loop_count = 0;
};
GIFFrames read_gif(const std::filesystem::path& file);

// Colours equal within `tolerance` per channel.
bool near(QColor a, QColor b, int tolerance);
std::string describe(QColor c);

// Changes the working directory for a scope.
class WorkingDirectory {
public:
    explicit WorkingDirectory(const std::filesystem::path& dir);
    ~WorkingDirectory();

private:
    std::filesystem::path previous_;
};

// Names in a folder (files and folders), sorted.
std::vector<std::string> folder_listing(const std::filesystem::path& dir);

// Writes an executable shell script.
void write_script(const std::filesystem::path& path, const std::string& body);

}  // namespace mediatest
