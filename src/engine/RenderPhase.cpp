/*
 * Renders the world's cameras one after another, writing each step to the render log and running
 * the components' render hooks. RunRenderPhase sorts the enabled cameras and passes each to
 * RenderCamera, which clears the target, runs the will-render hooks and logs the draws, runs the
 * render-object hooks, and then sends the picture through the image effects. Hooks may destroy
 * objects or render further cameras, so components and cameras are held as Ref handles and checked
 * again before use. RenderScope restores the current camera and the active target after each
 * render, and a shared counter bounds the nesting.
 */
#include "engine/RenderPhase.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/Camera.h"
#include "engine/RenderLog.h"
#include "engine/RenderSettings.h"
#include "engine/RenderTexture.h"
#include "engine/Renderer.h"
#include "engine/ScreenBuffer.h"
#include "engine/Transform.h"
#include "engine/SystemInfo.h"
#include "engine/World.h"

namespace engine::detail {

namespace {

// The number of RenderScope objects alive, which is the depth of renders started from within
// render hooks.
int nesting = 0;

// A camera is known by its object's name.
std::string CameraName(const Camera& camera) { return camera.sceneObject().GetName(); }

bool InMask(int mask, int layer) {
    // Shifting a 32-bit value by a negative count or by 32 and more is undefined, so such a layer
    // counts as in no mask.
    if (layer < 0 || layer > 31) return false;
    // The mask is shifted as unsigned so that bit 31 is an ordinary bit. A mask of -1 has all bits
    // set and takes every layer from 0 to 31.
    return ((static_cast<std::uint32_t>(mask) >> layer) & 1u) != 0;
}

void LogHook(RenderLogEntry::Kind kind, const std::string& camera, const Component& component) {
    RenderLogEntry e;
    e.kind = kind;
    e.camera = camera;
    e.component = RenderLog::DescribeComponent(component);
    RenderLog::Add(std::move(e));
}

// The components that take a hook, gathered before any runs: a hook may add or destroy objects.
std::vector<Ref<Component>> WithHook(unsigned hook) {
    std::vector<Ref<Component>> out;
    World::Get().ForEachAwakeActive([&](Component& c) {
        // renderHooks() is a set of bits; a component is taken when it shares a bit with the hook
        // asked for.
        if (c.enabled() && (c.renderHooks() & hook) != 0) out.emplace_back(&c);
    });
    return out;
}

// Objects with an enabled renderer in the mask, each once, in scene order.
std::vector<Ref<SceneObject>> ObjectsInMask(int mask) {
    std::vector<Ref<SceneObject>> out;
    // Compared by address only while the walk runs. An object with two renderers is met twice, and
    // the second meeting finds it here.
    std::vector<const SceneObject*> seen;
    World::Get().ForEachAwakeActive([&](Component& c) {
        if (!c.enabled() || !c.GetType().IsA(Renderer::StaticType())) return;
        SceneObject& o = c.sceneObject();
        if (!InMask(mask, o.layer()) || std::find(seen.begin(), seen.end(), &o) != seen.end()) return;
        seen.push_back(&o);
        out.emplace_back(&o);
    });
    return out;
}

// The component field holds the bare object name here, without a type, because the entry stands
// for the object and not for one of its components.
void LogDraw(const std::string& camera, const SceneObject& o) {
    RenderLogEntry e;
    e.kind = RenderLogEntry::Kind::Draw;
    e.camera = camera;
    e.component = o.GetName();
    const Vector3 p = o.transform().position();
    const Vector3 r = o.transform().rotation().EulerAngles();
    e.properties = {{"position", {p.x, p.y, p.z}}, {"eulerAngles", {r.x, r.y, r.z}}};
    RenderLog::Add(std::move(e));
}

// Clears what the camera draws to and tags it as the camera's picture.
void DrawBackground(const Camera& camera, RenderTexture* into, bool whole) {
    const std::string tag = "camera:" + CameraName(camera);
    PixelBuffer& pixels = into != nullptr ? into->pixels() : ScreenBuffer::pixels();
    // Other clear flags leave the old pixels in place, but the content tag below is still set to
    // this camera.
    if (camera.clearFlags() == CameraClearFlags::Skybox || camera.clearFlags() == CameraClearFlags::SolidColor) {
        if (whole) {
            // A temporary made for image effects has no viewport offset, so it is filled from edge
            // to edge. For a screen viewport 320 wide starting at x 320, the temporary is 320 wide
            // and FillRect at 320 would miss it.
            pixels.Fill(camera.backgroundColor());
        } else {
            const Rect r = camera.pixelRect();
            // Whole pixels: the rectangle's corners rounded down, as a viewport would cover them.
            const int x = static_cast<int>(std::floor(r.x)), y = static_cast<int>(std::floor(r.y));
            pixels.FillRect(x, y, static_cast<int>(r.width), static_cast<int>(r.height), camera.backgroundColor());
        }
    }
    if (into != nullptr) {
        into->SetContentTag(tag);
    } else {
        ScreenBuffer::SetContentTag(tag);
    }
}

// Puts back the current camera and the active target, and gives back the chain's temporaries,
// however the render ends.
class RenderScope {
public:
    // The initializers save the current camera and the active target before the body replaces the
    // camera. Nested scopes therefore unwind like a stack, each restoring what it found.
    explicit RenderScope(Camera& camera) : previous_(Camera::current()), active_(RenderTexture::active()) {
        ++nesting;
        Camera::SetCurrent(&camera);
    }
    ~RenderScope() {
        // Whatever the chain did not give back, because it stopped early or an exception passed
        // through, is released here.
        for (auto& t : held_) RenderTexture::ReleaseTemporary(t.Get());
        RenderTexture::SetActive(active_.Get());
        Camera::SetCurrent(previous_.Get());
        --nesting;
    }
    RenderScope(const RenderScope&) = delete;
    RenderScope& operator=(const RenderScope&) = delete;

    void Hold(RenderTexture* t) { held_.emplace_back(t); }
    // Releases a temporary early. A texture this scope does not hold, such as the camera's own
    // target, is left alone. The handle leaves the list first, so the destructor does not release
    // the texture a second time.
    void GiveBack(RenderTexture* t) {
        auto it = std::find_if(held_.begin(), held_.end(), [t](const Ref<RenderTexture>& h) { return h.Get() == t; });
        if (it == held_.end()) return;
        held_.erase(it);
        RenderTexture::ReleaseTemporary(t);
    }

private:
    Ref<Camera> previous_;
    Ref<RenderTexture> active_;
    std::vector<Ref<RenderTexture>> held_;
};

}  // namespace

void RenderCamera(Camera& camera) {
    // Checked before the scope exists, so the throw leaves the counter and the current camera
    // untouched.
    if (nesting >= kMaxRenderNesting) {
        throw std::runtime_error("Camera.Render: rendering '" + CameraName(camera) + "' would nest renders deeper than " +
                                 std::to_string(kMaxRenderNesting) + " (a render hook keeps rendering cameras)");
    }
    RenderScope scope(camera);
    // A hook may destroy the camera: past the hooks it is reached through `self` only.
    Ref<Camera> self(&camera);
    // Copied now, because the later log entries need the name even if a hook has destroyed the
    // camera.
    const std::string name = CameraName(camera);
    RenderTexture* target = camera.targetTexture();
    {
        RenderLogEntry begin;
        begin.kind = RenderLogEntry::Kind::CameraBegin;
        begin.camera = name;
        begin.destination = RenderLog::Describe(target);
        RenderLog::Add(std::move(begin));
    }

    // Gathered in component order, which is the order in which the effects pass the picture along.
    std::vector<Ref<Component>> effects;
    for (int i = 0; i < camera.sceneObject().componentCount(); ++i) {
        Component* c = camera.sceneObject().GetComponentAtIndex(i);
        if (c != nullptr && c->isActiveAndEnabled() && (c->renderHooks() & Component::kRenderImage) != 0) effects.emplace_back(c);
    }

    // With image effects the camera's picture goes into a temporary that the chain reads.
    RenderTexture* picture = target;
    bool whole = false;
    if (!effects.empty()) {
        const Rect r = camera.pixelRect();
        // The temporary takes the size of the target texture, or of the camera's viewport when it
        // draws to the screen.
        const int w = target != nullptr ? target->width() : static_cast<int>(r.width);
        const int h = target != nullptr ? target->height() : static_cast<int>(r.height);
        // The half-float format needs all three: the camera allows it, the output is set to HDR
        // and the system supports it. Otherwise the picture has 8 bits a channel.
        const bool hdr = camera.allowHDR() && RenderTestControl::hdrOutput() &&
                         SystemInfo::SupportsRenderTextureFormat(RenderTextureFormat::ARGBHalf);
        picture = RenderTexture::GetTemporary(w, h, 24, hdr ? RenderTextureFormat::ARGBHalf : RenderTextureFormat::ARGB32);
        if (picture == nullptr) {
            effects.clear();  // an empty viewport: nothing for the effects to read
            picture = target;
        } else {
            scope.Hold(picture);
            whole = true;
        }
    }
    // Made active before any hook runs, so that a hook asking for the active target gets this
    // camera's picture.
    RenderTexture::SetActive(picture);
    DrawBackground(camera, picture, whole);

    for (auto& object : ObjectsInMask(camera.cullingMask())) {
        SceneObject* o = object.Get();
        // The list was gathered before the hooks ran, so an earlier object's hook may have
        // destroyed or deactivated this one.
        if (o == nullptr || !o->activeInHierarchy()) continue;
        for (int i = 0; i < o->componentCount(); ++i) {
            // The index and the count are read afresh on each turn, since a hook may add or remove
            // components of this object.
            Ref<Component> c(o->GetComponentAtIndex(i));
            if (!c || !c->isActiveAndEnabled() || (c->renderHooks() & Component::kWillRenderObject) == 0) continue;
            LogHook(RenderLogEntry::Kind::WillRenderObject, name, *c);
            SafeCall([&c] {
                if (c) c->OnWillRenderObject();
            });
        }
        // The pose the object is drawn at, after its hooks had their say.
        if (o == object.Get() && o->activeInHierarchy()) LogDraw(name, *o);
    }
    // Gathered only now, after the draws, so components that the will-render hooks enabled or
    // disabled are seen as they stand.
    for (auto& c : WithHook(Component::kRenderObject)) {
        if (!c || !c->isActiveAndEnabled()) continue;
        LogHook(RenderLogEntry::Kind::RenderObject, name, *c);
        SafeCall([&c] {
            if (c) c->OnRenderObject();
        });
    }

    // Held by handle: an effect may destroy what it was given.
    Ref<RenderTexture> source(picture);
    // With two effects and a picture T1, the first reads T1 and writes a new temporary T2, T1 is
    // given back, then the second reads T2 and writes the camera's target. The loop also ends when
    // the source has been destroyed.
    for (std::size_t i = 0; i < effects.size() && source; ++i) {
        Component* effect = effects[i].Get();
        if (effect == nullptr || !effect->isActiveAndEnabled()) continue;
        // Decided anew for each effect: if the third of three is switched off while the first
        // runs, the second becomes the last and writes to the target.
        const bool last = std::none_of(effects.begin() + static_cast<std::ptrdiff_t>(i) + 1, effects.end(),
                                       [](const Ref<Component>& e) { return e && e->isActiveAndEnabled(); });
        RenderTexture* destination = nullptr;
        if (last) {
            // Read from the camera again, since a hook may have changed its target. Null stands
            // for the screen, and is also what a destroyed camera gives.
            destination = self ? self->targetTexture() : nullptr;
        } else {
            // Size and format follow the source, so an HDR picture stays HDR along the chain.
            // Effects need no depth buffer, hence 0.
            destination = RenderTexture::GetTemporary(source->width(), source->height(), 0, source->format());
            if (destination == nullptr) break;
            scope.Hold(destination);
        }
        RenderLogEntry e;
        e.kind = RenderLogEntry::Kind::RenderImage;
        e.camera = name;
        e.component = RenderLog::DescribeComponent(*effect);
        e.source = RenderLog::Describe(source.Get());
        e.destination = RenderLog::Describe(destination);
        RenderLog::Add(std::move(e));
        Ref<Component> ref(effect);
        SafeCall([&ref, &source, destination] {
            if (ref) ref->OnRenderImage(source.Get(), destination);
        });
        // Given back as soon as it has been read, so a chain of any length holds at most two
        // temporaries at once.
        scope.GiveBack(source.Get());
        source = Ref<RenderTexture>(destination);
        if (last) break;
    }

    RenderLogEntry end;
    end.kind = RenderLogEntry::Kind::CameraEnd;
    end.camera = name;
    RenderLog::Add(std::move(end));
}

void RunRenderPhase() {
    std::vector<Ref<Camera>> cameras;
    World::Get().ForEachAwakeActive([&](Component& c) {
        if (auto* camera = dynamic_cast<Camera*>(&c); camera != nullptr && camera->enabled()) cameras.emplace_back(camera);
    });
    // Lower depth renders first and equal depths go by instance ID. Cameras with (depth, ID) of
    // (0, 7), (-1, 9) and (0, 3) render in the order 9, 3, 7. The handles are dereferenced
    // unchecked because no hook has run since they were gathered.
    std::stable_sort(cameras.begin(), cameras.end(), [](const Ref<Camera>& a, const Ref<Camera>& b) {
        if (a->depth() != b->depth()) return a->depth() < b->depth();
        return a->GetInstanceID() < b->GetInstanceID();
    });
    for (auto& camera : cameras) {
        // An earlier camera's hooks may have destroyed or disabled this one since the list was
        // made.
        if (!camera || !camera->isActiveAndEnabled()) continue;
        SafeCall([&camera] {
            if (camera) RenderCamera(*camera);
        });
    }
}

void BeginRenderFrame(long frame) { RenderLog::BeginFrame(frame); }

void EndRenderFrame(long frame) { EndRenderTextureFrame(frame); }

// Returns the renderer's shared state to its start. The log is emptied after the textures are
// reset, so nothing logged by that step remains. Must not run inside a render: a live RenderScope
// would afterwards count nesting down below zero.
void ResetRendering() {
    Camera::SetCurrent(nullptr);
    ResetRenderTextures();
    RenderSettings::Reset();
    RenderLog::BeginFrame(0);
    RenderTestControl::Reset();
    ScreenBuffer::SetContentTag({});
    nesting = 0;
}

}  // namespace engine::detail
