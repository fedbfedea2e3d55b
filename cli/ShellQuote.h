#pragma once
#include <string>
#include <vector>

// A word for a POSIX shell that the shell reads back as exactly `word`, whatever it
// holds (blanks, quotes, "$", "`", "\", line feeds): single quotes around it, each
// single quote inside written as '\''.
std::string shell_quoted(const std::string& word);

// The words, each quoted, separated by blanks: one command line for a script.
std::string shell_command(const std::vector<std::string>& words);
