/*
 * Runs find_ffmpeg on small folder trees and compares both the location it returns and the exact
 * console text. The search tries the ffmpeg folder beside the program, then the one below the
 * working directory, then the search path, and the first hit ends it. Each test lays out files in
 * a SearchFixture, turns it into an FfmpegSearchEnvironment and reads the Outcome. The system name
 * is part of that environment, so the Windows and Darwin rules are tested without running on those
 * systems.
 */
#include "media/FfmpegDiscovery.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "support/TempDir.h"

namespace fs = std::filesystem;

namespace {

// A program folder, a working directory and a search path folder, all empty at first.
struct SearchFixture {
    // Must stay declared first: the three paths below are initialised from it, in declaration
    // order.
    TempDir tmp;
    fs::path app = tmp / "app";
    fs::path wd = tmp / "work";
    fs::path bin = tmp / "bin";

    SearchFixture()
    {
        fs::create_directories(app);
        fs::create_directories(wd);
        fs::create_directories(bin);
    }

    // With with_app_folder false the app_folder stays unset: the first place is left out, and the
    // kNotBundled warning with it.
    FfmpegSearchEnvironment env(const std::string& system, bool with_app_folder = true) const
    {
        FfmpegSearchEnvironment e;
        e.system_name = system;
        if (with_app_folder) e.app_folder = app;
        e.working_directory = wd;
        e.search_path = bin.string();
        return e;
    }
};

// The stream is a temporary that closes at the end of its statement, so the permissions are set on
// a finished file. Without executable the owner keeps read and write only.
void make_file(const fs::path& p, bool executable = true)
{
    fs::create_directories(p.parent_path());
    std::ofstream(p) << "#!/bin/sh\n";
    fs::permissions(p, executable ? fs::perms::owner_all : fs::perms::owner_read | fs::perms::owner_write);
}

struct Outcome {
    std::optional<std::string> location;
    std::string console;
};

Outcome search(const FfmpegSearchEnvironment& env)
{
    std::ostringstream console;
    auto location = find_ffmpeg(env, console);
    return {location, console.str()};
}

// Expected when an app folder is given but yields no program; the search then goes on with the
// other places.
const std::string kNotBundled =
    "WARN :: FFMPEG was not installed in this binary. Searching for other FFMPEG installations...\n";
const std::string kNowhere =
    "ERROR :: FFMPEG not found locally and is not installed. Video (MP4) file generation will be disabled. "
    "Install FFMPEG to resolve.\n";

// Last console line after a hit in any of the three places.
std::string found_line(const std::string& location) { return "FFMPEG found at location " + location + "\n"; }

}  // namespace

TEST(FfmpegDiscovery, AppFolderHitPrintsOnlyTheFoundLineAndShadowsTheOtherPlaces)
{
    // The program lies in all three places, so only the search order decides.
    SearchFixture f;
    const fs::path bundled = f.app / "ffmpeg" / "bin" / "ffmpeg";
    make_file(bundled);
    make_file(f.wd / "ffmpeg" / "bin" / "ffmpeg");
    make_file(f.bin / "ffmpeg");

    const auto out = search(f.env("Linux"));
    EXPECT_EQ(out.location, bundled.string());
    EXPECT_EQ(out.console, found_line(bundled.string()));
}

TEST(FfmpegDiscovery, AppFolderWalkTakesAFolderBeforeItsSubfoldersAndSkipsFoldersNamedLikeTheProgram)
{
    {
        SearchFixture f;
        // Both files match by name. The one directly in ffmpeg must win whatever order the
        // directory entries are read in.
        make_file(f.app / "ffmpeg" / "sub" / "ffmpeg");
        make_file(f.app / "ffmpeg" / "ffmpeg");
        EXPECT_EQ(search(f.env("Linux")).location, (f.app / "ffmpeg" / "ffmpeg").string());
    }
    {
        // ffmpeg/ffmpeg is a folder here: the walk goes into it rather than taking it.
        SearchFixture f;
        make_file(f.app / "ffmpeg" / "ffmpeg" / "bin" / "ffmpeg");
        EXPECT_EQ(search(f.env("Linux")).location, (f.app / "ffmpeg" / "ffmpeg" / "bin" / "ffmpeg").string());
    }
    {
        // Windows looks for ffmpeg.exe only.
        SearchFixture f;
        make_file(f.app / "ffmpeg" / "ffmpeg");
        make_file(f.app / "ffmpeg" / "bin" / "ffmpeg.exe");
        const auto out = search(f.env("Windows"));
        EXPECT_EQ(out.location, (f.app / "ffmpeg" / "bin" / "ffmpeg.exe").string());
        EXPECT_EQ(out.console, found_line(*out.location));
    }
}

TEST(FfmpegDiscovery, AppFolderWithoutFfmpegWarnsAndGoesOnWithTheLocalFolder)
{
    SearchFixture f;
    fs::create_directories(f.app / "ffmpeg" / "bin");  // present but empty
    make_file(f.wd / "ffmpeg" / "bin" / "ffmpeg");

    const auto out = search(f.env("Linux"));
    // A local hit is given relative to the working directory, while hits in the app folder and on
    // the search path carry the full path.
    EXPECT_EQ(out.location, "ffmpeg/bin/ffmpeg");
    EXPECT_EQ(out.console, kNotBundled + "INFO :: Found FFMPEG locally. Using FFMPEG at ffmpeg/bin/ffmpeg\n" +
                               found_line("ffmpeg/bin/ffmpeg"));
}

// Windows accepts a match anywhere in its walk, Darwin only ffmpeg/ffmpeg and Linux only
// ffmpeg/bin/ffmpeg, so a layout made for one of the last two is a miss on the other.
TEST(FfmpegDiscovery, LocalFolderRulesPerSystem)
{
    struct Case {
        const char* system;
        std::vector<const char*> files;       // below the working directory
        std::optional<std::string> location;  // none: the WARN line below, then the search path
        const char* searched;
    };
    const Case cases[] = {
        // Windows: the last match of a walk (ffmpeg/ffmpeg.exe comes before ffmpeg/bin/...).
        {"Windows", {"ffmpeg/ffmpeg.exe", "ffmpeg/bin/ffmpeg.exe"}, "ffmpeg/bin/ffmpeg.exe", nullptr},
        {"Windows", {"ffmpeg/bin/ffmpeg", "ffmpeg/readme.txt"}, std::nullopt, "ffmpeg"},
        {"Darwin", {"ffmpeg/ffmpeg"}, "ffmpeg/ffmpeg", nullptr},
        {"Darwin", {"ffmpeg/bin/ffmpeg"}, std::nullopt, "ffmpeg/ffmpeg"},
        {"Linux", {"ffmpeg/bin/ffmpeg"}, "ffmpeg/bin/ffmpeg", nullptr},
        {"Linux", {"ffmpeg/ffmpeg"}, std::nullopt, "ffmpeg/bin/ffmpeg"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.system) + " " + c.files.front());
        SearchFixture f;
        for (const char* file : c.files) make_file(f.wd / file);
        const auto out = search(f.env(c.system, false));
        EXPECT_EQ(out.location, c.location);
        if (c.location) {
            EXPECT_EQ(out.console, "INFO :: Found FFMPEG locally. Using FFMPEG at " + *c.location + "\n" +
                                       found_line(*c.location));
        } else {
            // The search path folder is empty in this fixture, so the global search fails too and
            // kNowhere ends the text.
            EXPECT_EQ(out.console, "WARN :: Searched for FFMPEG at " + std::string(c.searched) +
                                       " but found nothing. Searching globally...\n" + kNowhere);
        }
    }
}

TEST(FfmpegDiscovery, SearchPathTakesTheFirstExecutableFile)
{
    SearchFixture f;
    const fs::path plain = f.tmp / "plain", folder = f.tmp / "folder";
    make_file(plain / "ffmpeg", false);         // not executable
    fs::create_directories(folder / "ffmpeg");  // a folder, not a program
    make_file(f.bin / "ffmpeg");
    make_file(f.tmp / "later" / "ffmpeg");

    auto env = f.env("Linux");
    // Entries are tried from left to right: plain fails the execute test, folder holds a directory
    // of that name, bin gives the hit, and later must not replace it.
    env.search_path =
        plain.string() + ":" + folder.string() + ":" + f.bin.string() + ":" + (f.tmp / "later").string();
    const auto out = search(env);
    const std::string expected = (f.bin / "ffmpeg").string();
    EXPECT_EQ(out.location, expected);
    EXPECT_EQ(out.console, kNotBundled + "INFO :: Found FFMPEG globally. Using FFMPEG at " + expected + "\n" +
                               found_line(expected));
}

TEST(FfmpegDiscovery, WindowsSearchPathIsSemicolonSeparatedAndLooksForTheExe)
{
    SearchFixture f;
    // This name lacks the .exe ending, so the search has to pass over the first entry and go on to
    // the second.
    make_file(f.tmp / "first" / "ffmpeg");
    make_file(f.bin / "ffmpeg.exe", false);  // Windows has no execute bit to test
    auto env = f.env("Windows", false);
    env.search_path = (f.tmp / "first").string() + ";" + f.bin.string();
    EXPECT_EQ(search(env).location, (f.bin / "ffmpeg.exe").string());
}

TEST(FfmpegDiscovery, NowhereGivesTheErrorLine)
{
    SearchFixture f;
    auto with_app = search(f.env("Linux"));
    EXPECT_EQ(with_app.location, std::nullopt);
    // The working directory has no ffmpeg folder at all here, so no "Searched for FFMPEG" line
    // appears. That line comes when the folder exists with the wrong contents, as in
    // LocalFolderRulesPerSystem.
    EXPECT_EQ(with_app.console, kNotBundled + kNowhere);

    auto env = f.env("Darwin", false);
    env.search_path.clear();
    EXPECT_EQ(search(env).console, kNowhere);
}

TEST(FfmpegDiscovery, ProcessEnvironmentNamesTheExecutablesFolder)
{
    const auto env = FfmpegSearchEnvironment::from_process();
    ASSERT_TRUE(env.app_folder.has_value());
    // The folder must hold this test's own executable, so the name has to follow the build target
    // if that is ever renamed.
    EXPECT_TRUE(fs::exists(*env.app_folder / "media_FfmpegDiscovery_test"));
    EXPECT_EQ(env.working_directory, fs::current_path());
    EXPECT_EQ(env.system_name, "Linux");
}
