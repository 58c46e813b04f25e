/*
 * Keeps the list of render calls of the current frame in one process-wide state and prints it as
 * text or JSON. Callers fill a RenderLogEntry and hand it to Add, which appends until the cap and
 * then only counts. BeginFrame empties the list, so whatever is to be read from a frame must be
 * read before the next one begins. Both printers walk the same entries in order and pick the
 * fields to show by the entry's kind.
 */
#include "engine/RenderLog.h"

#include <cmath>

#include <cstdio>

#include "engine/Component.h"
#include "engine/RenderTexture.h"
#include "engine/SceneObject.h"
#include "engine/Texture.h"

namespace engine {

namespace {

// The whole log. entries never grows past kMaxEntries, and dropped counts the calls refused since
// the last BeginFrame.
struct State {
    std::vector<RenderLogEntry> entries;
    long frame = 0;
    std::size_t dropped = 0;
};
State& S() {
    // Built on first use, so code that logs during static initialization of another source file
    // still finds a constructed state.
    static State state;
    return state;
}

std::string Number(float v) {
    char buf[32];
    // %g gives up to six significant digits and drops trailing zeros, so 64.0 prints as "64" and
    // 0.5 as "0.5".
    std::snprintf(buf, sizeof buf, "%g", static_cast<double>(v));
    return buf;
}

// Three numbers of a pose, rounded to thousandths so that float noise does not show.
std::string Triple(const nlohmann::json& v) {
    // A pose that is missing or not three long prints as "()" instead of failing on the index
    // below.
    if (!v.is_array() || v.size() != 3) return "()";
    std::string out = "(";
    for (std::size_t i = 0; i < 3; ++i) {
        // For example 1.00049 becomes 1000.49, rounds to 1000 and prints as "1".
        float x = std::round(v[i].get<float>() * 1000.0f) / 1000.0f;
        // Negative zero compares equal to zero, so this assignment replaces it with the positive
        // one; -0.0002 would otherwise print as "-0".
        if (x == 0.0f) x = 0.0f;  // no "-0"
        out += (i > 0 ? ", " : "") + Number(x);
    }
    return out + ")";
}

std::string RectText(const Rect& r) {
    return "(" + Number(r.x) + ", " + Number(r.y) + ", " + Number(r.width) + ", " + Number(r.height) + ")";
}

}  // namespace

std::string_view RenderLogEntry::KindName(Kind kind) {
    switch (kind) {
        case Kind::CameraBegin: return "camera-begin";
        case Kind::CameraEnd: return "camera-end";
        case Kind::WillRenderObject: return "will-render";
        case Kind::Draw: return "draw";
        case Kind::RenderObject: return "render-object";
        case Kind::RenderImage: return "render-image";
        case Kind::Blit: return "blit";
        case Kind::TemporaryGet: return "temporary-get";
        case Kind::TemporaryRelease: return "temporary-release";
        case Kind::Target: return "target";
        case Kind::Read: return "read";
        case Kind::Leak: return "leak";
    }
    // Reached only by a value outside the enumeration. The switch has no default, which lets
    // compilers warn when a new kind is left out.
    return "?";
}

// The reference is to the live list: later calls to Add and BeginFrame change it and may
// invalidate iterators into it. Of returns copies that stay as they were.
const std::vector<RenderLogEntry>& RenderLog::entries() { return S().entries; }

std::vector<RenderLogEntry> RenderLog::Of(RenderLogEntry::Kind kind) {
    std::vector<RenderLogEntry> out;
    for (const auto& e : S().entries) {
        if (e.kind == kind) out.push_back(e);
    }
    return out;
}

long RenderLog::frame() { return S().frame; }
std::size_t RenderLog::dropped() { return S().dropped; }

void RenderLog::Add(RenderLogEntry entry) {
    State& s = S();
    // A full log keeps the earliest entries and refuses the new one, so what remains is an
    // unbroken start of the frame.
    if (s.entries.size() >= kMaxEntries) {
        ++s.dropped;
        return;
    }
    s.entries.push_back(std::move(entry));
}

void RenderLog::BeginFrame(long frame) {
    State& s = S();
    s.entries.clear();
    s.frame = frame;
    s.dropped = 0;
}

std::string RenderLog::Describe(const Texture* texture) {
    if (texture == nullptr) return "screen";
    // A name hides kind and size, so two textures sharing a name read the same in the log.
    if (!texture->GetName().empty()) return texture->GetName();
    return texture->GetType().Name() + " " + std::to_string(texture->width()) + "x" + std::to_string(texture->height());
}

std::string RenderLog::DescribeComponent(const Component& component) {
    return component.sceneObject().GetName() + "/" + component.GetType().FullName();
}

std::string RenderLog::Text() {
    using K = RenderLogEntry::Kind;
    const State& s = S();
    std::string out = "render log of frame " + std::to_string(s.frame) + "\n";
    for (const auto& e : s.entries) {
        // Every line starts with the kind's name; the switch adds the fields which that kind fills
        // in.
        std::string line(RenderLogEntry::KindName(e.kind));
        switch (e.kind) {
            case K::CameraBegin: line += " " + e.camera + " -> " + e.destination; break;
            case K::CameraEnd: line += " " + e.camera; break;
            case K::WillRenderObject:
            case K::RenderObject: line += " " + e.camera + ": " + e.component; break;
            case K::Draw:
                // value() throws unless properties is a JSON object, so a Draw entry has to carry
                // one. A key absent from it falls back to null, which Triple prints as "()".
                line += " " + e.camera + ": " + e.component + " at " + Triple(e.properties.value("position", nlohmann::json())) + " rotation " +
                        Triple(e.properties.value("eulerAngles", nlohmann::json()));
                break;
            case K::RenderImage: line += " " + e.camera + ": " + e.component + " " + e.source + " -> " + e.destination; break;
            case K::Blit:
                line += " " + e.source + " -> " + e.destination;
                // The pass means something only together with a material; without one it is left
                // out, as it is in Json.
                if (!e.material.empty()) line += " material " + e.material + " pass " + std::to_string(e.pass);
                if (!e.offsets.empty()) {
                    line += " offsets";
                    for (const auto& o : e.offsets) line += " (" + Number(o.x) + ", " + Number(o.y) + ")";
                }
                if (!e.properties.is_null()) line += " " + e.properties.dump();
                break;
            case K::TemporaryGet:
            case K::TemporaryRelease:
            case K::Leak: line += " " + e.texture; break;
            case K::Target: line += " " + e.destination; break;
            case K::Read: line += " " + e.source + " " + RectText(e.rect) + " into " + e.texture + " tag " + e.tag; break;
        }
        out += line + "\n";
    }
    // Tells the reader that the list above is cut short; a complete log has no such line.
    if (s.dropped > 0) out += "dropped " + std::to_string(s.dropped) + " entries\n";
    return out;
}

nlohmann::json RenderLog::Json() {
    using K = RenderLogEntry::Kind;
    const State& s = S();
    nlohmann::json list = nlohmann::json::array();
    for (const auto& e : s.entries) {
        nlohmann::json j;
        j["kind"] = std::string(RenderLogEntry::KindName(e.kind));
        if (!e.camera.empty()) j["camera"] = e.camera;
        if (!e.component.empty()) j["component"] = e.component;
        // Written by kind even when the string is empty, unlike camera and component above, so
        // readers can count on the key for these kinds.
        if (e.kind == K::RenderImage || e.kind == K::Blit || e.kind == K::Read) j["source"] = e.source;
        if (e.kind == K::CameraBegin || e.kind == K::RenderImage || e.kind == K::Blit || e.kind == K::Target) {
            j["destination"] = e.destination;
        }
        if (!e.texture.empty()) j["texture"] = e.texture;
        if (e.kind == K::Blit) {
            if (!e.material.empty()) {
                j["material"] = e.material;
                j["pass"] = e.pass;
                // Unlike Text, which prints the properties whenever they are not null, this writes
                // them only for a blit with a material.
                j["properties"] = e.properties;
            }
            nlohmann::json offsets = nlohmann::json::array();
            for (const auto& o : e.offsets) offsets.push_back({o.x, o.y});
            if (!e.offsets.empty()) j["offsets"] = offsets;
        }
        // A Draw entry reuses the properties field for its pose, so it goes out under a key of its
        // own.
        if (e.kind == K::Draw) j["pose"] = e.properties;
        if (e.kind == K::Read) {
            j["rect"] = {e.rect.x, e.rect.y, e.rect.width, e.rect.height};
            j["tag"] = e.tag;
        }
        list.push_back(std::move(j));
    }
    // Each inner pair starts with a string, so the JSON library builds an object here and not an
    // array of arrays.
    return {{"frame", s.frame}, {"dropped", s.dropped}, {"entries", list}};
}

}  // namespace engine
