/*
 * Turns a CLI11 command tree into a roff manual page or a completion script for bash, zsh or fish.
 * The tree is first reduced to plain records of commands and options, leaving out what is hidden,
 * and the writers work from those records, going back to the app only for the root's description
 * and footer. The records hold raw text; each writer escapes it for its own target as it writes.
 * The two commands added at the end print nothing while the line is parsed: they store a job in
 * `run`, which the caller starts after parsing, when the whole tree has been built.
 */
#include "CommandDocs.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <iostream>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "settings/Version.h"

namespace {
// The writers tell the kinds of option apart by what is empty: a non-empty positional goes with
// empty names, and a named option with an empty value is a flag. Code that takes names.front()
// relies on the positional test before it.
struct OptionDoc {
    std::vector<std::string> names;  // "-o", "--output"; empty for a positional
    std::string positional;          // "files" for a positional
    std::string value;               // "FILE", "MIN", ...; empty for a flag
    std::string description;
    // Comes from a set check, or for --resolution from the help text when there is no set.
    std::vector<std::string> choices;  // values of an option that takes one of a set
    // Filled for --output alone, in lower case, since the bash script compares them with a
    // lower-cased file name.
    std::vector<std::string> endings;  // file endings an output option names
    bool required = false;
    // Read for positionals in the manual's synopsis, where it adds "...".
    bool many = false;  // takes several values
};

struct CommandDoc {
    std::string name;
    std::string description;
    // Empty when the command shows the same footer as the root.
    std::string footer;
    std::vector<OptionDoc> options;
};

// CLI11 leaves whatever is in the group "" out of its help; the same test is applied here to
// commands and to options.
bool hidden(const std::string& group) { return group.empty(); }

// CLI11 names a set check's values in the type name: "TEXT:{L1,L2,R1,R2}".
std::vector<std::string> choices_of(const std::string& type_name)
{
    std::vector<std::string> out;
    // When there is no '{', the search for '}' starts at npos and finds nothing either, so text
    // without braces gives an empty list.
    const auto open = type_name.find('{');
    const auto close = type_name.find('}', open);
    if (open == std::string::npos || close == std::string::npos) return out;
    // For "TEXT:{L1,L2}" open is 5 and close is 11, so substr(6, 5) gives "L1,L2".
    std::stringstream list(type_name.substr(open + 1, close - open - 1));
    for (std::string item; std::getline(list, item, ',');) {
        // An item of spaces alone has no first other character, so the erase up to npos empties it
        // and the next line drops it.
        item.erase(0, item.find_first_not_of(' '));
        if (!item.empty()) out.push_back(item);
    }
    return out;
}

// Keeps what stands before the first colon: "TEXT:{L1,L2}" gives "TEXT" and "FILE" stays whole. An
// empty result becomes "VALUE", because an empty value would mark the option as a flag.
std::string value_name(const std::string& type_name)
{
    const auto colon = type_name.find(':');
    std::string name = type_name.substr(0, colon);
    return name.empty() ? "VALUE" : name;
}

std::vector<std::string> endings_named_in(const std::string& description)
{
    // Whole words in any case, so ".PNG" matches and "jsonl" does not. An output format missing
    // from this pattern is not offered by the completions, even if the help names it.
    static const std::regex ending(R"(\b(png|jpg|svg|pdf|mp4|gif|csv|stl|json)\b)", std::regex::icase);
    std::vector<std::string> out;
    for (std::sregex_iterator it(description.begin(), description.end(), ending), end; it != end; ++it) {
        std::string e = it->str();
        std::transform(e.begin(), e.end(), e.begin(), [](unsigned char c) { return char(std::tolower(c)); });
        // Keeps the order of first mention: "PNG, svg or png" gives png, svg.
        if (std::find(out.begin(), out.end(), e) == out.end()) out.push_back(e);
    }
    return out;
}

std::vector<std::string> resolutions_named_in(const std::string& description)
{
    // Matches 720p, 1080p or 4K as whole words. "1920x1080" has no p and "24k" has a digit too
    // many, so neither counts.
    static const std::regex resolution(R"(\b(\d{3,4}p|\d[kK])\b)");
    std::vector<std::string> out;
    for (std::sregex_iterator it(description.begin(), description.end(), resolution), end; it != end; ++it)
        out.push_back(it->str());
    return out;
}

// Names are stored with their dashes, short ones first, so names.front() is the short form when
// there is one.
OptionDoc option_doc(const CLI::Option& option)
{
    OptionDoc doc;
    for (const auto& s : option.get_snames()) doc.names.push_back("-" + s);
    for (const auto& l : option.get_lnames()) doc.names.push_back("--" + l);
    // An option that has dashed names as well as a positional one is treated as named, which keeps
    // the two fields exclusive.
    if (doc.names.empty()) doc.positional = option.get_name(true);
    doc.description = option.get_description();
    doc.required = option.get_required();
    doc.many = option.get_items_expected_max() > 1;
    // CLI11 gives a flag the type size 0. Its value, choices and endings stay empty, and the
    // writers take the empty value to mean that no argument follows.
    if (option.get_type_size() != 0) {
        doc.value = value_name(option.get_type_name());
        doc.choices = choices_of(option.get_type_name());
        const auto named = [&](const char* n) {
            return std::find(doc.names.begin(), doc.names.end(), n) != doc.names.end();
        };
        if (named("--output")) doc.endings = endings_named_in(doc.description);
        // The resolution's short forms are listed in its help; its check takes menu names too.
        if (named("--resolution") && doc.choices.empty()) doc.choices = resolutions_named_in(doc.description);
    }
    return doc;
}

std::vector<OptionDoc> options_of(const CLI::App& app)
{
    std::vector<OptionDoc> out;
    for (const CLI::Option* option : app.get_options()) {
        if (hidden(option->get_group())) continue;
        out.push_back(option_doc(*option));
    }
    return out;
}

std::vector<CommandDoc> commands_of(const CLI::App& app)
{
    std::vector<CommandDoc> out;
    // The filter is needed although it accepts everything: without one, CLI11 returns the
    // subcommands used on the parsed command line, not those that were registered.
    for (const CLI::App* sub : app.get_subcommands([](const CLI::App*) { return true; })) {
        if (hidden(sub->get_group())) continue;
        // A command without a footer of its own shows the root's; the page has that once.
        const std::string footer = sub->get_footer() == app.get_footer() ? "" : sub->get_footer();
        out.push_back({sub->get_name(), sub->get_description(), footer, options_of(*sub)});
    }
    return out;
}

// --- roff ------------------------------------------------------------------

std::string roff_text(const std::string& text)
{
    std::string out;
    bool line_start = true;
    for (char c : text) {
        // A dot or an apostrophe at the start of a line would make roff read it as a request. The
        // zero-width \& moves it off the first column, so ".csv" becomes "\&.csv".
        if (line_start && (c == '.' || c == '\'')) out += "\\&";
        if (c == '\\')
            out += "\\e";
        else if (c == '-')
            out += "\\-";
        else
            out += c;
        line_start = c == '\n';
    }
    return out;
}

// Lines kept as they are (examples, tables), each begun so that roff never reads it
// as a request.
std::string roff_verbatim(const std::string& text)
{
    std::string out = ".nf\n";
    std::stringstream lines(text);
    for (std::string line; std::getline(lines, line);) out += "\\&" + roff_text(line) + "\n";
    return out + ".fi\n";
}

// Returns finished roff that must not be escaped again. Names -o and --output with the value FILE
// give "\fB\-o\fR, \fB\-\-output\fR \fIFILE\fR".
std::string option_heading(const OptionDoc& o)
{
    std::string head;
    if (!o.positional.empty()) return "\\fI" + roff_text(o.positional) + "\\fR";
    for (size_t i = 0; i < o.names.size(); ++i)
        head += (i ? ", " : "") + ("\\fB" + roff_text(o.names[i]) + "\\fR");
    if (!o.value.empty()) head += " \\fI" + roff_text(o.value) + "\\fR";
    return head;
}

// Builds the sentence as plain text and escapes it in one go at the end. "Channel" with the
// choices L1 and R1, when required, reads "Channel (one of: L1 R1). Required."
std::string option_body(const OptionDoc& o)
{
    std::string body = o.description;
    if (!o.choices.empty()) {
        body += " (one of:";
        for (const auto& c : o.choices) body += " " + c;
        body += ")";
    }
    // Adds the full stop that is missing before "Required.", and no second one when the
    // description already ends in one.
    if (o.required) body += body.empty() || body.back() == '.' ? " Required." : ". Required.";
    return roff_text(body);
}

// The root footer's paragraphs headed "Examples:" or "Exit status:" become sections.
void footer_sections(std::ostream& out, const std::string& footer)
{
    // Collects lines into body until the next known heading. Lines before the first heading go
    // under NOTES, and a paragraph with another heading stays in the section it follows.
    std::stringstream lines(footer);
    std::string section, body;
    auto flush = [&] {
        // A section without text gets no heading, so an empty footer prints nothing.
        if (body.find_first_not_of(" \n") == std::string::npos) return;
        if (section.empty()) {
            out << ".SH NOTES\n" << roff_verbatim(body);
        } else {
            out << ".SH " << roff_text(section) << "\n" << roff_verbatim(body);
        }
        body.clear();
    };
    for (std::string line; std::getline(lines, line);) {
        const std::smatch m = [&] {
            std::smatch r;
            // The heading must start the line. "Exit status: 0 the output was written" gives "Exit
            // status" and the rest, which becomes the section's first line. The match points into
            // line, so it may not outlive this turn of the loop.
            std::regex_match(line, r, std::regex(R"(^(Examples|Exit status|Exit codes)\s*:\s*(.*)$)"));
            return r;
        }();
        if (!m.empty()) {
            // Must come before section changes, since flush writes the collected body under the
            // old heading.
            flush();
            section = m[1].str();
            std::transform(section.begin(), section.end(), section.begin(),
                           [](unsigned char c) { return char(std::toupper(c)); });
            if (!m[2].str().empty()) body += m[2].str() + "\n";
            continue;
        }
        body += line + "\n";
    }
    // No heading follows the last section, so it is written here.
    flush();
}

// --- shells ----------------------------------------------------------------

std::string joined(const std::vector<std::string>& items, const std::string& separator)
{
    std::string out;
    for (size_t i = 0; i < items.size(); ++i) out += (i ? separator : "") + items[i];
    return out;
}

// Single-quoted for sh, bash and zsh.
std::string sh_quote(const std::string& text)
{
    // A quote cannot be escaped inside single quotes, so each one closes the string, adds \' and
    // opens it again: it's becomes 'it'\''s'.
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// Without a newline, find gives npos and the whole text is returned.
std::string first_line(const std::string& text) { return text.substr(0, text.find('\n')); }

// The generated function looks for the first word that is a command name. Without one it offers
// the commands; with one, a preceding option that takes a value decides first, then a word
// starting with a dash gets the option names, and anything else gets input files.
std::string bash_script(const std::vector<CommandDoc>& commands)
{
    std::ostringstream s;
    // The helper sets COMPREPLY to the matching folders and then appends files by ending. IFS is a
    // newline so that names with spaces stay whole, and the loop reads from a process substitution
    // because a pipe would run it in a subshell and lose what it appends.
    s << "# bash completion for orvanta-cli " << kOrvantaVersion << " (made by orvanta-cli completion bash)\n"
      << "_orvanta_cli_files() {\n"
      << "    local cur=$1; shift\n"
      << "    local IFS=$'\\n' f e\n"
      << "    compopt -o filenames 2>/dev/null\n"
      << "    COMPREPLY=( $(compgen -d -- \"$cur\") )\n"
      << "    while read -r f; do\n"
      << "        for e in \"$@\"; do\n"
      << "            if [[ ${f,,} == *.\"$e\" ]]; then COMPREPLY+=( \"$f\" ); break; fi\n"
      << "        done\n"
      << "    done < <(compgen -f -- \"$cur\")\n"
      << "}\n"
      << "_orvanta_cli() {\n"
      << "    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]} command= i\n"
      << "    for ((i = 1; i < COMP_CWORD; i++)); do\n"
      << "        case ${COMP_WORDS[i]} in\n"
      << "            " <<
        [&] {
            // Joined with "|" the names form one case pattern, such as info|dsa|csv.
            std::vector<std::string> names;
            for (const auto& c : commands) names.push_back(c.name);
            return joined(names, "|");
        }()
      << ") command=${COMP_WORDS[i]}; break ;;\n"
      << "        esac\n"
      << "    done\n"
      << "    if [[ -z $command ]]; then\n"
      << "        COMPREPLY=( $(compgen -W " << sh_quote([&] {
             // The records cover the commands' options, not the root's, so --help and --version
             // are written by hand here, in the other two scripts and in the manual page. A new
             // root option has to be added in each.
             std::vector<std::string> names{"--help", "--version"};
             for (const auto& c : commands) names.push_back(c.name);
             return joined(names, " ");
         }())
      << " -- \"$cur\") )\n"
      << "        return\n"
      << "    fi\n"
      << "    case $command in\n";
    for (const auto& c : commands) {
        std::vector<std::string> all_names;
        std::vector<std::string> inputs;
        s << "    " << c.name << ")\n        case $prev in\n";
        for (const auto& o : c.options) {
            for (const auto& n : o.names) all_names.push_back(n);
            if (!o.positional.empty()) continue;
            // A flag takes no argument, so it gets no branch and the word after it is completed as
            // usual.
            if (o.value.empty()) continue;
            s << "            " << joined(o.names, "|") << ") ";
            // The most specific source wins: a set of values, then the endings, then a plain file
            // name. Other values get an empty reply.
            if (!o.choices.empty())
                s << "COMPREPLY=( $(compgen -W " << sh_quote(joined(o.choices, " ")) << " -- \"$cur\") )";
            else if (!o.endings.empty())
                s << "_orvanta_cli_files \"$cur\" " << joined(o.endings, " ");
            else if (o.value == "FILE" || o.value == "PATH")
                s << "_orvanta_cli_files \"$cur\" json";
            else
                s << "COMPREPLY=()";
            // The return keeps input files and option names from being offered as this option's
            // value.
            s << "; return ;;\n";
        }
        s << "        esac\n";
        s << "        if [[ $cur == -* ]]; then\n"
          << "            COMPREPLY=( $(compgen -W " << sh_quote(joined(all_names, " "))
          << " -- \"$cur\") )\n"
          << "        else\n";
        const bool record_input = c.name == "remake";
        s << "            _orvanta_cli_files \"$cur\" " << (record_input ? "json" : "edf bdf") << "\n"
          << "        fi ;;\n";
    }
    s << "    esac\n"
      << "}\n"
      << "complete -F _orvanta_cli orvanta-cli\n";
    return s.str();
}

// A zsh _arguments item's description: no brackets or colons, quoted for the shell.
std::string zsh_description(const std::string& text)
{
    std::string out;
    // In an _arguments item, brackets enclose the description and colons separate the fields, so
    // these characters are swapped for harmless ones.
    for (char c : first_line(text)) {
        if (c == '[' || c == ']')
            out += c == '[' ? '(' : ')';
        else if (c == ':')
            out += ',';
        else
            out += c;
    }
    return out;
}

std::string zsh_action(const OptionDoc& o, const std::string& command)
{
    // Choices come before the positional test, so the shell argument of `completion` is offered
    // its three names and not recordings.
    if (!o.choices.empty()) return "(" + joined(o.choices, " ") + ")";
    if (!o.endings.empty()) return "_files -g \"*.(" + joined(o.endings, "|") + ")\"";
    if (!o.positional.empty())
        return command == "remake" ? "_files -g \"*.json\"" : "_files -g \"*.(edf|EDF|bdf|BDF)\"";
    if (o.value == "FILE" || o.value == "PATH") return "_files";
    // To _arguments, a single space means that a value is expected but nothing can be offered for
    // it.
    return " ";
}

std::string zsh_script(const std::vector<CommandDoc>& commands)
{
    std::ostringstream s;
    // The #compdef tag has to be the first line for zsh's completion system to register the file.
    s << "#compdef orvanta-cli\n"
      << "# zsh completion for orvanta-cli " << kOrvantaVersion << " (made by orvanta-cli completion zsh)\n"
      << "_orvanta_cli() {\n"
      << "    local -a commands\n"
      << "    commands=(\n";
    // _describe splits each entry at the colon into the name and its description.
    for (const auto& c : commands)
        s << "        " << sh_quote(c.name + ":" + zsh_description(c.description)) << "\n";
    // Dropping the program name makes the command the first word, as _arguments expects; CURRENT
    // has to go down with it, from 3 to 2 for the word after the command. The command is read from
    // words[2] before the shift.
    s << "    )\n"
      << "    if (( CURRENT == 2 )); then\n"
      << "        _describe -t commands 'orvanta-cli command' commands\n"
      << "        _arguments '--help[Print help]' '--version[Print the version]'\n"
      << "        return\n"
      << "    fi\n"
      << "    local command=$words[2]\n"
      << "    shift words\n"
      << "    (( CURRENT-- ))\n"
      << "    case $command in\n";
    for (const auto& c : commands) {
        s << "    " << c.name << ")\n        _arguments -s";
        for (const auto& o : c.options) {
            std::string item;
            const std::string desc = zsh_description(o.description);
            if (!o.positional.empty()) {
                // The leading "*" lets the item apply to all remaining arguments.
                item = "*:" + (desc.empty() ? o.positional : desc) + ":" + zsh_action(o, c.name);
            } else {
                // The list in parentheses stops zsh from offering an option again once one of its
                // forms has been given.
                const std::string names = o.names.size() > 1 ? "(" + joined(o.names, " ") + ")" : "";
                for (const auto& n : o.names) {
                    // For example (-o --output)-o[Output file]:FILE: followed by the action. A
                    // flag ends after the bracket.
                    std::string one = names + n + "[" + desc + "]";
                    if (!o.value.empty()) one += ":" + o.value + ":" + zsh_action(o, c.name);
                    // The whole item is quoted as one word, because it holds spaces, parentheses
                    // and the double quotes of a file pattern.
                    s << " \\\n            " << sh_quote(one);
                }
                continue;
            }
            s << " \\\n            " << sh_quote(item);
        }
        s << " ;;\n";
    }
    s << "    esac\n"
      << "}\n"
      << "_orvanta_cli \"$@\"\n";
    return s.str();
}

// Single-quoted for fish, where only \ and ' are special inside quotes.
std::string fish_quote(const std::string& text)
{
    std::string out = "'";
    for (char c : text) {
        if (c == '\\' || c == '\'') out += '\\';
        out += c;
    }
    return out + "'";
}

std::string fish_script(const std::vector<CommandDoc>& commands)
{
    std::ostringstream s;
    std::vector<std::string> names;
    for (const auto& c : commands) names.push_back(c.name);
    // The ending pattern is escaped twice, for C++ and for fish's double quotes, and reaches the
    // regex as \.(edf|bdf)$ for the arguments edf and bdf. The bare -f turns off file completion
    // for the program, so files appear only where a later line asks for them.
    s << "# fish completion for orvanta-cli " << kOrvantaVersion << " (made by orvanta-cli completion fish)\n"
      << "# Folders, and the files whose ending (any case) is one of the arguments.\n"
      << "function __orvanta_cli_files\n"
      << "    set -l endings (string join '|' -- $argv)\n"
      << "    for p in (commandline -ct)*\n"
      << "        if test -d $p\n"
      << "            echo $p/\n"
      << "        else if string match -qri -- \"\\\\.($endings)\\$\" $p\n"
      << "            echo $p\n"
      << "        end\n"
      << "    end\n"
      << "end\n"
      << "complete -c orvanta-cli -f\n"
      << "complete -c orvanta-cli -n __fish_use_subcommand -l help -d 'Print help'\n"
      << "complete -c orvanta-cli -n __fish_use_subcommand -l version -d 'Print the version'\n";
    // The condition holds until a subcommand has been typed, so command names are not offered
    // after one.
    for (const auto& c : commands)
        s << "complete -c orvanta-cli -n __fish_use_subcommand -a " << c.name << " -d "
          << fish_quote(first_line(c.description)) << "\n";
    for (const auto& c : commands) {
        // Limits each rule to its own command, since fish keeps the rules of the whole program in
        // one list.
        const std::string when = "-n " + fish_quote("__fish_seen_subcommand_from " + c.name);
        for (const auto& o : c.options) {
            if (!o.positional.empty()) {
                const std::string suffixes =
                    c.name == "remake" ? "(__orvanta_cli_files json)" : "(__orvanta_cli_files edf bdf)";
                // -k keeps the helper's order instead of sorting the candidates.
                s << "complete -c orvanta-cli " << when << " -ka " << fish_quote(suffixes) << "\n";
                continue;
            }
            s << "complete -c orvanta-cli " << when;
            for (const auto& n : o.names)
                s << (n.rfind("--", 0) == 0 ? " -l " + n.substr(2) : " -s " + n.substr(1));
            // -x requires a value and offers no files, and -r with -F requires one and brings file
            // completion back despite the -f above. A flag gets none of these.
            if (!o.value.empty()) {
                if (!o.choices.empty()) {
                    s << " -xa " << fish_quote(joined(o.choices, " "));
                } else if (!o.endings.empty()) {
                    s << " -xka " << fish_quote("(__orvanta_cli_files " + joined(o.endings, " ") + ")");
                } else if (o.value == "FILE" || o.value == "PATH") {
                    s << " -rF";
                } else {
                    s << " -x";
                }
            }
            s << " -d " << fish_quote(first_line(o.description)) << "\n";
        }
    }
    return s.str();
}
}  // namespace

// The literals here are already roff, with their dashes escaped by hand; text from the records
// goes through roff_text or a function that calls it.
std::string manual_page(const CLI::App& app, std::string_view date)
{
    std::ostringstream out;
    const std::vector<CommandDoc> commands = commands_of(app);
    out << ".TH ORVANTA\\-CLI 1 \"" << date << "\" \"orvanta\\-cli " << kOrvantaVersion
        << "\" \"User Commands\"\n"
        << ".SH NAME\n"
        << "orvanta\\-cli \\- turn frontal EEG recordings (EDF, BDF) into density spectral arrays, headless\n"
        << ".SH SYNOPSIS\n";
    for (const auto& c : commands) {
        out << ".B orvanta\\-cli\n.B " << roff_text(c.name) << "\n";
        std::string args;
        // The synopsis names the positionals and the required options; the other options are
        // covered by [OPTIONS].
        for (const auto& o : c.options) {
            if (!o.positional.empty())
                args += " \\fI" + roff_text(o.positional) + "\\fR" + (o.many ? "..." : "");
            else if (o.required)
                args += " \\fB" + roff_text(o.names.front()) + "\\fR \\fI" + roff_text(o.value) + "\\fR";
        }
        // Drops the space before the first argument, as roff breaks the line at a leading space.
        // The test is needed because substr(1) on an empty string throws.
        out << args.substr(args.empty() ? 0 : 1) << "\n[\\fIOPTIONS\\fR]\n.br\n";
    }
    out << ".B orvanta\\-cli\n\\fB\\-\\-help\\fR | \\fB\\-\\-version\\fR\n"
        << ".SH DESCRIPTION\n"
        << roff_text(app.get_description()) << "\n"
        << ".PP\nEvery command also takes \\fB\\-h\\fR, \\fB\\-\\-help\\fR, which prints its options.\n"
        << ".SH COMMANDS\n";
    for (const auto& c : commands) {
        out << ".SS " << roff_text(c.name) << "\n" << roff_text(c.description) << "\n";
        for (const auto& o : c.options) {
            // Left out for each command because the DESCRIPTION section says it once for them all.
            if (std::find(o.names.begin(), o.names.end(), "--help") != o.names.end()) continue;
            // .TP takes the next line as the tag, so the heading has to stay on one line.
            out << ".TP\n" << option_heading(o) << "\n" << option_body(o) << "\n";
        }
        if (!c.footer.empty()) out << ".PP\n" << roff_verbatim(c.footer);
    }
    footer_sections(out, app.get_footer());
    out << ".SH SEE ALSO\n.BR orvanta (1),\n.BR ffmpeg (1)\n";
    return out.str();
}

std::string completion_script(const CLI::App& app, std::string_view shell)
{
    const std::vector<CommandDoc> commands = commands_of(app);
    if (shell == "bash") return bash_script(commands);
    if (shell == "zsh") return zsh_script(commands);
    if (shell == "fish") return fish_script(commands);
    // The `completion` command checks its argument while parsing, so this is reached by a direct
    // call with another name.
    throw std::invalid_argument("no completion for the shell '" + std::string(shell) + "'");
}

// Both app and run are captured by reference and must outlive the parse and the stored job.
void add_documentation_commands(CLI::App& app, std::function<int()>& run)
{
    // CLI11 writes the parsed value through a reference after this function has returned. The
    // callback holds a share of the string and so keeps it alive, and the job takes its own.
    auto shell = std::make_shared<std::string>();
    auto* completion =
        app.add_subcommand("completion", "Print the shell completion script for bash, zsh or fish");
    completion->add_option("shell", *shell, "The shell")
        ->required()
        ->check(CLI::IsMember({"bash", "zsh", "fish"}));
    completion->footer("Examples:\n  source <(orvanta-cli completion bash)\n"
                       "  orvanta-cli completion fish > ~/.config/fish/completions/orvanta-cli.fish");
    // Runs during parsing and only stores the job; the script is made when the caller invokes run.
    completion->callback([&app, &run, shell] {
        run = [&app, shell] {
            std::cout << completion_script(app, *shell);
            return 0;
        };
    });
    // The build's source of the installed manual page; not for users, so hidden.
    auto* manual = app.add_subcommand("manual-page", "")->group("");
    // Preset with the release date, which stands unless --date is given.
    auto date = std::make_shared<std::string>(kOrvantaReleaseDate);
    manual->add_option("--date", *date, "Date on the page");
    manual->callback([&app, &run, date] {
        run = [&app, date] {
            std::cout << manual_page(app, *date);
            return 0;
        };
    });
}
