// Click sounds on a real canvas with its event system, touches injected frame by frame, the sound
// manager over the middleware stand-in, and the scripts' lookup in a bound state.
#include <algorithm>
#include <memory>
#include <string>

#include "audio/KanvoClickAudio.h"
#include "audio/SoundTestSupport.h"
#include "bindings/BindingsTestSupport.h"
#include "engine/Canvas.h"
#include "engine/EventSystem.h"
#include "engine/Image.h"
#include "engine/Input.h"
#include "engine/RectTransform.h"
#include "support/ScriptTestSupport.h"

namespace {

using Kiv::KanvoClickAudio;
using mw::audio::SonraTestControl;

class ClickAudioTest : public soundtest::SoundTest {
protected:
    void SetUp() override {
        SoundTest::SetUp();
        InitDirect();
        KanvoClickAudio::ResetForTesting();
        auto* canvasObject = engine::SceneObject::Create("Canvas");
        canvasObject->SetLayer(5);
        canvasRect = canvasObject->AddComponent<engine::RectTransform>();
        canvasObject->AddComponent<engine::Canvas>();
        canvasObject->AddComponent<engine::GraphicRaycaster>();
        engine::SceneObject::Create("EventSystem")->AddComponent<engine::EventSystem>();
        L = bindings_test::NewBoundState();
        L->DoString(R"(
            asked = 0
            Sounds = {__cname = 'SoundTable', ok = 'event:/ui/click', blank = ''}
            function Sounds.Find(t, id)
                asked = asked + 1
                if id == 'boom' then error('the sound table broke') end
                return t[id]
            end
        )");
        Tick();
    }
    void TearDown() override {
        player.reset();
        engine::InputInjector::Clear();
        KanvoClickAudio::ResetForTesting();
        L.reset();
        SoundTest::TearDown();
    }

    // A button at the canvas's centre with a click sound of `id`, started.
    KanvoClickAudio* Button(const std::string& name, const std::string& id) {
        auto* o = engine::SceneObject::Create(name);
        o->SetLayer(5);
        o->transform().SetParent(canvasRect, false);
        o->AddComponent<engine::RectTransform>()->SetSizeDelta({200, 80});
        o->AddComponent<engine::Image>();
        auto* click = o->AddComponent<KanvoClickAudio>();
        click->SpecialAudioConfigId = id;
        Tick();
        return click;
    }
    void SetLookup() { L->DoString("Kiv.KanvoClickAudio.GetAudioPathTableHandler = Sounds  Kiv.KanvoClickAudio.GetAudioPathHandle = Sounds.Find"); }
    // Fingers down together at the screen's centre in one frame, then up, then the sounds' frames.
    void Press(int fingers = 1) {
        for (int f = 0; f < fingers; ++f) {
            engine::InputEvent e;
            e.kind = engine::InputEvent::Kind::TouchDown;
            e.id = f;
            e.position = {640, 360};
            engine::InputInjector::Queue(engine::InputInjector::NextFrame(), e);
            e.kind = engine::InputEvent::Kind::TouchUp;
            engine::InputInjector::Queue(engine::InputInjector::NextFrame() + 1, e);
        }
        for (int i = 0; i < 3; ++i) Tick();
        FramesUntil([] { return !Kiv::SonraBankRegistry::AnyBankSelfLoading(); });
        Tick();
    }
    int Plays() {
        const auto calls = SonraTestControl::Calls();
        return static_cast<int>(std::count(calls.begin(), calls.end(), "Start event:/ui/click"));
    }
    int Asked() { return std::stoi(kivtest::ScriptText(*L, "asked")); }

    engine::RectTransform* canvasRect = nullptr;
    std::unique_ptr<lunex::LuaState> L;
};

TEST_F(ClickAudioTest, EveryDownPlaysThePathFoundOnce) {
    KanvoClickAudio* click = Button("Ok", "ok");
    Press();
    EXPECT_EQ(Plays(), 0) << "no lookup yet: silent";
    EXPECT_EQ(click->GetAudioPathTableHandlerName(), "");

    // Set after the start: found at the next down, and kept.
    SetLookup();
    Press(2);
    EXPECT_EQ(Plays(), 2) << "two downs in one frame play twice";
    EXPECT_EQ(Asked(), 1);
    EXPECT_EQ(click->specialAudioPath(), "event:/ui/click");
    L->DoString("Sounds.ok = 'event:/ui/open'");
    Press();
    EXPECT_EQ(Plays(), 3);
    EXPECT_EQ(Asked(), 1) << "the path found first stays";

    // Started with the lookup set: the table's class name is kept for inspection.
    engine::Object::Destroy(&click->sceneObject());
    Tick();
    EXPECT_EQ(Button("Other", "ok")->GetAudioPathTableHandlerName(), "SoundTable");
}

TEST_F(ClickAudioTest, EmptyAnswersAndSilentElements) {
    SetLookup();
    struct Case {
        const char* id;
        int asked;
        std::string error;
        engine::LogType type;
    } cases[] = {
        {"blank", 2, "blank find audioPath is null or empty string, place check lua", engine::LogType::Error},
        {"unknown", 2, "unknown find audioPath is null or empty string, place check lua", engine::LogType::Error},
        // A failing lookup is the script's error, logged by the event system like any handler's.
        {"boom", 2, "the sound table broke", engine::LogType::Exception},
        {"", 0, "", engine::LogType::Error},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        L->DoString("asked = 0");
        log->Clear();
        KanvoClickAudio* click = Button(std::string("B") + c.id, c.id);
        Press();
        Press();
        EXPECT_EQ(Plays(), 0);
        EXPECT_EQ(Asked(), c.asked) << "an empty answer is asked again at the next down";
        EXPECT_EQ(log->Count(c.type, c.error), c.error.empty() ? 0 : 2) << "one line a down";
        engine::Object::Destroy(&click->sceneObject());
        Tick();
    }

    // A listener of its own replaces the click sound.
    KanvoClickAudio* click = Button("Own", "ok");
    int own = 0;
    click->AddClickDownListener([&](engine::PointerEventData&, const lunex::Value&) { ++own; }, lunex::Value());
    Press();
    EXPECT_EQ(own, 1);
    EXPECT_EQ(Plays(), 0);
}

}  // namespace
