// A real module script state for tests of the module's script interface: the module scripts' own
// "Common" table recording every answer and command, the hub's report, configuration and panel-root
// delegates captured, the module's log kept, and helpers that run script code and read its results.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "activity/DelegateAggregator.h"
#include "activity/ErrorCode.h"
#include "activity/Logger.h"
#include "activity/LuaStateManager.h"
#include "activity/RemoteConfig.h"
#include "activity/Tessaly.h"
#include "engine/SceneObject.h"
#include "lunex/FileLoader.h"
#include "lunex/LuaState.h"
#include "../engine/EngineTestSupport.h"
#include "ActivityTestSupport.h"

namespace activity_test {

using namespace com::quorrel::tessaly;

// The module scripts' side of the interface: every answer and command recorded in order.
inline constexpr const char* kCommon = R"(
    Common = {calls = {}, commands = {}, gc = 0}
    function Common.ExecuteCallback(id, text) Common.calls[#Common.calls + 1] = id .. "|" .. text end
    function Common.CommandFromGame(text) Common.commands[#Common.commands + 1] = text end
    function Common.LuaGC() Common.gc = Common.gc + 1 end
    C = com.quorrel.tessaly.CSharpInterface
)";

class ModuleInterface : public kivtest::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        activity_test::ResetActivityModule();
        ErrorCodeConfig::Initialize();
        Tessaly::Instance().InitDelegate();
        DelegateAggregator::SetReportDelegate(
            [this](const std::string& text, int id, int type) { reports.push_back({id, type, text}); });
        DelegateAggregator::SetGetRemoteConfigDelegate([this] { return config; });
        DelegateAggregator::SetGetPanelRootDelegate([this] { return root.Get(); });
        Logger::HandleLog = [this](const std::string& m, const std::string&, int level) { lines.push_back({level, m}); };
        LuaStateManager::SetLuaBytesSource([this](const std::string& name) -> std::optional<std::vector<std::uint8_t>> {
            auto it = scripts.find(name);
            if (it == scripts.end()) return std::nullopt;
            return std::vector<std::uint8_t>(it->second.begin(), it->second.end());
        });
        root = engine::Ref<engine::SceneObject>(engine::SceneObject::Create("PanelRoot"));
        loader.AddSearchPath(std::string(KIV_TEST_DATA_DIR) + "/../src/lunex/lua/?.lua");
    }
    void TearDown() override {
        activity_test::ResetActivityModule();
        EngineTest::TearDown();
    }

    void StartState() {
        LuaStateManager::Initialize();
        ASSERT_TRUE(LuaStateManager::IsInitialized()) << (reports.empty() ? "" : reports.back().text);
        ASSERT_EQ(Run(kCommon), "");
    }
    lunex::LuaState& M() { return *LuaStateManager::State(); }
    // "" when the chunk ran, else the script error it reported.
    std::string Run(const std::string& code) {
        const std::size_t before = reports.size();
        if (M().DoChunk(code, "=test").has_value()) return "";
        return reports.size() > before ? reports[before].text : "(no error text)";
    }
    std::string Eval(const std::string& expr) {
        auto r = M().DoChunk("return tostring(" + expr + ")", "=eval");
        return r ? r->AsString() : "(failed)";
    }
    // Every result of an expression list, counted and joined: "n:v1,v2,...".
    std::string Results(const std::string& exprs) {
        return Eval("(function(...) local t = {n = select('#', ...), ...} for i = 1, t.n do t[i] = tostring(t[i]) end"
                    " return t.n .. ':' .. table.concat(t, ',', 1, t.n) end)(" + exprs + ")");
    }
    void SetGlobal(const char* name, engine::Object* object) {
        lunex::PushObject(M().L(), object);
        lua_setglobal(M().L(), name);
    }
    std::vector<std::string> Calls() {
        std::vector<std::string> out;
        const int n = std::stoi(Eval("#Common.calls"));
        for (int i = 1; i <= n; ++i) out.push_back(Eval("Common.calls[" + std::to_string(i) + "]"));
        return out;
    }
    std::vector<std::string> Lines(int level, const std::string& part) const {
        std::vector<std::string> found;
        for (const auto& [l, m] : lines) {
            if (l == level && m.find(part) != std::string::npos) found.push_back(m);
        }
        return found;
    }
    std::size_t Reports(int id) const {
        std::size_t n = 0;
        for (const auto& r : reports) n += r.id == id ? 1 : 0;
        return n;
    }
    // A configuration that lists these files.
    void ListFiles(const std::vector<std::string>& names) {
        config = std::make_shared<RemoteConfig>();
        for (const std::string& name : names) {
            auto info = std::make_shared<RemoteConfig::AssetInfo>();
            info->name = name;
            info->url = "http://c.test/" + name;
            config->assetInfoDict[name] = info;
        }
    }

    struct Reported {
        int id, type;
        std::string text;
    };
    // The runtime's own start script comes through the process-wide loader, as in the client.
    lunex::LuaFileLoader loader;
    std::map<std::string, std::string> scripts;
    std::vector<Reported> reports;
    std::vector<std::pair<int, std::string>> lines;
    std::shared_ptr<RemoteConfig> config;
    engine::Ref<engine::SceneObject> root;
};

}  // namespace activity_test
