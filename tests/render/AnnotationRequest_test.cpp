// The annotations table through the renderer, as the window and the CLI reach it.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "render/AnnotationRequest.h"
#include "render/DSADisplay.h"
#include "support/TempDir.h"
#include "support/TestFiles.h"

namespace fs = std::filesystem;
using Messages = RecordingBroadcaster::Messages;

// Four presses on one renderer: no recording, a wrong file ending, a good path and a missing
// folder. The messages are cleared between presses so that each comparison sees one press alone.
TEST(AnnotationRequest, WritesTheRecordingsAnnotationsOrSaysWhyNot)
{
    TempDir dir;
    RecordingBroadcaster status;
    DSADisplay renderer;
    renderer.broadcaster = &status;
    renderer.outputFileName = (dir / "events.csv").string();
    create_annotations_csv(renderer);
    EXPECT_EQ(status.messages, (Messages{{"No Input Data Selected", "error"}}));

    auto rec = std::make_unique<EEGArray>();
    // One text holds a comma and one annotation has no duration, so the table below must show both
    // a quoted field and an empty cell.
    rec->annotations = {{1.5, 2.0, "Eyes, closed"}, {7.0, std::nullopt, "Stim"}};
    renderer.eegData = std::move(rec);
    renderer.outputFileName = (dir / "events.txt").string();
    status.messages.clear();
    create_annotations_csv(renderer);
    EXPECT_EQ(
        status.messages,
        (Messages{{"File ending '.txt' is not supported for this button. Try '.csv' instead.", "error"}}));
    // The refusal must come before the file is opened, or an empty events.txt would be left
    // behind.
    EXPECT_FALSE(fs::exists(dir / "events.txt"));

    renderer.outputFileName = (dir / "events.csv").string();
    status.messages.clear();
    create_annotations_csv(renderer);
    EXPECT_EQ(status.messages, (Messages{{"Annotations CSV Written", "success"}}));
    // The comparison is exact: the missing duration leaves two commas in a row, and no newline
    // follows the last row.
    EXPECT_EQ(read_file(dir / "events.csv"),
              "Onset (s),Duration (s),Text\n1.5,2.0,\"Eyes, closed\"\n7.0,,Stim");

    // A folder that does not exist: the error names the file, nothing is written.
    renderer.outputFileName = (dir / "missing" / "events.csv").string();
    status.messages.clear();
    create_annotations_csv(renderer);
    ASSERT_EQ(status.messages.size(), 1u);
    EXPECT_EQ(status.messages[0].second, "error");
    // Only the file name is looked for, so the rest of the wording may change freely.
    EXPECT_NE(status.messages[0].first.find("events.csv"), std::string::npos);
}
