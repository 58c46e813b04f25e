// Shared set-up for the start-up tests: the engine fixture (temporary package and persistent
// folders, log capture) plus helpers that write the package's built-in configuration and the
// local copy.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "core/CLogger.h"
#include "engine/EngineTestSupport.h"

namespace kivtest {

inline void WriteText(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

inline std::string ReadText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

class StartupTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        engine::Application::persistentDataPath();
        Framework::CLogger::ResetForTesting();
    }
    void TearDown() override {
        Framework::CLogger::ResetForTesting();
        EngineTest::TearDown();
    }
    std::filesystem::path Package() const { return dir.path() / "package"; }
    std::filesystem::path Persistent() const { return dir.path() / "persistent"; }
    std::filesystem::path LocalConst() const { return Persistent() / "GameConst.txt"; }
    void WriteInner(const std::string& text) const {
        WriteText(Package() / "Resources" / "IgnorePreferences" / "GameConst.txt", text);
    }
    void WriteLocal(const std::string& text) const { WriteText(LocalConst(), text); }
    // Editor / development / release, as the engine reports them.
    static void BuildKind(bool editor, bool debug) {
        engine::Application::SetIsEditor(editor);
        engine::Application::SetIsDebugBuild(debug);
    }
};

}  // namespace kivtest
