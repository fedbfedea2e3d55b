/*
 * Quotes each word separately before joining, so an empty word still shows up as a pair of quotes
 * and an empty list gives an empty line.
 */
#include "ShellQuote.h"

std::string shell_quoted(const std::string& word)
{
    std::string quoted = "'";
    for (const char ch : word) {
        if (ch == '\'')
            quoted += "'\\''";
        else
            quoted += ch;
    }
    return quoted + "'";
}

std::string shell_command(const std::vector<std::string>& words)
{
    std::string line;
    for (const auto& word : words) {
        if (!line.empty()) line += ' ';
        line += shell_quoted(word);
    }
    return line;
}
