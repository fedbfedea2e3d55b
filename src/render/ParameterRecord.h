#pragma once
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

class DSADisplay;

// A record of how an output was made, kept beside it as OUTPUT.json (the output's
// name with ".json" appended): the program and its version, the input files in joined
// order with their sizes and SHA-256, the recording's rate, the channel's position and
// label, every setting of the renderer that shapes an output, what the request added
// (start time, table, bands...), the loader's warnings, the command line that made it
// and the output's own SHA-256.

// Lower-case hex SHA-256 of a file's bytes, read in blocks. Throws std::runtime_error
// naming the file when it cannot be read.
std::string file_sha256(const std::filesystem::path& file);

// The SHA-256 of an input, by its path as the loader read it.
using InputHasher = std::function<std::string(const std::string& path)>;

// The record of `output`, just written by `renderer` (which holds the recording and
// the settings it was made with). `request` holds what the request added to the
// settings; `arguments` the command line after the program's name, which `remake`
// runs again from `working_directory`. The inputs' SHA-256 come from `input_sha256`
// (file_sha256 unless the caller hashed them already, e.g. while the output was made).
// Throws std::runtime_error when an input or the output cannot be read.
nlohmann::json parameter_record(const DSADisplay& renderer, const std::filesystem::path& output,
                                const nlohmann::json& request, const std::vector<std::string>& arguments,
                                const std::filesystem::path& working_directory,
                                const InputHasher& input_sha256 = {});

// Where the record of `output` goes: the output's path with ".json" appended.
std::filesystem::path record_path(const std::filesystem::path& output);

// Writes `record` (indented, one trailing line feed) to record_path(output) through a
// temporary file renamed over it when complete. Throws std::runtime_error as the
// table writers do.
void write_parameter_record(const std::filesystem::path& output, const nlohmann::json& record);

// Why the inputs named in `record` are no longer those it was made from (a file
// missing, or of another size or SHA-256), one line each; empty when all match.
std::vector<std::string> changed_inputs(const nlohmann::json& record);
