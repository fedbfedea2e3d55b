/*
 * Destroys a window while an AtomicOutput is still being written and expects neither its temporary
 * nor its final file on disk.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "files/AtomicOutput.h"
#include "render/DSADisplay.h"
#include "support/TempDir.h"
#include "support/WindowFixture.h"

namespace fs = std::filesystem;

TEST(WindowTemporaries, ClosingTheWindowRemovesAnOutputStillBeingWritten)
{
    TempDir dir;
    auto fixture = std::make_unique<WindowFixture>();
    AtomicOutput output(dir / "big.mp4");  // a video still being written when the window goes
    output.write_all("half a video", 12);
    ASSERT_TRUE(fs::exists(output.temp_path()));
    // `output` is still in scope, so its own destructor cannot be what removes the file.
    fixture.reset();
    EXPECT_FALSE(fs::exists(output.temp_path()));
    EXPECT_FALSE(fs::exists(dir / "big.mp4"));
}
