/*
 * Checks that create_stl_file turns a DSA window into a binary STL mesh, by reading the written
 * bytes back and comparing size, triangle count and first coordinates. The output ending is tested
 * first, then the terrain is built and written, and the refusal tests rely on that order. A wrong
 * ending is reported as a status message, whereas a start before the recording throws; neither
 * leaves a file.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "render/DSADisplay.h"
#include "support/SyntheticRecording.h"
#include "support/TempDir.h"
#include "support/TestFiles.h"

namespace fs = std::filesystem;

namespace {

using Messages = RecordingBroadcaster::Messages;

// 25 minutes leave room for the starts at minute 21 with a 20-minute window. Channel 0 is a 10 Hz
// tone of 20 uV, given in mV; the others are silent.
std::unique_ptr<EEGArray> make_recording()
{
    return synthetic_recording(256, 256 * 60 * 25, 4, [](int k, size_t i) {
        return k == 0 ? 0.02 * std::sin(2 * M_PI * 10 * static_cast<double>(i) / 256) : 0.0;
    });
}

// renderer points to this object's own status, so a run must stay where it was built.
struct STLRun {
    TempDir dir;
    RecordingBroadcaster status;
    DSADisplay renderer;
    explicit STLRun(const std::string& name)
    {
        renderer.eegData = make_recording();
        renderer.broadcaster = &status;
        status.ignore_saturation_warnings = true;
        renderer.outputFileName = (dir / name).string();
    }
    std::string bytes() const { return read_file(renderer.outputFileName); }
};

// A binary STL has an 80-byte header, then a 4-byte little-endian count. The copy takes the host's
// byte order, so it needs a little-endian machine. Anything shorter than 84 bytes counts as 0
// triangles.
uint32_t triangle_count(const std::string& bytes)
{
    uint32_t n = 0;
    if (bytes.size() >= 84) std::memcpy(&n, bytes.data() + 80, 4);
    return n;
}

}  // namespace

// The defaults: 95800 triangles over the 48480 grid points, a header naming the
// program; an upper-case ending passes the test.
TEST(CreateSTLFile, WritesTheTerrainMeshForAnSTLEndingInAnyCase)
{
    for (const char* name : {"terrain.stl", "TERRAIN.STL"}) {
        STLRun run(name);
        run.renderer.create_stl_file(21);
        EXPECT_EQ(run.status.messages, (Messages{{"STL Ouput Written", "success"}}));
        const std::string bytes = run.bytes();
        // Each of the 100 * 479 grid cells gives two triangles of 50 bytes.
        ASSERT_EQ(bytes.size(), 84u + 50u * 95800u);
        EXPECT_EQ(triangle_count(bytes), 95800u);
        EXPECT_EQ(bytes.rfind("Orvanta", 0), 0u);
        // First triangle: vertices 0, 1, 480 at (0, 0), (1 epoch, 0), (0, 0.4 Hz).
        float v[9];
        // The 12 bytes skipped are the facet normal. v then holds three vertices as x, y, z, so
        // v[3] is the second one's time and v[7] the third one's frequency.
        std::memcpy(v, bytes.data() + 84 + 12, sizeof v);
        EXPECT_FLOAT_EQ(v[0], 0);
        // The 480 points span the full 1200 s, so the step is 1200 / 479 s, in minutes, and not
        // 2.5 s.
        EXPECT_FLOAT_EQ(v[3], static_cast<float>(1200.0 / 479 / 60));
        EXPECT_FLOAT_EQ(v[7], 0.4f);
    }
}

TEST(CreateSTLFile, RefusesAnotherEndingBeforeAnythingElse)
{
    // Only the last ending counts, so ".stl.txt" is refused.
    for (const char* name : {"terrain.stl.txt", "terrain.png", "terrain"}) {
        STLRun run(name);
        run.renderer.eegData.reset();  // the ending is tested before the recording is used
        run.renderer.create_stl_file(21);
        EXPECT_EQ(run.status.messages, (Messages{{"Output file type is not STL. Error.", "error"}})) << name;
        EXPECT_FALSE(fs::exists(run.renderer.outputFileName));
    }
}

// The closed solid keeps the surface first and adds walls and a base.
TEST(CreateSTLFile, ClosedSolidOnRequest)
{
    STLRun run("solid.stl");
    run.renderer.create_stl_file(21, -10, 1, true);
    // The grid's rim has 2 * (100 + 479) = 1158 edges with two wall triangles each, 2316 in all.
    // The base repeats the surface's 95800.
    const uint32_t walls = 2 * 2 * (100 + 479);
    EXPECT_EQ(triangle_count(run.bytes()), 2 * 95800u + walls);
    EXPECT_EQ(run.status.messages, (Messages{{"STL Ouput Written", "success"}}));
}

TEST(CreateSTLFile, StartBeforeTheRecordingThrowsAndWritesNothing)
{
    STLRun run("terrain.stl");
    EXPECT_THROW(run.renderer.create_stl_file(-2), std::exception);
    EXPECT_EQ(run.status.messages, Messages{});
    EXPECT_FALSE(fs::exists(run.renderer.outputFileName));
}
