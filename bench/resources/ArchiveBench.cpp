// Digests and extraction at the sizes hot updates bring, each next to the system tool doing the
// same work on the same file: MD5 of a 256 MiB file against `md5sum`, and extraction of an archive
// of 2,000 files (125 MiB of content, about 100 MiB packed) against `unzip -q`.
#include <benchmark/benchmark.h>

#include <zip.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "engine/Debug.h"
#include "resources/MD5Hash.h"
#include "resources/ZipUtil.h"

namespace {

namespace fs = std::filesystem;

// HashFile writes whole blocks of 65,536 * 8 = 524,288 bytes, so this size comes out as exactly
// 512 blocks. Keep it a multiple of the block, or the file grows larger than the byte count the
// MD5 benchmarks report.
constexpr std::size_t kHashBytes = 256u << 20;
constexpr int kZipFiles = 2000;
constexpr std::size_t kZipFileBytes = 64u << 10;

// The bench's folder, removed at exit.
class Scratch {
public:
    Scratch() {
        std::string dir = (fs::temp_directory_path() / "kiv-res-bench-XXXXXX").string();
        // mkdtemp replaces the six X in place, so it needs the string's own writable buffer, and
        // path_ can take the name only after the call.
        if (mkdtemp(dir.data()) == nullptr) std::abort();
        path_ = dir;
    }
    ~Scratch() {
        std::error_code ec;
        // The error_code overload keeps a failed removal from throwing out of the destructor,
        // which runs during static destruction after main.
        fs::remove_all(path_, ec);
    }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// The folder is made on first use and shared by the input files and both extraction targets.
// Whatever a benchmark leaves in it goes away with this object at exit.
Scratch& Dir() {
    static Scratch scratch;
    return scratch;
}

// The first call writes the file and later calls return the same path. Callers fetch it before
// their timed loop, so the writing is not measured. The fixed seed gives the same content on each
// run.
const fs::path& HashFile() {
    static const fs::path file = [] {
        fs::path path = Dir().path() / "big.bin";
        std::ofstream out(path, std::ios::binary);
        std::mt19937_64 rng(42);
        std::vector<std::uint64_t> block(1 << 16);
        for (std::size_t written = 0; written < kHashBytes; written += block.size() * 8) {
            for (auto& v : block) v = rng();
            out.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(block.size() * 8));
        }
        return path;
    }();
    return file;
}

// Text of random letters, digits and signs: packs to about three quarters of its size.
const fs::path& ZipFile() {
    // zip_source_buffer is told not to take over the memory (last argument 0) and keeps only a
    // pointer, so the texts must stay alive and unmoved until zip_close has read them. For this
    // reason the vector gets its full size before the loop.
    static std::vector<std::string> contents;
    static const fs::path file = [] {
        fs::path path = Dir().path() / "update.zip";
        static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        std::mt19937 rng(7);
        int err = 0;
        zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
        if (archive == nullptr) std::abort();
        contents.resize(kZipFiles);
        for (int i = 0; i < kZipFiles; ++i) {
            std::string& text = contents[static_cast<std::size_t>(i)];
            text.resize(kZipFileBytes);
            // The mask gives 0 to 63, which matches the 64 signs and never reaches the terminating
            // zero. Each 8-bit character carries 6 random bits, so 64 KiB cannot be packed much
            // below 48 KiB.
            for (char& c : text) c = kAlphabet[rng() & 63];
            zip_source_t* src = zip_source_buffer(archive, text.data(), text.size(), 0);
            // The files spread over 40 folders of 50 each: i = 41 becomes res/group1/file41.data.
            const std::string name = "res/group" + std::to_string(i % 40) + "/file" + std::to_string(i) + ".data";
            // A successful zip_file_add takes ownership of the source, so nothing is freed here.
            if (src == nullptr || zip_file_add(archive, name.c_str(), src, ZIP_FL_ENC_UTF_8) < 0) std::abort();
        }
        // libzip reads the sources, compresses them and writes the archive in this call. Only
        // after it may the texts be released.
        if (zip_close(archive) != 0) std::abort();
        contents.clear();
        return path;
    }();
    return file;
}

// Makes a path one literal word for the shell, spaces included. Nothing is escaped, so the path
// must not contain a single quote itself.
std::string Quote(const fs::path& p) { return "'" + p.string() + "'"; }

// std::system goes through a shell, so the measured time covers starting the shell and the tool as
// well as the work. A nonzero exit status marks the benchmark as failed.
void RunTool(benchmark::State& state, const std::string& command) {
    if (std::system(command.c_str()) != 0) state.SkipWithError(("failed: " + command).c_str());
}

void BM_MD5File(benchmark::State& state) {
    const std::string file = HashFile().string();
    for (auto _ : state) {
        auto digest = Framework::MD5Hash::GetFileMD5_lowercase(file);
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kHashBytes));
}
BENCHMARK(BM_MD5File)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

void BM_MD5File_md5sum(benchmark::State& state) {
    const std::string command = "md5sum " + Quote(HashFile()) + " > /dev/null";
    for (auto _ : state) RunTool(state, command);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kHashBytes));
}
// The tool works in a child process whose CPU time is not counted as this process's, so only wall
// time makes the two MD5 benchmarks comparable.
BENCHMARK(BM_MD5File_md5sum)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

// The two in turns on a file made before timing (both then read it from the page cache): wall
// time of the in-process digest beside the whole md5sum process, and their ratio.
void BM_MD5BesideMd5sum(benchmark::State& state) {
    const std::string file = HashFile().string();
    const std::string command = "md5sum " + Quote(HashFile()) + " > /dev/null";
    RunTool(state, command);  // warm the cache
    double ours = 0, tool = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        auto digest = Framework::MD5Hash::GetFileMD5_lowercase(file);
        benchmark::DoNotOptimize(digest);
        // t1 both ends the in-process part and starts the tool's part, so each iteration needs
        // just three clock readings.
        auto t1 = std::chrono::steady_clock::now();
        RunTool(state, command);
        auto t2 = std::chrono::steady_clock::now();
        ours += std::chrono::duration<double, std::milli>(t1 - t0).count();
        tool += std::chrono::duration<double, std::milli>(t2 - t1).count();
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["ours_ms"] = ours / n;
    state.counters["md5sum_ms"] = tool / n;
    // The ratio of the sums equals the ratio of the averages because n cancels out. With sums of
    // 1,200 ms and 1,500 ms over 6 iterations, the counters show 200, 250 and 0.8.
    state.counters["ratio"] = tool > 0 ? ours / tool : 0;
}
BENCHMARK(BM_MD5BesideMd5sum)->Iterations(6)->Unit(benchmark::kMillisecond)->UseRealTime();

// Each run extracts into a fresh folder; removing the last one is not timed.
void BM_UnZip(benchmark::State& state) {
    const std::string archive = ZipFile().string();
    const fs::path out = Dir().path() / "out-self";
    std::vector<std::string> names;
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(out);
        state.ResumeTiming();
        if (Framework::ZipUtil::UnZip(archive, out.string(), names) != Framework::UnzipStatus::Success) {
            state.SkipWithError("extraction failed");
            // SkipWithError records the failure but does not leave the loop by itself.
            break;
        }
    }
    // Counts unpacked content, 2,000 * 65,536 = 131,072,000 bytes per iteration, so the rate
    // describes output written and not archive bytes read.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kZipFiles * kZipFileBytes));
    state.counters["files"] = static_cast<double>(names.size());
}
BENCHMARK(BM_UnZip)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

void BM_UnZip_unzip(benchmark::State& state) {
    const fs::path out = Dir().path() / "out-tool";
    // -o overwrites without asking, so the tool cannot stop to wait for an answer on the terminal.
    const std::string command = "unzip -q -o " + Quote(ZipFile()) + " -d " + Quote(out);
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(out);
        state.ResumeTiming();
        RunTool(state, command);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kZipFiles * kZipFileBytes));
}
BENCHMARK(BM_UnZip_unzip)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

}  // namespace

// Written out in place of BENCHMARK_MAIN so that console logging is off before any benchmark runs.
// Initialize removes the flags it knows from argv; whatever is left counts as unrecognized and
// ends the program with 1.
int main(int argc, char** argv) {
    engine::Debug::SetConsoleEnabled(false);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
