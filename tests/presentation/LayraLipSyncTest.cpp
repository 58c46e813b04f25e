// The portrait character's mouth against the real sound manager's speech meter, a playing WAV
// clip and the fixed value: the first source that applies opens the mouth.
#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <string>

#include "audio/SoundTestSupport.h"
#include "engine/AssetStore.h"
#include "engine/AudioClip.h"
#include "engine/AudioSource.h"
#include "lunex/LuaState.h"
#include "presentation/LayraCharacterFixtures.h"
#include "support/WavFile.h"

namespace {

using Kiv::LayraCharacterComponent;
using mw::audio::SonraTestControl;

// Runs one character against three mouth sources and reads the result from the model's mouth
// parameter. SetUp starts a clip, hands its audio source to the character and binds a script
// function that answers whether the speaker is talking. The test then changes the script's flag,
// the play position and the fixed value between ticks, and the character picks its source anew on
// the next tick.
class LayraLipSyncTest : public soundtest::SoundTest {
protected:
    void SetUp() override {
        SoundTest::SetUp();
        InitDirect();
        // 0x2000 is 8192, and 8192 / 32768 = 0.25; that mean level times 10 gives the 2.5 expected
        // when the clip drives the mouth.
        const std::string wav = kivtest::MonoWav(3000, 0x2000);  // samples of +-0.25
        std::string error;
        auto clip = engine::AudioClip::FromWav("speech", std::span(reinterpret_cast<const std::uint8_t*>(wav.data()), wav.size()), &error);
        ASSERT_NE(clip, nullptr) << error;
        source = engine::SceneObject::Create("voice")->AddComponent<engine::AudioSource>();
        source->SetClip(engine::AssetStore::Add(std::move(clip)).Get());
        source->Play();
        c = layratest::MakeCharacter();
        c->SetTalkData(source);
        // The function reads the field when called, so assigning owner.speaking later changes the
        // answer without binding the table or function again.
        lua.DoString("owner = {speaking = true}\nfunction speaking(t) return t.speaking end");
        c->getSonraIsPlayingLuaTable = lua.GetGlobalTable("owner");
        c->getSonraIsPlayingLuaFunction = lua.GetGlobalFunction("speaking");
        c->EnableSonraTalk(true);
    }
    float Mouth() { return c->model()->GetParamFloat("PARAM_MOUTH_OPEN_Y"); }

    lunex::LuaState lua;
    engine::AudioSource* source = nullptr;
    LayraCharacterComponent* c = nullptr;
};

TEST_F(LayraLipSyncTest, TheFirstSourceThatAppliesOpensTheMouth) {
    // The two values add up to the 0.75 awaited below.
    SonraTestControl::InjectSpectrum("bus:/effect/speech", {{0.5f, 0.25f}});
    c->SetFakeTalkVal(0.3f);
    // Speech first: the meter reads 0 while it attaches, and still nothing else is used.
    Tick();
    EXPECT_FLOAT_EQ(Mouth(), 0.f);
    int frames = 0;
    // The meter needs some ticks to attach; the limit of five keeps a silent meter from looping
    // forever.
    while (Mouth() != 0.75f && frames < 5) {
        Tick();
        ++frames;
    }
    EXPECT_FLOAT_EQ(Mouth(), 0.75f) << "the speech bus's loudness";

    struct Case {
        const char* what;
        bool speaking;
        int position;
        float fake;
        float mouth;
    };
    const Case cases[] = {
        {"not speaking: the clip's mean level times 10", false, 0, 0.3f, 2.5f},
        {"too few samples left: the fixed value", false, 3000 - 1000, 0.3f, 0.3f},
        {"nothing applies: the value before stays", false, 3000 - 1000, 0, 0.6f},
    };
    for (const Case& k : cases) {
        lua.DoString(std::string("owner.speaking = ") + (k.speaking ? "true" : "false"));
        source->SetTimeSamples(k.position);
        c->SetFakeTalkVal(k.fake);
        // The 0.6 matches no source, so finding it after the tick proves that nothing wrote the
        // parameter.
        c->model()->SetParamFloat("PARAM_MOUTH_OPEN_Y", 0.6f);
        Tick();
        EXPECT_FLOAT_EQ(Mouth(), k.mouth) << k.what;
    }

    // Speaking, but no sound manager: the clip is next.
    engine::Object::Destroy(starter);
    // Lets the destroy take effect while the flag is still false from the last case.
    Tick();
    lua.DoString("owner.speaking = true");
    // The last case left 1000 samples, too few for the clip to count.
    source->SetTimeSamples(0);
    Tick();
    EXPECT_FLOAT_EQ(Mouth(), 2.5f);
}

}  // namespace
