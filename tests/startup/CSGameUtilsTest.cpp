/*
 * Runs the game utilities straight from C++ and checks results, log lines and what remains of the
 * engine objects they were given. Text and callback tests need no fixture, while file, texture and
 * click tests use one that destroys the engine's assets after each test. The camera tests add a
 * camera whose numbers are chosen so that pixel positions can be worked out by hand. Hooks set
 * through static functions outlive a test, so the last test clears those it sets.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/AssetStore.h"
#include "engine/Camera.h"
#include "engine/Canvas.h"
#include "engine/EventSystem.h"
#include "engine/RectTransform.h"
#include "engine/SceneObject.h"
#include "engine/Texture.h"
#include "lunex/LuaState.h"
#include "startup/CSGameUtils.h"
#include "startup/StartupTestSupport.h"

using Kiv::CSGameUtils;

namespace {

// Takes the length from the string object, so zero bytes survive if the string was built with a
// length. A plain literal ends at its first zero byte.
std::vector<std::uint8_t> Bytes(const std::string& s) { return std::vector<std::uint8_t>(s.begin(), s.end()); }

class CSGameUtilsTest : public kivtest::StartupTest {
protected:
    void TearDown() override {
        // Textures and scene objects made by a test go before the base fixture is taken down.
        engine::AssetStore::DestroyAll();
        StartupTest::TearDown();
    }
};

TEST(CSGameUtilsText, Base64BothWaysAndBadText) {
    // One, two and three bytes cover the three paddings: two "=", one "=" and none. The last entry
    // gives "//4A", which exercises the slash of the alphabet.
    const std::pair<const char*, const char*> vectors[] = {
        {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foobar", "Zm9vYmFy"}, {"\xff\xfe\x00", "//4A"},
    };
    for (const auto& [plain, coded] : vectors) {
        // As a C string the last entry stops at its zero byte and compares equal to two bytes, so
        // the three bytes are rebuilt here with an explicit length.
        const auto bytes = std::string(plain) == "\xff\xfe" ? Bytes(std::string("\xff\xfe\x00", 3)) : Bytes(plain);
        EXPECT_EQ(CSGameUtils::ToBase64String(bytes), coded) << plain;
        EXPECT_EQ(CSGameUtils::FromBase64String(coded), bytes) << coded;
    }
    // Blanks and line breaks are skipped wherever they stand, and they do not count towards the
    // groups of four.
    EXPECT_EQ(CSGameUtils::FromBase64String(" Zm9v\r\nYmFy "), Bytes("foobar"));
    // Covers a length that is no multiple of four, padding at the front, in the middle or three
    // characters long, and a character outside the alphabet.
    for (const char* bad : {"Zm9", "Zm=v", "Z===", "Zm9v!A==", "=Zm9", "Zm9vY=Fy"}) {
        EXPECT_THROW(CSGameUtils::FromBase64String(bad), Kiv::FormatError) << bad;
    }
    // Invalid UTF-8 becomes U+FFFD both ways.
    EXPECT_EQ(CSGameUtils::UTF8GetString(Bytes("a\xff" "b")), "a\xef\xbf\xbd" "b");
    EXPECT_EQ(CSGameUtils::UTF8GetBytes("\xe4\xb8\xad"), Bytes("\xe4\xb8\xad"));
}

TEST(CSGameUtilsText, TryCallHandlerPassesTheArgumentsBeforeTheFirstNull) {
    lunex::LuaState L;
    // Writes down each call as its argument count, a colon and the joined arguments. The count
    // comes from select('#'), so a nil that was passed would be counted and noticed.
    L.DoString("calls = {} function record(...) calls[#calls + 1] = select('#', ...) .. ':' .. table.concat({...}, ',') end");
    lunex::LuaFunctionPtr fn = L.GetGlobalFunction("record");
    const char* a = "a";
    const char* none = nullptr;
    std::optional<std::string> c = "c";
    CSGameUtils::tryCallHandler(fn);
    // The list is cut at the first null and not merely thinned out: `c` holds a value but stands
    // behind `none`, so the script receives "a" alone.
    CSGameUtils::tryCallHandler(fn, a, none, c);
    // A null in first place still makes the call, with no arguments.
    CSGameUtils::tryCallHandler(fn, none, "b");
    CSGameUtils::tryCallHandler(fn, std::string("x"), 2, 3.5, std::string("y"));
    // A null function is skipped, which is why five calls leave four entries.
    CSGameUtils::tryCallHandler(nullptr, a);
    L.DoString("result = table.concat(calls, ' ')");
    lua_getglobal(L.L(), "result");
    EXPECT_STREQ(lua_tostring(L.L(), -1), "0: 1:a 0: 4:x,2,3.5,y");
    lua_pop(L.L(), 1);
    // Releases the function while the state it belongs to is still alive.
    fn->Dispose();
}

TEST_F(CSGameUtilsTest, SaveTextureWritesPngAndJpegAndRefusesOtherTypes) {
    auto tex = engine::AssetStore::Add(std::make_unique<engine::Texture2D>(3, 2));
    const engine::Color colours[] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 0, 1}, {0, 1, 1, 0.5f}, {1, 0, 1, 1}};
    // Index i goes to column i % 3 and row i / 3, so index 4 is the half-transparent pixel at (1,
    // 1).
    for (int i = 0; i < 6; ++i) tex->SetPixel(i % 3, i / 3, colours[i]);

    const auto png = dir.path() / "shot.png";
    CSGameUtils::SaveTextureToPath(tex.Get(), png.string(), 1, 0, false);
    engine::Texture2D back;
    const std::string file = kivtest::ReadText(png);
    ASSERT_TRUE(back.LoadImage(Bytes(file)));
    // PNG loses nothing, so the raw bytes must match, alpha included.
    EXPECT_EQ(back.GetRawTextureData(), tex->GetRawTextureData());

    const auto jpg = dir.path() / "shot.jpg";
    // Type 2 is JPEG, with 90 as its quality. It is lossy, so the size is compared and the pixels
    // are not.
    CSGameUtils::SaveTextureToPath(tex.Get(), jpg.string(), 2, 90, false);
    engine::Texture2D jpeg;
    ASSERT_TRUE(jpeg.LoadImage(Bytes(kivtest::ReadText(jpg))));
    EXPECT_EQ(jpeg.width(), 3);
    EXPECT_EQ(jpeg.height(), 2);

    const auto other = dir.path() / "shot.bmp";
    // Asks for destruction as well, to show that an unknown type returns before that step: one
    // error, no file, and the texture lives on.
    CSGameUtils::SaveTextureToPath(tex.Get(), other.string(), 3, 0, true);
    EXPECT_EQ(log->Count(engine::LogType::Error, "type illegal,type:3"), 1);
    EXPECT_FALSE(std::filesystem::exists(other));
    EXPECT_TRUE(tex) << "an illegal type destroys nothing";

    // A failed write is logged, and the texture is still destroyed when asked.
    CSGameUtils::SaveTextureToPath(tex.Get(), (dir.path() / "no" / "such" / "x.png").string(), 1, 0, true);
    // Saving does not create missing folders, unlike CopyFile.
    EXPECT_EQ(log->Count(engine::LogType::Error, "x.png"), 1);
    EXPECT_FALSE(tex);
    // A null texture is an exception and not a log line, so callers have to check for it first.
    EXPECT_THROW(CSGameUtils::SaveTextureToPath(nullptr, png.string(), 1, 0, false), std::invalid_argument);
}

TEST_F(CSGameUtilsTest, RotateTextureTurnsTheBottomEdgeToTheLeft) {
    auto src = engine::AssetStore::Add(std::make_unique<engine::Texture2D>(3, 2));
    for (int x = 0; x < 3; ++x) {
        // Each pixel gets its own colour, so a wrong position cannot go unnoticed.
        for (int y = 0; y < 2; ++y) src->SetPixel(x, y, engine::Color{x / 4.0f, y / 4.0f, 0, 1});
    }
    const std::vector<engine::Color> before = src->GetPixels();
    engine::Texture2D* dst = CSGameUtils::RotateTexture(src.Get());
    ASSERT_NE(dst, nullptr);
    EXPECT_EQ(dst->width(), 2);
    EXPECT_EQ(dst->height(), 3);
    EXPECT_EQ(dst->GetPixel(0, 0), src->GetPixel(2, 0)) << "bottom-left is the source's bottom-right";
    EXPECT_EQ(dst->GetPixel(0, 2), src->GetPixel(0, 0)) << "top-left is the source's bottom-left";
    for (int i = 0; i < 3; ++i) {
        // Source (i, j) lands on (j, 2 - i), where 2 is the source's width minus one. For example
        // (2, 0) goes to (0, 0) and (0, 1) to (1, 2).
        for (int j = 0; j < 2; ++j) EXPECT_EQ(dst->GetPixel(j, 2 - i), src->GetPixel(i, j));
    }
    EXPECT_EQ(src->GetPixels(), before);
    // The store owns the result, so the caller must not delete it. DestroyAll in TearDown frees
    // it.
    EXPECT_TRUE(engine::AssetStore::Owns(dst));
}

TEST_F(CSGameUtilsTest, FileCopiesAndListings) {
    const auto root = dir.path() / "files";
    kivtest::WriteText(root / "a.txt", "a");
    kivtest::WriteText(root / "b.lua", "b");
    kivtest::WriteText(root / "noext", "n");
    kivtest::WriteText(root / "sub" / "c.txt", "c");
    kivtest::WriteText(root / "sub" / "deeper" / "d.lua.txt", "d");
    const std::string r = root.string();

    // A missing folder is told apart from one without matches by nullopt. The recursive walk
    // further down makes no such difference and returns an empty list.
    EXPECT_EQ(CSGameUtils::GetFilesNameInDir(r + "/missing", "*", Kiv::SearchOption::AllDirectories), std::nullopt);
    EXPECT_EQ(CSGameUtils::GetFilesNameInDir(r, "*.txt", Kiv::SearchOption::TopDirectoryOnly),
              (std::vector<std::string>{r + "/a.txt"}));
    // The results come in a fixed order, a folder's own files before those of its subfolders, and
    // the comparison depends on it.
    EXPECT_EQ(CSGameUtils::GetFilesNameInDir(r, "*.txt", Kiv::SearchOption::AllDirectories),
              (std::vector<std::string>{r + "/a.txt", r + "/sub/c.txt", r + "/sub/deeper/d.lua.txt"}));
    EXPECT_EQ(CSGameUtils::GetFilesNameInDir(r, "?.lua", Kiv::SearchOption::AllDirectories),
              (std::vector<std::string>{r + "/b.lua"}));

    // Without a list of extensions nothing is filtered, so even the file without an extension is
    // returned.
    EXPECT_EQ(CSGameUtils::GetAllFilesRecursivelyWithExtensions(r, std::nullopt),
              (std::vector<std::string>{r + "/a.txt", r + "/b.lua", r + "/noext", r + "/sub/c.txt",
                                        r + "/sub/deeper/d.lua.txt"}));
    // The file d.lua.txt is returned once, even though the entries of the list overlap.
    EXPECT_EQ(CSGameUtils::GetAllFilesRecursivelyWithExtensions(r, std::vector<std::string>{".txt", "lua.txt", "xt"}),
              (std::vector<std::string>{r + "/a.txt", r + "/sub/c.txt", r + "/sub/deeper/d.lua.txt"}));
    EXPECT_EQ(CSGameUtils::GetAllFilesRecursivelyWithExtensions(r, std::vector<std::string>{""}).size(), 4u)
        << "a path without any '.' never matches";
    EXPECT_TRUE(CSGameUtils::GetAllFilesRecursivelyWithExtensions(r + "/missing", std::nullopt).empty());

    const auto out = dir.path() / "out" / "nested";
    // Neither `out` nor `nested` exists yet, so the copy has to create both.
    CSGameUtils::CopyFile(r + "/a.txt", out.string(), "copy.txt");
    EXPECT_EQ(kivtest::ReadText(out / "copy.txt"), "a");
    CSGameUtils::CopyFile(r + "/b.lua", out.string(), "copy.txt");
    EXPECT_EQ(kivtest::ReadText(out / "copy.txt"), "a") << "an existing target is kept";
    CSGameUtils::CopyFile(r + "/missing.txt", out.string(), "other.txt");
    // One error for the target that was already there and one for the missing source. Neither
    // throws.
    EXPECT_EQ(log->Count(engine::LogType::Error), 2);
    EXPECT_FALSE(std::filesystem::exists(out / "other.txt"));
}

TEST_F(CSGameUtilsTest, DnsToIpTakesAddressTextsAsTheyAreAndLogsFailures) {
    // Address texts come back in their short form, so the long spelling of ::1 is shortened. An
    // IPv4 address mapped into IPv6 keeps its dotted part.
    const std::pair<const char*, const char*> literal[] = {
        {"127.0.0.1", "127.0.0.1"}, {"::1", "::1"}, {"0:0:0:0:0:0:0:1", "::1"}, {"::ffff:127.0.0.1", "::ffff:127.0.0.1"}};
    for (const auto& [in, out] : literal) EXPECT_EQ(CSGameUtils::DNSToIp(in), out) << in;
    const std::string local = CSGameUtils::DNSToIp("localhost");
    // Which address family comes first depends on the machine, so both are accepted.
    EXPECT_TRUE(local == "127.0.0.1" || local == "::1") << local;
    EXPECT_EQ(log->Count(engine::LogType::Log, "DNSToIp"), 0);

    EXPECT_EQ(CSGameUtils::DNSToIp(""), "");
    // A failed lookup does not throw. It leaves two log lines, one for the lookup and one for the
    // missing address, and the caller gets no address.
    EXPECT_EQ(log->Count(engine::LogType::Log, "DNSToIp try Dns.GetHostAddresses Exception=============="), 1);
    EXPECT_EQ(log->Count(engine::LogType::Log, "DNSToIp IPAddress.TryParse ipAddress is null=============="), 1);
}

// A camera at the origin looking along +z onto a 1000 x 1000 pixel screen, 90 degrees of view.
class CameraFixture : public CSGameUtilsTest {
protected:
    void SetUp() override {
        CSGameUtilsTest::SetUp();
        camObject = engine::SceneObject::Create("Camera");
        camera = camObject->AddComponent<engine::Camera>();
        camera->SetFieldOfView(90);
        camera->SetPixelRect({0, 0, 1000, 1000});
    }
    engine::SceneObject* camObject = nullptr;
    engine::Camera* camera = nullptr;
};

// Compares each axis on its own within 0.001, since transforms and projections round in float.
void ExpectNear(engine::Vector3 a, engine::Vector3 b, const char* what) {
    EXPECT_NEAR(a.x, b.x, 1e-3) << what;
    EXPECT_NEAR(a.y, b.y, 1e-3) << what;
    EXPECT_NEAR(a.z, b.z, 1e-3) << what;
}

TEST_F(CameraFixture, RectanglesOnScreen) {
    // A 200 x 100 rectangle whose pivot sits 10 units in front of the camera, 2 units right.
    auto* canvasObject = engine::SceneObject::Create("Canvas");
    auto* canvasRect = canvasObject->AddComponent<engine::RectTransform>();
    canvasRect->SetSizeDelta({1000, 1000});
    auto* canvas = canvasObject->AddComponent<engine::Canvas>();
    auto* item = engine::SceneObject::Create("Item");
    item->transform().SetParent(canvasRect, false);
    auto* rect = item->AddComponent<engine::RectTransform>();
    rect->SetSizeDelta({200, 100});
    // With the pivot at the bottom-left corner, the rectangle's position is that corner, which
    // keeps the expected corners easy to work out.
    rect->SetPivot({0, 0});
    rect->SetAnchoredPosition({0, 0});
    ExpectNear(rect->localPosition(), {0, 0, 0}, "anchored at the parent's centre");
    // The scale turns 200 x 100 into 2 x 1 world units, so from (2, 0, 10) the opposite corner is
    // (4, 1, 10).
    canvasObject->transform().SetLocalScale({0.01f, 0.01f, 0.01f});
    canvasObject->transform().SetPosition({2, 0, 10});

    const auto corners = rect->GetWorldCorners();
    ExpectNear(corners[0], {2, 0, 10}, "bottom-left");
    ExpectNear(corners[2], {4, 1, 10}, "top-right");

    // At 10 units with 90 degrees the screen spans 20 units: 50 pixels a unit, centre at 500.
    const engine::Rect px = CSGameUtils::GetVantorPixelRect(rect, camera);
    // 500 + 2 * 50 = 600 across and 500 + 0 * 50 = 500 up. The size of 2 x 1 units becomes 100 x
    // 50 pixels.
    EXPECT_NEAR(px.x, 600, 1e-2);
    EXPECT_NEAR(px.y, 500, 1e-2);
    EXPECT_NEAR(px.width, 100, 1e-2);
    EXPECT_NEAR(px.height, 50, 1e-2);
    const engine::Rect native = CSGameUtils::GetNativePixelRect(rect, camera);
    // The native rectangle counts from the top of the screen, so its y is the screen height minus
    // the bottom edge and the height: 450.
    EXPECT_NEAR(native.y, 1000 - 500 - 50, 1e-2);

    canvas->SetRenderMode(engine::RenderMode::ScreenSpaceOverlay);
    engine::Vector2 overlay = CSGameUtils::LocalToScreenPos(rect, canvas);
    // In overlay mode no camera is involved and the world position is taken as the screen
    // position.
    EXPECT_NEAR(overlay.x, 2, 1e-4);
    canvas->SetRenderMode(engine::RenderMode::ScreenSpaceCamera);
    // This mode projects through the canvas's own camera, so it has to be set before the call. The
    // result matches the corner found above.
    canvas->SetWorldCamera(camera);
    engine::Vector2 onScreen = CSGameUtils::LocalToScreenPos(rect, canvas);
    EXPECT_NEAR(onScreen.x, 600, 1e-2);
    EXPECT_NEAR(onScreen.y, 500, 1e-2);

    // The rectangle's box in the canvas's own space, and a child that is no rect transform.
    const engine::Bounds b = CSGameUtils::CalculateRelativeRectTransformBounds(&canvasObject->transform(), rect);
    // Measured in the canvas's space its scale and position drop out, so the size is the plain 200
    // x 100 again.
    ExpectNear(b.min(), {0, 0, 0}, "min");
    ExpectNear(b.max(), {200, 100, 0}, "max");
    // The camera's transform is not a RectTransform, and that is refused with an exception.
    EXPECT_THROW(CSGameUtils::CalculateRelativeRectTransformBounds(&canvasObject->transform(), &camObject->transform()),
                 std::invalid_argument);
}

TEST_F(CameraFixture, ModelPlacementForPhotoCameras) {
    camObject->transform().SetPosition({1, 2, 3});
    // A 2 x 2 model at 1 unit with 90 degrees fills the whole 1000-pixel height and width.
    const engine::Vector2 size = CSGameUtils::GetModelFarFrustumViewportSize(camera, 1, {2, 2, 0});
    // With 90 degrees the view at distance 1 is 2 units high, so a unit is 500 pixels and the
    // model's 2 units are 1000.
    EXPECT_NEAR(size.x, 1000, 1e-2);
    EXPECT_NEAR(size.y, 1000, 1e-2);

    // Fits the height at distance 1; a viewport half as wide doubles the distance.
    ExpectNear(CSGameUtils::GetModelBestShowPositionForPhotoCamera(nullptr, camera, {1000, 1000}, {2, 2, 2}), {1, 2, 4},
               "fits as it is");
    // At distance 1 the model is 1000 pixels wide against 500 allowed, a factor of 2. The camera
    // stands at z = 3, so the model goes to 3 + 2 = 5.
    ExpectNear(CSGameUtils::GetModelBestShowPositionForPhotoCamera(nullptr, camera, {500, 2000}, {2, 2, 2}), {1, 2, 5},
               "too wide");
    // The width is settled first and doubles the distance to 2, where the model is 500 pixels
    // high. Against 250 allowed that doubles it again to 4, so z = 7.
    ExpectNear(CSGameUtils::GetModelBestShowPositionForPhotoCamera(nullptr, camera, {500, 250}, {2, 2, 2}), {1, 2, 7},
               "too wide, then still too high");
    // The model is 1000 pixels wide, half a pixel more than allowed, and still stays at distance
    // 1.
    ExpectNear(CSGameUtils::GetModelBestShowPositionForPhotoCamera(nullptr, camera, {999.5f, 1000}, {2, 2, 2}),
               {1, 2, 4}, "within a pixel counts as fitting");
}

// Records the position of each click it receives, in order of arrival. The tests read `clicks`
// from outside, so KIV_TYPE has to leave the members after it public.
class ClickProbe : public engine::Component, public engine::IPointerClickHandler {
    KIV_TYPE(ClickProbe, engine::Component, "Test.ClickProbe")
    void OnPointerClick(engine::PointerEventData& e) override { clicks.push_back(e.position()); }
    std::vector<engine::Vector2> clicks;
};

TEST_F(CSGameUtilsTest, ClickThroughReachesOnlyTheTargetObject) {
    engine::SceneObject::Create("EventSystem")->AddComponent<engine::EventSystem>();
    auto* parent = engine::SceneObject::Create("Panel");
    // The parent can handle clicks too, so an event passed up the hierarchy would show in its
    // list.
    auto* parentProbe = parent->AddComponent<ClickProbe>();
    auto* button = engine::SceneObject::Create("Button");
    button->transform().SetParent(&parent->transform());
    auto* rect = button->AddComponent<engine::RectTransform>();
    auto* probe = button->AddComponent<ClickProbe>();
    CSGameUtils::ClickThrough(rect, 12, 34);
    CSGameUtils::ClickThrough(rect, 5, 6);
    // Two clicks with different positions show that each call delivers exactly one event and
    // carries its own coordinates.
    ASSERT_EQ(probe->clicks.size(), 2u);
    EXPECT_EQ(probe->clicks[0], (engine::Vector2{12, 34}));
    EXPECT_EQ(probe->clicks[1], (engine::Vector2{5, 6}));
    EXPECT_TRUE(parentProbe->clicks.empty());
}

TEST_F(CSGameUtilsTest, RuntimeHooksAndQuit) {
    CSGameUtils::LuaStateGC();  // no script host: nothing
    lunex::LuaState L;
    // The 20000 small tables become unreachable once `junk` is nil, so there is memory that a
    // collection can give back.
    L.DoString("junk = {} for i = 1, 20000 do junk[i] = {i} end junk = nil");
    const std::size_t before = L.MemoryBytes();
    CSGameUtils::SetMainStateAccessor([&L] { return &L; });
    CSGameUtils::LuaStateGC();
    EXPECT_LT(L.MemoryBytes(), before);
    // The accessor holds a reference to the local state and would dangle after this test.
    CSGameUtils::SetMainStateAccessor(nullptr);

    int disposed = 0;
    // With no hook set the call does nothing, so the count of 1 below comes from the second call.
    CSGameUtils::LayraDispose();
    CSGameUtils::SetLayraDispose([&disposed] { ++disposed; });
    CSGameUtils::LayraDispose();
    // Cleared for the same reason: the hook refers to a local counter.
    CSGameUtils::SetLayraDispose(nullptr);
    EXPECT_EQ(disposed, 1);

    // Quitting just raises a request that can be read back. The process goes on, which lets the
    // test check it.
    CSGameUtils::Quit();
    EXPECT_TRUE(engine::Application::quitRequested());
}

}  // namespace
