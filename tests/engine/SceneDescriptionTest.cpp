/*
 * Turns JSON documents into build scenes and layer names, loads a scene and compares the resulting
 * objects with the text. Two small component types are registered for the documents to name; one
 * of them notes what it could see in Awake, which exposes the order of building. Bad documents
 * must be refused as a whole, with an error that says where the fault lies. Layer names given by a
 * document last until the player is rebuilt.
 */
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "EngineTestSupport.h"
#include "engine/LayerMask.h"
#include "engine/SceneDescription.h"
#include "engine/SceneManager.h"
#include "engine/SceneObject.h"
#include "engine/Transform.h"

namespace {

using engine::SceneDescription;
using engine::SceneObject;
using nlohmann::json;

// Remembers the field values it had when it woke.
class Configured : public engine::Component {
    KIV_TYPE(Configured, engine::Component, "Test.Configured")
    int speed = 0;
    // Stays -1 if Awake never runs, which the default speed of 0 could not show.
    int speedAtAwake = -1;
    bool siblingAtAwake = false;
    void Awake() override {
        speedAtAwake = speed;
        siblingAtAwake = GetComponent("Test.Sibling") != nullptr;
    }
    // Takes an integer speed itself and hands everything else to the base. A name that nobody
    // accepts ends as a warning, as "bogus" does below.
    bool SetField(std::string_view name, const json& value) override {
        if (name == "speed" && value.is_number_integer()) {
            speed = value.get<int>();
            return true;
        }
        return Component::SetField(name, value);
    }
};

class Sibling : public engine::Component {
    KIV_TYPE(Sibling, engine::Component, "Test.Sibling")
};

class SceneDescriptions : public kivtest::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // Documents refer to components by name, so the types must be registered before a scene
        // that uses them is built.
        engine::RegisterType<Configured>();
        engine::RegisterType<Sibling>();
    }
};

TEST_F(SceneDescriptions, BuildsObjectsWithFieldsSetBeforeWake) {
    // Besides the plain values, this holds a component named without its "Test." prefix, an
    // unknown field, an unknown component type and a disabled component. None of these makes the
    // document invalid.
    json doc = json::parse(R"({
      "scenes": [
        { "name": "Start", "objects": [
          { "name": "Root", "layer": 5, "tag": "Player",
            "localPosition": [1, 2, 3], "localEulerAngles": [0, 90, 0], "localScale": [2, 2, 2],
            "components": [
              { "type": "Test.Configured", "fields": { "speed": 7, "bogus": 1 } },
              { "type": "Sibling" },
              { "type": "No.Such.Component" },
              { "type": "Test.Configured", "enabled": false } ],
            "children": [
              { "name": "Hidden", "active": false, "components": [ { "type": "Test.Configured" } ] },
              { "name": "Shown" } ] } ] },
        { "name": "Empty" } ] })");
    std::string error;
    // Adds two scenes to the build list; the objects come with LoadScene, and the test runs a
    // frame before looking for them.
    ASSERT_TRUE(SceneDescription::AddBuildScenes(doc, &error)) << error;
    EXPECT_EQ(engine::SceneManager::sceneCountInBuildSettings(), 2);
    engine::SceneManager::LoadScene("Start");
    Frame();

    SceneObject* root = SceneObject::Find("Root");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->layer(), 5);
    EXPECT_EQ(root->tag(), "Player");
    EXPECT_EQ(root->transform().localPosition(), (engine::Vector3{1, 2, 3}));
    // The angle is read back through a rotation, so it is compared with a tolerance.
    EXPECT_NEAR(root->transform().localEulerAngles().y, 90.0f, 1e-3f);
    EXPECT_EQ(root->transform().childCount(), 2);
    EXPECT_EQ(root->scene().name(), "Start");

    auto configured = root->GetComponents<Configured>();
    // Both are there in document order, although an unknown type stood between them: it is logged
    // and skipped.
    ASSERT_EQ(configured.size(), 2u);
    EXPECT_EQ(configured[0]->speedAtAwake, 7);
    EXPECT_TRUE(configured[0]->siblingAtAwake) << "every component exists before the first wakes";
    EXPECT_FALSE(configured[1]->enabled());
    EXPECT_EQ(log->Count(engine::LogType::Error, "No.Such.Component"), 1);
    EXPECT_EQ(log->Count(engine::LogType::Warning, "'bogus'"), 1);

    auto* hidden = root->transform().Find("Hidden");
    ASSERT_NE(hidden, nullptr);
    EXPECT_FALSE(hidden->sceneObject().activeSelf());
    // The component was created on the inactive object, but its Awake has not run.
    EXPECT_EQ(hidden->sceneObject().GetComponent<Configured>()->speedAtAwake, -1) << "never woken";
}

TEST_F(SceneDescriptions, MalformedDocumentsAreRefusedWithTheirPlace) {
    struct Row {
        const char* doc;
        // Text that the error must contain, mostly the path to the faulty element.
        const char* where;
    };
    for (const Row& row : std::vector<Row>{
             {R"([])", "document"},
             {R"({"scenes": {}})", "document"},
             {R"({"scenes": [{"objects": []}]})", "scenes[0]"},
             {R"({"scenes": [{"name": "S", "objects": [{"tag": "x"}]}]})", "scenes[0].objects[0]"},
             {R"({"scenes": [{"name": "S", "objects": [{"name": "o", "localScale": [1, 2]}]}]})", "localScale"},
             {R"({"scenes": [{"name": "S", "objects": [{"name": "o", "components": [{"fields": {}}]}]}]})",
              "objects[0].components[0]"},
             {R"({"scenes": [{"name": "S", "objects": [{"name": "o", "children": [{"name": 3}]}]}]})",
              "objects[0].children[0]"},
             {R"({"scenes": [], "layers": ["Hero"]})", "layers"},
             {R"({"scenes": [], "layers": {"5": "Hero"}})", "no user layer"},
             {R"({"scenes": [], "layers": {"32": "Hero"}})", "no user layer"},
             {R"({"scenes": [], "layers": {"8x": "Hero"}})", "no user layer"},
             {R"({"scenes": [], "layers": {"8": ""}})", "non-empty name"},
             {R"({"scenes": [], "layers": {"8": "Hero", "9": "Hero"}})", "given twice"},
             {R"({"scenes": [], "layers": {"8": "UI"}})", "engine's own"},
         }) {
        // The layer rows refuse 5 and 32, as user layers end at 31, and "8x", since the whole key
        // must be a number. A name must be non-empty, unused by another entry and not one the
        // engine has already, such as "UI".
        std::string error;
        EXPECT_FALSE(SceneDescription::AddBuildScenes(json::parse(row.doc), &error)) << row.doc;
        EXPECT_NE(error.find(row.where), std::string::npos) << error;
    }
    EXPECT_EQ(engine::SceneManager::sceneCountInBuildSettings(), 0) << "nothing added";
    // In the row that gives "Hero" twice, the entry for layer 8 is fine by itself. It still must
    // not take effect, so a document is checked in full before anything is applied.
    EXPECT_EQ(engine::LayerMask::LayerToName(8), "") << "no layer named";

    std::string error;
    // A file that cannot be opened is reported through the same result and error string as a bad
    // document.
    EXPECT_FALSE(SceneDescription::AddBuildScenesFromFile(dir.str() + "/missing.json", &error));
    EXPECT_NE(error.find("cannot be read"), std::string::npos);
}

TEST_F(SceneDescriptions, NameUserLayersUntilThePlayerResets) {
    std::string error;
    ASSERT_TRUE(SceneDescription::AddBuildScenes(json::parse(R"({"scenes": [], "layers": {"8": "Hero", "31": "Top"}})"),
                                                 &error))
        << error;
    EXPECT_EQ(engine::LayerMask::NameToLayer("Hero"), 8);
    EXPECT_EQ(engine::LayerMask::LayerToName(31), "Top");
    // Layer 8 gives bit 256 and Default, layer 0, gives bit 1: together 257. The unknown name adds
    // nothing.
    EXPECT_EQ(engine::LayerMask::GetMask({"Hero", "Default", "Nothing"}), 257);
    // Unnamed layers read back as an empty name, but looking up an empty name must not find one of
    // them.
    EXPECT_EQ(engine::LayerMask::NameToLayer(""), -1);
    // Rebuilding the player drops the document's names while the engine's own, such as UI at 5,
    // remain.
    player.reset();
    player = std::make_unique<engine::Player>(clock);
    EXPECT_EQ(engine::LayerMask::NameToLayer("Hero"), -1);
    EXPECT_EQ(engine::LayerMask::NameToLayer("UI"), 5);
}

}  // namespace
