#pragma once
#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

// Programs run by an argument vector, never through a shell.

// Starts `argv` (argv[0] a path) with standard input from /dev/null and standard
// output and error into `log` (created or emptied). Returns its process id; throws
// std::runtime_error when it cannot be started.
pid_t start_logged(const std::vector<std::string>& argv, const std::filesystem::path& log);

struct ProgramResult {
    int exit_code = -1;  // -1: did not start or ended by a signal
    std::string out, err;
};

// Runs `argv` (argv[0] looked up on PATH when it holds no "/") to its end and keeps
// what it wrote.
ProgramResult run_program(const std::vector<std::string>& argv);

// The program's own executable, for starting it again as a worker.
std::string own_executable();

// Where `name` lies on PATH, or empty.
std::string find_on_path(const std::string& name);
