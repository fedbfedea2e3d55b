/*
 * Exercises AtomicOutput on a real filesystem: data goes to a temporary file in a private folder
 * beside the target and reaches the target's name at commit(), so a failed write leaves the
 * earlier file whole. Some tests drive the class directly in the order open, write, commit; others
 * go through write_csv_file, whose errors are caught as std::runtime_error. Counting the entries
 * of the test folder afterwards shows whether a temporary stayed behind.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <stdexcept>
#include <string>

#include "files/AtomicOutput.h"
#include "files/CSVTable.h"
#include "files/LiveTemporaries.h"
#include "support/FileSizeLimit.h"
#include "support/TempDir.h"
#include "support/TestFiles.h"

namespace fs = std::filesystem;

namespace {

void write_text(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

// Counts direct children only, so a leftover private folder adds one whatever it holds.
int entries(const fs::path& dir)
{
    int n = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir)) ++n;
    return n;
}

void commit_text(const fs::path& target, const std::string& text)
{
    AtomicOutput output(target);
    output.write_all(text.data(), text.size());
    output.commit();
}

}  // namespace

TEST(AtomicOutput, TemporaryFileLivesInAPrivateFolderWithAnUnguessableName)
{
    TempDir dir;
    // Each output is gone before the next is made, so four different names here mean that a name
    // is not reused once it is free again.
    std::set<std::string> folders;
    for (int i = 0; i < 4; ++i) {
        AtomicOutput output(dir / "dsa.csv");
        const fs::path folder = output.temp_path().parent_path();
        const std::string name = folder.filename().string();
        EXPECT_EQ(folder.parent_path(), dir.path());
        // rfind with position 0 can match only at the start, which makes it a prefix test.
        EXPECT_EQ(name.rfind(".dsa.orvanta-tmp-", 0), 0u) << name;
        EXPECT_EQ(output.temp_path().extension(), ".csv");
        // No process id in the name: nothing another user could work out.
        EXPECT_EQ(name.find(std::to_string(::getpid())), std::string::npos) << name;
        // Only this user may enter: no other user can swap or link the file's name.
        struct stat st {};
        // lstat does not follow links, so a link standing in the folder's place would fail the
        // S_ISDIR check below.
        ASSERT_EQ(::lstat(folder.c_str(), &st), 0);
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        EXPECT_EQ(st.st_mode & 0777, 0700u) << std::oct << st.st_mode;
        EXPECT_EQ(st.st_uid, ::geteuid());
        // What another program is told reaches the same file through our descriptor.
        struct stat by_child {
        }, by_path{};
        ASSERT_EQ(::stat(output.child_path().c_str(), &by_child), 0) << output.child_path();
        ASSERT_EQ(::stat(output.temp_path().c_str(), &by_path), 0);
        // The two paths differ as text; the same inode number shows that they lead to one file.
        EXPECT_EQ(by_child.st_ino, by_path.st_ino);
        EXPECT_EQ(output.child_path().rfind("/proc/", 0), 0u) << output.child_path();
        folders.insert(name);
    }
    EXPECT_EQ(folders.size(), 4u);
    EXPECT_EQ(entries(dir.path()), 0) << "every folder goes with its output";
}

TEST(AtomicOutput, AProgramToldTheChildPathWritesOursEvenWhenTheFolderIsSwapped)
{
    // Another user who can write the parent folder renames our folder away and puts a
    // link to a folder of theirs in its place, with a link to a victim at the file's name.
    TempDir dir;
    fs::create_directory(dir / "theirs");
    write_text(dir / "victim.txt", "victim");
    AtomicOutput output(dir / "video.mp4");
    const fs::path ours = output.temp_path().parent_path();
    // From here temp_path() still gives the old path, but that path now leads into the other
    // user's folder. Only the open descriptor still reaches our file.
    fs::rename(ours, dir / "moved");
    fs::create_symlink(dir / "theirs", ours);
    fs::create_symlink(dir / "victim.txt", dir / "theirs" / output.temp_path().filename());
    {
        // Opening the /proc path reopens the file behind the descriptor, wherever its folder has
        // moved. Opening temp_path() instead would follow both links and truncate victim.txt.
        std::ofstream child(output.child_path(), std::ios::binary | std::ios::trunc);  // as ffmpeg opens it
        child << "our video";
    }
    EXPECT_EQ(read_file(dir / "victim.txt"), "victim");
    EXPECT_EQ(read_file(dir / "moved" / output.temp_path().filename()), "our video");
    // Removes the link itself, not the folder it points to.
    fs::remove(ours);
    output.abort();
}

TEST(AtomicOutput, PlantedLinksAtTemporaryLikeNamesAreNotFollowed)
{
    // Links at every name the earlier scheme (.<stem>.orvanta-tmp-<pid>-<n>) would
    // have used, pointing at a file the writer must not touch.
    TempDir dir;
    const fs::path victim = dir / "victim.txt";
    write_text(victim, "victim");
    // Had the writer opened one of these names without refusing links, the victim would now hold
    // the new table.
    for (int n = 1; n <= 64; ++n)
        fs::create_symlink(victim, dir / (".out.orvanta-tmp-" + std::to_string(::getpid()) + "-" +
                                          std::to_string(n) + ".csv"));
    commit_text(dir / "out.csv", "new table");
    EXPECT_EQ(read_file(victim), "victim");
    EXPECT_FALSE(fs::is_symlink(dir / "out.csv"));
    EXPECT_EQ(read_file(dir / "out.csv"), "new table");
}

TEST(AtomicOutput, ANewFileTakesTheUmaskAReplacedOneKeepsItsPermissionBits)
{
    struct Case {
        mode_t umask;
        int earlier;  // the earlier file's mode, -1 for none
        mode_t expected;
    };
    // With no earlier file the mode is 0666 less the umask: 022 gives 0644 and 077 gives 0600.
    // With an earlier file the umask has no say, so 0644 stays 0644 under 077. A read-only 0444
    // file is replaced too and stays read-only.
    const Case
        cases[] =
            {
                {022, -1, 0644},    {077, -1, 0600},   {022, 0600, 0600}, {077, 0644, 0644},
                {022, 0640, 0640},  {022, 0604, 0604}, {022, 0444, 0444}, {000, 0755, 0755},
                {022, 06755, 0755},  // set-id bits are not carried to new content
            };
    TempDir dir;
    int n = 0;
    for (const Case& c : cases) {
        const fs::path target = dir / ("out" + std::to_string(n++) + ".csv");
        if (c.earlier >= 0) {
            write_text(target, "earlier");
            // Set by chmod because the mode ofstream gives a new file depends on the umask the
            // tests were started with.
            ASSERT_EQ(::chmod(target.c_str(), static_cast<mode_t>(c.earlier)), 0);
        }
        // The umask belongs to the whole process, so it is changed just around the commit and put
        // back before anything can end the test early.
        const mode_t saved = ::umask(c.umask);
        commit_text(target, "x");
        ::umask(saved);
        struct stat st {};
        ASSERT_EQ(::stat(target.c_str(), &st), 0);
        // The mask 07777 takes in the set-id bits, so a 06755 file that kept them would show up
        // here; 0777 would hide it.
        EXPECT_EQ(st.st_mode & 07777, c.expected)
            << std::oct << "umask " << c.umask << ", earlier " << c.earlier << ": " << (st.st_mode & 07777);
        EXPECT_EQ(read_file(target), "x");
    }
    // Written through a link named by the user: the file it points to keeps its bits.
    write_text(dir / "real.csv", "earlier");
    ASSERT_EQ(::chmod((dir / "real.csv").c_str(), 0600), 0);
    // A relative link is resolved from the folder that holds it, not from the current directory.
    fs::create_symlink("real.csv", dir / "link.csv");
    commit_text(dir / "link.csv", "via link");
    struct stat st {};
    ASSERT_EQ(::stat((dir / "real.csv").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(AtomicOutput, ADerivedNameReplacesAPlantedLinkInsteadOfWritingThroughIt)
{
    TempDir dir;
    write_text(dir / "victim.txt", "victim");
    fs::create_symlink(dir / "victim.txt", dir / "case.csv.json");
    // Replace is for names the program derives itself. Without this argument, as in
    // LinkNamedByTheUserIsWrittenThrough, the same call writes to the file behind the link.
    write_csv_file(dir / "case.csv.json", "{}\n", LinkAtTarget::Replace);
    EXPECT_EQ(read_file(dir / "victim.txt"), "victim");
    EXPECT_FALSE(fs::is_symlink(dir / "case.csv.json"));
    EXPECT_EQ(read_file(dir / "case.csv.json"), "{}\n");
    // Folders and pipes are still refused.
    fs::create_directory(dir / "folder.json");
    EXPECT_THROW(write_csv_file(dir / "folder.json", "{}", LinkAtTarget::Replace), std::runtime_error);
    EXPECT_TRUE(fs::is_directory(dir / "folder.json"));
}

TEST(AtomicOutput, LinkNamedByTheUserIsWrittenThrough)
{
    TempDir dir;
    fs::create_directory(dir / "real");
    struct Case {
        const char* link;
        fs::path points_to;  // as stored in the link
        fs::path file;       // the file that must receive the output
    };
    // The dangling link's file does not exist yet and must be created where the link points. The
    // chain takes two steps, chain.csv to absolute.csv to a.csv, so a.csv is written twice, and
    // each text is checked before the next write.
    const Case cases[] = {
        {"absolute.csv", dir / "real" / "a.csv", dir / "real" / "a.csv"},
        {"relative.csv", fs::path("real") / "b.csv", dir / "real" / "b.csv"},
        {"dangling.csv", fs::path("real") / "new.csv", dir / "real" / "new.csv"},
        {"chain.csv", "absolute.csv", dir / "real" / "a.csv"},
    };
    write_text(dir / "real" / "a.csv", "earlier a");
    write_text(dir / "real" / "b.csv", "earlier b");
    for (const Case& c : cases) fs::create_symlink(c.points_to, dir / c.link);
    for (const Case& c : cases) {
        const std::string text = std::string("table via ") + c.link;
        write_csv_file(dir / c.link, text);
        EXPECT_TRUE(fs::is_symlink(dir / c.link)) << c.link;
        // Compares the path as stored, so a link rewritten with its resolved path would fail even
        // though it led to the same file.
        EXPECT_EQ(fs::read_symlink(dir / c.link), c.points_to) << c.link;
        EXPECT_EQ(read_file(c.file), text) << c.link;
    }
    EXPECT_EQ(entries(dir.path()), 5);  // the links and the folder: no temporary left
    // The files a.csv and b.csv, plus new.csv made through the dangling link.
    EXPECT_EQ(entries(dir / "real"), 3);
}

TEST(AtomicOutput, WriteBeyondTheSpaceLeftFailsAndKeepsTheEarlierFile)
{
    TempDir dir;
    const fs::path target = dir / "table.csv";
    write_text(target, "earlier table");
    const std::string big(256 * 1024, '7');
    {
        // The block ends the limit before the checks below. The text is four times the limit, 256
        // KiB against 64 KiB, so the write cannot fit.
        FileSizeLimit limit(64 * 1024);
        try {
            write_csv_file(target, big);
            ADD_FAILURE() << "no error for a write past the limit";
        } catch (const std::runtime_error& e) {
            // The message must name the target the user asked for, not the temporary file on which
            // the write failed.
            EXPECT_EQ(std::string(e.what()).rfind("Unable to write CSV file '" + target.string() + "': ", 0),
                      0u)
                << e.what();
            EXPECT_NE(std::string(e.what()).find("too large"), std::string::npos) << e.what();  // EFBIG
        }
    }
    EXPECT_EQ(read_file(target), "earlier table");
    EXPECT_EQ(entries(dir.path()), 1);
}

TEST(AtomicOutput, UnwritableFolderFailsAtOnceWithTheReason)
{
    try {
        // /proc takes no new files, even from root, so this fails whoever runs the tests. The
        // constructor itself must throw: nothing is written or committed here.
        AtomicOutput output("/proc/orvanta.csv");
        ADD_FAILURE() << "created " << output.temp_path();
    } catch (const OutputWriteError& e) {
        EXPECT_EQ(std::string(e.what()).rfind("Unable to write /proc/orvanta.csv: ", 0), 0u) << e.what();
        EXPECT_FALSE(e.reason().empty());
    }
}

TEST(AtomicOutput, OnlyARegularFileIsReplaced)
{
    TempDir dir;
    fs::create_directory(dir / "folder.csv");
    ASSERT_EQ(::mkfifo((dir / "pipe.csv").c_str(), 0600), 0);
    fs::create_symlink("pipe.csv", dir / "link.csv");
    // The refusal comes from the constructor, before any data is written. link.csv is judged by
    // what it points to, the pipe, so a link does not get round the rule.
    for (const char* name : {"folder.csv", "pipe.csv", "link.csv"}) {
        try {
            AtomicOutput output(dir / name);
            ADD_FAILURE() << "accepted " << name;
        } catch (const OutputWriteError& e) {
            // The reason alone, without the path that what() puts in front of it.
            EXPECT_EQ(e.reason(), "it is not a regular file") << name;
        }
    }
    EXPECT_TRUE(fs::is_directory(dir / "folder.csv"));
    EXPECT_TRUE(fs::is_fifo(dir / "pipe.csv"));
    EXPECT_EQ(entries(dir.path()), 3);
}

TEST(AtomicOutput, LiveTemporariesAreRemovedOnRequestCommittedFilesAreNot)
{
    TempDir dir;
    commit_text(dir / "done.csv", "kept");
    AtomicOutput live(dir / "live.csv");
    live.write_all("half", 4);
    ASSERT_TRUE(fs::exists(live.temp_path()));
    // Called while the output object is still alive, so its file and folder vanish underneath it.
    remove_live_temporaries();  // what the termination-signal handler does
    EXPECT_FALSE(fs::exists(live.temp_path()));
    EXPECT_FALSE(fs::exists(live.temp_path().parent_path())) << "its private folder too";
    EXPECT_EQ(read_file(dir / "done.csv"), "kept");
    // With its temporary gone the output has nothing to put in place, so commit() must report an
    // error rather than seem to succeed.
    EXPECT_THROW(live.commit(), OutputWriteError);
    EXPECT_FALSE(fs::exists(dir / "live.csv"));
}
