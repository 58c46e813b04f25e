/*
 * Publishes the sprite list, the frame animation and the text image to scripts. Free functions
 * turn public fields into getter and setter pairs and give overloaded methods distinct names that
 * can be bound. Each Register function registers its type with the engine, then opens the class,
 * adds the members and closes it.
 */
#include "ui/widgets/UISpriteAssetWrap.h"

#include "engine/AssetStore.h"
#include "lunex/Wrap.h"
#include "ui/widgets/UISpriteAsset.h"

namespace {

using Asset = Framework::UISpriteAsset;
using Anim = Framework::UISpriteAnimation;
using Sprites = std::vector<engine::Ref<engine::Sprite>>;

// The asset store takes ownership of the new asset; the script receives a reference to it.
engine::Ref<Asset> NewAsset() { return engine::AssetStore::Add(std::make_unique<Asset>()); }
void Set(Asset& self, const std::string& name, engine::Sprite* sprite) { self.Set(name, sprite); }
engine::Sprite* Get(const Asset& self, const std::string& name) { return self.Get(name); }
// Returns a copy, so changing the result does not alter the asset until it is assigned back
// through the setter.
Sprites AssetSprites(const Asset& self) { return self.sprites; }
void SetAssetSprites(Asset& self, Sprites v) { self.sprites = std::move(v); }

// Scripts get an error for a null object, where the native Get returns null.
Anim* GetAnim(engine::SceneObject* object) {
    if (object == nullptr) throw lunex::NullReferenceError("UISpriteAnimation.Get needs a scene object");
    return Anim::Get(object);
}
// One function per argument count, since the address of the overloaded Play alone would be
// ambiguous.
void Play0(Anim& self) { self.Play(); }
void Play1(Anim& self, int start) { self.Play(start); }
void Play2(Anim& self, int start, int end) { self.Play(start, end); }
int Fps(const Anim& self) { return self.fps; }
// A value below 1 makes Update return early, so the animation freezes while isPlaying stays true.
void SetFps(Anim& self, int v) { self.fps = v; }
bool AutoPlay(const Anim& self) { return self.autoPlay; }
void SetAutoPlay(Anim& self, bool v) { self.autoPlay = v; }
bool IsLoop(const Anim& self) { return self.isLoop; }
void SetIsLoop(Anim& self, bool v) { self.isLoop = v; }
Sprites SpriteList(const Anim& self) { return self.spriteList; }
// Leaves the range and the counter alone: a longer list plays only up to the old end until Play
// fits the range again. Update skips indices that a shorter list lacks.
void SetSpriteList(Anim& self, Sprites v) { self.spriteList = std::move(v); }

// Chooses the overload taking a name, not the image's own one taking a sprite.
void SetSpriteName(Kiv::TextImage& self, std::string name) { self.SetSprite(std::move(name)); }
std::string AssetPath() { return Kiv::TextImage::spriteAssetPath; }
std::string SpriteName(const Kiv::TextImage& self) { return self.spriteName(); }

}  // namespace

void Framework_UISpriteAssetWrap::Register(lunex::LuaState& L) {
    engine::RegisterType<Asset>();
    L.OpenClass(Asset::StaticType(), &engine::Object::StaticType());
    L.AddFunction("New", lunex::Fn<&NewAsset>);
    L.AddFunction("Clear", lunex::Fn<&Asset::Clear>);
    L.AddFunction("Set", lunex::Fn<&Set>);
    L.AddFunction("Get", lunex::Fn<&Get>);
    L.AddFunction("__eq", lunex::ObjectEq);
    L.AddFunction("__tostring", lunex::ToString);
    L.AddVariable("sprites", lunex::Getter<&AssetSprites>, lunex::Setter<&SetAssetSprites>);
    L.CloseClass();
}

void Framework_UISpriteAnimationWrap::Register(lunex::LuaState& L) {
    engine::RegisterType<Anim>();
    L.OpenClass(Anim::StaticType(), &engine::Component::StaticType());
    L.AddFunction("Get", lunex::Fn<&GetAnim>);
    L.AddFunction("Play", lunex::Overloads<Anim, "Play", &Play0, &Play1, &Play2>);
    L.AddFunction("__eq", lunex::ObjectEq);
    L.AddFunction("__tostring", lunex::ToString);
    L.AddVariable("fps", lunex::Getter<&Fps>, lunex::Setter<&SetFps>);
    L.AddVariable("autoPlay", lunex::Getter<&AutoPlay>, lunex::Setter<&SetAutoPlay>);
    L.AddVariable("isLoop", lunex::Getter<&IsLoop>, lunex::Setter<&SetIsLoop>);
    // startIndex and endIndex are not bound; scripts set the range through Play.
    L.AddVariable("spriteList", lunex::Getter<&SpriteList>, lunex::Setter<&SetSpriteList>);
    L.CloseClass();
}

void Kiv_TextImageWrap::Register(lunex::LuaState& L) {
    using T = Kiv::TextImage;
    engine::RegisterType<T>();
    L.OpenClass(T::StaticType(), &engine::Image::StaticType());
    L.AddFunction("SetSprite", lunex::Fn<&SetSpriteName>);
    L.AddFunction("Clear", lunex::Fn<&T::Clear>);
    L.AddFunction("__eq", lunex::ObjectEq);
    L.AddFunction("__tostring", lunex::ToString);
    // The path is a static member shared by all text images, and scripts can only read it.
    L.AddVariable("SpriteAssetPath", lunex::Getter<&AssetPath>, nullptr);
    L.AddVariable("spriteName", lunex::Getter<&SpriteName>, nullptr);
    L.CloseClass();
}
