// orvanta-cli remake: makes a recorded output again from its parameter record.
#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "CliCommands.h"
#include "CommandRunner.h"
#include "render/ParameterRecord.h"

namespace fs = std::filesystem;

namespace {
struct RemakeOptions {
    std::string record;
};

// What remake reads of a record, each field of the type --record writes; every field
// is checked before anything runs. Throws std::runtime_error naming the first field
// that is missing or of another type.
void check_record(const nlohmann::json& record)
{
    using json = nlohmann::json;
    // Returns a reference into the record, so the record must outlive it. The where part serves
    // only the message: "inputs/1/" and "size" read as "inputs/1/size".
    const auto need = [](const json& object, const std::string& where, const char* key, auto is_type,
                         const char* what) -> const json& {
        // The object test comes first, so an entry that is a number or a list is reported as
        // lacking the field.
        if (!object.is_object() || !object.contains(key))
            throw std::runtime_error("it has no \"" + where + key + "\"");
        const json& value = object.at(key);
        if (!is_type(value)) throw std::runtime_error("\"" + where + key + "\" is not " + what);
        return value;
    };
    const auto is_string = [](const json& v) { return v.is_string(); };
    // The type is tested first because get_ref throws on anything but a string. Upper-case digits
    // are refused, since the hash is later compared as plain text.
    const auto is_sha256 = [](const json& v) {
        return v.is_string() && v.get_ref<const std::string&>().size() == 64 &&
               v.get_ref<const std::string&>().find_first_not_of("0123456789abcdef") == std::string::npos;
    };
    if (!record.is_object()) throw std::runtime_error("it is not a JSON object");
    const json& line = need(
        record, "", "command_line", [](const json& v) { return v.is_array(); }, "a list");
    // run_remake takes the first word without a further test, so an empty list must stop here.
    if (line.empty()) throw std::runtime_error("\"command_line\" is empty");
    for (const json& word : line)
        if (!word.is_string()) throw std::runtime_error("\"command_line\" holds a value that is not a text");
    need(record, "", "working_directory", is_string, "a text");
    const json& inputs = need(
        record, "", "inputs", [](const json& v) { return v.is_array(); }, "a list");
    if (inputs.empty())
        throw std::runtime_error("\"inputs\" is empty: nothing tells what the output was made from");
    // The index goes into the path, so a fault in the second input is reported under "inputs/1/".
    for (size_t i = 0; i < inputs.size(); ++i) {
        const std::string where = "inputs/" + std::to_string(i) + "/";
        need(inputs[i], where, "path", is_string, "a text");
        // The parser stores whole numbers from 0 up as unsigned, so -1 and 12.0 are both refused.
        need(
            inputs[i], where, "size", [](const json& v) { return v.is_number_unsigned(); },
            "a whole number of bytes");
        need(inputs[i], where, "sha256", is_sha256, "a SHA-256 (64 lower-case hex digits)");
    }
    const json& output = need(
        record, "", "output", [](const json& v) { return v.is_object(); }, "an object");
    need(output, "output/", "path", is_string, "a text");
    need(output, "output/", "sha256", is_sha256, "a SHA-256 (64 lower-case hex digits)");
}

// Goes from the record to its inputs, then the folder, the run and the final comparison, and stops
// at the first stage that fails. Only the last stage can return kExitRemadeDiffers, because only
// then does an output exist to compare.
int run_remake(const RemakeOptions& opt)
{
    nlohmann::json record;
    try {
        std::ifstream in(opt.record, std::ios::binary);
        if (!in) throw std::runtime_error("it cannot be opened");
        // With exceptions off, bad JSON gives a discarded value, which is turned into a short
        // message of our own instead of the parser's.
        record = nlohmann::json::parse(in, nullptr, false);
        if (record.is_discarded()) throw std::runtime_error("it is not JSON");
        // The reads of the record further down use at() and get() outside this try block, so they
        // rely on this check having passed.
        check_record(record);
    } catch (const std::exception& e) {
        std::cerr << "Error: " << opt.record << " is no parameter record: " << e.what() << std::endl;
        return kExitFailed;
    }
    // Compared before the folder changes and before anything is drawn. Every change is printed,
    // not just the first, and a single one is enough to stop.
    const std::vector<std::string> changes = changed_inputs(record);
    for (const auto& change : changes) std::cerr << "Error: " << change << std::endl;
    if (!changes.empty()) return kExitFailed;

    const auto arguments = record.at("command_line").get<std::vector<std::string>>();
    // Refused because running it would start another remake from inside this one.
    if (arguments.front() == "remake") {
        std::cerr << "Error: a record of remake itself cannot be remade." << std::endl;
        return kExitFailed;
    }
    // The command line's paths are as they were typed, relative to where it ran.
    const std::string folder = record.at("working_directory").get<std::string>();
    std::error_code ec;
    // This changes the folder of the whole process and is not undone, so relative paths from here
    // on start at the recorded folder. The record's own path, as typed by the user, has already
    // been read by then.
    fs::current_path(folder, ec);
    if (ec) {
        std::cerr << "Error: cannot enter " << folder << ": " << ec.message() << std::endl;
        return kExitFailed;
    }
    // Normalised as text, without touching the disk: /a/./b/../c.png becomes /a/c.png. The runner
    // compares the line's output with a path of this form.
    const fs::path output = fs::path(record.at("output").at("path").get<std::string>()).lexically_normal();
    // The line must write the recorded output from the recorded folder: checked by the
    // runner before the command reads anything.
    const int code = run_command_line(arguments, output);
    // A failed or refused line passes its own code on, so the hash below is taken only after a run
    // that reported its output as written.
    if (code != kExitDone) return code;

    // Compares the new file's hash with the recorded one as text; the recorded output itself is
    // not needed.
    if (file_sha256(output) == record.at("output").at("sha256").get<std::string>()) {
        std::cout << "Remade " << output.string() << ": the same bytes as recorded." << std::endl;
        return kExitDone;
    }
    std::cerr << "Error: remade " << output.string() << ", but its bytes differ from the recorded output's."
              << std::endl;
    // The new file stays where it was written; the code of its own tells scripts this case from a
    // run that made nothing.
    return kExitRemadeDiffers;
}
}  // namespace

void add_remake_command(CLI::App& app, CommandLine& line)
{
    // Shared so that the options outlive this function: parsing fills in the path later, and the
    // stored run reads it after that.
    auto opt = std::make_shared<RemakeOptions>();
    auto* cmd =
        app.add_subcommand("remake", "Make an output again from the parameter record that --record wrote "
                                     "beside it, after checking that its input files are unchanged");
    cmd->add_option("record", opt->record, "The output's parameter record (OUTPUT.json)")
        ->required()
        ->type_name("JSON");
    cmd->footer("The record's command line must write the recorded output from the recorded folder.\n\n"
                "Exit status: 0 remade with the recorded bytes; 1 the record, its inputs or the run\n"
                "failed (nothing made); 2 bad usage; 3 made, but the bytes differ from the record's.\n\n"
                "Example:\n"
                "  orvanta-cli csv case.edf -o case.csv --record     writes case.csv and case.csv.json\n"
                "  orvanta-cli remake case.csv.json                  writes case.csv again, the same bytes");
    // The callback only stores the work, so the record is not opened while the line is still being
    // parsed. A missing or broken record is therefore a failure (1), not bad usage (2).
    cmd->callback([&line, opt] { line.run = [opt] { return run_remake(*opt); }; });
}
