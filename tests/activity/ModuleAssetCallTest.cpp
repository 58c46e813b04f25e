// The module's scripts load, cache and pool assets through their interface against a real HTTP
// server on 127.0.0.1 and the real asset manager: every load answers under its call id with what
// came or with nothing, the cache and pool calls fetch, check and drop files and entries, cookies
// round-trip, and images land on a real panel (a GIF portrait among them).
#include <httplib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "activity/AssetManager.h"
#include "activity/CacheManager.h"
#include "activity/CachedFileMd5Helper.h"
#include "activity/LocalDirectoryHelper.h"
#include "activity/PanelManager.h"
#include "engine/Image.h"
#include "engine/Texture.h"
#include "kiv-broker/AssetFolder.h"
#include "pack/BundleWriter.h"
#include "support/HttpTestServer.h"
#include "GifFixture.h"
#include "ModuleStateFixture.h"

namespace {

namespace fs = std::filesystem;
using namespace com::quorrel::tessaly;

// The module's asset manager and cache on their own scene object, files served by kiv-broker's
// file service, a form echo (POST) on a server of its own, and the module state already running.
class ModuleAssetCalls : public activity_test::ModuleInterface {
protected:
    void SetUp() override {
        ModuleInterface::SetUp();
        node = engine::SceneObject::Create("TessalySceneNode");
        DelegateAggregator::SetGetSceneNodeDelegate([this] { return node; });
        ListFiles({});
        LocalDirectoryHelper::Initialize();
        CacheManager::Initialize();
        AssetManager::Initialize();
        fs::create_directories(dir.path() / "served");
        folder = std::make_unique<kivbroker::AssetFolder>((dir.path() / "served").string(), "");
        // The text field "name" (a plain form, or a part of a form with a binary part) and the size
        // of the binary part.
        server.Post("/echo", [](const httplib::Request& req, httplib::Response& res) {
            const auto name = req.files.find("name");
            const auto binary = req.files.find("binaryData");
            res.set_content((name == req.files.end() ? req.get_param_value("name") : name->second.content) + ":" +
                                (binary == req.files.end() ? "-" : std::to_string(binary->second.content.size())),
                            "text/plain");
        });
        port = kivtest::StartHttpServer(server, thread);
        ASSERT_GT(port, 0);
        StartState();
    }
    void TearDown() override {
        kivtest::StopHttpServer(server, thread);
        ModuleInterface::TearDown();
    }

    std::string Url(const std::string& name) const { return folder->Url(name); }
    void Serve(const std::string& name, const std::string& bytes) {
        std::ofstream(dir.path() / "served" / name, std::ios::binary) << bytes;
    }
    // A bundle file's bytes.
    std::string Bundle(const std::string& name, std::vector<kivpack::AssetInput> assets) {
        const fs::path file = dir.path() / (name + ".bundle");
        std::string error;
        EXPECT_TRUE(kivpack::WriteBundle(file, name, std::move(assets), error)) << error;
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    static kivpack::AssetInput Template(const std::string& name) {
        const std::string json = R"({"name": ")" + name + R"("})";
        return {"assets/" + name + ".prefab", "prefab", {json.begin(), json.end()}, nullptr};
    }
    static std::string Png(int width, int height) {
        const std::vector<std::uint8_t> png = engine::Texture2D(width, height).EncodeToPNG();
        return {png.begin(), png.end()};
    }
    // Runs frames until `done` holds; false after 30 real seconds.
    bool FramesUntil(const std::function<bool()>& done) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            Frame();
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        return true;
    }
    // Runs the script code, then frames until one more answer has come; that answer.
    std::string Answer(const std::string& code) {
        const std::size_t before = Calls().size();
        const std::string error = Run(code);
        if (!error.empty()) return "script error: " + error;
        if (!FramesUntil([&] { return Calls().size() > before; })) return "(no answer)";
        return Calls()[before];
    }
    // {"Type", "Url", "RetCode"} of an asset load.
    static std::string Asset(int id, const std::string& type, const std::string& url) {
        return std::to_string(id) + R"(|{"Type":")" + type + R"(","Url":")" + url + R"(","RetCode":)" +
               (type.empty() ? "1" : "0") + "}";
    }
    static std::string Www(int id, const std::string& resp) {
        return std::to_string(id) + R"(|{"Resp":")" + resp + R"(","RetCode":")" + (resp.empty() ? "-1" : "0") + "\"}";
    }

    engine::SceneObject* node = nullptr;
    // Files by path, and the form echo.
    std::unique_ptr<kivbroker::AssetFolder> folder;
    httplib::Server server;
    std::thread thread;
    int port = 0;
};

TEST_F(ModuleAssetCalls, EachLoadAnswersUnderItsCallIdWithWhatCameOrNothing) {
    Serve("hello.txt", "héllo");
    Serve("button.bundle", Bundle("button", {Template("Button")}));
    Serve("raw.bundle", Bundle("raw", {Template("Inside")}));
    Serve("pic.png", Png(3, 2));
    Serve("page", "page");
    Serve("empty", "");
    const std::string echo = kivtest::HttpUrl(port, "/echo");
    struct Case {
        std::string code;
        std::string answer;
    };
    const Case cases[] = {
        {"C.LoadText('" + Url("hello.txt") + "', 1)", "1|héllo"},
        {"C.LoadText('" + Url("none.txt") + "', 2)", "2|"},
        {"C.LoadAssetBundle('" + Url("raw.bundle") + "', 3)", Asset(3, "Engine.AssetBundle", Url("raw.bundle"))},
        {"C.LoadAssetBundle('" + Url("none.bundle") + "', 4)", Asset(4, "", Url("none.bundle"))},
        {"C.LoadSceneNode('" + Url("button.bundle") + "', true, 5)", Asset(5, "Engine.SceneObject", Url("button.bundle"))},
        // Bytes that are no bundle, and an empty URL.
        {"C.LoadSceneNode('" + Url("pic.png") + "', false, 6)", Asset(6, "", Url("pic.png"))},
        {"C.LoadSceneNode('', true, 7)", Asset(7, "", "")},
        {"C.LoadImage('" + Url("pic.png") + "', true, 8)", Asset(8, "Engine.Texture2D", Url("pic.png"))},
        // Pooled already, as a text.
        {"C.LoadImage('" + Url("hello.txt") + "', false, 9)", Asset(9, "", Url("hello.txt"))},
        {"C.LoadImage(nil, false, 10)", Asset(10, "", "")},
        {"C.LoadWww('" + Url("page") + R"(', '{"a":"1","b":2}', false, 11))", Www(11, "page")},
        {"C.LoadWww('" + Url("empty") + "', '{}', false, 12)", Www(12, "")},
        {"C.LoadWww('" + Url("none") + "', '', false, 13)", Www(13, "")},
        {"C.LoadWww('', '{}', true, 14)", Www(14, "")},
        {"C.LoadWww('" + echo + R"(', '{"name":"kiv"}', true, 15))", Www(15, "kiv:-")},
        {"C.LoadWwwWithBinaryData('" + echo + R"(', '{"name":"kiv"}', 'bin\0ary', true, 16))", Www(16, "kiv:7")},
        {"C.LoadWwwWithBinaryData('" + Url("none") + "', '{}', 'x', true, 17)", Www(17, "")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(Answer(c.code), c.answer);
    }
    // The copy that LoadSceneNode made stands in the scene.
    EXPECT_NE(engine::SceneObject::Find("Button(Clone)"), nullptr);
    EXPECT_EQ(folder->Hits("button.bundle"), 1);
    EXPECT_GE(Reports(ErrorCode::ASSET_LOAD_FAILED), 1u);
    // Arguments of the wrong kind are the binding's script error.
    EXPECT_NE(Run("C.LoadText({}, 1)").find("LoadText"), std::string::npos);
    EXPECT_NE(Run("C.LoadImage('x', true)").find("LoadImage"), std::string::npos);
}

TEST_F(ModuleAssetCalls, CacheAndPoolCallsFetchCheckAndDropFilesAndEntries) {
    Serve("pic.png", Png(3, 2));
    Serve("hello.txt", "héllo");
    const std::string pic = Url("pic.png"), text = Url("hello.txt");
    ASSERT_EQ(Run("pic, text = '" + pic + "', '" + text + "'"), "");

    // Fetched into the cache once, without an answer; dropped again on request.
    EXPECT_EQ(Results("C.IsImageCached(pic)"), "2:true,false");
    EXPECT_EQ(Results("C.CacheImage(pic)"), "1:true");
    ASSERT_TRUE(FramesUntil([&] { return CacheManager::IsAssetExists(pic); }));
    EXPECT_EQ(Results("C.CacheAsset(pic)"), "1:true");
    EXPECT_EQ(Results("select(2, C.IsAssetCached(pic)), select(2, C.IsImageCached(pic))"), "2:true,true");
    EXPECT_EQ(folder->Hits("pic.png"), 1);
    EXPECT_EQ(Results("C.DeleteCacheAsset(pic)"), "1:true");
    EXPECT_FALSE(CacheManager::IsAssetExists(pic));
    // A file the server does not have, and no URL at all: nothing cached, the failure reported.
    EXPECT_EQ(Results("C.CacheAsset('" + Url("none.png") + "'), C.CacheImage(''), C.DeleteCacheAsset('')"),
              "3:true,true,true");
    ASSERT_TRUE(FramesUntil([&] { return Reports(ErrorCode::ASSET_LOAD_FAILED) >= 2; }));
    EXPECT_EQ(Results("select(2, C.IsAssetCached('" + Url("none.png") + "')), select(2, C.IsAssetCached(''))"),
              "2:false,false");
    EXPECT_EQ(Calls().size(), 0u);

    // A texture kept in memory: each GetAsset counts, each ReleaseAsset gives back; only an
    // unreferenced one is destroyed.
    ASSERT_EQ(Answer("C.LoadImage(pic, true, 1)"), Asset(1, "Engine.Texture2D", pic));
    const std::string key = CacheManager::GetCachedAssetUrl(pic);
    EXPECT_EQ(Results("select(2, C.GetAsset(pic)).name"), "1:" + key);
    EXPECT_EQ(AssetPool::Find(key)->ReferenceCount(), 2);
    EXPECT_EQ(Results("C.ForceDeleteZeroReferenceTexture(pic)"), "1:true");
    EXPECT_TRUE(AssetPool::HasAsset(key));
    const engine::Ref<engine::Object> texture = std::get<engine::Ref<engine::Object>>(AssetPool::Find(key)->Object);
    ASSERT_EQ(Run("C.ReleaseAsset(pic) C.ReleaseAsset(pic)"), "");
    EXPECT_EQ(AssetPool::Find(key)->ReferenceCount(), 0);
    EXPECT_EQ(Results("C.ForceDeleteZeroReferenceTexture(pic)"), "1:true");
    EXPECT_EQ(Results("C.GetAsset(pic)"), "2:true,nil");
    Frame();
    EXPECT_FALSE(texture);

    // A text comes back as a string until a forced sweep drops the unreferenced entry.
    ASSERT_EQ(Answer("C.LoadText(text, 2)"), "2|héllo");
    EXPECT_EQ(Results("C.GetAsset(text)"), "2:true,héllo");
    EXPECT_EQ(Results("C.ForceDeleteZeroReferenceAsset()"), "1:true");
    EXPECT_EQ(Results("select(2, C.GetAsset(text)), select(2, C.GetAsset('" + Url("never") + "')), C.ReleaseAsset('')"),
              "3:nil,nil,true");
    // Asked again, the text is read from the cache file, not downloaded.
    EXPECT_EQ(Answer("C.LoadText(text, 3)"), "3|héllo");
    EXPECT_EQ(folder->Hits("hello.txt"), 1);
}

TEST_F(ModuleAssetCalls, CookiesRoundTripInsideTheirFolder) {
    struct Case {
        const char* exprs;
        const char* results;
    };
    const Case cases[] = {
        {"C.ReadCookie('prefs')", "2:true,"},
        {"C.WriteCookie('prefs', 'a=1\\nb=é')", "2:true,true"},
        {"C.ReadCookie('prefs')", "2:true,a=1\nb=é"},
        {"C.WriteCookie('prefs', '')", "2:true,true"},
        {"C.ReadCookie('prefs')", "2:true,"},
        // Names that would leave the folder.
        {"select(2, C.WriteCookie('../escape', 'x')), select(2, C.ReadCookie('../settings'))", "2:false,"},
        {"C.WriteCookie('/tmp/escape', 'x')", "2:true,false"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.exprs);
        EXPECT_EQ(Results(c.exprs), c.results);
    }
    EXPECT_TRUE(fs::exists(fs::path(LocalDirectoryHelper::GetCookieFolderPath()) / "prefs"));
    EXPECT_FALSE(fs::exists(fs::path(LocalDirectoryHelper::GetCookieFolderPath()).parent_path() / "escape"));
}

TEST_F(ModuleAssetCalls, ImagesAndAGifPortraitOnAPanelFromTheServedTemplate) {
    const std::string shop = Bundle("shop", {Template("Shop_copy")});
    Serve("android_shop.assetbundle", shop);
    auto info = std::make_shared<RemoteConfig::AssetInfo>();
    info->name = "android_shop.assetbundle";
    info->url = Url(info->name);
    info->md5 = CachedFileMd5Helper::GetFileMd5(shop);
    info->size = static_cast<std::int32_t>(shop.size());
    config->assetInfoDict[info->name] = info;
    Serve("pic.png", Png(3, 2));
    Serve("face.gif", [] {
        const activity_gif::Bytes gif = activity_gif::Write(2, 3, {{0, 0, 2, 3, {0, 1, 1, 0, 0, 1}}});
        return std::string(gif.begin(), gif.end());
    }());
    Serve("junk.png", "no picture");
    ASSERT_EQ(Answer("C.CreatePanel(1, 'Shop')"), R"(1|{"PanelName":"Shop","RetCode":"0"})");
    engine::SceneObject* panel = PanelManager::GetPanel("Shop");
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->transform().parent(), &root->transform());

    auto* target = engine::SceneObject::Create("icon");
    target->AddComponent<engine::Image>();
    SetGlobal("target", target);
    const auto sprite = [&] {
        engine::Sprite* s = target->GetComponent<engine::Image>()->sprite();
        return s ? s->rect() : engine::Rect{};
    };
    struct Case {
        std::string call;
        std::string panel, url;
        const char* code;
        engine::Rect shown;
    };
    const Case cases[] = {
        {"ShowImage", "None", Url("pic.png"), "-1", {}},
        {"ShowImage", "Shop", Url("pic.png"), "-3", {}},  // no target
        {"ShowImage", "Shop", Url("junk.png"), "-4", {}},
        {"ShowPortrait", "Shop", Url("none.gif"), "-4", {}},
        {"ShowImage", "Shop", Url("pic.png"), "0", {0, 0, 3, 2}},
        {"ShowPortrait", "Shop", Url("face.gif"), "0", {0, 0, 2, 3}},
    };
    int id = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call + " " + c.url);
        ++id;
        const std::string go = c.code == std::string("-3") ? "nil" : "target";
        EXPECT_EQ(Answer("C." + c.call + "('" + c.panel + "', '" + c.url + "', " + go + ", true, " + std::to_string(id) + ")"),
                  std::to_string(id) + R"(|{"PanelName":")" + c.panel + R"(","Url":")" + c.url + R"(","RetCode":")" +
                      c.code + "\"}");
        if (c.shown.width > 0) {
            EXPECT_EQ(sprite(), c.shown);
        }
    }
    EXPECT_EQ(Lines(Logger::ERROR, "应用Texture失败, " + Url("junk.png")).size(), 1u);
}

}  // namespace
