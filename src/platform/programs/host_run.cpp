// SPDX-License-Identifier: GPL-3.0-or-later
// posix_spawn with a working directory, an optional standard-output
// descriptor or pipe, and a wait that can give up and kill the child.
#include "platform/programs/host_run.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/sys/fdio.h"
#include "platform/sys/log.h"
#include "platform/text/sjis.h"

extern char** environ;

namespace {

long long nowMs()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<long long>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

int statusOf(int raw)
{
    if (WIFEXITED(raw))
        return WEXITSTATUS(raw);
    if (WIFSIGNALED(raw))
        return 128 + WTERMSIG(raw);
    return -1;
}

// How a run ended, for the log.
std::string endOf(int raw)
{
    if (WIFEXITED(raw))
        return "exit " + std::to_string(WEXITSTATUS(raw));
    if (WIFSIGNALED(raw))
        return "signal " + std::to_string(WTERMSIG(raw));
    return "status " + std::to_string(raw);
}

// Reads what the pipe holds now, passing it on to teeFd (-1: nowhere);
// false at its end.
bool drain(int fd, std::string& out, int teeFd)
{
    char buf[512];
    for (;;) {
        ssize_t n = read(fd, buf, sizeof buf);
        if (n > 0) {
            if (teeFd >= 0)
                writeFully(teeFd, buf, static_cast<size_t>(n));
            if (out.size() < 65536)
                out.append(buf, static_cast<size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        return n < 0 && errno == EAGAIN;
    }
}

// Waits for pid, reading pipeFd (-1: none) meanwhile into out and passing
// it on to teeFd (-1: nowhere); -2 after timeoutMs. ended: how it ended.
int waitChild(pid_t pid, int pipeFd, int teeFd, int timeoutMs, std::string& out, std::string& ended)
{
    long long deadline = timeoutMs < 0 ? 0 : nowMs() + timeoutMs;
    bool open = pipeFd >= 0;
    for (;;) {
        int raw = 0;
        pid_t r = waitpid(pid, &raw, timeoutMs < 0 && !open ? 0 : WNOHANG);
        if (r == pid) {
            if (open)
                drain(pipeFd, out, teeFd);
            ended = endOf(raw);
            return statusOf(raw);
        }
        if (r < 0 && errno != EINTR) {
            ended = "not waited for: " + logErrno(errno);
            return -1;
        }
        if (timeoutMs >= 0 && nowMs() >= deadline) {
            kill(pid, SIGKILL);
            while (waitpid(pid, &raw, 0) < 0 && errno == EINTR) {
            }
            ended = "killed after " + std::to_string(timeoutMs) + " ms";
            return -2;
        }
        if (open) {
            pollfd p{pipeFd, POLLIN, 0};
            poll(&p, 1, 5);
            open = drain(pipeFd, out, teeFd);
        } else {
            timespec pause{0, 2 * 1000 * 1000};
            nanosleep(&pause, nullptr);
        }
    }
}

void logRun(const HostRun& run, const std::string& ended)
{
    if (!logOn())
        return;
    std::string line;
    for (const std::string& word : run.argv)
        line += logWord(word) + ' ';
    logLine("run", line + "-> " + ended + " (" + logWord(run.program) + ")");
}

}  // namespace

std::vector<std::string> hostPathDirs()
{
    std::vector<std::string> dirs;
    const char* path = std::getenv("PATH");
    std::string text = path ? path : "/usr/local/bin:/usr/bin:/bin";
    size_t i = 0;
    while (i <= text.size()) {
        size_t j = text.find(':', i);
        if (j == std::string::npos)
            j = text.size();
        dirs.push_back(j > i ? text.substr(i, j - i) : ".");
        i = j + 1;
    }
    return dirs;
}

std::string hostFindIn(const std::vector<std::string>& dirs, const std::string& name)
{
    if (name.empty() || name.find('/') != std::string::npos)
        return std::string();
    for (const std::string& d : dirs) {
        if (d.empty())
            continue;
        std::string path = d.back() == '/' ? d + name : d + "/" + name;
        struct stat st;
        if (stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0)
            return path;
    }
    return std::string();
}

std::string hostFindInBySjis(const std::vector<std::string>& dirs, const std::string& sjisName)
{
    if (sjisName.empty() || sjisName.find('/') != std::string::npos)
        return std::string();
    for (const std::string& d : dirs) {
        DIR* dir = d.empty() ? nullptr : opendir(d.c_str());
        if (dir == nullptr)
            continue;
        std::string found;
        while (const dirent* e = readdir(dir)) {
            std::string sjis;
            if (!utf8ToSjis(e->d_name, sjis) || sjis != sjisName)
                continue;
            found = hostFindIn({d}, e->d_name);
            if (!found.empty())
                break;
        }
        closedir(dir);
        if (!found.empty())
            return found;
    }
    return std::string();
}

int hostRun(HostRun& run)
{
    run.output.clear();
    run.errors.clear();
    int pipeFds[2] = {-1, -1};
    bool piped = run.captureOutput || run.keepErrors;
    if (piped && pipe2(pipeFds, O_CLOEXEC) != 0) {
        logRun(run, "not started: " + logErrno(errno));
        return -1;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (run.cwdFd >= 0)
        posix_spawn_file_actions_addfchdir_np(&actions, run.cwdFd);
    else if (!run.cwd.empty())
        posix_spawn_file_actions_addchdir_np(&actions, run.cwd.c_str());
    if (run.captureOutput)
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    else if (run.stdoutFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, run.stdoutFd, 1);
    if (run.keepErrors && !run.captureOutput)
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 2);
    bool quiet = run.quiet || run.captureOutput;
    if (quiet) {
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    }

    // The child starts with the usual signal dispositions and no blocked signals.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t defaults, none;
    sigemptyset(&defaults);
    for (int sig : {SIGINT, SIGQUIT, SIGPIPE, SIGTSTP, SIGTTIN, SIGTTOU, SIGCHLD, SIGHUP, SIGTERM, SIGWINCH})
        sigaddset(&defaults, sig);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setsigmask(&attr, &none);
    short flags = POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK;
    if (quiet)
        flags |= POSIX_SPAWN_SETSID;  // no controlling terminal: /dev/tty cannot be opened
    posix_spawnattr_setflags(&attr, flags);

    std::vector<char*> argv;
    for (std::string& a : run.argv)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    // Like system(3): a key that interrupts the child does not end us.
    struct sigaction ignore {}, oldInt {}, oldQuit {};
    ignore.sa_handler = SIG_IGN;
    if (run.interactive) {
        sigaction(SIGINT, &ignore, &oldInt);
        sigaction(SIGQUIT, &ignore, &oldQuit);
    }
    pid_t pid = -1;
    int err = posix_spawn(&pid, run.program.c_str(), &actions, &attr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (run.cwdFd >= 0) {
        close(run.cwdFd);
        run.cwdFd = -1;
    }
    posix_spawnattr_destroy(&attr);
    int status = -1;
    if (piped) {
        close(pipeFds[1]);
        fcntl(pipeFds[0], F_SETFL, O_NONBLOCK);
    }
    std::string ended;
    if (err != 0)
        ended = "not started: " + logErrno(err);
    else
        status = waitChild(pid, piped ? pipeFds[0] : -1, run.captureOutput ? -1 : 2, run.timeoutMs,
                           run.captureOutput ? run.output : run.errors, ended);
    if (piped)
        close(pipeFds[0]);
    if (run.interactive) {
        sigaction(SIGINT, &oldInt, nullptr);
        sigaction(SIGQUIT, &oldQuit, nullptr);
    }
    logRun(run, ended);
    return status;
}

bool hostPrepare(PreparedRun& run, const std::string& program, const std::vector<std::string>& args)
{
    run.ready = 0;
    size_t used = 0;
    size_t count = 0;
    auto add = [&](const std::string& word) {
        if (count + 1 >= sizeof run.argv / sizeof run.argv[0] || used + word.size() + 1 > sizeof run.storage)
            return false;
        std::memcpy(run.storage + used, word.c_str(), word.size() + 1);
        run.argv[count++] = run.storage + used;
        used += word.size() + 1;
        return true;
    };
    if (program.empty() || !add(program))
        return false;
    for (const std::string& a : args)
        if (!add(a))
            return false;
    run.argv[count] = nullptr;
    run.ready = 1;
    return true;
}

void hostRunPrepared(const PreparedRun& run, int timeoutMs)
{
    if (!run.ready)
        return;
    pid_t pid = fork();
    if (pid < 0)
        return;
    if (pid == 0) {
        int null = open("/dev/null", O_RDWR);
        if (null >= 0) {
            dup2(null, 0);
            dup2(null, 1);
            dup2(null, 2);
        }
        setsid();
        execve(run.argv[0], run.argv, environ);
        _exit(127);
    }
    for (int waited = 0;; waited += 5) {
        int raw = 0;
        pid_t r = waitpid(pid, &raw, WNOHANG);
        if (r == pid || (r < 0 && errno != EINTR))
            return;
        if (waited >= timeoutMs) {
            kill(pid, SIGKILL);
            while (waitpid(pid, &raw, 0) < 0 && errno == EINTR) {
            }
            return;
        }
        timespec pause{0, 5 * 1000 * 1000};
        nanosleep(&pause, nullptr);
    }
}
