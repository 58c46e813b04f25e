// A program the test runs: started with its arguments (argv[0] is the path), its standard output
// read line by line as it comes, its standard error dropped; killed when the object goes.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <regex>
#include <string>
#include <vector>

extern "C" char** environ;

namespace kivtest {

class ChildProcess {
public:
    explicit ChildProcess(std::vector<std::string> args) {
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        int fds[2];
        if (::pipe(fds) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        fd_ = fds[0];
    }
    ~ChildProcess() {
        Kill(SIGKILL);
        if (fd_ >= 0) ::close(fd_);
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Reads lines until one contains `part` (true) or the output ends or a minute passes.
    bool ReadUntil(const std::string& part) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < end) {
            if (const auto n = buffer_.find('\n'); n != std::string::npos) {
                std::string line = buffer_.substr(0, n);
                buffer_.erase(0, n + 1);
                lines.push_back(line);
                if (line.find(part) != std::string::npos) return true;
                continue;
            }
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0) continue;
            char chunk[4096];
            const ssize_t got = ::read(fd_, chunk, sizeof chunk);
            if (got <= 0) return false;
            buffer_.append(chunk, static_cast<std::size_t>(got));
        }
        return false;
    }
    // Reads everything until the program ends; its exit code.
    int Finish() {
        while (ReadUntil("\n")) {
        }
        return Wait();
    }
    void Kill(int signal) {
        if (pid_ <= 0) return;
        ::kill(pid_, signal);
        Wait();
    }
    int Wait() {
        int status = 0;
        if (pid_ > 0 && ::waitpid(pid_, &status, 0) == pid_) pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::vector<std::string> Matching(const std::string& pattern) const {
        std::vector<std::string> out;
        const std::regex re(pattern);
        for (const auto& l : lines) {
            if (std::regex_search(l, re)) out.push_back(l);
        }
        return out;
    }
    // The first line holding `part` comes before the first holding `later`.
    bool Before(const std::string& part, const std::string& later) const {
        for (const auto& l : lines) {
            if (l.find(later) != std::string::npos) return false;
            if (l.find(part) != std::string::npos) return true;
        }
        return false;
    }
    std::string All() const {
        std::string out;
        for (const auto& l : lines) out += l + "\n";
        return out;
    }

    std::vector<std::string> lines;

private:
    pid_t pid_ = -1;
    int fd_ = -1;
    std::string buffer_;
};

}  // namespace kivtest
