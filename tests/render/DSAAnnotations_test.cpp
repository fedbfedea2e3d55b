// "Show Annotations" on the still DSA image: off, the picture is as before; on, the
// annotations inside the window are marked.
#include <gtest/gtest.h>

#include <QImage>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "render/DSADisplay.h"
#include "render/DSARequest.h"
#include "support/TempDir.h"
#include "support/TestFiles.h"

namespace {
// A 480 x 270 figure over three minutes of a 128 Hz sine, a 2-minute window of
// 2 s epochs, with `annotations` on the recording.
void set_up(DSADisplay& renderer, RecordingBroadcaster& status, EDFAnnotations annotations)
{
    renderer.broadcaster = &status;
    renderer.graphicsSettings.renderSettings.figure_size = {4.8, 2.7};
    renderer.graphicsSettings.renderSettings.dpi = 100;
    renderer.processingSettings.T_slow = 120;
    renderer.processingSettings.T_fast = 2;
    auto rec = std::make_unique<EEGArray>();
    rec->sampleRate = 128;
    std::vector<double> channel(128 * 180);
    for (size_t i = 0; i < channel.size(); ++i) channel[i] = 0.01 * std::sin(0.7 * static_cast<double>(i));
    rec->set_channels({channel});
    rec->totalNumSamples = static_cast<int64_t>(rec->held_channel(0).size());
    rec->annotations = std::move(annotations);
    renderer.eegData = std::move(rec);
}
}  // namespace

TEST(DSAAnnotations, TheBoxMarksTheAnnotationsAndOffLeavesThePictureAsItWas)
{
    TempDir dir;
    RecordingBroadcaster status;
    DSADisplay renderer;
    set_up(renderer, status, {{150, 10.0, "Eyes open"}, {30, std::nullopt, "outside"}});

    DSARequest request = initial_dsa_request(renderer);
    EXPECT_FALSE(request.show_annotations);
    request.start_time = "3";  // the window is 60 to 180 s
    const auto image_with = [&](bool show, const char* name) {
        request.show_annotations = show;
        renderer.outputFileName = (dir / name).string();
        submit_dsa(renderer, request, nullptr);
        EXPECT_EQ(renderer.do_show_annotations, show);
        return QImage(QString::fromStdString(renderer.outputFileName)).convertToFormat(QImage::Format_RGB32);
    };
    const QImage before = image_with(false, "before.png");
    const QImage on = image_with(true, "on.png");
    const QImage off = image_with(false, "off.png");
    ASSERT_FALSE(before.isNull());
    EXPECT_EQ(off, before);
    ASSERT_EQ(on.size(), before.size());
    // Only the columns of the annotation at 150 s differ: 30 s before the right end,
    // that is three quarters of the way across the panel. Find the changed columns.
    int first = on.width(), last = -1;
    for (int x = 0; x < on.width(); ++x)
        for (int y = 0; y < on.height(); ++y)
            if (on.pixel(x, y) != before.pixel(x, y)) {
                first = std::min(first, x);
                last = std::max(last, x);
            }
    ASSERT_GE(last, first);
    EXPECT_GT(first, on.width() / 2);
    EXPECT_LT(last, on.width() * 9 / 10);
}

// A start past the end shows the last window: its markers sit on that window too. With
// the window 60 to 180 s drawn for a start of 10 minutes, the annotation at 150 s was
// placed at 150 - 600 s, outside the panel, and left out; a 2-minute recording showed
// its data at -2..0 and its markers at -20..-18.
TEST(DSAAnnotations, MarkersSitOnTheWindowDrawnWhenTheStartIsPastTheEnd)
{
    TempDir dir;
    RecordingBroadcaster status;
    DSADisplay renderer;
    set_up(renderer, status, {{150, 10.0, "Eyes open"}});

    DSARequest request = initial_dsa_request(renderer);
    request.show_annotations = true;
    const auto image_at = [&](const char* start, const char* name) {
        request.start_time = start;
        renderer.outputFileName = (dir / name).string();
        submit_dsa(renderer, request, nullptr);
        EXPECT_EQ(status.messages.back().first, "Image Generated") << start;
        return QImage(QString::fromStdString(renderer.outputFileName)).convertToFormat(QImage::Format_RGB32);
    };
    const QImage at_end = image_at("3", "end.png");  // the window 60 to 180 s, the last
    const QImage past = image_at("10", "past.png");
    ASSERT_FALSE(at_end.isNull());
    EXPECT_EQ(past, at_end);
    request.show_annotations = false;
    EXPECT_NE(image_at("10", "bare.png"), past);  // the markers are there
}
