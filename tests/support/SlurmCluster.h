/*
 * Brings up munged, slurmctld and slurmd in that order, each through run_daemon, which records the
 * process id once the daemon has written its pid file. The constructor does not report failure by
 * throwing: it sets problem_ and returns, so the destructor still runs and stops whatever had
 * started. A test must therefore look at problem() before it submits jobs. SLURM_CONF belongs to
 * the whole process, so two of these objects must not be alive at once.
 */
#pragma once
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

// A one-node Slurm cluster on this machine for one test program: munged with its key
// and socket in a private folder, slurmctld and slurmd as root with a slurm.conf there
// (this host as the node with its real cores and memory, proctrack/linuxproc,
// task/none, no accounting, free ports), SLURM_CONF pointing at it for every sbatch,
// squeue and sinfo started afterwards. Stopped by the daemons' process ids. When it
// cannot start (not root, Slurm not installed), problem() says why.
class SlurmCluster {
public:
    SlurmCluster()
    {
        namespace fs = std::filesystem;
        if (::geteuid() != 0) {
            problem_ = "a Slurm cluster's daemons run as root";
            return;
        }
        for (const char* daemon : {"/usr/sbin/munged", "/usr/sbin/slurmctld", "/usr/sbin/slurmd"})
            if (::access(daemon, X_OK) != 0) {
                problem_ = std::string(daemon) + " is not installed (scripts/install.sh installs it)";
                return;
            }
        std::string pattern = (fs::temp_directory_path() / "orvanta-slurm-XXXXXX").string();
        // mkdtemp replaces the X's inside pattern itself, so afterwards pattern holds the real
        // folder name.
        if (!::mkdtemp(pattern.data())) {
            problem_ = "no temporary folder";
            return;
        }
        dir_ = pattern;
        for (const char* sub : {"state", "spool"}) fs::create_directories(dir_ / sub);

        std::random_device random;
        std::string key(1024, '\0');
        for (auto& byte : key) byte = static_cast<char>(random());
        std::ofstream(dir_ / "munge.key", std::ios::binary) << key;
        // munged refuses a key that group or others can read. The temporary stream above is
        // already closed here, so the key is complete.
        fs::permissions(dir_ / "munge.key", fs::perms::owner_read);
        // For munged, -f means force, not foreground: it still forks away, which run_daemon needs
        // in order to return.
        if (!run_daemon("/usr/sbin/munged -f --socket=" + q("munge.socket") +
                            " --key-file=" + q("munge.key") + " --pid-file=" + q("munged.pid") +
                            " --log-file=" + q("munged.log") + " --seed-file=" + q("munged.seed"),
                        "munged.pid"))
            return;

        // This host as slurmd sees it: its cores and memory.
        const std::string node = output_of("/usr/sbin/slurmd -C");
        // The matches point into node, so node must stay alive and unchanged until the
        // configuration is written.
        std::smatch cpus, memory;
        if (!std::regex_search(node, cpus, std::regex("CPUs=([0-9]+)")) ||
            !std::regex_search(node, memory, std::regex("RealMemory=([0-9]+)"))) {
            problem_ = "slurmd -C told no cores or memory: " + node;
            return;
        }
        char host[256] = {};
        ::gethostname(host, sizeof host - 1);
        std::string name = host;
        // Slurm node names are short host names: "ward.local" becomes "ward", and a name without a
        // dot stays whole.
        name = name.substr(0, name.find('.'));

        // AuthInfo leads Slurm to the private munged socket instead of the system's. State=UNKNOWN
        // leaves the node's state to be settled when slurmd registers.
        std::ofstream conf(dir_ / "slurm.conf");
        conf << "ClusterName=orvantatest\n"
             << "SlurmctldHost=" << name << "(127.0.0.1)\n"
             << "SlurmctldPort=" << free_port() << "\nSlurmdPort=" << free_port() << "\n"
             << "AuthType=auth/munge\nCredType=cred/munge\nAuthInfo=socket="
             << (dir_ / "munge.socket").string() << "\nSlurmUser=root\nSlurmdUser=root\n"
             << "StateSaveLocation=" << (dir_ / "state").string()
             << "\nSlurmdSpoolDir=" << (dir_ / "spool").string()
             << "\nSlurmctldPidFile=" << (dir_ / "slurmctld.pid").string()
             << "\nSlurmdPidFile=" << (dir_ / "slurmd.pid").string()
             << "\nSlurmctldLogFile=" << (dir_ / "slurmctld.log").string()
             << "\nSlurmdLogFile=" << (dir_ / "slurmd.log").string() << "\n"
             << "ProctrackType=proctrack/linuxproc\nTaskPlugin=task/none\nJobAcctGatherType=jobacct_gather/"
                "none\n"
             << "AccountingStorageType=accounting_storage/none\nJobCompType=jobcomp/none\nMpiDefault=none\n"
             << "SchedulerType=sched/backfill\nSelectType=select/cons_tres\nSelectTypeParameters=CR_CPU\n"
             << "ReturnToService=2\n"
             << "NodeName=" << name << " NodeAddr=127.0.0.1 CPUs=" << cpus[1] << " RealMemory=" << memory[1]
             << " State=UNKNOWN\n"
             << "PartitionName=debug Nodes=" << name << " Default=YES MaxTime=INFINITE State=UP\n";
        // The file must be flushed and SLURM_CONF set before the daemons start, because they
        // inherit the variable and read the file at once.
        conf.close();
        ::setenv("SLURM_CONF", (dir_ / "slurm.conf").c_str(), 1);
        if (!run_daemon("/usr/sbin/slurmctld -c -i", "slurmctld.pid")) return;
        if (!run_daemon("/usr/sbin/slurmd", "slurmd.pid")) return;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        // A sinfo that fails prints nothing on stdout, so it counts as not ready and is tried
        // again.
        while (output_of("sinfo -h -o %T").find("idle") == std::string::npos) {
            if (std::chrono::steady_clock::now() > deadline) {
                problem_ = "the node did not come up idle within 30 s";
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }

    ~SlurmCluster()
    {
        // The node first, then the controller, then munge.
        for (auto it = pids_.rbegin(); it != pids_.rend(); ++it) stop(*it);
        ::unsetenv("SLURM_CONF");
        // The error_code overload keeps a failed removal from throwing out of the destructor. dir_
        // is empty when the constructor gave up before making the folder.
        std::error_code ec;
        if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
    }
    SlurmCluster(const SlurmCluster&) = delete;
    SlurmCluster& operator=(const SlurmCluster&) = delete;

    const std::string& problem() const { return problem_; }

    // Waits until the queue is empty; false after `timeout`.
    static bool wait_for_empty_queue(std::chrono::seconds timeout)
    {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        // -h drops the header line, so an empty queue prints nothing at all.
        while (!output_of("squeue -h -o %i").empty()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        return true;
    }

    // Runs the command through the shell and returns its stdout. Error text and exit status are
    // dropped, and a pipe that cannot be opened gives an empty string.
    static std::string output_of(const std::string& command)
    {
        std::string text;
        if (FILE* pipe = ::popen((command + " 2>/dev/null").c_str(), "r")) {
            char buf[1024];
            for (size_t got; (got = std::fread(buf, 1, sizeof buf, pipe)) > 0;) text.append(buf, got);
            ::pclose(pipe);
        }
        return text;
    }

private:
    // Single-quotes a path in the private folder for the shell; the path itself must not contain a
    // single quote.
    std::string q(const std::string& name) const { return "'" + (dir_ / name).string() + "'"; }

    // Binding to port 0 lets the kernel pick an unused port, which getsockname then reads back.
    static int free_port()
    {
        const int s = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        ::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        ::getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len);
        ::close(s);
        return ntohs(addr.sin_port);
    }

    // Starts a daemon that forks away and writes its pid file; waits for the file.
    bool run_daemon(const std::string& command, const std::string& pid_file)
    {
        // system() waits for the launching process only; a daemon that forks away lets it return.
        // Output from all three daemons is appended to one file.
        if (std::system((command + " >>'" + (dir_ / "daemons.out").string() + "' 2>&1").c_str()) != 0) {
            problem_ = command + " failed to start";
            return false;
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        pid_t pid = 0;
        while (std::chrono::steady_clock::now() < deadline) {
            // Opened afresh each round, since a stream that failed on a missing or empty file
            // would stay failed. Until a number can be read, pid stays 0.
            std::ifstream in(dir_ / pid_file);
            if (in >> pid && pid > 0) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        if (pid <= 0) {
            problem_ = command + " wrote no pid file";
            return false;
        }
        // Start order matters here, as the destructor walks the list backwards.
        pids_.push_back(pid);
        return true;
    }

    // Running and not yet a zombie (whoever adopted the daemon may not reap it at once).
    static bool alive(pid_t pid)
    {
        // Signal 0 delivers nothing and only tests whether the process exists.
        if (::kill(pid, 0) != 0) return false;
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string line;
        std::getline(stat, line);
        // The state letter follows the command name, as in "812 (slurmd) Z 1". Searching from the
        // end copes with a name that itself contains a bracket. When the line cannot be read, the
        // process counts as alive.
        const auto close = line.rfind(')');
        return close == std::string::npos || close + 2 >= line.size() || line[close + 2] != 'Z';
    }

    // Waits up to 10 s for the process to end before killing it, so a daemon normally has gone
    // before the next one is told to stop.
    static void stop(pid_t pid)
    {
        ::kill(pid, SIGTERM);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (alive(pid) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (alive(pid)) ::kill(pid, SIGKILL);
    }

    std::filesystem::path dir_;
    std::vector<pid_t> pids_;
    // Empty means that the cluster came up.
    std::string problem_;
};
