// The download service on 127.0.0.1, each next to a raw reference on the same file in the same
// run: a 256 MiB download through DownloadMgr against a plain libcurl easy-handle loop writing to
// a file, and the worker's MD5 check of the finished file against `md5sum`.
#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "engine/Debug.h"
#include "engine/Player.h"
#include "engine/Time.h"
#include "resources/MD5Hash.h"
#include "support/ContentServer.h"
#include "update/DownloadMgr.h"

namespace {

namespace fs = std::filesystem;
using namespace Framework::Download;

// Equals 268,435,456, which fits the signed 32-bit size field this count is cast to below; a file
// of 2 GiB or more would not.
constexpr std::int64_t kBytes = 256ll << 20;

// Owns what the four benchmarks share: the source file, its MD5 record, the server that offers it
// and the player. It is built once, because hashing and writing 256 MiB for each run would cost
// more than some of the work measured.
class Setup {
public:
    Setup() {
        engine::Debug::SetConsoleEnabled(false);
        std::string dir = (fs::temp_directory_path() / "kiv-download-bench-XXXXXX").string();
        if (mkdtemp(dir.data()) == nullptr) std::abort();
        root = dir;
        fs::create_directories(root / "site");
        {
            // The inner scope closes the stream before the MD5 is taken below; otherwise the last
            // buffered bytes could be missing from the hash.
            std::ofstream out(root / "site" / "big.bin", std::ios::binary);
            std::mt19937_64 rng(42);
            std::vector<std::uint64_t> block(1 << 16);
            // A block is 65,536 words of 8 bytes, or 512 KiB, so 512 writes give exactly kBytes.
            // The size must stay a multiple of the block, since a last partial step would still
            // write a whole block and the file would outgrow its recorded size.
            for (std::int64_t written = 0; written < kBytes; written += static_cast<std::int64_t>(block.size() * 8)) {
                for (auto& v : block) v = rng();
                out.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(block.size() * 8));
            }
        }
        info = {"big.bin", *Framework::MD5Hash::GetFileMD5_lowercase((root / "site" / "big.bin").string()), static_cast<std::int32_t>(kBytes), 1};
        server.ServeFolder(root / "site");
        if (!server.Start()) std::abort();
        player = std::make_unique<engine::Player>(std::make_shared<engine::ManualClock>());
    }
    // The server stops before its folder is deleted. The error code keeps a failed removal from
    // throwing out of the destructor.
    ~Setup() {
        player.reset();
        server.Stop();
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    // Callers append file names directly, so the trailing slash is part of the result.
    std::string Temp() const { return (root / "temp").string() + "/"; }

    fs::path root;
    DownloadFileInfo info;
    kivtest::ContentServer server;
    std::unique_ptr<engine::Player> player;
};

// The first call pays for the whole set-up. Each benchmark makes that call before its loop or
// while timing is paused, so the cost stays out of the results.
Setup& S() {
    static Setup setup;
    return setup;
}

// Delivers results without frames until the task has one.
DownloadTaskPtr RunOne(DownloadMgr& mgr, const std::string& remote, const std::string& local) {
    DownloadTaskPtr result;
    // The callback writes to a local by reference, which holds because this function does not
    // return before a task has been stored.
    mgr.AsyncDownloadList({S().info.path}, remote, local, [&](const DownloadTaskPtr& t) { result = t; });
    while (!result) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        mgr.Dispatch();
    }
    return result;
}

// Timed work covers the manager's whole life: construction, service start, transfer, stop and
// destruction. Only clearing the folder is left out.
void BM_Download_DownloadMgr(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        // A finished file from the previous iteration would be checked instead of downloaded, so
        // each iteration starts without the folder.
        fs::remove_all(S().Temp());
        state.ResumeTiming();
        DownloadMgr mgr(S().Temp(), "record", false);
        mgr.StartContinueTransfer({S().info});
        mgr.StartService();
        const auto result = RunOne(mgr, S().server.Url(), S().Temp());
        mgr.StopService();
        if (result->status != DownloadStatus::Complete) state.SkipWithError("download failed");
    }
    state.SetBytesProcessed(state.iterations() * kBytes);
}
// Wall time is used because the transfer runs outside the calling thread, whose own CPU time is
// mostly sleep. Both download runs are fixed at four iterations, 1 GiB in total.
BENCHMARK(BM_Download_DownloadMgr)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(4);

// libcurl passes a size of 1, so the item count from fwrite equals the bytes written; a smaller
// number makes libcurl end the transfer with a write error.
size_t WriteToFile(char* data, size_t size, size_t count, void* file) { return std::fwrite(data, size, count, static_cast<FILE*>(file)); }

// The reference: one easy handle, the body written to a file as it comes, with the receive buffer
// the worker uses.
void BM_Download_RawLibcurl(benchmark::State& state) {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    CURL* easy = curl_easy_init();
    const std::string url = S().server.Url("/big.bin");
    const std::string file = S().Temp() + "raw.bin";
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(S().Temp());
        fs::create_directories(S().Temp());
        state.ResumeTiming();
        FILE* out = std::fopen(file.c_str(), "wb");
        curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &WriteToFile);
        // The handle outlives the iteration but the FILE does not, so this pointer has to be set
        // again each time.
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, out);
        curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, 64L * 1024L);
        const CURLcode rc = curl_easy_perform(easy);
        // Closing flushes the stdio buffer, so that last write belongs to the timed part.
        std::fclose(out);
        if (rc != CURLE_OK) state.SkipWithError(curl_easy_strerror(rc));
    }
    curl_easy_cleanup(easy);
    state.SetBytesProcessed(state.iterations() * kBytes);
}
BENCHMARK(BM_Download_RawLibcurl)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(4);

// A file already whole on disk: the worker makes no request and only checks its MD5.
void BM_FinishedFileCheck_DownloadMgr(benchmark::State& state) {
    fs::create_directories(S().Temp());
    // The library may call this function several times while it settles on an iteration count, and
    // the download benchmark leaves a file of the same name, so the copy must be able to
    // overwrite.
    fs::copy_file(S().root / "site" / "big.bin", S().Temp() + "big.bin", fs::copy_options::overwrite_existing);
    DownloadMgr mgr(S().Temp(), "record", true);
    mgr.StartContinueTransfer({S().info});
    mgr.StartService();
    for (auto _ : state) {
        const auto result = RunOne(mgr, S().server.Url(), S().Temp());
        if (result->status != DownloadStatus::Complete) state.SkipWithError("check failed");
    }
    mgr.StopService();
    state.SetBytesProcessed(state.iterations() * kBytes);
}
BENCHMARK(BM_FinishedFileCheck_DownloadMgr)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

// The time includes starting a shell and the tool for each iteration, small beside hashing 256
// MiB.
void BM_FinishedFileCheck_md5sum(benchmark::State& state) {
    const std::string command = "md5sum '" + (S().root / "site" / "big.bin").string() + "' > /dev/null";
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0) state.SkipWithError("md5sum failed");
    }
    state.SetBytesProcessed(state.iterations() * kBytes);
}
BENCHMARK(BM_FinishedFileCheck_md5sum)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

}  // namespace

BENCHMARK_MAIN();
