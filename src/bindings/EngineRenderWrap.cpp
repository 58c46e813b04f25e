#include "bindings/EngineRenderWrap.h"

#include <string>

#include "engine/AssetStore.h"
#include "engine/Bounds.h"
#include "engine/Material.h"
#include "engine/Renderer.h"
#include "engine/Texture.h"
#include "lunex/ValueTypes.h"
#include "lunex/Wrap.h"

namespace {

using engine::Bounds;
using engine::Component;
using engine::Material;
using engine::Renderer;

// New(shaderName) or New(material): a material asset of the engine's.
int NewMaterial(lua_State* L) {
    if (lua_gettop(L) == 1 && lua_type(L, 1) == LUA_TSTRING) {
        lunex::PushObject(L, engine::AssetStore::Add(std::make_unique<Material>(lua_tostring(L, 1))).Get());
        return 1;
    }
    auto* source = lua_gettop(L) == 1 ? static_cast<Material*>(lunex::detail::CheckObject(L, 1, Material::StaticType(), nullptr))
                                      : nullptr;
    if (source == nullptr) lunex::Throw(L, "invalid arguments to method: Engine.Material.New");
    lunex::PushObject(L, engine::AssetStore::Add(source->Copy()).Get());
    return 1;
}

engine::Texture* GetTexture(Material& self, std::string name) { return self.GetTexture(name).Get(); }
void SetTexture(Material& self, std::string name, engine::Texture* texture) {
    self.SetTexture(name, engine::Ref<engine::Texture>(texture));
}
void SetFloat(Material& self, std::string name, float v) { self.SetFloat(name, v); }
float GetFloat(Material& self, std::string name) { return self.GetFloat(name); }
void SetColorNamed(Material& self, std::string name, engine::Color v) { self.SetColor(name, v); }
engine::Color GetColorNamed(Material& self, std::string name) { return self.GetColor(name); }
void SetVector(Material& self, std::string name, engine::Vector4 v) { self.SetVector(name, v); }
engine::Vector4 GetVector(Material& self, std::string name) { return self.GetVector(name); }
bool HasProperty(Material& self, std::string name) { return self.HasProperty(name); }
void EnableKeyword(Material& self, std::string k) { self.EnableKeyword(k); }
void DisableKeyword(Material& self, std::string k) { self.DisableKeyword(k); }
bool IsKeywordEnabled(Material& self, std::string k) { return self.IsKeywordEnabled(k); }

Bounds NewBounds(engine::Vector3 center, engine::Vector3 size) { return Bounds(center, size); }
bool BoundsContains(const Bounds& b, engine::Vector3 p) {
    const auto lo = b.min(), hi = b.max();
    return p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y && p.z >= lo.z && p.z <= hi.z;
}

}  // namespace

void Engine_RendererWrap::Register(lunex::LuaState& L) {
    L.OpenClass(Renderer::StaticType(), &Component::StaticType());
    L.AddFunction("__eq", lunex::ObjectEq);
    L.AddFunction("__tostring", lunex::ToString);
    L.AddVariable("sharedMaterial", lunex::Getter<&Renderer::sharedMaterial>, lunex::Setter<&Renderer::SetSharedMaterial>);
    L.AddVariable("sharedMaterials", lunex::Getter<&Renderer::sharedMaterials>, lunex::Setter<&Renderer::SetSharedMaterials>);
    L.AddVariable("material", lunex::Getter<&Renderer::material>, lunex::Setter<&Renderer::SetMaterial>);
    L.AddVariable("materials", lunex::Getter<&Renderer::materials>, nullptr);
    L.AddVariable("sortingOrder", lunex::Getter<&Renderer::sortingOrder>, lunex::Setter<&Renderer::SetSortingOrder>);
    L.AddVariable("sortingLayerName", lunex::Getter<&Renderer::sortingLayerName>,
                  lunex::Setter<&Renderer::SetSortingLayerName>);
    L.AddVariable("isVisible", lunex::Getter<&Renderer::isVisible>, nullptr);
    L.AddVariable("bounds", lunex::Getter<&Renderer::bounds>, nullptr);
    L.CloseClass();
}

void Engine_MeshRendererWrap::Register(lunex::LuaState& L) {
    using R = engine::MeshRenderer;
    L.OpenClass(R::StaticType(), &Renderer::StaticType());
    L.AddFunction("__eq", lunex::ObjectEq);
    L.AddFunction("__tostring", lunex::ToString);
    L.AddVariable("meshName", lunex::Getter<&R::meshName>, lunex::Setter<&R::SetMeshName>);
    L.AddVariable("localBounds", lunex::Getter<&R::localBounds>, lunex::Setter<&R::SetLocalBounds>);
    L.CloseClass();
}

void Engine_SpriteRendererWrap::Register(lunex::LuaState& L) {
    using R = engine::SpriteRenderer;
    L.OpenClass(R::StaticType(), &Renderer::StaticType());
    L.AddFunction("__eq", lunex::ObjectEq);
    L.AddFunction("__tostring", lunex::ToString);
    L.AddVariable("sprite", lunex::Getter<&R::sprite>, lunex::Setter<&R::SetSprite>);
    L.AddVariable("color", lunex::Getter<&R::color>, lunex::Setter<&R::SetColor>);
    L.AddVariable("flipX", lunex::Getter<&R::flipX>, lunex::Setter<&R::SetFlipX>);
    L.AddVariable("flipY", lunex::Getter<&R::flipY>, lunex::Setter<&R::SetFlipY>);
    L.CloseClass();
}

void Engine_LineRendererWrap::Register(lunex::LuaState& L) {
    using R = engine::LineRenderer;
    L.OpenClass(R::StaticType(), &Renderer::StaticType());
    L.AddFunction("GetPosition", lunex::Fn<&R::GetPosition>);
    L.AddFunction("SetPosition", lunex::Fn<&R::SetPosition>);
    L.AddFunction("__eq", lunex::ObjectEq);
    L.AddFunction("__tostring", lunex::ToString);
    L.AddVariable("positionCount", lunex::Getter<&R::positionCount>, lunex::Setter<&R::SetPositionCount>);
    L.AddVariable("startWidth", lunex::Getter<&R::startWidth>, lunex::Setter<&R::SetStartWidth>);
    L.AddVariable("endWidth", lunex::Getter<&R::endWidth>, lunex::Setter<&R::SetEndWidth>);
    L.AddVariable("startColor", lunex::Getter<&R::startColor>, lunex::Setter<&R::SetStartColor>);
    L.AddVariable("endColor", lunex::Getter<&R::endColor>, lunex::Setter<&R::SetEndColor>);
    L.AddVariable("useWorldSpace", lunex::Getter<&R::useWorldSpace>, lunex::Setter<&R::SetUseWorldSpace>);
    L.AddVariable("loop", lunex::Getter<&R::loop>, lunex::Setter<&R::SetLoop>);
    L.CloseClass();
}

void Engine_MaterialWrap::Register(lunex::LuaState& L) {
    L.OpenClass(Material::StaticType(), &engine::Object::StaticType());
    L.AddFunction("New", lunex::RawFn<&NewMaterial>);
    L.AddFunction("HasProperty", lunex::Fn<&HasProperty>);
    L.AddFunction("GetFloat", lunex::Fn<&GetFloat>);
    L.AddFunction("SetFloat", lunex::Fn<&SetFloat>);
    L.AddFunction("GetColor", lunex::Fn<&GetColorNamed>);
    L.AddFunction("SetColor", lunex::Fn<&SetColorNamed>);
    L.AddFunction("GetVector", lunex::Fn<&GetVector>);
    L.AddFunction("SetVector", lunex::Fn<&SetVector>);
    L.AddFunction("GetTexture", lunex::Fn<&GetTexture>);
    L.AddFunction("SetTexture", lunex::Fn<&SetTexture>);
    L.AddFunction("EnableKeyword", lunex::Fn<&EnableKeyword>);
    L.AddFunction("DisableKeyword", lunex::Fn<&DisableKeyword>);
    L.AddFunction("IsKeywordEnabled", lunex::Fn<&IsKeywordEnabled>);
    L.AddFunction("__eq", lunex::ObjectEq);
    L.AddFunction("__tostring", lunex::ToString);
    L.AddVariable("color", lunex::Getter<&Material::color>, lunex::Setter<&Material::SetMainColor>);
    L.AddVariable("shaderName", lunex::Getter<&Material::shaderName>, lunex::Setter<&Material::SetShaderName>);
    L.AddVariable("shaderKeywords", lunex::Getter<&Material::shaderKeywords>, nullptr);
    L.CloseClass();
}

void Engine_BoundsWrap::Register(lunex::LuaState& L) {
    L.OpenClass(lunex::RecordInfo<Bounds>::Type());
    L.AddFunction("New", lunex::Fn<&NewBounds>);
    L.AddFunction("Contains", lunex::Fn<&BoundsContains>);
    L.AddFunction("Encapsulate", lunex::Fn<&Bounds::Encapsulate>);
    L.AddFunction("__tostring", lunex::ToString);
    L.AddVariable("center", lunex::Getter<&Bounds::center>, lunex::Setter<&Bounds::center>);
    L.AddVariable("extents", lunex::Getter<&Bounds::extents>, lunex::Setter<&Bounds::extents>);
    L.AddVariable("size", lunex::Getter<&Bounds::size>, nullptr);
    L.AddVariable("min", lunex::Getter<&Bounds::min>, nullptr);
    L.AddVariable("max", lunex::Getter<&Bounds::max>, nullptr);
    L.CloseClass();
}
