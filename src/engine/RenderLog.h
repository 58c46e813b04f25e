// What the renderer was asked to do this frame, in order: rendering is data, so tests and the
// player's --render-log read exact call sequences instead of pixels. The log starts empty with
// every frame (Player::Step) and holds at most kMaxEntries entries a frame; past that it counts
// what it dropped. Main thread only.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/Math.h"

namespace engine {

class Material;
class Texture;

struct RenderLogEntry {
    enum class Kind {
        CameraBegin,       // camera; destination: its target
        CameraEnd,         // camera
        WillRenderObject,  // camera, component
        Draw,              // camera, component: the object drawn; properties: its world pose
        RenderObject,      // camera, component
        RenderImage,       // camera, component, source, destination
        Blit,              // source, destination, material, pass, offsets, properties
        TemporaryGet,      // texture
        TemporaryRelease,  // texture
        Target,            // destination: the new active render target
        Read,              // source (the active target), texture (the reader), rect, tag
        Leak,              // texture: a temporary still held at the end of the frame
    };
    Kind kind = Kind::CameraBegin;
    std::string camera;
    std::string component;  // "<object name>/<type full name>"
    std::string source;
    std::string destination;
    std::string texture;
    std::string material;
    std::string tag;
    int pass = -1;
    std::vector<Vector2> offsets;
    Rect rect{};
    nlohmann::json properties;  // the material's properties at the call (Material::Snapshot)

    // "camera-begin", "will-render", "blit", …
    static std::string_view KindName(Kind kind);
};

class RenderLog {
public:
    RenderLog() = delete;

    static constexpr std::size_t kMaxEntries = 20000;

    static const std::vector<RenderLogEntry>& entries();
    // The entries of one kind, in order.
    static std::vector<RenderLogEntry> Of(RenderLogEntry::Kind kind);
    // The frame the entries belong to (Time::frameCount when it started).
    static long frame();
    static std::size_t dropped();

    // One line per entry; the JSON form is {"frame": n, "dropped": n, "entries": [...]}.
    static std::string Text();
    static nlohmann::json Json();

    static void Add(RenderLogEntry entry);
    // A new frame: the log empties.
    static void BeginFrame(long frame);

    // How textures read in the log: "screen" for null, else the texture's name, else its kind and
    // size ("RenderTexture 64x64").
    static std::string Describe(const Texture* texture);
    // "<object name>/<type full name>" of a component.
    static std::string DescribeComponent(const class Component& component);
};

}  // namespace engine
