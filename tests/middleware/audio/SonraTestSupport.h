// Shared set-up for the audio middleware tests: a player on a manual clock, bank files written to
// the temporary package folder, the test control reset around every test.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/EngineTestSupport.h"
#include "middleware/audio/Sonra.h"
#include "middleware/audio/SonraTestControl.h"

namespace kivtest {

// Events of the sample banks: a short effect, a speech line under the effect bus, looping music.
inline const char* kUiBank = R"({ "name": "ui", "events": [
    { "path": "event:/ui/click", "length": 0.3, "bus": "bus:/effect", "parameters": { "pitch": 1 } },
    { "path": "event:/voice/hello", "length": 1.0, "bus": "bus:/effect/speech" } ] })";
inline const char* kMusicBank = R"({ "events": [
    { "path": "event:/music/main", "looping": true, "bus": "bus:/music" } ] })";

class SonraTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        mw::audio::SonraTestControl::Reset();
    }
    void TearDown() override {
        mw::audio::SonraTestControl::Reset();
        EngineTest::TearDown();
    }

    // Writes a bank file under the package folder; returns its full path.
    std::string WriteBank(const std::string& relative, const std::string& text) {
        const std::filesystem::path path = std::filesystem::path(dir.str()) / "package" / relative;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
        return path.string();
    }
};

// A studio system of its own, released at the end of the scope.
struct StudioScope {
    StudioScope() {
        EXPECT_EQ(mw::audio::studio::System::Create(system), mw::audio::Result::Ok);
        EXPECT_EQ(system.Initialize(), mw::audio::Result::Ok);
    }
    ~StudioScope() { system.Release(); }
    mw::audio::studio::System system;
};

}  // namespace kivtest
