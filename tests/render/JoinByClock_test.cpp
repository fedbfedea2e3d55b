/*
 * Writes two short EDF recordings with a pause between them, loads both, and switches the join
 * through an advanced settings request. The request is filled from the renderer and handed back to
 * it, and the sample count before and after shows how the files were placed. The recorded status
 * messages tell whether a reload took place.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "render/AdvancedRequest.h"
#include "render/DSADisplay.h"
#include "support/EDFFixture.h"
#include "support/TempDir.h"
#include "support/TestFiles.h"

// "Join by Clock" stored by "Update Settings" loads the files again, placed by the clock.
TEST(JoinByClock, UpdateSettingsRejoinsTheLoadedFiles)
{
    TempDir dir;
    EDFFileSpec fixture_file;
    fixture_file.records = 10;
    fixture_file.channels = {{"L1", 64, constant_signal(5)}};
    write_edf(dir / "a.edf", fixture_file);
    fixture_file.start_s = 15;
    write_edf(dir / "b.edf", fixture_file);
    DSADisplay renderer;
    RecordingBroadcaster status;
    renderer.broadcaster = &status;
    renderer.load_eeg_data(std::vector<std::string>{(dir / "a.edf").string(), (dir / "b.edf").string()});
    ASSERT_NE(renderer.eegData, nullptr);
    // End to end, two files of 10 records make 20 * 64 = 1280 samples.
    EXPECT_EQ(renderer.eegData->totalNumSamples, 20 * 64);

    AdvancedRequest request = initial_advanced_request(renderer);
    EXPECT_FALSE(request.join_by_clock);
    request.join_by_clock = true;
    status.messages.clear();
    ASSERT_TRUE(update_advanced_settings(renderer, request));
    EXPECT_EQ(renderer.processingSettings.file_join, FileJoin::clock);
    ASSERT_NE(renderer.eegData, nullptr);
    // The second file starts at 15 s and runs 10 s, so 5 s lie between the files and the total is
    // 25 * 64 = 1600.
    EXPECT_EQ(renderer.eegData->totalNumSamples, 25 * 64);
    ASSERT_GE(status.messages.size(), 2u);
    EXPECT_EQ(status.messages[0].first, "Updated Advanced Settings");
    EXPECT_EQ(status.messages[1].first, "File Loaded");
    EXPECT_TRUE(initial_advanced_request(renderer).join_by_clock);

    // A press that leaves the join as it is loads nothing again.
    status.messages.clear();
    ASSERT_TRUE(update_advanced_settings(renderer, request));
    EXPECT_EQ(status.messages.size(), 1u);
}
