/*
 * Collects layout and graphic rebuild requests during a frame and works them off in Run, in a
 * fixed order: canvas sizes, hooks, layouts, meshes, then the recording of clip, alpha and fades.
 * Each step relies on the ones before it, since meshes are built from rectangles that layout has
 * settled, and culling compares those rectangles with the masks. Queues, hooks and progress flags
 * live in one shared State. Before working a queue, Run moves it aside, so that requests made by
 * the work itself never alter the list being walked.
 */
#include "engine/ui/CanvasUpdate.h"

#include <algorithm>
#include <unordered_set>
#include <utility>
#include <vector>

#include "engine/Canvas.h"
#include "engine/Debug.h"
#include "engine/RectTransform.h"
#include "engine/SceneObject.h"
#include "engine/Time.h"
#include "engine/World.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/CanvasRenderer.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Layout.h"
#include "engine/ui/Mask.h"

namespace engine {

namespace {

// A queue and its id set belong together: they are filled together and emptied together, otherwise
// an item could be refused as already queued without being in the list.
struct State {
    std::vector<std::pair<int, CanvasUpdate::Hook>> hooks;
    int nextHook = 1;
    std::vector<Ref<RectTransform>> layouts;
    std::vector<Ref<Graphic>> graphics;
    // Instance ids of what is queued (ids are never reused, unlike addresses).
    std::unordered_set<int> queuedLayouts, queuedGraphics;
    bool rebuildingLayout = false;
    bool rebuildingGraphics = false;
    int fadedFrame = -1;  // fades advance once a frame, however often the phase runs
    bool running = false;
};

State& S() {
    static State s;
    return s;
}

// Number of ancestors, 0 for a root; Run sorts layouts by it.
int Depth(const Transform& t) {
    int d = 0;
    for (const Transform* p = t.parent(); p != nullptr; p = p->parent()) ++d;
    return d;
}

// Records clip rectangles and group alpha, and advances fades, for everything under a canvas.
void Record(Transform& t, float scaled, float unscaled) {
    SceneObject& o = t.sceneObject();
    // An inactive object hides its whole subtree, so the children are not visited either.
    if (!o.activeInHierarchy()) return;
    for (Graphic* g : o.GetComponents<Graphic>()) {
        if (!g->IsActive()) continue;
        CanvasRenderer* r = g->canvasRenderer();
        r->SetInheritedAlpha(CanvasGroup::InheritedAlpha(*g));
        // ComputeClipRect fills this in only when it returns true, so it is read only in that
        // branch.
        Rect clip;
        bool culled = false;
        auto* maskable = dynamic_cast<MaskableGraphic*>(g);
        if (maskable != nullptr && maskable->maskable() && maskable->ComputeClipRect(clip)) {
            r->EnableRectClipping(clip);
            culled = !clip.Overlaps(RectInCanvasSpace(*g));  // wholly outside its masks
        } else {
            r->DisableRectClipping();
        }
        // A mask with its graphic hidden culls every graphic on its own object, even one inside
        // the clip rectangle.
        for (const Mask* m : o.GetComponents<Mask>()) culled = culled || (m->isActiveAndEnabled() && !m->showMaskGraphic());
        r->SetCull(culled);
        g->AdvanceCrossFade(scaled, unscaled);
    }
    for (int i = 0; i < t.childCount(); ++i) Record(*t.GetChild(i), scaled, unscaled);
}

}  // namespace

int CanvasUpdate::AddHook(Hook hook) {
    auto& s = S();
    s.hooks.emplace_back(s.nextHook, std::move(hook));
    return s.nextHook++;
}

void CanvasUpdate::RemoveHook(int id) {
    // An unknown id removes nothing. During the hook step Run walks a copy, so a hook removed by
    // an earlier one still runs once more in that phase.
    std::erase_if(S().hooks, [id](const auto& h) { return h.first == id; });
}

void CanvasUpdate::QueueLayoutRebuild(RectTransform& root) {
    auto& s = S();
    // Marks made while layouts are being rebuilt are dropped, not postponed. The flag is tested
    // first, so a dropped root leaves no id behind that would block its next request.
    if (s.rebuildingLayout || !s.queuedLayouts.insert(root.GetInstanceID()).second) return;
    s.layouts.emplace_back(&root);
}

void CanvasUpdate::QueueGraphicRebuild(Graphic& graphic) {
    auto& s = S();
    // Unlike layouts, a graphic may be queued while graphics are being rebuilt; it lands in the
    // fresh list and waits for the next run.
    if (!s.queuedGraphics.insert(graphic.GetInstanceID()).second) return;
    s.graphics.emplace_back(&graphic);
}

void CanvasUpdate::Reset() {
    // Hooks and the id counter are kept, so ids handed out earlier stay valid.
    auto& s = S();
    s.layouts.clear();
    s.graphics.clear();
    s.queuedLayouts.clear();
    s.queuedGraphics.clear();
    s.fadedFrame = -1;
}

bool CanvasUpdate::IsRebuildingLayout() { return S().rebuildingLayout; }
bool CanvasUpdate::IsRebuildingGraphics() { return S().rebuildingGraphics; }

void CanvasUpdate::Run() {
    auto& s = S();
    // A hook or a rebuild that forces an update from inside the phase gets the running one.
    if (s.running) return;
    s.running = true;
    // Clears the flag on every way out of Run, an exception included; left set, it would turn all
    // later calls into no-ops.
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{s.running};
    // 1. Root canvases take the screen.
    for (Canvas* canvas : Canvas::All()) {
        if (!canvas->isActiveAndEnabled() || !canvas->isRootCanvas()) continue;
        detail::SafeCall([&] {
            // The scale factor has to be set before the root rectangle is updated, and the
            // rectangles below are refreshed last.
            for (CanvasScaler* scaler : canvas->sceneObject().GetComponents<CanvasScaler>()) {
                if (scaler->IsActive()) scaler->Handle();
            }
            canvas->UpdateRootRect();
            if (auto* rt = dynamic_cast<RectTransform*>(&canvas->transform())) rt->RefreshDimensions();
        });
    }
    // 2. Hooks of later parts.
    auto hooks = s.hooks;
    for (auto& entry : hooks) {
        auto& hook = entry.second;
        if (hook) detail::SafeCall([&hook] { hook(); });
    }
    // 3. Layouts, parents first.
    auto layouts = std::move(s.layouts);
    s.layouts.clear();
    // Cleared before the work starts, so that a root marked in a later step can be queued for the
    // next run.
    s.queuedLayouts.clear();
    // Has to come before the sort, whose comparison dereferences both references.
    std::erase_if(layouts, [](const Ref<RectTransform>& r) { return !r; });
    // Stable, so roots of equal depth keep the order in which they were marked.
    std::stable_sort(layouts.begin(), layouts.end(),
                     [](const Ref<RectTransform>& a, const Ref<RectTransform>& b) { return Depth(*a) < Depth(*b); });
    s.rebuildingLayout = true;
    for (auto& root : layouts) {
        // Tested again because an earlier rebuild may have destroyed or deactivated this root.
        if (root && root->sceneObject().activeInHierarchy()) {
            detail::SafeCall([&] { LayoutRebuilder::ForceRebuildLayoutImmediate(*root); });
        }
    }
    s.rebuildingLayout = false;
    // 4. Meshes and materials.
    auto graphics = std::move(s.graphics);
    s.graphics.clear();
    s.queuedGraphics.clear();
    s.rebuildingGraphics = true;
    for (auto& g : graphics) {
        if (g) detail::SafeCall([&] { g->Rebuild(); });
    }
    s.rebuildingGraphics = false;
    // 5. Clip rectangles, group alpha and fades.
    const bool advance = s.fadedFrame != Time::frameCount();
    // A second run in the same frame passes deltas of 0: clips and alpha are refreshed while fades
    // stand still.
    s.fadedFrame = Time::frameCount();
    const float scaled = advance ? Time::deltaTime() : 0.0f;
    const float unscaled = advance ? Time::unscaledDeltaTime() : 0.0f;
    for (Canvas* canvas : Canvas::All()) {
        if (canvas->isActiveAndEnabled() && canvas->isRootCanvas()) Record(canvas->transform(), scaled, unscaled);
    }
}

}  // namespace engine
