// Game scripts against the engine's script surface in kiv-client's own start-up.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "app/Client.h"
#include "e2e/engine/ScriptRun.h"
#include "engine/Type.h"

namespace {

namespace fs = std::filesystem;
using kivtest::ScriptRun;

// Every full name that a class declares with KIV_TYPE in the sources.
std::set<std::string> DeclaredTypeNames() {
    const std::regex decl(R"re(KIV_TYPE\(\s*\w+\s*,\s*[\w:<>]+\s*,\s*"([^"]+)"\s*\))re");
    std::set<std::string> names;
    const fs::path root = fs::path(KIV_TEST_DATA_DIR) / "..";
    for (const char* folder : {"src", "app"}) {
        for (const auto& entry : fs::recursive_directory_iterator(root / folder)) {
            if (entry.path().extension() != ".h") continue;
            std::ifstream in(entry.path());
            std::stringstream text;
            text << in.rdbuf();
            const std::string s = text.str();
            for (std::sregex_iterator it(s.begin(), s.end(), decl), end; it != end; ++it) names.insert((*it)[1]);
        }
    }
    return names;
}

TEST(ClientTypes, EveryDeclaredTypeIsKnownByNameAfterTheClientRegistersIt) {
    kiv::app::RegisterClientTypes();
    const auto names = DeclaredTypeNames();
    ASSERT_GT(names.size(), 60u);
    for (const auto& name : names) {
        const engine::TypeInfo* type = engine::TypeRegistry::Instance().Find(name);
        ASSERT_NE(type, nullptr) << name << " is declared but not registered (add it to its subsystem's type list)";
        EXPECT_EQ(type->FullName(), name);
    }
}

TEST_F(ScriptRun, ComponentsAreAddedAndFoundByNameForEveryEngineType) {
    ASSERT_EQ(Run(R"LUA(
local SceneNodeUtil = Framework.SceneNodeUtil
check("add once by name", function()
    local go = Engine.SceneObject.New("camera holder")
    local cam = SceneNodeUtil.AddComponentOnce(go, "Engine.Camera")
    expect(cam ~= nil, "no camera")
    expect(SceneNodeUtil.AddComponentOnce(go, "Engine.Camera") == cam, "a second camera")
end)
check("every engine component type", function()
    for _, name in ipairs({"Engine.Camera", "Engine.Canvas", "Engine.UI.Image", "Engine.EventSystems.EventSystem",
                           "Engine.RectTransform"}) do
        local go = Engine.SceneObject.New(name)
        expect(go:AddComponent(name) ~= nil, "cannot add " .. name)
        expect(go:GetComponent(name) ~= nil, "cannot find " .. name)
    end
end)
check("found under a root by name", function()
    local root = Engine.SceneObject.New("root")
    local child = Framework.SceneNodeUtil.AddNewChildToParent(root, "panel")
    local canvas = child:AddComponent("Engine.Canvas")
    expect(SceneNodeUtil.FindOffspringComponent(root, "Engine.Canvas", "panel") == canvas, "canvas not found")
end)
check("an unknown name is a script error", function()
    local ok, err = pcall(SceneNodeUtil.AddComponentOnce, Engine.SceneObject.New(), "Engine.NoSuchThing")
    expect(not ok and tostring(err):find("is no component type"), tostring(err))
end)
done()
)LUA"), 0);
    ExpectChecks({"add once by name", "every engine component type", "found under a root by name",
                  "an unknown name is a script error"});
}

}  // namespace
