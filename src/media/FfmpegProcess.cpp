/*
 * Starts ffmpeg with posix_spawn, optionally keeping the write end of a pipe to its standard
 * input, and turns its end into a wait status. A failed start closes what it had opened and
 * throws; a successful one leaves a running, listed child. From there wait(), wait_unless() and
 * kill() finish through reaped(), which records the status, and later calls find reaped_ set and
 * do not wait for the pid again. The stderr file stays open until destruction, so error_text()
 * also works after the exit.
 */
#include "media/FfmpegProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "files/LiveChildren.h"
#include "files/LiveTemporaries.h"
#include "report/ProgressSink.h"

extern char** environ;

namespace {

std::string errno_text(int error) { return std::strerror(error); }

// posix_spawn_file_actions_t with guaranteed destruction.
struct FileActions {
    posix_spawn_file_actions_t actions;
    FileActions() { posix_spawn_file_actions_init(&actions); }
    ~FileActions() { posix_spawn_file_actions_destroy(&actions); }
};

std::string trim(std::string text)
{
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

}  // namespace

FfmpegProcess::FfmpegProcess(const std::string& ffmpeg, const std::vector<std::string>& arguments,
                             Input input)
{
    if (ffmpeg.empty())
        throw std::runtime_error(
            "FFMPEG was not found, so MP4 video cannot be written. Install FFMPEG to resolve.");

    stderr_file_ = std::tmpfile();
    if (!stderr_file_)
        throw std::runtime_error("Unable to create a temporary file for ffmpeg's messages: " +
                                 errno_text(errno));
    const int err_fd = fileno(stderr_file_);
    ::fcntl(err_fd, F_SETFD, FD_CLOEXEC);

    int pipe_fds[2] = {-1, -1};
    if (input == Input::Pipe && ::pipe2(pipe_fds, O_CLOEXEC) != 0) {
        // errno is saved first because fclose() may overwrite it. The destructor does not run for
        // an object whose constructor throws, so the failure paths here close the file and the
        // pipe themselves.
        const int error = errno;
        std::fclose(stderr_file_);
        throw std::runtime_error("Unable to create a pipe to ffmpeg: " + errno_text(error));
    }

    FileActions fa;
    // Copies made by dup2 lack the close-on-exec flag, so ffmpeg keeps descriptors 0 to 2 while
    // the originals vanish at exec.
    if (input == Input::Pipe)
        posix_spawn_file_actions_adddup2(&fa.actions, pipe_fds[0], STDIN_FILENO);
    else
        posix_spawn_file_actions_addopen(&fa.actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&fa.actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&fa.actions, err_fd, STDERR_FILENO);

    // ffmpeg gets the default signal mask and dispositions, whatever this thread uses.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    // An ignored signal stays ignored across exec, so an empty mask alone would not give ffmpeg
    // the default SIGPIPE back.
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    // Group 0 means a new group numbered like the child's own pid, which is what lets kill() and
    // terminate() signal the group as -pid_.
    posix_spawnattr_setpgroup(&attr, 0);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);

    std::vector<char*> argv;
    // The two extra places are for the program name and the null pointer that must end the list.
    argv.reserve(arguments.size() + 2);
    argv.push_back(const_cast<char*>(ffmpeg.c_str()));
    for (const auto& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    // A bare name is looked up along PATH; anything with a slash is used as given.
    const bool bare = ffmpeg.find('/') == std::string::npos;
    int rc;
    {
        // No termination signal between the start and the listing: the handler would
        // miss a child it cannot see.
        const RegistrationWindow window;
        rc = bare ? ::posix_spawnp(&pid_, ffmpeg.c_str(), &fa.actions, &attr, argv.data(), environ)
                  : ::posix_spawn(&pid_, ffmpeg.c_str(), &fa.actions, &attr, argv.data(), environ);
        if (rc == 0) child_slot_ = remember_child(pid_);
    }
    posix_spawnattr_destroy(&attr);
    // The parent's copy of the read end must go: while it is open, writing after ffmpeg has died
    // would fill the pipe and block instead of failing with EPIPE.
    if (input == Input::Pipe) ::close(pipe_fds[0]);
    // posix_spawn returns the error number rather than setting errno, so the message is made from
    // rc.
    if (rc != 0) {
        if (input == Input::Pipe) ::close(pipe_fds[1]);
        std::fclose(stderr_file_);
        stderr_file_ = nullptr;
        pid_ = -1;
        throw std::runtime_error("Unable to run FFMPEG at " + ffmpeg + ": " + errno_text(rc));
    }
    stdin_fd_ = input == Input::Pipe ? pipe_fds[1] : -1;
}

FfmpegProcess::~FfmpegProcess()
{
    if (!reaped_ && pid_ > 0) kill();
    close_stdin();
    if (stderr_file_) std::fclose(stderr_file_);
}

void FfmpegProcess::close_stdin() noexcept
{
    if (stdin_fd_ >= 0) {
        ::close(stdin_fd_);
        stdin_fd_ = -1;
    }
}

// The wait status of a child killed by SIGKILL, for one that stop_live_children() reaped.
constexpr int kKilledStatus = SIGKILL;

void FfmpegProcess::reaped(int status) noexcept
{
    release_child(child_slot_, pid_);
    child_slot_ = -1;
    reaped_ = true;
    status_ = status;
}

int FfmpegProcess::wait()
{
    // ffmpeg reads until the end of its input, so waiting with the write end still open could
    // block for good.
    close_stdin();
    if (reaped_) return status_;
    int status = 0;
    pid_t r;
    do {
        r = ::waitpid(pid_, &status, 0);
    } while (r < 0 && errno == EINTR);
    if (r < 0 && errno == ECHILD)
        status = kKilledStatus;  // stopped by stop_live_children()
    else if (r < 0)
        throw std::runtime_error("Unable to wait for ffmpeg: " + errno_text(errno));
    reaped(status);
    return status_;
}

int FfmpegProcess::wait_unless(const std::function<bool()>& stop_requested)
{
    if (!stop_requested) return wait();
    close_stdin();
    while (!reaped_) {
        int status = 0;
        // With WNOHANG a child that is still running gives 0, which falls through to the stop
        // check and a 10 ms sleep. An interrupted call (EINTR) takes the same path.
        const pid_t r = ::waitpid(pid_, &status, WNOHANG);
        if (r == pid_ || (r < 0 && errno == ECHILD)) {
            reaped(r == pid_ ? status : kKilledStatus);
            break;
        }
        if (r < 0 && errno != EINTR)
            throw std::runtime_error("Unable to wait for ffmpeg: " + errno_text(errno));
        if (stop_requested()) {
            kill();
            throw OperationCancelled();
        }
        ::usleep(10000);
    }
    return status_;
}

void FfmpegProcess::kill() noexcept
{
    if (reaped_ || pid_ <= 0) return;
    close_stdin();
    // Gone already when stop_live_children() took it: its pid may be another's now.
    if (!release_child(child_slot_, pid_)) {
        reaped(kKilledStatus);
        return;
    }
    // The child is unlisted but not yet reaped. Even if it has just exited, it keeps its pid as a
    // zombie, so the signals below cannot reach another process.
    child_slot_ = -1;
    ::kill(-pid_, SIGKILL);
    ::kill(pid_, SIGKILL);
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    reaped(status);
}

void FfmpegProcess::terminate() noexcept
{
    // No member changes here and stdin_fd_ stays open: closing it under a writing thread could let
    // the number be reused for another file.
    if (reaped_ || pid_ <= 0) return;
    ::kill(-pid_, SIGKILL);
    ::kill(pid_, SIGKILL);
}

std::string FfmpegProcess::error_text(std::size_t max_chars) const
{
    if (!stderr_file_) return {};
    std::fflush(stderr_file_);
    const int fd = fileno(stderr_file_);
    // The child shares this file offset. Seeking to the end leaves it where the next message
    // belongs, and pread() does not move it. With 5000 bytes written and max_chars 2000, reading
    // starts at 3000.
    const off_t size = ::lseek(fd, 0, SEEK_END);
    if (size <= 0) return {};
    const off_t start = size > static_cast<off_t>(max_chars) ? size - static_cast<off_t>(max_chars) : 0;
    std::string text(static_cast<std::size_t>(size - start), '\0');
    const ssize_t got = ::pread(fd, text.data(), text.size(), start);
    text.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    return trim(std::move(text));
}

std::string FfmpegProcess::describe_status(int status)
{
    // The raw status is not the exit code: on Linux a plain exit with code 1 arrives as 256, so
    // the macros have to take it apart.
    if (WIFEXITED(status)) return "exit status " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) return "killed by signal " + std::to_string(WTERMSIG(status));
    return "wait status " + std::to_string(status);
}

std::string FfmpegProcess::path_argument(const std::filesystem::path& path)
{
    return "file:" + path.string();
}

std::string ffmpeg_failure_message(const std::string& what, const FfmpegProcess& process, int status)
{
    std::string message = "FFMPEG failed " + what + " (" + FfmpegProcess::describe_status(status) + ")";
    const std::string said = process.error_text();
    if (!said.empty()) message += ": " + said;
    return message;
}
