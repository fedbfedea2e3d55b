// The CSV tab's two buttons over the start-time field as typed.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "render/CSVRequest.h"
#include "render/DSADisplay.h"
#include "settings/FieldText.h"
#include "support/TempDir.h"
#include "support/TestFiles.h"

namespace fs = std::filesystem;

namespace {
using Messages = RecordingBroadcaster::Messages;
using Submit = void (*)(DSADisplay&, const CSVRequest&);

// One row for each button, so that every rule below is checked on both.
struct Button {
    const char* name;
    Submit submit;
    const char* header;  // the first line of its table
};
const Button kButtons[] = {
    {"Generate DSA CSV", submit_dsa_csv, "Frequency (Hz) \\ Time (min),0.0,"},
    {"Generate Time CSV", submit_time_csv, "Time (s), Amplitude (uV)\n"},
};

// A fresh renderer, status and folder for one press, so nothing carries over between cases. The
// recording is 60 s of a constant value and the window is 10 s, so a start at 0.5 min lies well
// inside it.
struct Press {
    TempDir dir;
    RecordingBroadcaster status;
    DSADisplay renderer;

    explicit Press(const std::string& output)
    {
        auto rec = std::make_unique<EEGArray>();
        rec->sampleRate = 256;
        rec->set_channels(std::vector<std::vector<double>>(4, std::vector<double>(256 * 60, 0.001)));
        rec->totalNumSamples = 256 * 60;
        renderer.eegData = std::move(rec);
        renderer.broadcaster = &status;
        renderer.outputFileName = (dir / output).string();
        renderer.processingSettings.T_slow = 10;
    }
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // button is pressed. Finding it unchanged later proves that the press did not touch the file.
    void put_old_file() const { std::ofstream(renderer.outputFileName) << "earlier file"; }
    std::string output() const { return read_file(renderer.outputFileName); }
};
}  // namespace

TEST(SubmitCSV, EachButtonWritesItsTableForACSVEndingInAnyCase)
{
    for (const auto& button : kButtons) {
        Press press("table.CSV");
        // The spaces around the number are deliberate: the field is read as typed and must accept
        // them.
        button.submit(press.renderer, {" 0.5 "});
        EXPECT_EQ(press.status.messages, (Messages{{"CSV Ouput Written", "success"}})) << button.name;
        // rfind with position 0 matches only at the very start, so this asks whether the output
        // begins with the header.
        EXPECT_EQ(press.output().rfind(button.header, 0), 0u) << button.name;
    }
}

TEST(SubmitCSV, WithoutARecordingOnlyReportsAndReadsNothing)
{
    for (const auto& button : kButtons) {
        Press press("table.csv");
        press.renderer.eegData.reset();
        press.put_old_file();
        // This text would throw a FieldError if it were read, so getting only the status message
        // shows that the recording is checked first.
        button.submit(press.renderer, {"not a number"});
        EXPECT_EQ(press.status.messages, (Messages{{"No Input Data Selected", "error"}})) << button.name;
        EXPECT_EQ(press.output(), "earlier file") << button.name;
    }
}

TEST(SubmitCSV, OtherEndingsAreRefusedBeforeTheStartIsRead)
{
    for (const auto& button : kButtons)
        for (const char* output : {"table", "table.tsv", "table.txt", "table.xlsx", "table.csv.png"}) {
            Press press(output);
            press.put_old_file();
            // "soon" is no number either; an exception here would mean that the start was read
            // before the ending was checked.
            button.submit(press.renderer, {"soon"});
            const std::string ending = press.renderer.get_ouput_file_ending();
            const std::string message =
                "File ending '." + ending + "' is not supported for this button. Try '.csv' instead.";
            EXPECT_EQ(press.status.messages, (Messages{{message, "error"}})) << button.name << " " << output;
            EXPECT_EQ(press.output(), "earlier file");
        }
}

TEST(SubmitCSV, AStartThatIsNoNumberStopsBeforeTheFile)
{
    // Besides plain words, this covers empty and blank fields, "nan", which a number parser may
    // accept, and a decimal comma, which must not be read as 1.
    for (const auto& button : kButtons)
        for (const char* text : {"", "  ", "soon", "nan", "1,5"}) {
            Press press("table.csv");
            press.put_old_file();
            try {
                button.submit(press.renderer, {text});
                ADD_FAILURE() << button.name << " accepted \"" << text << "\"";
            } catch (const FieldError& e) {
                // The exception carries the field's label, so whoever catches it can name the
                // field to the user.
                EXPECT_EQ(e.label(), "Start Time (min)");
            }
            // The error travels as an exception only: the submit function must not also send a
            // status message.
            EXPECT_TRUE(press.status.messages.empty());
            EXPECT_EQ(press.output(), "earlier file");
        }
}

TEST(CSVRequest, InitialRequestHoldsTheStartAsStartUpFillsIt)
{
    DSADisplay renderer;
    // No recording is loaded, so the text comes from what a newly built renderer holds.
    EXPECT_EQ(initial_csv_request(renderer).start_time, "20.0");
}
