// Shared set-up of the download tests: a player on a manual clock whose frames deliver the
// service's results, files of random bytes published into a folder, and waits on frames.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "core/Scheduler.h"
#include "engine/EngineTestSupport.h"
#include "resources/MD5Hash.h"
#include "update/DownloadMgr.h"

namespace downloadtest {

inline std::string Payload(size_t size, unsigned seed) {
    std::mt19937 rng(seed);
    std::string out(size, '\0');
    for (auto& c : out) c = static_cast<char>(rng());
    return out;
}

class DownloadTestBase : public kivtest::EngineTest {
protected:
    void SetUp() override {
        kivtest::EngineTest::SetUp();
        // An earlier test may have quit the application.
        Framework::Scheduler::ResetQuittingForTesting();
        Framework::Download::DownloadServiceWatch::ResetQuittingForTesting();
    }

    // Writes the file below `folder` and describes it as a download list does.
    static Framework::Download::DownloadFileInfo Publish(const std::filesystem::path& folder, const std::string& path,
                                                         const std::string& bytes) {
        kivtest::WriteBinaryFile(folder / path, std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
        return {path, Framework::MD5Hash::Get(bytes), static_cast<std::int32_t>(bytes.size()), 1};
    }

    // Runs frames (the scheduler delivers the results) until `done` or a minute has passed.
    bool FramesUntil(const std::function<bool()>& done) {
        using namespace std::chrono_literals;
        const auto end = std::chrono::steady_clock::now() + 60s;
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            Frame(0.05);
            std::this_thread::sleep_for(2ms);
        }
        return true;
    }
};

}  // namespace downloadtest
