/*
 * Finds an ffmpeg program by trying three places in turn and stopping at the first that yields
 * one: the program's own folder, the working directory's "ffmpeg" folder, then the search path.
 * find_ffmpeg leads the search and reports each outcome on the console, while walk and
 * find_on_search_path do the looking. The system rules come from the environment's system_name,
 * not from the platform compiled for, except that the execute permission can be tested only where
 * access() exists. Relative locations are tested against the environment's working directory but
 * returned relative.
 */
#include "media/FfmpegDiscovery.h"

#include <cstdlib>
#include <functional>
#include <iostream>
#include <system_error>
#include <vector>

#ifndef _WIN32
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace {

bool is_windows(const FfmpegSearchEnvironment& env) { return env.system_name == "Windows"; }

std::string executable_name(const FfmpegSearchEnvironment& env)
{
    return is_windows(env) ? "ffmpeg.exe" : "ffmpeg";
}

// The error_code form makes a missing or unreachable path count as no file instead of throwing.
// Links are followed, so a link to a regular file passes.
bool is_existing_file(const fs::path& p)
{
    std::error_code ec;
    return fs::is_regular_file(p, ec);
}

// Walks `real` top-down: the folder's own entries first, then each subfolder's whole
// tree, siblings in listing order. Links to folders are listed but not entered, and
// unreadable folders are skipped, so a walk always ends. `shown` is the same folder as
// it should appear in reported paths. on_match gets each non-folder entry named
// `name` and returns true to stop the walk.
bool walk(const fs::path& real, const fs::path& shown, const std::string& name,
          const std::function<bool(const fs::path&)>& on_match)
{
    std::error_code ec;
    fs::directory_iterator it(real, ec);
    if (ec) return false;
    // Kept until the listing is done, so a match directly in this folder is reported before one
    // deeper down.
    std::vector<fs::path> subfolders;
    for (const auto end = fs::directory_iterator(); it != end; it.increment(ec)) {
        if (ec) break;
        const auto& entry = *it;
        std::error_code type_ec;
        const bool folder = entry.is_directory(type_ec);
        const auto entry_name = entry.path().filename();
        if (folder) {
            if (!entry.is_symlink(type_ec)) subfolders.push_back(entry_name);
        } else if (entry_name == name && on_match(shown / entry_name)) {
            return true;
        }
    }
    for (const auto& sub : subfolders)
        if (walk(real / sub, shown / sub, name, on_match)) return true;
    return false;
}

// Under Windows rules being a regular file is enough; otherwise the process must also have execute
// permission.
bool is_executable(const fs::path& p, bool windows)
{
    if (!is_existing_file(p)) return false;
#ifndef _WIN32
    if (!windows) return ::access(p.c_str(), X_OK) == 0;
#endif
    (void)windows;
    return true;
}

}  // namespace

std::optional<fs::path> find_on_search_path(const FfmpegSearchEnvironment& env, const std::string& program)
{
    const bool windows = is_windows(env);
    const char separator = windows ? ';' : ':';
    const std::string name = windows ? program + ".exe" : program;
    const std::string& text = env.search_path;
    // Without this, an empty text would be read below as one empty entry, which means the working
    // directory.
    if (text.empty()) return std::nullopt;
    size_t begin = 0;
    // The bound is inclusive so that a trailing separator yields a last empty entry: "/bin:" gives
    // "/bin", then begin is 5, the size, and the entry is "". After that begin becomes 6 and the
    // loop ends.
    while (begin <= text.size()) {
        size_t end = text.find(separator, begin);
        if (end == std::string::npos) end = text.size();
        const std::string entry = text.substr(begin, end - begin);
        const fs::path candidate = fs::path(entry.empty() ? "." : entry) / name;
        // Only the test uses the joined path; the candidate is returned as the entry spelled it,
        // so a relative one stays relative.
        const fs::path real = candidate.is_absolute() ? candidate : env.working_directory / candidate;
        if (is_executable(real, windows)) return candidate;
        begin = end + 1;
    }
    return std::nullopt;
}

FfmpegSearchEnvironment FfmpegSearchEnvironment::from_process()
{
    FfmpegSearchEnvironment env;
#if defined(_WIN32)
    env.system_name = "Windows";
#elif defined(__APPLE__)
    env.system_name = "Darwin";
#elif defined(__linux__)
    env.system_name = "Linux";
#else
    env.system_name = "Unix";
#endif
    std::error_code ec;
    // Where this link cannot be read, app_folder stays unset and find_ffmpeg passes over the
    // bundled copy without a warning.
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec && exe.has_parent_path()) env.app_folder = exe.parent_path();
    env.working_directory = fs::current_path(ec);
    if (ec) env.working_directory = ".";
    const char* path = std::getenv("PATH");
    env.search_path = path ? path : (env.system_name == "Windows" ? "" : "/bin:/usr/bin");
    return env;
}

std::optional<std::string> find_ffmpeg(const FfmpegSearchEnvironment& env, std::ostream& console)
{
    const std::string name = executable_name(env);
    std::optional<fs::path> location;

    if (env.app_folder) {
        std::optional<fs::path> candidate;
        const fs::path bundled = *env.app_folder / "ffmpeg";
        // Returning true ends the walk at the first match. A missing folder gives no match, and
        // the warning below follows.
        walk(bundled, bundled, name, [&](const fs::path& found) {
            candidate = found;
            return true;
        });
        // walk reports any entry that is not a folder, a dangling link included, so the match must
        // still prove to be a regular file.
        if (candidate && is_existing_file(*candidate)) {
            location = candidate;
        } else {
            console << "WARN :: FFMPEG was not installed in this binary. Searching for other FFMPEG "
                       "installations...\n";
        }
    }

    std::error_code ec;
    // Without such a folder this step is passed over silently and the search path is tried next.
    if (!location && fs::is_directory(env.working_directory / "ffmpeg", ec)) {
        fs::path candidate;
        if (is_windows(env)) {
            // Every match is visited; the last one wins. With none, the folder itself is
            // named in the warning.
            candidate = "ffmpeg";
            // Walks the real folder but reports paths that start at "ffmpeg", which keeps the
            // location relative to the working directory.
            walk(env.working_directory / "ffmpeg", "ffmpeg", name, [&](const fs::path& found) {
                candidate = found;
                return false;
            });
        } else if (env.system_name == "Darwin") {
            candidate = fs::path("ffmpeg") / "ffmpeg";
        } else {
            // Outside Windows one fixed place is tried and the folder is not walked.
            candidate = fs::path("ffmpeg") / "bin" / "ffmpeg";
        }
        if (is_existing_file(env.working_directory / candidate)) {
            console << "INFO :: Found FFMPEG locally. Using FFMPEG at " << candidate.string() << "\n";
            location = candidate;
        } else {
            console << "WARN :: Searched for FFMPEG at " << candidate.string()
                    << " but found nothing. Searching globally...\n";
        }
    }

    if (!location) {
        location = find_on_search_path(env, "ffmpeg");
        if (location) {
            console << "INFO :: Found FFMPEG globally. Using FFMPEG at " << location->string() << "\n";
        } else {
            console << "ERROR :: FFMPEG not found locally and is not installed. Video (MP4) file "
                       "generation will be disabled. Install FFMPEG to resolve.\n";
        }
    }

    if (location) console << "FFMPEG found at location " << location->string() << "\n";
    // Flushed before either return, so the lines are out whether or not ffmpeg was found.
    console.flush();
    if (!location) return std::nullopt;
    return location->string();
}

std::optional<std::string> find_ffmpeg()
{
    return find_ffmpeg(FfmpegSearchEnvironment::from_process(), std::cout);
}
