/*
 * Checks how a list of scenes becomes one view per frame, how long the animation lasts and which
 * scripts are refused. Most tests share a script that turns to a second view and back, with gaps
 * in which the last view must hold. Scene ends are inclusive, which fixes the expected frame
 * counts.
 */
#include <gtest/gtest.h>

#include "plot3d/CameraScript.h"

namespace {

const View kStart{45, 30}, kStop{89.9, -89.9};

CameraScript returning(View start = kStart, View stop = kStop)
{
    // The gap between 120 and 180 belongs to no scene, and the pause names no views, so both
    // depend on the view held from before.
    return {{"rotate", 0, 120, start, stop}, {"rotate", 180, 300, stop, start}, {"pause", 301, 360, {}, {}}};
}

void expect_view(const View& v, double elevation, double azimuth)
{
    EXPECT_NEAR(v.elevation, elevation, 1e-9);
    EXPECT_NEAR(v.azimuth, azimuth, 1e-9);
}

}  // namespace

TEST(CameraScript, InterpolatesStraightOnTheNumbers)
{
    // Halfway: 45 + 44.9 / 2 = 67.45 and 30 - 119.9 / 2 = -29.95.
    expect_view(interpolate_view(60, 120, kStart, kStop), 67.45, -29.95);
    expect_view(interpolate_view(0, 120, kStart, kStop), 45, 30);
    expect_view(interpolate_view(120, 120, kStart, kStop), 89.9, -89.9);
}

// The returning script: 361 frames; the first scene turns to the stop view, frames
// 121..179 hold it, the second turns back, 301..360 hold the start view.
TEST(CameraScript, ReturningScriptHoldsTheLastViewOutsideItsRotations)
{
    const CameraScript script = returning();
    EXPECT_NO_THROW(check_camera_script(script));
    // The last scene ends at frame 360 and counting starts at 0, hence 361.
    EXPECT_EQ(script_total_frames(script), 361);
    expect_view(view_at_frame(script, 0), 45, 30);
    expect_view(view_at_frame(script, 60), 67.45, -29.95);
    for (int i = 120; i <= 180; ++i) expect_view(view_at_frame(script, i), 89.9, -89.9);
    for (int i = 300; i <= 360; ++i) expect_view(view_at_frame(script, i), 45, 30);
    expect_view(view_at_frame(script, 240), 67.45, -29.95);
    EXPECT_EQ(script_total_frames({script.front()}), 121);
}

TEST(CameraScript, EqualViewsNeverMove)
{
    const CameraScript script = returning({20, 10}, {20, 10});
    for (int i = 0; i < 361; ++i) expect_view(view_at_frame(script, i), 20, 10);
}

// The first listed scene decides where scenes overlap; the last scene's end cuts the
// animation, even when an earlier one ends later.
TEST(CameraScript, FirstMatchingSceneDecidesAndTheLastSceneEndsTheAnimation)
{
    const CameraScript script = {{"rotate", 0, 100, View{0, 0}, View{0, 100}},
                                 {"rotate", 50, 60, View{10, 10}, View{20, 20}}};
    EXPECT_EQ(script_total_frames(script), 61);
    // Frame 55 lies in both scenes; the second would give (15, 15).
    expect_view(view_at_frame(script, 55), 0, 55);
    // The result points into the script passed in, so the script must outlive it.
    EXPECT_EQ(scene_for_frame(script, 55), &script[0]);
    EXPECT_EQ(scene_for_frame(script, 101), nullptr);
}

TEST(CameraScript, UnplayableScriptsAreRefused)
{
    EXPECT_THROW(check_camera_script({}), std::invalid_argument);
    // A pause needs a view to hold, either its own, as in the last case, or one left by an earlier
    // scene.
    EXPECT_THROW(check_camera_script({{"pause", 0, 10, {}, {}}}), std::invalid_argument);
    // Equal first and last frames leave a span of 0 to interpolate over.
    EXPECT_THROW(check_camera_script({{"rotate", 5, 5, kStart, kStop}}), std::invalid_argument);
    EXPECT_THROW(check_camera_script({{"rotate", 0, 5, kStart, {}}}), std::invalid_argument);
    EXPECT_NO_THROW(check_camera_script({{"pause", 0, 10, kStart, {}}}));
}
