/*
 * Checks the order in which components are woken, enabled, started, updated and destroyed, and the
 * scene, lookup, message and timing rules around it. Probe components append every callback to one
 * global list, the tests add marks between their own steps, and the list is then compared with the
 * exact expected sequence. Most ordering rules sit in one table whose cases run against a new
 * player each, while the other tests cover one topic apiece. Because the list and the next probe's
 * tag are globals, the list must be cleared before a run and the tag set before a probe is added.
 */
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "EngineTestSupport.h"
#include "engine/SceneManager.h"
#include "engine/SceneObject.h"
#include "engine/Transform.h"

namespace {

using engine::Object;
using engine::Ref;
using engine::SceneObject;

// Shared by all probes and marks, so the position in the list is the order of the calls across
// objects.
std::vector<std::string> events;
// Awake runs inside AddComponent, before the caller holds a pointer, so a probe has to take its
// tag from here while it is constructed. Setting it afterwards would leave the first two records
// under the wrong name.
std::string nextTag = "A";

// The leading bar keeps the test's own steps apart from the "tag:callback" records.
void Mark(const std::string& what) { events.push_back("|" + what); }

class Probe : public engine::Component {
    KIV_TYPE(Probe, engine::Component, "Test.Probe")

    std::string tag = nextTag;
    // Lets a case act in the middle of a frame, while the engine is going through the components.
    std::function<void(Probe&)> onUpdate;
    // Off by default, so the table's expected lists need no entries for fixed steps.
    bool recordFixed = false;
    int updates = 0;

    void Rec(const char* what) { events.push_back(tag + ":" + what); }
    void Awake() override { Rec("Awake"); }
    void OnEnable() override { Rec("OnEnable"); }
    void Start() override { Rec("Start"); }
    void FixedUpdate() override {
        if (recordFixed) Rec("Fixed");
    }
    void Update() override {
        Rec("Update");
        // Counted before onUpdate runs, so a hook that tests updates == 1 acts in the first update
        // and not again.
        ++updates;
        if (onUpdate) onUpdate(*this);
    }
    void LateUpdate() override { Rec("Late"); }
    void OnDisable() override { Rec("OnDisable"); }
    void OnDestroy() override { Rec("OnDestroy"); }
    // Takes a tag by name, as a scene builder would set it; any other name, or a tag that is not a
    // string, goes to the base class, whose answer is returned.
    bool SetField(std::string_view name, const nlohmann::json& value) override {
        if (name == "tag" && value.is_string()) {
            tag = value.get<std::string>();
            return true;
        }
        return Component::SetField(name, value);
    }
};

class DerivedProbe : public Probe {
    KIV_TYPE(DerivedProbe, Probe, "Test.DerivedProbe")
};

// The tag is set first because AddComponent may already record Awake and OnEnable. It stays in
// place for probes added later without this helper.
Probe* AddProbe(SceneObject& o, const std::string& tag) {
    nextTag = tag;
    return o.AddComponent<Probe>();
}

class Lifecycle : public kivtest::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // Records left by an earlier test would otherwise stand at the front of the list.
        events.clear();
    }
};

using Stepper = std::function<void()>;

// The act gets a function that runs one frame, so a case decides itself where frames fall between
// its other steps. The expected list must match completely, including calls that should not occur.
struct Case {
    const char* name;
    std::function<void(const Stepper&)> act;
    std::vector<std::string> expected;
};

TEST_F(Lifecycle, FollowsTheComponentEngineOrder) {
    const std::vector<Case> cases = {
        {"added to an active object: wake and enable at once, start before the first update",
         [](const Stepper& step) {
             AddProbe(*SceneObject::Create("o"), "A");
             Mark("added");
             step();
         },
         {"A:Awake", "A:OnEnable", "|added", "A:Start", "A:Update", "A:Late"}},
        {"inactive object: asleep until activated",
         [](const Stepper& step) {
             auto* o = SceneObject::Create("o");
             o->SetActive(false);
             AddProbe(*o, "A");
             Mark("added");
             step();
             Mark("frame");
             // Waking happens inside SetActive, which is why both records come before the
             // "activated" mark and only Start waits for the step.
             o->SetActive(true);
             Mark("activated");
             step();
         },
         {"|added", "|frame", "A:Awake", "A:OnEnable", "|activated", "A:Start", "A:Update", "A:Late"}},
        {"inactive parent keeps an active child asleep",
         [](const Stepper&) {
             auto* parent = SceneObject::Create("p");
             auto* child = SceneObject::Create("c");
             child->transform().SetParent(&parent->transform());
             parent->SetActive(false);
             AddProbe(*child, "C");
             // Toggling the child changes its own flag, but the parent is still inactive, so
             // nothing wakes. Activating the parent later wakes the child in that same call.
             child->SetActive(false);
             child->SetActive(true);
             Mark("child toggled");
             parent->SetActive(true);
         },
         {"|child toggled", "C:Awake", "C:OnEnable"}},
        {"disabled before its first frame: no Start until enabled",
         [](const Stepper& step) {
             auto* a = AddProbe(*SceneObject::Create("o"), "A");
             // The probe has already woken and been enabled, so this records OnDisable. Start is
             // held back, not lost: it comes in the first frame in which the probe is enabled.
             a->SetEnabled(false);
             step();
             Mark("frame");
             a->SetEnabled(true);
             step();
         },
         {"A:Awake", "A:OnEnable", "A:OnDisable", "|frame", "A:OnEnable", "A:Start", "A:Update", "A:Late"}},
        {"added during Update: woken at once, started and updated from the next frame",
         [](const Stepper& step) {
             auto* o = SceneObject::Create("o");
             auto* a = AddProbe(*o, "A");
             a->onUpdate = [o](Probe& self) {
                 // B wakes inside A's Update but joins neither the Update nor the LateUpdate of
                 // the running frame. In the next frame its Start comes before A's Update, as
                 // starts run ahead of all updates.
                 if (self.updates == 1) AddProbe(*o, "B");
             };
             step();
             Mark("frame");
             step();
         },
         {"A:Awake", "A:OnEnable", "A:Start", "A:Update", "B:Awake", "B:OnEnable", "A:Late", "|frame", "B:Start",
          "A:Update", "B:Update", "A:Late", "B:Late"}},
        {"destroyed during Update: still late-updated, gone at the end of the frame",
         [](const Stepper& step) {
             auto* o = SceneObject::Create("o");
             auto* a = AddProbe(*o, "A");
             // Held as a Ref because the hook outlives B: it is still called in the second frame,
             // where a raw pointer would dangle.
             Ref<Probe> b = AddProbe(*o, "B");
             a->onUpdate = [b](Probe& self) {
                 // Destroy only marks B. It still gets its Update and LateUpdate, and is disabled
                 // and destroyed before the step returns, ahead of the "frame" mark.
                 if (self.updates == 1) Object::Destroy(b.Get());
             };
             step();
             Mark("frame");
             step();
         },
         {"A:Awake", "A:OnEnable", "B:Awake", "B:OnEnable", "A:Start", "B:Start", "A:Update", "B:Update", "A:Late",
          "B:Late", "B:OnDisable", "B:OnDestroy", "|frame", "A:Update", "A:Late"}},
        {"destroyed immediately during Update: not updated again",
         [](const Stepper& step) {
             auto* o = SceneObject::Create("o");
             auto* a = AddProbe(*o, "A");
             Ref<Probe> b = AddProbe(*o, "B");
             a->onUpdate = [b](Probe& self) {
                 // Here OnDisable and OnDestroy run inside A's Update, while the engine is still
                 // going through the components, and B's Update and LateUpdate must then be left
                 // out.
                 if (self.updates == 1) Object::DestroyImmediate(b.Get());
             };
             step();
         },
         {"A:Awake", "A:OnEnable", "B:Awake", "B:OnEnable", "A:Start", "B:Start", "A:Update", "B:OnDisable",
          "B:OnDestroy", "A:Late"}},
        {"destroying an object: the whole tree is disabled, then destroyed, parents first",
         [](const Stepper& step) {
             auto* p = SceneObject::Create("p");
             auto* c = SceneObject::Create("c");
             c->transform().SetParent(&p->transform());
             AddProbe(*p, "P");
             AddProbe(*c, "C");
             // Requested before the first frame, so both probes still start and update once. At
             // the end of the frame every OnDisable in the tree comes before the first OnDestroy.
             Object::Destroy(p);
             Mark("requested");
             step();
         },
         {"P:Awake", "P:OnEnable", "C:Awake", "C:OnEnable", "|requested", "P:Start", "C:Start", "P:Update",
          "C:Update", "P:Late", "C:Late", "P:OnDisable", "C:OnDisable", "P:OnDestroy", "C:OnDestroy"}},
        {"deactivation disables; reactivation enables again without a second Awake or Start",
         [](const Stepper& step) {
             auto* o = SceneObject::Create("o");
             AddProbe(*o, "A");
             step();
             o->SetActive(false);
             step();
             o->SetActive(true);
             step();
         },
         {"A:Awake", "A:OnEnable", "A:Start", "A:Update", "A:Late", "A:OnDisable", "A:OnEnable", "A:Update",
          "A:Late"}},
        {"never woken: destroying calls neither OnDisable nor OnDestroy",
         [](const Stepper& step) {
             auto* o = SceneObject::Create("o");
             // Deactivated before the probe is added, so Awake never runs, and a component that
             // has not woken gets no closing calls either.
             o->SetActive(false);
             AddProbe(*o, "A");
             Object::Destroy(o);
             step();
         },
         {}},
        {"a scene wakes all its components, fields already set, before it starts any",
         [](const Stepper& step) {
             // The builder runs during the next frame and not in LoadScene, so "requested" is the
             // first entry.
             engine::SceneManager::AddBuildScene("S", [] {
                 for (const char* name : {"X", "Y"}) {
                     auto* o = SceneObject::Create(name);
                     auto* p = o->AddComponent<Probe>();
                     // Both probes are constructed with whatever tag an earlier case left behind.
                     // The records read X and Y only because waking is held back until the builder
                     // has finished; a wake inside AddComponent would record the old tag.
                     p->SetField("tag", name);
                 }
             });
             // The event falls between the last OnEnable and the first Start, so a handler sees
             // all objects awake but none started.
             engine::SceneManager::sceneLoaded().Add([](engine::Scene, engine::LoadSceneMode) { Mark("loaded"); });
             engine::SceneManager::LoadScene("S");
             Mark("requested");
             step();
         },
         {"|requested", "X:Awake", "X:OnEnable", "Y:Awake", "Y:OnEnable", "|loaded", "X:Start", "Y:Start", "X:Update",
          "Y:Update", "X:Late", "Y:Late"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The old player is torn down before the new one is built; assigning directly would
        // construct the new one while the old still exists.
        player.reset();
        player = std::make_unique<engine::Player>(clock);
        // Cleared after the swap, so callbacks from the old player's teardown stay out of this
        // case's list.
        events.clear();
        c.act([this] { Frame(); });
        EXPECT_EQ(events, c.expected);
    }
}

TEST_F(Lifecycle, FixedStepsFollowTheScaledTimeAccumulator) {
    auto* a = AddProbe(*SceneObject::Create("o"), "A");
    a->recordFixed = true;
    events.clear();
    auto fixedCount = [] {
        int n = 0;
        for (auto& e : events) n += e == "A:Fixed" ? 1 : 0;
        return n;
    };
    Frame(0.05);  // 0.05 s: two steps of 0.02, 0.01 carried over
    // Start comes ahead of the fixed steps, and these come ahead of Update.
    EXPECT_EQ(events, (std::vector<std::string>{"A:Start", "A:Fixed", "A:Fixed", "A:Update", "A:Late"}));
    events.clear();
    Frame(0.05);  // 0.06 s: three steps
    EXPECT_EQ(fixedCount(), 3);
    events.clear();
    engine::Time::SetTimeScale(0);
    // With a scale of 0 no game time is added, so no fixed step falls due. The frame still counts
    // and real time still passes: unscaled delta 0.05, scaled delta 0.
    Frame(0.05);
    EXPECT_EQ(fixedCount(), 0);
    EXPECT_FLOAT_EQ(engine::Time::deltaTime(), 0.0f);
    EXPECT_FLOAT_EQ(engine::Time::unscaledDeltaTime(), 0.05f);
    EXPECT_EQ(engine::Time::frameCount(), 3);
}

TEST_F(Lifecycle, DestroyedHandlesReadAsNone) {
    auto* o = SceneObject::Create("o");
    Ref<SceneObject> obj(o);
    Ref<Probe> comp(AddProbe(*o, "A"));
    Ref<engine::Transform> tr(&o->transform());
    Object::Destroy(o);
    EXPECT_TRUE(obj) << "alive until the end of the frame";
    EXPECT_TRUE(o->isDestroyPending());
    // The object is destroyed at the end of this frame, so the raw pointer o must not be used
    // below; only the handles may be.
    Frame();
    for (bool alive : {static_cast<bool>(obj), static_cast<bool>(comp), static_cast<bool>(tr)}) EXPECT_FALSE(alive);
    EXPECT_TRUE(obj == nullptr);
    EXPECT_TRUE(comp == obj) << "destroyed objects compare equal to none and to each other";
    // Access through a dead handle throws instead of reading freed memory.
    EXPECT_THROW((void)obj->GetName(), engine::DestroyedObjectError);
    EXPECT_EQ(SceneObject::Find("o"), nullptr);

    // Destroying a component leaves its object alone; destroying a transform is refused.
    auto* o2 = SceneObject::Create("o2");
    Ref<Probe> c2(AddProbe(*o2, "B"));
    // Refused with one logged error, because an object keeps its transform as long as it exists;
    // the count of 1 below is that transform.
    Object::DestroyImmediate(&o2->transform());
    Object::DestroyImmediate(c2.Get());
    EXPECT_FALSE(c2);
    EXPECT_EQ(o2->componentCount(), 1);
    EXPECT_EQ(log->Count(engine::LogType::Error, "Transform"), 1);
}

class Thrower : public engine::Component {
    KIV_TYPE(Thrower, engine::Component, "Test.Thrower")
    void Update() override { throw std::runtime_error("update went wrong"); }
};

// The thrower comes before B on the same object, so B's two updates show that the rest of the
// frame runs. Two logged exceptions in two frames show that the thrower is called again after
// failing.
TEST_F(Lifecycle, AnExceptionInACallbackIsLoggedAndTheFrameGoesOn) {
    auto* o = SceneObject::Create("o");
    o->AddComponent<Thrower>();
    auto* b = AddProbe(*o, "B");
    Frames(2);
    EXPECT_EQ(b->updates, 2);
    EXPECT_EQ(log->Count(engine::LogType::Exception, "update went wrong"), 2);
}

TEST_F(Lifecycle, ComponentLookupsByTypeNameAndDerivation) {
    auto* o = SceneObject::Create("o");
    // AddProbe creates plain probes, so the tag is set by hand for the derived type.
    nextTag = "D";
    auto* d = o->AddComponent<DerivedProbe>();
    EXPECT_EQ(o->GetComponent<Probe>(), d) << "derived types are found";
    EXPECT_EQ(o->GetComponent("Test.Probe"), d);
    EXPECT_EQ(o->GetComponent("DerivedProbe"), d) << "simple names work when unambiguous";
    EXPECT_EQ(o->GetComponent<engine::Transform>(), &o->transform());
    EXPECT_EQ(o->GetComponent<Thrower>(), nullptr);
    EXPECT_EQ(d->GetComponent<DerivedProbe>(), d);

    // Creation through the registry, and its refusals.
    auto* made = o->AddComponent("Test.Probe");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(&made->GetType(), &Probe::StaticType());
    // The derived probe and the one made by name both count.
    EXPECT_EQ(o->GetComponents<Probe>().size(), 2u);
    EXPECT_EQ(o->AddComponent("No.Such.Type"), nullptr);
    // The type is registered but is not a component, so it is refused just as an unknown name is.
    EXPECT_EQ(o->AddComponent(engine::SceneObject::StaticType()), nullptr);
    EXPECT_EQ(o->AddComponent<engine::Transform>(), nullptr) << "a second plain transform";
    EXPECT_EQ(log->Count(engine::LogType::Error), 3);
}

class RectLike : public engine::Transform {
    KIV_TYPE(RectLike, engine::Transform, "Test.RectLike")
};

// Adding a transform type takes over the old one's parent, children, local position and place at
// index 0. Handles to the old transform read as none at once, without waiting for the frame to
// end, so a reference from transform() must not be kept across such a call.
TEST_F(Lifecycle, ADerivedTransformReplacesThePlainOne) {
    auto* parent = SceneObject::Create("p");
    auto* o = SceneObject::Create("o");
    auto* child = SceneObject::Create("c");
    o->transform().SetParent(&parent->transform());
    child->transform().SetParent(&o->transform());
    o->transform().SetLocalPosition({1, 2, 3});
    Ref<engine::Transform> old(&o->transform());

    auto* rect = o->AddComponent<RectLike>();
    ASSERT_NE(rect, nullptr);
    EXPECT_FALSE(old);
    EXPECT_EQ(&o->transform(), rect);
    EXPECT_EQ(rect->parent(), &parent->transform());
    EXPECT_EQ(parent->transform().GetChild(0), rect);
    EXPECT_EQ(child->transform().parent(), rect);
    EXPECT_EQ(rect->localPosition(), (engine::Vector3{1, 2, 3}));
    EXPECT_EQ(o->GetComponentAtIndex(0), rect);
}

TEST_F(Lifecycle, SendMessageReachesEveryHandlerOfAnActiveObject) {
    auto* o = SceneObject::Create("Receiver");
    auto* a = AddProbe(*o, "A");
    auto* b = AddProbe(*o, "B");
    std::vector<std::string> got;
    a->RegisterMessage("OnNative", [&](const std::string& arg) { got.push_back("a:" + arg); });
    b->RegisterMessage("OnNative", [&](const std::string& arg) { got.push_back("b:" + arg); });
    b->SetEnabled(false);  // disabled components still receive messages

    EXPECT_TRUE(SceneObject::Find("Receiver")->SendMessage("OnNative", "hello"));
    EXPECT_EQ(got, (std::vector<std::string>{"a:hello", "b:hello"}));

    // A missing handler is reported both by the return value and by a logged error.
    EXPECT_FALSE(o->SendMessage("Missing", "x"));
    EXPECT_EQ(log->Count(engine::LogType::Error, "SendMessage Missing has no receiver!"), 1);
    o->SetActive(false);
    // The handlers exist, but an inactive object receives nothing; the size check below confirms
    // that neither ran.
    EXPECT_FALSE(o->SendMessage("OnNative", "x"));
    EXPECT_EQ(got.size(), 2u);
}

TEST_F(Lifecycle, FindSearchesActiveObjectsByNameOrPath) {
    auto* root = SceneObject::Create("Canvas");
    auto* panel = SceneObject::Create("Panel");
    auto* button = SceneObject::Create("Button");
    panel->transform().SetParent(&root->transform());
    button->transform().SetParent(&panel->transform());
    struct Row {
        const char* query;
        SceneObject* expected;
    };
    // A bare name matches at any depth, while a query with a slash is followed from a root object,
    // with or without a leading slash. "Panel/Button" finds nothing because Panel is not a root.
    for (const Row& row : std::vector<Row>{{"Button", button},
                                          {"Canvas/Panel/Button", button},
                                          {"/Canvas/Panel", panel},
                                          {"Panel/Button", nullptr},
                                          {"Nope", nullptr}}) {
        EXPECT_EQ(SceneObject::Find(row.query), row.expected) << row.query;
    }
    // Button's own flag stays on, but its inactive parent hides it from both kinds of query.
    panel->SetActive(false);
    EXPECT_EQ(SceneObject::Find("Button"), nullptr) << "inactive in the hierarchy";
    EXPECT_EQ(SceneObject::Find("Canvas/Panel/Button"), nullptr);
}

TEST_F(Lifecycle, SingleLoadsReplaceScenesButKeepSurvivors) {
    using engine::LoadSceneMode;
    using engine::SceneManager;
    // Build indexes follow the order of adding: First is 0 and Second is 1, which the loads by
    // number and the recorded indexes rely on.
    SceneManager::AddBuildScene("First", [] { AddProbe(*SceneObject::Create("first"), "F"); });
    SceneManager::AddBuildScene("Second", [] { AddProbe(*SceneObject::Create("second"), "S"); });
    std::vector<std::pair<int, LoadSceneMode>> loaded;
    SceneManager::sceneLoaded().Add(
        [&](engine::Scene s, LoadSceneMode mode) { loaded.emplace_back(s.buildIndex(), mode); });

    SceneManager::LoadScene(0);
    Frame();
    // Created after the frame that loaded First, so without the mark below it would be removed
    // together with that scene.
    auto* keeper = SceneObject::Create("keeper");
    auto* kept = AddProbe(*keeper, "K");
    SceneObject::DontDestroyOnLoad(kept);  // a component marks its object
    auto* child = SceneObject::Create("child");
    child->transform().SetParent(&keeper->transform());
    // A child cannot be marked by itself; the call only logs a warning. Its scene has already
    // changed because its root was marked.
    SceneObject::DontDestroyOnLoad(child);
    EXPECT_EQ(log->Count(engine::LogType::Warning, "root objects"), 1);
    EXPECT_EQ(child->scene().name(), "DontDestroyOnLoad") << "moves with its root";

    events.clear();
    SceneManager::LoadScene("Second");
    Frame();
    EXPECT_EQ(SceneObject::Find("first"), nullptr);
    EXPECT_NE(SceneObject::Find("second"), nullptr);
    EXPECT_NE(SceneObject::Find("keeper"), nullptr);
    // The old scene's objects are disabled and destroyed before the new scene's probe wakes, so
    // these two records lead the list.
    EXPECT_EQ(events.front(), "F:OnDisable");
    EXPECT_EQ(events[1], "F:OnDestroy");
    EXPECT_EQ(SceneManager::GetActiveScene().name(), "Second");

    SceneManager::LoadScene(0, LoadSceneMode::Additive);
    Frame();
    EXPECT_NE(SceneObject::Find("first"), nullptr);
    EXPECT_NE(SceneObject::Find("second"), nullptr);
    // Second and the added First; the scene that holds the survivors is not counted.
    EXPECT_EQ(SceneManager::sceneCount(), 2);
    EXPECT_EQ(loaded, (std::vector<std::pair<int, LoadSceneMode>>{
                          {0, LoadSceneMode::Single}, {1, LoadSceneMode::Single}, {0, LoadSceneMode::Additive}}));

    // Takes effect within the call: the lookup on the next line finds nothing although no frame
    // has run.
    EXPECT_TRUE(SceneManager::UnloadScene("First"));
    EXPECT_EQ(SceneObject::Find("first"), nullptr);
    // After First is gone, Second is the only loaded scene, and unloading it is refused.
    EXPECT_FALSE(SceneManager::UnloadScene(SceneManager::GetActiveScene())) << "the last scene stays";
    EXPECT_FALSE(SceneManager::LoadScene("Unknown"));
}

TEST_F(Lifecycle, QuitPauseAndFocusReachAwakeComponentsOnActiveObjects) {
    struct Listener : engine::Component {
        KIV_TYPE(Listener, engine::Component, "Test.Listener")
        void OnApplicationPause(bool p) override { events.push_back(std::string("pause:") + (p ? "1" : "0")); }
        void OnApplicationFocus(bool f) override { events.push_back(std::string("focus:") + (f ? "1" : "0")); }
        void OnApplicationQuit() override { events.push_back("quit"); }
        void OnDestroy() override { events.push_back("destroy"); }
    };
    SceneObject::Create("on")->AddComponent<Listener>();
    auto* off = SceneObject::Create("off");
    off->SetActive(false);
    // Added to an inactive object, so it never wakes and contributes no records, not even
    // "destroy" at shutdown.
    off->AddComponent<Listener>();
    player->Pause(true);
    player->Focus(false);
    player->Shutdown();
    player->Shutdown();  // once only
    // Quit is delivered before destruction begins, and the second Shutdown adds nothing.
    EXPECT_EQ(events, (std::vector<std::string>{"pause:1", "focus:0", "quit", "destroy"}));
}

}  // namespace
