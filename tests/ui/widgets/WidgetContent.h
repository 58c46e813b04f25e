// Widget tests over real content: a canvas, a resource registry in bundle mode, and bundles packed
// by the packer from a source folder the test writes, served through a web layer the test drives.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "engine/Canvas.h"
#include "engine/RectTransform.h"
#include "engine/Texture.h"
#include "engine/UiTestSupport.h"
#include "resources/AssetBundleDependency.h"
#include "resources/FakeWebLayer.h"
#include "resources/ResTestSupport.h"
#include "ui/widgets/WidgetTypes.h"

namespace widgettest {

class ContentTest : public restest::ResourceTest {
protected:
    void SetUp() override {
        ResourceTest::SetUp();
        Kiv::RegisterWidgetTypes();  // data assets are created by type name
        web = std::make_shared<restest::FakeWebLayer>();
        Framework::IBundleWebLayer::SetCurrent(web);
        SetMode(Framework::ResourceLoadMode::AssetBundle);
        canvasObject = engine::SceneObject::Create("Canvas");
        canvasRect = canvasObject->AddComponent<engine::RectTransform>();
        canvasObject->AddComponent<engine::Canvas>();
    }
    void TearDown() override {
        Framework::IBundleWebLayer::SetCurrent(nullptr);
        ResourceTest::TearDown();
    }

    // Packs one bundle per resource path from `files` (source-relative path -> text) and serves
    // each where the registry fetches that path. Every bundle takes the folder of its path.
    void Pack(const std::map<std::string, std::string>& files, const std::vector<std::string>& resPaths) {
        const auto src = dir / ("src" + std::to_string(++packs_));
        std::string map = R"({"bundles": [)";
        for (std::size_t i = 0; i < resPaths.size(); ++i) {
            const std::string& p = resPaths[i];
            map += (i ? "," : "") + std::string(R"({"name": ")") + p + R"(", "assets": [")" + p.substr(0, p.rfind('/')) + "\"]}";
        }
        restest::WriteText(src / "bundles.json", map + "]}");
        for (const auto& [path, text] : files) restest::WriteText(src / path, text);
        const auto built = restest::PackBundles(src, dir / ("out" + std::to_string(packs_)) / "Android");
        for (const auto& p : resPaths) {
            const std::string bundle = Framework::AssetBundleDependency::GetAssetBundleNameByAssetPath(p);
            for (const auto& b : built.bundles) {
                if (b.name == bundle) web->bodies[Framework::FileUtils::FullPathForFile(p)] = restest::ReadBytes(b.file);
            }
        }
    }
    // A PNG of the size, as text for Pack.
    static std::string Png(int w, int h) {
        engine::Texture2D t(w, h);
        const auto bytes = t.EncodeToPNG();
        return {bytes.begin(), bytes.end()};
    }
    void Pump(int frames = 4) {
        for (int i = 0; i < frames; ++i) {
            Frame();
            web->FinishAll();
        }
        Frames(2);
    }
    engine::RectTransform* Rect(const char* name, engine::Vector2 size, engine::Transform* parent = nullptr) {
        return kivtest::AddRect(name, size, parent != nullptr ? parent : canvasRect);
    }

    std::shared_ptr<restest::FakeWebLayer> web;
    engine::SceneObject* canvasObject = nullptr;
    engine::RectTransform* canvasRect = nullptr;

private:
    int packs_ = 0;
};

}  // namespace widgettest
