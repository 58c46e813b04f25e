// A chat text of 2,000 characters with 50 links and sprite tags: the markup passes plus the mesh
// rebuild, beside a raw loop that scans and copies the same bytes once.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>

#include "engine/Canvas.h"
#include "engine/Debug.h"
#include "engine/Player.h"
#include "engine/RectTransform.h"
#include "engine/SceneObject.h"
#include "engine/Screen.h"
#include "engine/Time.h"
#include "ui/widgets/UIGraphicText.h"

namespace {

// 25 links and 25 sprite tags spread over plain words, padded to 2,000 characters.
std::string ChatText() {
    std::string t;
    for (int i = 0; i < 25; ++i) {
        t += "see <a href=i:" + std::to_string(i) + ">item" + std::to_string(i) + "</a> ";
        t += "<quad name=e_" + std::to_string(i % 8) + "#e_x size=24 width=1 des=" + std::to_string(i % 2) + " /> ";
    }
    while (t.size() < 2000) t += "padding text ";
    t.resize(2000);
    return t;
}

void BM_RichTextTagAndMeshPass(benchmark::State& state) {
    engine::Debug::SetConsoleEnabled(false);
    auto clock = std::make_shared<engine::ManualClock>();
    engine::Player player(clock);
    engine::Screen::SetResolution(1280, 720);
    auto* canvasObject = engine::SceneObject::Create("Canvas");
    auto* canvasRect = canvasObject->AddComponent<engine::RectTransform>();
    canvasObject->AddComponent<engine::Canvas>();
    auto* o = engine::SceneObject::Create("chat");
    o->transform().SetParent(canvasRect, false);
    o->AddComponent<engine::RectTransform>()->SetSizeDelta({600, 2000});
    auto* text = o->AddComponent<Kiv::UIGraphicText>();
    text->SetFont(engine::Text::BuiltinFont());
    text->SetFontSize(20);
    text->SetText(ChatText());
    // The sprite layer on its child: placement, the sprite mesh and the empty-box report run too.
    auto* layer = engine::SceneObject::Create("sprites");
    layer->transform().SetParent(&o->transform(), false);
    layer->AddComponent<engine::RectTransform>()->SetSizeDelta({600, 2000});
    layer->AddComponent<Kiv::UIGraphicTextSprites>();
    o->SetActive(false);
    o->SetActive(true);
    for (auto _ : state) {
        text->SetVerticesDirty();
        text->Rebuild();
        benchmark::DoNotOptimize(text->listTagInfor().data());
    }
    state.counters["tags"] = static_cast<double>(text->listTagInfor().size() + text->hrefInfos().size());
    state.counters["placed"] = static_cast<double>(text->listSprite() ? text->listSprite()->size() : 0);
}

// The raw reference: one pass that finds every '<' and copies the text.
void BM_RawScanAndCopy(benchmark::State& state) {
    const std::string text = ChatText();
    std::string out(text.size(), '\0');
    for (auto _ : state) {
        int marks = 0;
        for (const char* p = text.data(); (p = static_cast<const char*>(std::memchr(p, '<', text.data() + text.size() - p))) != nullptr; ++p) ++marks;
        std::memcpy(out.data(), text.data(), text.size());
        benchmark::DoNotOptimize(marks);
        benchmark::DoNotOptimize(out.data());
    }
}

BENCHMARK(BM_RichTextTagAndMeshPass)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RawScanAndCopy)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
