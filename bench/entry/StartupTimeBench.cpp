// kiv-client started as a process on a copy of the sample package whose scene holds the two
// entry components; each iteration runs until the bootstrap script's first line (or the start-up
// reports that the scripts did not start) and splits the time:
//   engine   process start to "QuillanStarter Start" (process, engine, first scene, wake)
//   bundles  "QuillanStarter Start" to "QuillanStarter StartLua" (managers, load mode, both
//            script bundles through the resource registry)
//   bind     "QuillanStarter StartLua" to the first "[bootstrap]" line (state, C modules,
//            bindings, lunex.lua, the bootstrap script's first statements)
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct Package {
    fs::path root;
    Package() {
        char pattern[] = "/tmp/kiv-startup-bench-XXXXXX";
        root = ::mkdtemp(pattern);
        fs::copy(KIV_SAMPLE_PACKAGE, root / "package", fs::copy_options::recursive);
        std::ofstream(root / "package" / "scenes.json")
            << R"({"scenes":[{"name":"Start","objects":[{"name":"Start","components":[)"
            << R"({"type":"Kiv.KIVStarter"},{"type":"Kiv.QuillanStarter"}]}]}]})";
    }
    ~Package() {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
};

struct Split {
    double engine = -1, bundles = -1, bind = -1, total = -1;
    bool scriptsRan = false;
};

double Ms(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

Split RunOnce(const Package& pkg) {
    Split split;
    int out[2];
    if (::pipe(out) != 0) return split;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDERR_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    const std::string package = (pkg.root / "package").string();
    const std::string data = (pkg.root / "data").string();
    std::string exe = KIV_CLIENT_EXE;
    char* argv[] = {exe.data(), const_cast<char*>("--package"), const_cast<char*>(package.c_str()),
                    const_cast<char*>("--data"), const_cast<char*>(data.c_str()),
                    const_cast<char*>("--seconds"), const_cast<char*>("5"), nullptr};
    const auto start = Clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (spawned != 0) {
        ::close(out[0]);
        return split;
    }
    Clock::time_point quillan{}, startLua{};
    std::string pending;
    char buf[4096];
    bool done = false;
    while (!done && Ms(start, Clock::now()) < 5000) {
        pollfd pfd{out[0], POLLIN, 0};
        if (::poll(&pfd, 1, 100) <= 0) continue;
        const ssize_t n = ::read(out[0], buf, sizeof buf);
        if (n <= 0) break;
        const auto now = Clock::now();
        pending.append(buf, static_cast<std::size_t>(n));
        std::size_t eol;
        while ((eol = pending.find('\n')) != std::string::npos) {
            const std::string line = pending.substr(0, eol);
            pending.erase(0, eol + 1);
            if (line.find("QuillanStarter Start") != std::string::npos && line.find("StartLua") == std::string::npos) {
                quillan = now;
            } else if (line.find("QuillanStarter StartLua") != std::string::npos) {
                if (startLua == Clock::time_point{}) {
                    startLua = now;
                } else {
                    done = true;  // the start-up's own error line: the scripts did not start
                }
            } else if (line.find("[bootstrap]") != std::string::npos) {
                split.scriptsRan = true;
                done = true;
            }
            if (done) {
                split.total = Ms(start, now);
                break;
            }
        }
    }
    ::kill(pid, SIGTERM);
    ::waitpid(pid, nullptr, 0);
    ::close(out[0]);
    if (quillan != Clock::time_point{}) split.engine = Ms(start, quillan);
    if (quillan != Clock::time_point{} && startLua != Clock::time_point{}) split.bundles = Ms(quillan, startLua);
    if (startLua != Clock::time_point{} && split.total >= 0) split.bind = split.total - Ms(start, startLua);
    return split;
}

void BM_ProcessStartToBootstrapLine(benchmark::State& state) {
    Package pkg;
    Split sum;
    sum.engine = sum.bundles = sum.bind = sum.total = 0;
    int runs = 0;
    bool scripts = true;
    for (auto _ : state) {
        const Split s = RunOnce(pkg);
        if (s.total < 0 || s.engine < 0 || s.bundles < 0) {
            state.SkipWithError("kiv-client did not reach the script start");
            break;
        }
        scripts = scripts && s.scriptsRan;
        sum.engine += s.engine;
        sum.bundles += s.bundles;
        sum.bind += s.bind;
        sum.total += s.total;
        ++runs;
        state.SetIterationTime(s.total / 1000.0);
    }
    if (runs > 0) {
        state.counters["engine_ms"] = sum.engine / runs;
        state.counters["bundles_ms"] = sum.bundles / runs;
        state.counters["bind_ms"] = sum.bind / runs;
        state.counters["total_ms"] = sum.total / runs;
        // 0 while the bootstrap script stops before its first line (the end is then the
        // start-up's error line).
        state.counters["bootstrap_line"] = scripts ? 1 : 0;
    }
}
BENCHMARK(BM_ProcessStartToBootstrapLine)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

BENCHMARK_MAIN();
