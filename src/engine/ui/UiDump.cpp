/*
 * Builds a snapshot of the interface as JSON and can print it as indented text. Json() walks the
 * scenes from their roots; FindCanvases looks for root canvases and Node turns the tree under each
 * into nested objects, letting registered describers add to them per component. Controls of the
 * last immediate-mode pass are listed apart from the canvases. Write either dumps that JSON or
 * feeds its canvases to WriteText, so both formats show the same canvas values.
 */
#include "engine/ui/UiDump.h"

#include <cmath>
#include <sstream>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/Canvas.h"
#include "engine/Image.h"
#include "engine/RectTransform.h"
#include "engine/SceneObject.h"
#include "engine/Time.h"
#include "engine/World.h"
#include "engine/gui/Gui.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Text.h"

namespace engine {

namespace {

using nlohmann::json;

// A function-local static is created on first use, so describers can be registered even during
// static initialisation.
std::vector<std::pair<const TypeInfo*, UiDump::Describer>>& Describers() {
    static std::vector<std::pair<const TypeInfo*, UiDump::Describer>> list;
    return list;
}

// Widened to double first so that 0.1f prints as 0.1; 12.3456 becomes 12.35. NaN and infinity,
// which JSON cannot hold, become 0.
double Round(float v) { return std::isfinite(v) ? std::round(static_cast<double>(v) * 100.0) / 100.0 : 0.0; }

json Box(float xmin, float ymin, float xmax, float ymax) {
    return json::array({Round(xmin), Round(ymin), Round(xmax - xmin), Round(ymax - ymin)});
}

json Node(const Transform& t, const Canvas& root) {
    const SceneObject& o = t.sceneObject();
    json node = json::object();
    node["name"] = o.GetName();
    node["activeSelf"] = o.activeSelf();
    node["active"] = o.activeInHierarchy();
    if (const auto* rt = dynamic_cast<const RectTransform*>(&t)) {
        const auto corners = rt->GetWorldCorners();
        const Transform& space = root.transform();
        const Camera* cam = root.eventCamera();
        // Both arrays hold min x, min y, max x, max y: c in the root canvas's space, s on the
        // screen. Below, k picks the axis and the first corner seeds both ends. A rotated
        // rectangle gives its bounding box: a square of side 10 turned by 45 degrees in the canvas
        // plane is 14.14 wide. Without an event camera, world corners are taken as screen
        // positions.
        float c[4] = {0, 0, 0, 0}, s[4] = {0, 0, 0, 0};
        for (std::size_t i = 0; i < corners.size(); ++i) {
            const Vector3 local = space.InverseTransformPoint(corners[i]);
            const Vector3 screen = cam != nullptr ? cam->WorldToScreenPoint(corners[i]) : corners[i];
            const float lx[2] = {local.x, local.y}, sx[2] = {screen.x, screen.y};
            for (int k = 0; k < 2; ++k) {
                if (i == 0 || lx[k] < c[k]) c[k] = lx[k];
                if (i == 0 || lx[k] > c[k + 2]) c[k + 2] = lx[k];
                if (i == 0 || sx[k] < s[k]) s[k] = sx[k];
                if (i == 0 || sx[k] > s[k + 2]) s[k + 2] = sx[k];
            }
        }
        node["rect"] = Box(c[0], c[1], c[2], c[3]);
        node["screen"] = Box(s[0], s[1], s[2], s[3]);
    }
    if (const Canvas* canvas = o.GetComponent<Canvas>()) {
        node["canvas"] = {{"renderMode", static_cast<int>(canvas->renderMode())},
                          {"scaleFactor", Round(canvas->scaleFactor())}};
    }
    if (const Graphic* g = o.GetComponent<Graphic>()) {
        const Color col = g->color();
        node["color"] = json::array({Round(col.r), Round(col.g), Round(col.b), Round(col.a)});
    }
    if (const Image* image = o.GetComponent<Image>()) {
        const Sprite* sprite = image->activeSprite();
        node["sprite"] = sprite != nullptr ? json(sprite->GetName()) : json(nullptr);
    }
    if (const Text* text = o.GetComponent<Text>()) node["text"] = text->text();
    for (int i = 0; i < o.componentCount(); ++i) {
        const Component* c = o.GetComponentAtIndex(i);
        // A describer registered for a base type also runs for derived components. Describers run
        // after the built-in keys are set and share one node, so they can replace a key set above.
        for (const auto& [type, describe] : Describers()) {
            if (c->GetType().IsA(*type) && describe) describe(*c, node);
        }
    }
    json children = json::array();
    // Inactive children and nested canvases stay in this tree, measured against the same root.
    for (int i = 0; i < t.childCount(); ++i) children.push_back(Node(*t.GetChild(i), root));
    if (!children.empty()) node["children"] = std::move(children);
    return node;
}

void FindCanvases(const Transform& t, json& out) {
    const SceneObject& o = t.sceneObject();
    // The search stops at a root canvas because Node covers everything below it; under a disabled
    // one it goes on.
    if (const Canvas* c = o.GetComponent<Canvas>(); c != nullptr && c->enabled() && c->isRootCanvas()) {
        out.push_back(Node(t, *c));
        return;
    }
    for (int i = 0; i < t.childCount(); ++i) FindCanvases(*t.GetChild(i), out);
}

std::string Numbers(const json& a) {
    std::string s = "(";
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (i > 0) s += ", ";
        s += a[i].dump(-1, ' ', false, json::error_handler_t::replace);
    }
    return s + ")";
}

void WriteText(const json& node, int depth, std::string& out) {
    out.append(static_cast<std::size_t>(depth) * 2, ' ');
    out += node.value("name", "");
    // Inactive means the object's own flag is off; hidden means its flag is on but an object above
    // it is off.
    if (!node.value("activeSelf", true)) {
        out += " [inactive]";
    } else if (!node.value("active", true)) {
        out += " [hidden]";
    }
    // These json objects iterate in key order, so fields come out alphabetically: color, then
    // rect, screen and text.
    for (const auto& [key, value] : node.items()) {
        if (key == "name" || key == "activeSelf" || key == "active" || key == "children") continue;
        out += " " + key + "=";
        if (value.is_array() && !value.empty() && value[0].is_number()) {
            out += Numbers(value);
        } else {
            // Dumped as JSON, a string stays quoted with its line breaks escaped, so a value
            // cannot split the node's line.
            out += value.dump(-1, ' ', false, json::error_handler_t::replace);
        }
    }
    out += '\n';
    if (auto c = node.find("children"); c != node.end()) {
        for (const json& child : *c) WriteText(child, depth + 1, out);
    }
}

}  // namespace

std::optional<UiDump::Format> UiDump::ParseFormat(std::string_view name) {
    if (name == "text") return Format::Text;
    if (name == "json") return Format::Json;
    return std::nullopt;
}

void UiDump::AddDescriber(const TypeInfo& type, Describer describer) {
    // Keeps the address, so the type info must outlive the list.
    Describers().emplace_back(&type, std::move(describer));
}

json UiDump::Json() {
    json canvases = json::array();
    for (const auto& scene : detail::World::Get().scenes) {
        for (const SceneObject* root : scene.roots) FindCanvases(root->transform(), canvases);
    }
    json gui = json::array();
    for (const GuiControl& c : GuiTestControl::LastPass()) {
        json node = {{"kind", c.kind},
                     {"text", c.text},
                     {"rect", json::array({Round(c.rect.x), Round(c.rect.y), Round(c.rect.width), Round(c.rect.height)})}};
        if (c.windowId != 0) node["window"] = c.windowId;
        if (c.kind == "Toggle") node["on"] = c.value;
        gui.push_back(std::move(node));
    }
    json dump = {{"frame", Time::frameCount()}, {"canvases", std::move(canvases)}};
    // The immediate-mode pass, when it drew anything.
    if (!gui.empty()) dump["gui"] = std::move(gui);
    return dump;
}

std::string UiDump::Write(Format format) {
    const json dump = Json();
    // Texts from scripts may hold malformed UTF-8: replaced, never thrown on.
    if (format == Format::Json) return dump.dump(-1, ' ', false, json::error_handler_t::replace) + "\n";
    std::string out = "UI dump at frame " + std::to_string(dump["frame"].get<int>()) + "\n";
    for (const json& canvas : dump["canvases"]) WriteText(canvas, 1, out);
    // The immediate-mode part comes from its own text dump, not from the gui array built in
    // Json().
    out += GuiTestControl::Dump();
    return out;
}

}  // namespace engine
