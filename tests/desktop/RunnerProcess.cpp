/*
 * Starts a child with posix_spawn, waits for it and returns its exit status with what it printed;
 * two small helpers read and split text. Output goes to temporary files instead of pipes, so a
 * child that prints a lot cannot block on a full pipe while the parent waits. The files are read
 * only after the child has ended.
 */
#include "RunnerProcess.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

extern char** environ;

namespace runnertest {

namespace {

std::string drain(int fd) {
    std::string text;
    // The child writes through a duplicate of this descriptor, which shares its file offset, so
    // reading has to begin with a return to the start.
    lseek(fd, 0, SEEK_SET);
    char buffer[65536];
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, std::size_t(n));
    return text;
}

int tempFile() {
    char name[] = "/tmp/tavolin-run-XXXXXX";
    const int fd = mkstemp(name);
    // The open descriptor keeps the unlinked file usable, and its storage goes away when the last
    // descriptor is closed.
    if (fd >= 0) unlink(name);
    return fd;
}

}  // namespace

ProcessResult runProcess(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv) {
    ProcessResult result;
    if (argv.empty()) return result;
    const int outFd = tempFile(), errFd = tempFile();
    if (outFd < 0 || errFd < 0) return result;

    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    // The extra variables replace inherited ones of the same name.
    auto nameOf = [](const std::string& entry) { return entry.substr(0, entry.find('=')); };
    std::vector<std::string> envStrings;
    for (char** e = environ; e && *e; ++e) {
        const std::string entry = *e;
        bool replaced = false;
        for (const auto& x : extraEnv) replaced = replaced || nameOf(x) == nameOf(entry);
        if (!replaced) envStrings.push_back(entry);
    }
    for (const auto& e : extraEnv) envStrings.push_back(e);
    // Pointers are taken only once envStrings is complete, since growing it could move the
    // strings. Both it and argv must outlive the spawn call.
    std::vector<char*> env;
    for (auto& e : envStrings) env.push_back(e.data());
    env.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, outFd, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, errFd, STDERR_FILENO);
    // The child reads end of file at once instead of sharing the parent's input.
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), env.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc == 0) {
        int wstatus = 0;
        while (waitpid(pid, &wstatus, 0) < 0) {
        }
        // A child killed by signal 11 gives 139, the same number as one that exits with 139.
        result.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
    }
    result.out = drain(outFd);
    result.err = drain(errFd);
    close(outFd);
    close(errFd);
    return result;
}

// Blank lines are kept, but a final line end adds no empty entry: "a\n\nb\n" gives "a", "" and
// "b".
std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace runnertest
