#pragma once
#include <functional>
#include <string>
#include <string_view>

namespace CLI {
class App;
}

// The manual page and the shell completions, read from the same option tables that
// parse the command line, so that neither can drift from `--help`. Commands and
// options in the group "" (hidden) are left out.

// orvanta-cli(1) in man(7) roff: every command with its options, the root's footer
// sections (examples, exit status) as sections of their own.
std::string manual_page(const CLI::App& app, std::string_view date);

// A completion script for "bash", "zsh" or "fish": commands, options, the values of
// options that take one of a set (channels, resolutions, ...), the endings named in
// an output option's help for -o, and EDF/BDF files for the inputs. Throws
// std::invalid_argument for another shell.
std::string completion_script(const CLI::App& app, std::string_view shell);

// Adds `completion SHELL` (prints the script) and the hidden `manual-page` (prints
// the manual page; the build installs its output). `run` as for every command.
void add_documentation_commands(CLI::App& app, std::function<int()>& run);
