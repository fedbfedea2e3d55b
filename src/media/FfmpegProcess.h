#pragma once
#include <sys/types.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

// One run of the ffmpeg program, started with an argument vector (never through a
// shell). Its standard error goes to an anonymous temporary file, so nothing can
// block on a full pipe and the text is at hand when ffmpeg fails; standard output
// goes to /dev/null. With a stdin pipe, the caller writes into stdin_fd(); the
// write end is close-on-exec, so no other child keeps it open. The child leads a
// process group of its own (a terminal's Ctrl-C reaches only us, and we decide how it
// ends) and is listed as a live child (LiveChildren), so a termination signal or a
// closing window kills it before the temporary files are removed.
class FfmpegProcess {
public:
    enum class Input { Pipe, Null };

    // Throws std::runtime_error when `ffmpeg` is empty or cannot be started.
    FfmpegProcess(const std::string& ffmpeg, const std::vector<std::string>& arguments, Input input);
    // A child still running is killed and reaped.
    ~FfmpegProcess();
    FfmpegProcess(const FfmpegProcess&) = delete;
    FfmpegProcess& operator=(const FfmpegProcess&) = delete;

    int stdin_fd() const { return stdin_fd_; }
    void close_stdin() noexcept;
    // Closes stdin, waits for the exit and returns the wait status (as waitpid gives it).
    int wait();
    // wait(), asking `stop_requested` every few milliseconds; when it says yes the child
    // is killed and reaped and OperationCancelled is thrown.
    int wait_unless(const std::function<bool()>& stop_requested);
    // Stops the child and its process group at once (SIGKILL) and reaps it.
    void kill() noexcept;
    // Only sends SIGKILL: safe while another thread is blocked writing to stdin_fd(),
    // which then fails with EPIPE. The destructor or wait() reaps the child.
    void terminate() noexcept;
    // The last `max_chars` characters of what ffmpeg wrote to standard error, trimmed.
    std::string error_text(std::size_t max_chars = 2000) const;

    // "exit status 1", "killed by signal 9", ... for a wait status.
    static std::string describe_status(int status);
    // A path argument that ffmpeg can never read as an option or a protocol name:
    // the "file:" protocol prefix, then the path as it is.
    static std::string path_argument(const std::filesystem::path& path);

private:
    void reaped(int status) noexcept;

    pid_t pid_ = -1;
    int child_slot_ = -1;
    int stdin_fd_ = -1;
    std::FILE* stderr_file_ = nullptr;
    int status_ = 0;
    bool reaped_ = false;
};

// The message for a failed ffmpeg run: what it was doing, how it ended and its own words.
std::string ffmpeg_failure_message(const std::string& what, const FfmpegProcess& process, int status);
