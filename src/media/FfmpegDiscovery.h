#pragma once
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>

// Where the ffmpeg search looks. Injectable so that every system's rules can be
// exercised on any machine; from_process() describes the running program.
struct FfmpegSearchEnvironment {
    std::string system_name;                          // "Windows", "Darwin", "Linux", ...
    std::optional<std::filesystem::path> app_folder;  // the program's own folder, if it has one
    std::filesystem::path working_directory;
    std::string search_path;  // PATH text (";"-separated on Windows)

    // The system this was built for, the folder of the running executable, the
    // current directory and PATH (the POSIX default "/bin:/usr/bin" when PATH is unset).
    static FfmpegSearchEnvironment from_process();
};

// `program` along env's search path, as a shell finds a command: the first folder of
// the list that holds an executable file of that name ("program.exe" on Windows). An
// empty entry is the working directory; the result is as the lookup built it.
std::optional<std::filesystem::path> find_on_search_path(const FfmpegSearchEnvironment& env,
                                                         const std::string& program);

// Locates ffmpeg: "ffmpeg" under the program's own folder, then the working
// directory's "ffmpeg" folder, then the executable search path. Writes plain
// "INFO :: ", "WARN :: " and "ERROR :: " lines on `console` and, when found, ends with
// "FFMPEG found at location {location}". The location is returned as found:
// inside app_folder, relative to the working directory, or as the path lookup built it.
std::optional<std::string> find_ffmpeg(const FfmpegSearchEnvironment& env, std::ostream& console);
// The running process, lines on standard output.
std::optional<std::string> find_ffmpeg();
