// The manual page and the shell completions that orvanta-cli prints from its own option
// tables: every option of --help is on the page, the page renders without warnings,
// and each shell completes commands, options, channels, resolutions and endings.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <string>

#include "support/RunCli.h"
#include "support/TempDir.h"

namespace {
// Gathers the distinct long options of a text. Help texts and the manual page both go through it,
// so the two sets compare name by name however often or in whatever order an option appears.
std::set<std::string> long_options_in(const std::string& text)
{
    // An option counts only at the start or after whitespace, a comma or '[', so "-o,--output"
    // yields --output and "a--b" yields nothing. A lowercase letter must follow the two hyphens,
    // which keeps a ruled line such as "-----" out.
    static const std::regex option(R"((?:^|[\s,\[])(--[a-z][a-z0-9-]*))");
    std::set<std::string> out;
    // Group 1 is the option without the character before it; the whole match would put " --start"
    // and ",--start" in the set as two entries.
    for (std::sregex_iterator it(text.begin(), text.end(), option), end; it != end; ++it)
        out.insert((*it)[1]);
    return out;
}

// Runs a shell command line and returns what it printed (both streams).
std::string shell_output(const std::string& command)
{
    std::string out;
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return out;
    char buf[4096];
    // Reads until fread returns 0, so output longer than the 4096-byte buffer is collected whole.
    size_t got = 0;
    while ((got = std::fread(buf, 1, sizeof buf, pipe)) > 0) out.append(buf, got);
    ::pclose(pipe);
    return out;
}

// The stream is a temporary that ends with its statement, so the text is flushed and closed before
// the path is returned and a shell opens the file.
std::filesystem::path write_file(const std::filesystem::path& path, const std::string& text)
{
    std::ofstream(path) << text;
    return path;
}

// Each name here must answer --help with exit code 0 and have its own .SS heading on the manual
// page. A command absent from this list is not checked.
const std::vector<std::string> kCommands = {"info",        "dsa",    "csv",    "spectrogram",
                                            "annotations", "trends", "remake", "batch"};
}  // namespace

TEST(CommandDocs, TheManualPageHasEveryOptionOfEveryCommandsHelpAndRendersCleanly)
{
    const CliRun page = run_orvanta_cli({"manual-page"});
    ASSERT_EQ(page.exit_code, 0) << page.out;
    // The page's text without roff's font changes, its minus signs as hyphens.
    const std::string text = std::regex_replace(std::regex_replace(page.out, std::regex(R"(\\f[BIRP])"), ""),
                                                std::regex(R"(\\-)"), "-");
    // In the stripped text "\fB\-\-start\fR" has become "\-\-start" and then "--start", the form
    // that long_options_in recognises. On the raw page the option would not be found.
    const std::set<std::string> on_page = long_options_in(text);
    for (const std::string& command : kCommands) {
        const CliRun help = run_orvanta_cli({command, "--help"});
        ASSERT_EQ(help.exit_code, 0) << command;
        const std::set<std::string> options = long_options_in(help.out);
        // With an empty set the loop below would pass without checking anything, so at least two
        // options are required of each help text.
        EXPECT_GT(options.size(), 1u) << command;
        for (const std::string& option : options)
            EXPECT_TRUE(on_page.count(option)) << command << " " << option;
        // Headings are looked up in the raw page, because the .SS macro is roff source.
        EXPECT_NE(page.out.find(".SS " + command), std::string::npos) << command;
    }
    EXPECT_NE(page.out.find(".SH EXIT STATUS"), std::string::npos);
    EXPECT_NE(page.out.find(".SH EXAMPLES"), std::string::npos);
    // The hidden generator itself is not documented.
    EXPECT_EQ(page.out.find("manual\\-page"), std::string::npos);

    TempDir dir;
    const auto file = write_file(dir.path() / "orvanta-cli.1", page.out);
    const std::string warnings = shell_output("MANWIDTH=80 LC_ALL=C.UTF-8 man --warnings -l " +
                                              shell_quoted(file.string()) + " > /dev/null");
    EXPECT_EQ(warnings, "");
}

// Plays the part of interactive bash: it fills the variables a completion function reads, calls
// _orvanta_cli and prints the COMPREPLY array it leaves behind.
TEST(CommandDocs, BashCompletesCommandsOptionsValuesAndEndings)
{
    const CliRun script = run_orvanta_cli({"completion", "bash"});
    ASSERT_EQ(script.exit_code, 0) << script.out;
    TempDir dir;
    const auto file = write_file(dir.path() / "orvanta-cli.bash", script.out);
    // Empty files are enough, since only their names matter here. The mix of endings and of upper
    // and lower case shows which names each position offers.
    for (const char* name : {"case.edf", "CASE2.EDF", "notes.txt", "old.png", "old.csv"})
        write_file(dir.path() / name, "");
    // The words are pasted in as bash source, so '' stands for an empty word under the cursor.
    // COMP_CWORD is the index of the last word: "orvanta-cli dsa ''" has three words, which gives
    // 2. Sorting makes the order of the candidates irrelevant, and tr turns each newline into a
    // space, hence the trailing space in the expected strings.
    const auto complete = [&](const std::string& words) {
        return shell_output("cd " + shell_quoted(dir.path().string()) + " && bash -c " +
                            shell_quoted("source " + file.string() + "; COMP_WORDS=(" + words +
                                         "); COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); _orvanta_cli; "
                                         "printf '%s\\n' \"${COMPREPLY[@]}\" | sort | tr '\\n' ' '"));
    };
    // The rows cover a command prefix, an option prefix, fixed values and file names. The output
    // ending follows the command: dsa offers old.png and csv offers old.csv from the same folder.
    struct Case {
        std::string words, expected;
    } cases[] = {
        {"orvanta-cli sp", "spectrogram "},
        {"orvanta-cli dsa --ch", "--channel "},
        {"orvanta-cli dsa case.edf --channel ''", "L1 L2 R1 R2 "},
        {"orvanta-cli spectrogram case.edf --resolution 1", "1080p 1440p "},
        {"orvanta-cli dsa ''", "CASE2.EDF case.edf "},
        {"orvanta-cli dsa case.edf -o ''", "old.png "},
        {"orvanta-cli csv case.edf --output ''", "old.csv "},
        {"orvanta-cli csv case.edf --table ''", "dsa time "},
    };
    for (const Case& c : cases) EXPECT_EQ(complete(c.words), c.expected) << c.words;
}

TEST(CommandDocs, FishAndZshScriptsParseAndFishCompletesTheSameChoices)
{
    TempDir dir;
    for (const char* name : {"case.edf", "notes.txt", "old.png"}) write_file(dir.path() / name, "");
    const CliRun fish = run_orvanta_cli({"completion", "fish"});
    const CliRun zsh = run_orvanta_cli({"completion", "zsh"});
    ASSERT_EQ(fish.exit_code, 0);
    ASSERT_EQ(zsh.exit_code, 0);
    const auto fish_file = write_file(dir.path() / "orvanta-cli.fish", fish.out);
    const auto zsh_file = write_file(dir.path() / "_orvanta-cli", zsh.out);
    // With -n zsh parses the script without running it and prints only errors, so empty output
    // means the syntax was accepted.
    EXPECT_EQ(shell_output("zsh -n " + shell_quoted(zsh_file.string())), "");
    EXPECT_NE(zsh.out.find("#compdef orvanta-cli"), std::string::npos);

    // fish's complete -C prints the candidates for a command line, each with an optional
    // description after a tab, which cut removes. The line is quoted once for fish and again for
    // the outer shell. A trailing space in it asks for a new word.
    const auto complete = [&](const std::string& line) {
        return shell_output("cd " + shell_quoted(dir.path().string()) + " && fish -c " +
                            shell_quoted("source " + fish_file.string() + "; complete -C " +
                                         shell_quoted(line) + " | cut -f1 | sort | string join ' '"));
    };
    EXPECT_EQ(complete("orvanta-cli dsa case.edf --channel "), "L1 L2 R1 R2\n");
    EXPECT_EQ(complete("orvanta-cli dsa case.edf -o "), "old.png\n");
    EXPECT_EQ(complete("orvanta-cli dsa "), "case.edf\n");
    EXPECT_NE(complete("orvanta-cli tr"), "\n");
}

// The refusal must name the shell that was asked for, as well as return the usage exit code 2.
TEST(CommandDocs, AnUnknownShellIsBadUsage)
{
    const CliRun run = run_orvanta_cli({"completion", "tcsh"});
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_NE(run.out.find("tcsh"), std::string::npos);
}
