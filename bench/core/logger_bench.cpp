// CLogger.Log into the general log file, from one thread and from four at once (the general
// log serialises its writes under its own lock). Lines per second are the items_per_second
// counter. The console is switched off: the file path is what is measured.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/CLogger.h"
#include "engine/Application.h"
#include "engine/Debug.h"

namespace {

void SetUpLogger() {
    static bool done = false;
    if (done) return;
    done = true;
    const auto dir = std::filesystem::temp_directory_path() / ("kiv-logger-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    engine::Application::SetPersistentDataPath(dir.string());
    engine::Debug::SetConsoleEnabled(false);
    Framework::CLogger::Init();
}

void BM_CLoggerLog(benchmark::State& state) {
    if (state.thread_index() == 0) SetUpLogger();
    const std::string msg = "[net] socket 2 received 148 bytes, cmd 0x0213, seq " + std::to_string(state.thread_index());
    for (auto _ : state) Framework::CLogger::Log(msg);
    state.SetItemsProcessed(state.iterations());
}

}  // namespace

BENCHMARK(BM_CLoggerLog)->Threads(1)->UseRealTime();
BENCHMARK(BM_CLoggerLog)->Threads(4)->UseRealTime();

BENCHMARK_MAIN();
