// A game script run through kiv-client's own start-up: the sample package copied into a temporary
// folder with its bootstrap bundle replaced by a script of the test's. The script reports each
// check with the helpers below and quits itself; the run's log is kept for the test to read.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "app/Client.h"
#include "app/ClientArgs.h"
#include "e2e/ClientRunSupport.h"
#include "pack/Commands.h"
#include "support/TempDir.h"

namespace kivtest {

// Put in front of every test script: check(name, fn) logs "[check] ok name" or an error line
// "[check] failed name: why"; done() quits the client.
inline constexpr const char* kScriptPrelude = R"LUA(
local CLogger = Framework.CLogger
function check(name, fn)
    local ok, err = pcall(fn)
    if ok then CLogger.ForceLog("[check] ok " .. name)
    else CLogger.LogError("[check] failed " .. name .. ": " .. tostring(err)) end
end
function expect(cond, what) if not cond then error(what or "expectation failed", 2) end end
function done() Kiv.CSGameUtils.Quit() end
)LUA";

class ScriptRun : public ClientRun {
protected:
    std::filesystem::path Package() const { return dir.path() / "package"; }

    // Copies the sample package, packs `script` as its bootstrap and runs kiv-client on it for at
    // most `seconds` of real time. Returns the exit code.
    // `editScenes` may change the package's scene description first.
    int Run(const std::string& script, const std::function<void(nlohmann::json&)>& editScenes = nullptr,
            double seconds = 10) {
        namespace fs = std::filesystem;
        fs::copy(kiv::app::DefaultPackageDir(), Package(), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        if (editScenes) {
            const fs::path scenes = Package() / "scenes.json";
            auto bytes = ReadBinaryFile(scenes);
            auto doc = nlohmann::json::parse(bytes.begin(), bytes.end());
            editScenes(doc);
            const std::string text = doc.dump();
            WriteBinaryFile(scenes, {text.begin(), text.end()});
        }
        const std::string text = std::string(kScriptPrelude) + script;
        WriteBinaryFile(dir.path() / "src" / "bootstrap" / "starter_lua.lua", {text.begin(), text.end()});
        std::ostringstream out, err;
        const fs::path bundle = Package() / "Android/luascripts/64/bootstrap.data";
        EXPECT_EQ(kivpack::Main({"scripts", "--src", (dir.path() / "src").string(), "--out", bundle.string(), "--name",
                                 "luascripts/64/bootstrap"},
                                out, err),
                  0)
            << err.str();
        kiv::app::ClientOptions options;
        options.package = Package().string();
        options.data = (dir.path() / "data").string();
        options.seconds = seconds;
        return kiv::app::RunClient(options);
    }
    // Every named check passed once and no check failed.
    // Error lines that contain one of `expectedErrors` are the run's own doing.
    void ExpectChecks(std::initializer_list<const char*> names, std::initializer_list<const char*> expectedErrors = {}) const {
        for (const auto& e : log->Entries()) {
            if (e.type != engine::LogType::Error && e.type != engine::LogType::Exception) continue;
            bool expected = false;
            for (const char* part : expectedErrors) expected = expected || e.message.find(part) != std::string::npos;
            EXPECT_TRUE(expected) << "unexpected error line: " << e.message;
        }
        for (const char* name : names) {
            EXPECT_EQ(log->Count(engine::LogType::Log, std::string("[check] ok ") + name), 1) << name;
        }
    }
};

}  // namespace kivtest
