/*
 * Serves scripts with static helpers that read build settings, list and copy files, convert text,
 * resolve host names, save textures and work out rectangles and camera positions. Most calls stand
 * alone; what outlives a call here is the pair of installed hooks and one reused click record,
 * while settings live in the build configuration's parser. Both listings rest on one sorted folder
 * reader, and the portrait placement and native rectangle are built on the simpler projections
 * beside them. Missing engine objects raise std::invalid_argument, while failures to copy a file
 * or write a texture are logged and the call returns normally.
 */
#include "startup/CSGameUtils.h"

#include <arpa/inet.h>
#include <fnmatch.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <mutex>
#include <stdexcept>
#include <system_error>

#include "core/CLogger.h"
#include "core/StringUtf.h"
#include "core/StringUtil.h"
#include "engine/Application.h"
#include "engine/AssetStore.h"
#include "engine/Camera.h"
#include "engine/Canvas.h"
#include "engine/EventSystem.h"
#include "engine/RectTransform.h"
#include "engine/SceneObject.h"
#include "engine/Texture.h"
#include "lunex/LuaState.h"
#include "startup/GameConstParser.h"

namespace Kiv {

namespace fs = std::filesystem;
using Framework::CLogger;
using Framework::GameConstParser;

namespace {

// Callbacks installed from outside, so this code can reach the script host and the portrait
// runtime without linking to them. The mutex guards both functions; hold it only to store or copy
// them, not while calling one.
struct Hooks {
    std::mutex mutex;
    std::function<lunex::LuaState*()> mainState;
    std::function<void()> layraDispose;
};
Hooks& TheHooks() {
    // Built on first use, so a hook can be installed during static initialisation of another
    // source file without depending on the order of start-up.
    static Hooks hooks;
    return hooks;
}

// The shared record of simulated clicks, made on first use for the event system current then.
engine::PointerEventData& ClickEventData() {
    static engine::PointerEventData ed(engine::EventSystem::current());
    return ed;
}

// Turns a pointer argument into a reference, or throws with the argument's name in the message.
// Callers run it before touching the object, so a null from a script becomes an exception rather
// than a crash.
template <class T>
T& Require(T* p, const char* name) {
    if (p == nullptr) throw std::invalid_argument(std::string("CSGameUtils: the argument '") + name + "' is missing");
    return *p;
}

std::string Unify(std::string path) {
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

// Joins with '/' unless dir already ends in either kind of slash: "a" and "b" give "a/b", "a/" and
// "b" also give "a/b". An empty dir returns rest alone, so the result does not turn into a path
// from the root.
std::string Join(const std::string& dir, const std::string& rest) {
    if (dir.empty()) return rest;
    if (dir.back() == '/' || dir.back() == '\\') return dir + rest;
    return dir + "/" + rest;
}

// Names of the folder's files and subfolders, sorted so that listings are reproducible.
void ListFolder(const fs::path& dir, std::vector<std::string>* files, std::vector<std::string>* folders) {
    // The error_code forms keep a missing or unreadable folder from throwing: the loop ends and
    // the names gathered so far are kept.
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        // A separate code for the type test, so one entry whose type can't be read is skipped
        // without ending the loop.
        std::error_code typeEc;
        // The test follows symbolic links, so a link to a folder is listed as a folder. Entries
        // that are neither folder nor regular file, such as sockets, are dropped.
        if (it->is_directory(typeEc)) {
            if (folders != nullptr) folders->push_back(it->path().filename().string());
        } else if (it->is_regular_file(typeEc)) {
            if (files != nullptr) files->push_back(it->path().filename().string());
        }
    }
    if (files != nullptr) std::sort(files->begin(), files->end());
    if (folders != nullptr) std::sort(folders->begin(), folders->end());
}

// Adds the matches of one folder, then descends. The path below dir travels in relative: dir "a"
// with relative "b/c" reads "a/b/c", and an empty relative means dir itself.
void CollectMatching(const std::string& dir, const std::string& relative, const std::string& pattern, bool recurse,
                     std::vector<std::string>& out) {
    std::vector<std::string> files, folders;
    const std::string here = relative.empty() ? dir : Join(dir, relative);
    // Without recursion no folder names are asked for, so the loop over folders below has nothing
    // to do.
    ListFolder(here, &files, recurse ? &folders : nullptr);
    for (const std::string& name : files) {
        // The pattern is tested against the bare file name, not the path. With no flags the match
        // is case-sensitive and '*' also matches a leading dot, so "*" includes hidden files.
        if (fnmatch(pattern.c_str(), name.c_str(), 0) == 0) {
            out.push_back(Unify(Join(here, name)));
        }
    }
    for (const std::string& sub : folders) {
        CollectMatching(dir, relative.empty() ? sub : relative + "/" + sub, pattern, recurse, out);
    }
}

void WalkWithExtensions(const std::string& dir, const std::optional<std::vector<std::string>>& exts,
                        std::vector<std::string>& out) {
    std::error_code ec;
    // A missing folder adds nothing, so the public listing answers an empty list here, where
    // GetFilesNameInDir answers no value at all.
    if (!fs::is_directory(dir, ec)) return;
    std::vector<std::string> files, folders;
    ListFolder(dir, &files, &folders);
    for (const std::string& name : files) {
        const std::string path = Join(dir, name);
        // No list keeps every file; a list that is present but empty keeps none, because the loop
        // below then finds no match.
        bool keep = !exts.has_value();
        if (!keep && path.find('.') != std::string::npos) {
            for (const std::string& e : *exts) {
                // A plain, case-sensitive comparison of the path's end: ".lua" matches "x/a.lua",
                // and "lua" would match "x/a.xlua" too. The size test must come first, since the
                // subtraction would wrap for an extension longer than the path and compare would
                // throw.
                if (path.size() >= e.size() && path.compare(path.size() - e.size(), e.size(), e) == 0) {
                    keep = true;
                    break;
                }
            }
        }
        if (keep) out.push_back(path);
    }
    for (const std::string& sub : folders) WalkWithExtensions(Join(dir, sub), exts, out);
}

void DnsLog(const std::string& line) { CLogger::ForceLog(line, "#ffffff"); }

// The standard text form of an address given as text, or none when the text is no address.
std::optional<std::string> CanonicalAddress(const std::string& text) {
    // The IPv6 length is the larger of the two and includes the terminator, so one buffer serves
    // both families.
    char buf[INET6_ADDRSTRLEN] = {};
    in_addr v4{};
    if (inet_pton(AF_INET, text.c_str(), &v4) == 1) {
        if (inet_ntop(AF_INET, &v4, buf, sizeof buf) != nullptr) return std::string(buf);
    }
    in6_addr v6{};
    // Tried only after IPv4 has failed. Converting to binary and back is what normalises the text:
    // "0:0:0:0:0:0:0:1" becomes "::1".
    if (inet_pton(AF_INET6, text.c_str(), &v6) == 1) {
        if (inet_ntop(AF_INET6, &v6, buf, sizeof buf) != nullptr) return std::string(buf);
    }
    return std::nullopt;
}

}  // namespace

// --- Build settings and language ------------------------------------------------------------

Framework::EGameConfigUrlType CSGameUtils::GetGameConfigUrlType() {
    return GameConstParser::Instance().gameConfigUrlType();
}

bool CSGameUtils::GetGameIsOpenHotUpdate() { return GameConstParser::Instance().gameOpenHotUpdate(); }

std::string CSGameUtils::GetCurrentBranchName() { return GameConstParser::Instance().gameConfigBranchName(); }

Framework::EGameLanguageType CSGameUtils::GetGameLanguageType() {
    // The setting is parsed afresh on each call, so a bad name stored through SetGameLanguageType
    // is accepted there and raises its exception here.
    const std::string text = GameConstParser::Instance().gameConfigLanguageType();
    std::optional<Framework::EGameLanguageType> type = Framework::ParseLanguageType(text);
    if (!type) {
        throw std::invalid_argument("gameConfigLanguageType '" + text + "' names no Framework.EGameLanguageType member");
    }
    return *type;
}

void CSGameUtils::SetGameLanguageType(const std::string& type) {
    GameConstParser& parser = GameConstParser::Instance();
    parser.SetGameConfigLanguageType(type);
    // Saving comes after the change, so that the stored copy holds the new language.
    parser.Save();
}

std::vector<std::string> CSGameUtils::GetGameSupportLanguageType() {
    const std::string text = GameConstParser::Instance().gameConfigSupportLanguageType();
    // An empty setting answers a list with one empty entry, so callers that read the first element
    // still find one.
    if (text.empty()) return {std::string()};
    return Framework::StringUtil::SplitToStrings(text, '|');
}

// --- Script runtime and application ---------------------------------------------------------

void CSGameUtils::SetMainStateAccessor(std::function<lunex::LuaState*()> accessor) {
    std::lock_guard lock(TheHooks().mutex);
    TheHooks().mainState = std::move(accessor);
}

void CSGameUtils::LuaStateGC() {
    std::function<lunex::LuaState*()> accessor;
    {
        // The accessor is copied under the lock and called after it is released. std::mutex is not
        // recursive, so an accessor that installed a new hook while the lock was held would
        // deadlock.
        std::lock_guard lock(TheHooks().mutex);
        accessor = TheHooks().mainState;
    }
    if (!accessor) return;
    lunex::LuaState* state = accessor();
    // The host may have no state or one already disposed; both are passed over quietly, as is a
    // missing accessor.
    if (state != nullptr && !state->IsDisposed()) state->FullGC();
}

void CSGameUtils::Quit() { engine::Application::Quit(); }

void CSGameUtils::SetLayraDispose(std::function<void()> dispose) {
    std::lock_guard lock(TheHooks().mutex);
    TheHooks().layraDispose = std::move(dispose);
}

void CSGameUtils::LayraDispose() {
    std::function<void()> dispose;
    {
        // Copied out and run unlocked for the same reason as in LuaStateGC. The hook stays
        // installed, so a second call runs it again.
        std::lock_guard lock(TheHooks().mutex);
        dispose = TheHooks().layraDispose;
    }
    if (dispose) dispose();
}

// --- Files ----------------------------------------------------------------------------------

void CSGameUtils::CopyFile(const std::string& sourceFile, const std::string& destDir, const std::string& fileName) {
    try {
        std::error_code ec;
        if (!fs::is_directory(destDir, ec)) {
            // The throwing form is used on purpose here: a folder that can't be made ends in the
            // catch below and no copy is tried. Missing parent folders are created as well.
            fs::create_directories(destDir);
        }
        const fs::path target = fs::path(destDir) / fileName;
        if (fs::exists(target, ec)) throw std::runtime_error("CopyFile: " + target.string() + " is there already and is not replaced");
        // With copy_options::none the copy itself also refuses an existing target, which covers a
        // file that appears after the check above.
        fs::copy_file(sourceFile, target, fs::copy_options::none);
    } catch (const std::exception& e) {
        // The failure goes no further than the log, so a caller that needs to know must check the
        // target itself.
        CLogger::LogError(e.what());
    }
}

std::optional<std::vector<std::string>> CSGameUtils::GetFilesNameInDir(const std::string& dir,
                                                                        const std::string& searchPattern,
                                                                        SearchOption searchOption) {
    std::error_code ec;
    // No value means the folder is not there; a folder without matches gives an empty list.
    if (!fs::is_directory(dir, ec)) return std::nullopt;
    std::vector<std::string> out;
    CollectMatching(dir, "", searchPattern, searchOption == SearchOption::AllDirectories, out);
    return out;
}

std::vector<std::string> CSGameUtils::GetAllFilesRecursivelyWithExtensions(
    const std::string& dir, const std::optional<std::vector<std::string>>& inclusiveExtensions) {
    std::vector<std::string> out;
    WalkWithExtensions(dir, inclusiveExtensions, out);
    return out;
}

// --- Text and bytes -------------------------------------------------------------------------

std::vector<std::uint8_t> CSGameUtils::UTF8GetBytes(const std::string& text) {
    // The trip through UTF-16 does the replacing of invalid sequences; a valid text comes back
    // with the same bytes. No terminator is added.
    const std::string clean = Framework::Utf16ToUtf8(Framework::Utf8ToUtf16(text));
    return std::vector<std::uint8_t>(clean.begin(), clean.end());
}

std::string CSGameUtils::UTF8GetString(const std::vector<std::uint8_t>& bytes) {
    // The length is passed along with the pointer, so the bytes need no terminator.
    return Framework::Utf16ToUtf8(
        Framework::Utf8ToUtf16(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())));
}

std::string CSGameUtils::ToBase64String(const std::vector<std::uint8_t>& bytes) {
    return Framework::StringUtil::ToBase64(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

std::vector<std::uint8_t> CSGameUtils::FromBase64String(const std::string& text) {
    std::string plain;
    try {
        plain = Framework::StringUtil::FromBase64(text);
    } catch (const std::invalid_argument& e) {
        // Rethrown under the narrower type so callers can tell bad base64 from other bad
        // arguments; handlers for std::invalid_argument still catch it.
        throw FormatError(e.what());
    }
    return std::vector<std::uint8_t>(plain.begin(), plain.end());
}

// --- Network --------------------------------------------------------------------------------

std::string CSGameUtils::DNSToIp(const std::string& dnsHost) {
    // Text that is already an address is answered in standard form without any look-up.
    std::optional<std::string> answer = CanonicalAddress(dnsHost);
    if (!answer) {
        addrinfo hints{};
        // Either family is accepted, so the answer may be IPv4 or IPv6; it is the first address in
        // the order the resolver returns.
        hints.ai_family = AF_UNSPEC;
        // Naming one socket type keeps the resolver from listing the same address once per type.
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* list = nullptr;
        // An empty name is treated as unknown without asking the resolver. The look-up blocks the
        // calling thread until it answers.
        const int rc = dnsHost.empty() ? EAI_NONAME : getaddrinfo(dnsHost.c_str(), nullptr, &hints, &list);
        if (rc != 0) {
            // There is no return here, so a failed look-up also reaches the check at the end,
            // writes a second line and answers "".
            DnsLog(std::string("DNSToIp try Dns.GetHostAddresses Exception==============") + gai_strerror(rc));
        } else if (list == nullptr) {
            DnsLog("DNSToIp try Dns.GetHostAddresses is null==============");
            return "";
        } else {
            char buf[INET6_ADDRSTRLEN] = {};
            const void* addr = nullptr;
            if (list->ai_family == AF_INET) {
                addr = &reinterpret_cast<const sockaddr_in*>(list->ai_addr)->sin_addr;
            } else if (list->ai_family == AF_INET6) {
                addr = &reinterpret_cast<const sockaddr_in6*>(list->ai_addr)->sin6_addr;
            }
            // addr points into the resolver's list, so the text must be copied into answer before
            // the list is freed.
            if (addr != nullptr && inet_ntop(list->ai_family, addr, buf, sizeof buf) != nullptr) answer = std::string(buf);
            freeaddrinfo(list);
            if (!answer) DnsLog("DNSToIp try Dns.GetHostAddresses Exception==============address family not supported");
        }
    }
    if (!answer) {
        DnsLog("DNSToIp IPAddress.TryParse ipAddress is null==============");
        return "";
    }
    return *answer;
}

// --- Textures -------------------------------------------------------------------------------

void CSGameUtils::SaveTextureToPath(engine::Texture2D* tex2D, const std::string& savePath, int type, int quality,
                                    bool isDestoryTex2D) {
    engine::Texture2D& tex = Require(tex2D, "tex2D");
    std::vector<std::uint8_t> bytes;
    if (type == 1) {
        bytes = tex.EncodeToPNG();
    } else if (type == 2) {
        // Out-of-range quality is pulled to the nearest limit: 0 becomes 1 and 250 becomes 100.
        bytes = tex.EncodeToJPG(std::clamp(quality, 1, 100));
    } else {
        CLogger::LogError("type illegal,type:" + std::to_string(type));
        // This return comes before the Destroy at the end, so an unknown type leaves the texture
        // alive even when its removal was asked for.
        return;
    }
    // Thrown outside the try below, so an encoding failure reaches the caller, unlike a file
    // failure, which is only logged.
    if (bytes.empty()) throw std::runtime_error("The texture '" + tex.GetName() + "' could not be encoded.");
    try {
        std::ofstream out(savePath, std::ios::binary | std::ios::trunc);
        if (!out.is_open()) throw std::runtime_error("Could not open '" + savePath + "' for writing.");
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        // Closing flushes the buffered bytes, so the check must follow it; a full disk may show up
        // only at this point.
        out.close();
        if (!out) throw std::runtime_error("Could not write '" + savePath + "'.");
    } catch (const std::exception& e) {
        CLogger::LogError(e.what());
    }
    // Also reached after a logged write failure, so the caller must not use the texture again once
    // it has passed true.
    if (isDestoryTex2D) engine::Object::Destroy(&tex);
}

engine::Texture2D* CSGameUtils::RotateTexture(engine::Texture2D* texture) {
    const engine::Texture2D& src = Require(texture, "texture");
    const int w = src.width();
    const int h = src.height();
    // Width and height change places: a 3 by 2 source gives a 2 by 3 result.
    auto rotated = std::make_unique<engine::Texture2D>(h, w);
    for (int i = 0; i < w; ++i) {
        // Column i becomes row w - 1 - i. With w = 3, source pixel (0, 0) lands on (0, 2) and (2,
        // 0) on (0, 0).
        for (int j = 0; j < h; ++j) rotated->SetPixel(j, w - 1 - i, src.GetPixel(i, j));
    }
    // SetPixel changes only the copy in memory; Apply must follow the loops for the turned picture
    // to be drawn.
    rotated->Apply();
    // The store takes ownership, so the returned pointer is for use and must not be deleted by the
    // caller.
    return engine::AssetStore::Add(std::move(rotated)).Get();
}

// --- User interface and cameras -------------------------------------------------------------

void CSGameUtils::ClickThrough(engine::RectTransform* arrow, float x, float y) {
    engine::RectTransform& target = Require(arrow, "arrow");
    engine::PointerEventData& ed = ClickEventData();
    // The record is shared by all simulated clicks, so the position must be set before the click
    // is sent, or the handler would see the previous one.
    ed.SetPosition({x, y});
    engine::ExecuteEvents::ExecutePointerClick(target.sceneObject(), ed);
}

engine::Bounds CSGameUtils::CalculateRelativeRectTransformBounds(engine::Transform* root, engine::Transform* child) {
    engine::Transform& r = Require(root, "root");
    // A null child and a child of another kind raise different messages: Require reports the
    // first, the check below the second.
    auto* rect = dynamic_cast<engine::RectTransform*>(&Require(child, "child"));
    if (rect == nullptr) throw std::invalid_argument("CalculateRelativeRectTransformBounds: the child has no RectTransform");
    constexpr float big = std::numeric_limits<float>::max();
    // Starting from inverted extremes lets the first corner set both limits, whatever its sign.
    engine::Vector3 lo{big, big, big};
    engine::Vector3 hi{-big, -big, -big};
    const engine::Matrix4x4 toLocal = r.worldToLocalMatrix();
    for (const engine::Vector3& corner : rect->GetWorldCorners()) {
        // Each corner is moved into root's space before comparing, so a rotated child gets the box
        // that encloses it along root's axes.
        const engine::Vector3 p = toLocal.MultiplyPoint3x4(corner);
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
    }
    // Starts as a point at the low corner and grows to the high one. With x from -1 to 3 the box
    // has centre 1 and width 4.
    engine::Bounds bounds(lo, engine::Vector3::Zero());
    bounds.Encapsulate(hi);
    return bounds;
}

engine::Vector2 CSGameUtils::GetModelFarFrustumViewportSize(engine::Camera* camera, float distance,
                                                            engine::Vector3 modelSize) {
    engine::Camera& cam = Require(camera, "camera");
    const engine::Transform& t = cam.transform();
    // The measured rectangle is centred straight ahead of the camera at the given distance.
    const engine::Vector3 center = t.position() + t.forward() * distance;
    const float w = modelSize.x, h = modelSize.y;
    // The half sizes are laid along the world's x and y axes, not the camera's. Three corners are
    // enough: top left to top right gives the width, top left to bottom left the height.
    const engine::Vector3 a = cam.WorldToScreenPoint(center + engine::Vector3{-w / 2, h / 2, 0});
    const engine::Vector3 b = cam.WorldToScreenPoint(center + engine::Vector3{w / 2, h / 2, 0});
    const engine::Vector3 c = cam.WorldToScreenPoint(center + engine::Vector3{-w / 2, -h / 2, 0});
    return {engine::Vector3::Distance(a, b), engine::Vector3::Distance(a, c)};
}

engine::Vector3 CSGameUtils::GetModelBestShowPositionForPhotoCamera(engine::SceneObject* /*go*/, engine::Camera* camera,
                                                                    engine::Vector2 viewportSize,
                                                                    engine::Vector3 goSize) {
    engine::Camera& cam = Require(camera, "camera");
    // The distance at which goSize.y just fills the vertical field of view; the factor turns
    // degrees into radians. A height of 2 at 60 degrees gives 1 / tan(30°), about 1.73.
    const float distance = (goSize.y / 2) / std::tan(cam.fieldOfView() * 0.017453292f / 2);
    engine::Vector2 size = GetModelFarFrustumViewportSize(&cam, distance, goSize);
    float scale = 1;
    // An excess of one pixel or less is ignored, so rounding does not push the camera position
    // back.
    if (size.x > viewportSize.x && size.x - viewportSize.x > 1) {
        scale = size.x / viewportSize.x;
        // The height is reduced by the same factor before its own test, as moving away shrinks
        // both. For a projected 300 by 240 and a viewport of 200 by 100, scale is first 1.5, the
        // height becomes 160, and scale ends at 1.5 * 1.6 = 2.4.
        size = size / scale;
    }
    if (size.y > viewportSize.y && size.y - viewportSize.y > 1) scale *= size.y / viewportSize.y;
    const engine::Transform& t = cam.transform();
    // On-screen size falls in proportion to distance under a perspective camera, so multiplying
    // the distance by scale brings the model within the viewport.
    return t.position() + t.forward() * (distance * scale);
}

engine::Rect CSGameUtils::GetVantorPixelRect(engine::RectTransform* rectTr, engine::Camera* uiCamera) {
    engine::RectTransform& rt = Require(rectTr, "rectTr");
    engine::Camera& cam = Require(uiCamera, "uiCamera");
    const auto corners = rt.GetWorldCorners();
    // Corners run from bottom left through top left and top right to bottom right, hence indices
    // 0, 1 and 3. The result is measured from the bottom of the screen, and its size assumes a
    // rectangle that is not rotated on screen.
    const engine::Vector3 bl = cam.WorldToScreenPoint(corners[0]);
    const engine::Vector3 tl = cam.WorldToScreenPoint(corners[1]);
    const engine::Vector3 br = cam.WorldToScreenPoint(corners[3]);
    return {bl.x, bl.y, br.x - bl.x, tl.y - bl.y};
}

engine::Rect CSGameUtils::GetNativePixelRect(engine::RectTransform* rectTr, engine::Camera* uiCamera) {
    engine::Rect r = GetVantorPixelRect(rectTr, uiCamera);
    // Moves the origin to the top of the screen: with a pixel height of 1080, y = 100 and height
    // 200 give 780. uiCamera can be used directly because the call above has already refused null.
    r.y = static_cast<float>(uiCamera->pixelHeight()) - r.y - r.height;
    return r;
}

engine::Vector2 CSGameUtils::LocalToScreenPos(engine::RectTransform* rectTr, engine::Canvas* canvas) {
    engine::RectTransform& rt = Require(rectTr, "rectTr");
    engine::Canvas& cv = Require(canvas, "canvas");
    const engine::Vector3 world = rt.position();
    // In an overlay canvas world positions are already screen pixels. Returning here also means
    // such a canvas needs no camera, while the other modes raise an exception without one.
    if (cv.renderMode() == engine::RenderMode::ScreenSpaceOverlay) return {world.x, world.y};
    engine::Camera& cam = Require(cv.worldCamera(), "canvas.worldCamera");
    const engine::Vector3 screen = cam.WorldToScreenPoint(world);
    return {screen.x, screen.y};
}

}  // namespace Kiv
