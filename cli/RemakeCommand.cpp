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
#include "render/ParameterRecord.h"

namespace fs = std::filesystem;

namespace {
struct RemakeOptions {
    std::string record;
};

int run_remake(const RemakeOptions& opt)
{
    nlohmann::json record;
    try {
        std::ifstream in(opt.record, std::ios::binary);
        if (!in) throw std::runtime_error("it cannot be opened");
        record = nlohmann::json::parse(in);
        for (const char* key : {"command_line", "working_directory", "inputs", "output"})
            if (!record.contains(key)) throw std::runtime_error(std::string("it has no \"") + key + "\"");
    } catch (const std::exception& e) {
        std::cerr << "Error: " << opt.record << " is no parameter record: " << e.what() << std::endl;
        return 1;
    }
    const std::vector<std::string> changes = changed_inputs(record);
    for (const auto& change : changes) std::cerr << "Error: " << change << std::endl;
    if (!changes.empty()) return 1;

    const auto arguments = record.at("command_line").get<std::vector<std::string>>();
    if (!arguments.empty() && arguments.front() == "remake") {
        std::cerr << "Error: a record of remake itself cannot be remade." << std::endl;
        return 1;
    }
    // The command line's paths are as they were typed, relative to where it ran.
    std::error_code ec;
    fs::current_path(record.at("working_directory").get<std::string>(), ec);
    if (ec) {
        std::cerr << "Error: cannot enter " << record.at("working_directory").get<std::string>() << ": "
                  << ec.message() << std::endl;
        return 1;
    }
    const int code = run_command_line(arguments);
    if (code != 0) return code;

    const std::string output = record.at("output").at("path").get<std::string>();
    if (file_sha256(output) == record.at("output").at("sha256").get<std::string>())
        std::cout << "Remade " << output << ": the same bytes as recorded." << std::endl;
    else
        std::cout << "Remade " << output << ": its bytes differ from the recorded output's." << std::endl;
    return 0;
}
}  // namespace

void add_remake_command(CLI::App& app, CliRun& run)
{
    auto opt = std::make_shared<RemakeOptions>();
    auto* cmd =
        app.add_subcommand("remake", "Make an output again from the parameter record that --record wrote "
                                     "beside it, after checking that its input files are unchanged");
    cmd->add_option("record", opt->record, "The output's parameter record (OUTPUT.json)")
        ->required()
        ->type_name("JSON");
    cmd->footer("Example:\n"
                "  orvanta-cli csv case.edf -o case.csv --record     writes case.csv and case.csv.json\n"
                "  orvanta-cli remake case.csv.json                  writes case.csv again, the same bytes");
    cmd->callback([&run, opt] { run = [opt] { return run_remake(*opt); }; });
}
