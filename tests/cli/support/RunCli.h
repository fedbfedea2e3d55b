#pragma once
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "support/TestPaths.h"

// One run of the built orvanta-cli: its exit code and what it wrote on standard
// output and standard error, interleaved (standard output alone when standard error
// went to a file).
struct CliRun {
    int exit_code = -1;
    std::string out;
};

inline std::string shell_quoted(const std::string& arg)
{
    std::string q = "'";
    for (const char ch : arg) q += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
    return q + "'";
}

// Standard error goes to `stderr_file` when one is given, else along with standard output.
// `shell_prefix` goes before the program in the shell's command line: variables
// ("NO_COLOR=1 "), a folder to run in ("cd 'dir' && ").
inline CliRun run_orvanta_cli(const std::vector<std::string>& args,
                              const std::filesystem::path& stderr_file = {},
                              const std::string& shell_prefix = {})
{
    std::string command = shell_prefix + shell_quoted(testpaths::cli_program().string());
    for (const auto& a : args) command += ' ' + shell_quoted(a);
    command += stderr_file.empty() ? " 2>&1" : " 2>" + shell_quoted(stderr_file.string());
    CliRun result;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return result;
    char buf[4096];
    size_t got = 0;
    while ((got = std::fread(buf, 1, sizeof buf, pipe)) > 0) result.out.append(buf, got);
    const int status = ::pclose(pipe);
    result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}
