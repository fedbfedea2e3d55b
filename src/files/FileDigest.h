#pragma once
#include <filesystem>
#include <string>

// Lower-case hex SHA-256 of a file's bytes, read in blocks through OpenSSL's EVP
// interface (which uses the processor's SHA instructions where it has them). Throws
// std::runtime_error naming the file when it cannot be read.
std::string sha256_of_file(const std::filesystem::path& file);
