// The unpack job (MD5 check of the archive, extraction of every entry beside its target and the
// rename into place, with its per-frame routine) on one archive of 2,000 files and 200 MiB, beside
// `unzip -q` extracting the same archive into an empty folder.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/MainThreadRunner.h"
#include "engine/Application.h"
#include "engine/Debug.h"
#include "engine/Player.h"
#include "engine/Time.h"
#include "resources/FileUtils.h"
#include "resources/MD5Hash.h"
#include "support/BenchArchive.h"
#include "update/UnzipThread.h"

namespace {

namespace fs = std::filesystem;
using namespace Framework;
using namespace Framework::HotUpdate;

constexpr int kFiles = 2000;
constexpr std::size_t kFileBytes = 100u << 10;  // 2,000 x 100 KiB = 200 MiB (195 MiB of files)

// Archive() calls this while building its path, so the folder exists before the zip is written and
// is removed at exit.
benchsupport::Scratch& Dir() {
    static benchsupport::Scratch scratch("kiv-unzip-bench");
    return scratch;
}

const fs::path& Archive() {
    // The initializer runs once, on the first call, which both benchmarks make before their timed
    // loops. The fixed seed gives every run the same contents.
    static const fs::path file = [] {
        fs::path path = Dir().path() / "update.zip";
        benchsupport::WriteTextArchive(path, kFiles, kFileBytes, 11);
        return path;
    }();
    return file;
}

void BM_UnzipJob(benchmark::State& state) {
    const fs::path root = Dir().path() / "client";
    engine::Application::SetPersistentDataPath(root.string());
    engine::Application::SetTemporaryCachePath((root / "cache").string());
    FileUtils::Init();
    auto clock = std::make_shared<engine::ManualClock>();
    auto player = std::make_unique<engine::Player>(clock);
    const std::string md5 = *MD5Hash::GetFileMD5_lowercase(Archive().string());
    const auto size = static_cast<std::int32_t>(fs::file_size(Archive()));
    const fs::path source = fs::path(FileUtils::LocalTempResRootPath()) / "update.zip";
    for (auto _ : state) {
        state.PauseTiming();
        // Entry names all start with "res/", so this clears what the previous iteration unpacked.
        fs::remove_all(fs::path(FileUtils::LocalResRootPath()) / "res");
        fs::create_directories(source.parent_path());
        // Creating a hard link fails if the name exists; removing a missing file is no error, so
        // the first iteration passes too.
        fs::remove(source);
        // A link avoids copying the archive for each iteration, and deleting it leaves the data
        // reachable under the original name. Both names must lie on one file system.
        fs::create_hard_link(Archive(), source);  // the job deletes its source
        auto entry = std::make_shared<Download::DownloadFileTransferInfo>(Download::DownloadFileInfo{"update.zip", md5, size, 1});
        UnzipThread job(TransferFileList{entry});
        bool done = false;
        UnzipStatus status = UnzipStatus::Init;
        state.ResumeTiming();
        // The callback holds references to this iteration's locals; the loop below keeps them
        // alive until it has reported.
        job.StartUnzip([&](UnzipStatus s, const TransferFileList&, const std::vector<Download::DownloadFileInfo>&) {
            done = true;
            status = s;
        });
        while (!done) {
            // Frames at about 1,000 a second: the routine notices the end within a frame.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            // The clock and the step move by the same millisecond, so engine time and frame time
            // agree.
            clock->Advance(0.001);
            player->Step(0.001);
        }
        if (status != UnzipStatus::Success) {
            state.SkipWithError("the unpack job failed");
            break;
        }
    }
    // Counts unpacked bytes, 2,000 x 102,400 = 204,800,000 per iteration, the same figure the
    // tool's run reports, so the two rates compare directly.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kFiles * kFileBytes));
    player.reset();
}
// Wall time, since this thread mostly sleeps while the job works.
BENCHMARK(BM_UnzipJob)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

// The tool only extracts: its time has no MD5 check and no rename, but does include starting a
// shell.
void BM_UnzipJob_unzip(benchmark::State& state) {
    benchsupport::UnzipWithTool(state, Archive(), Dir().path() / "out-tool", static_cast<std::int64_t>(kFiles) * kFileBytes);
}
BENCHMARK(BM_UnzipJob_unzip)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

}  // namespace

// Written out instead of BENCHMARK_MAIN so that the engine's console is silenced before any
// benchmark runs. Initialize removes the flags it knows; whatever remains is reported and ends the
// program with 1.
int main(int argc, char** argv) {
    engine::Debug::SetConsoleEnabled(false);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
