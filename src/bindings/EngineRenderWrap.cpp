/*
 * Exposes rendering to Lua scripts: renderers, materials, bounds, render textures, blits, lights,
 * fog, device capabilities and a test interface to the render log. Free functions in the unnamed
 * namespace adapt engine calls to what the binding templates take, turning engine handles into raw
 * pointers, checking some arguments and giving each argument count a function of its own. The
 * Register methods then open a class, add those functions or engine members under their script
 * names, and close it, or pass a whole enum to a helper. Materials and render textures made with
 * New are handed to the engine's AssetStore, so scripts receive pointers to objects they do not
 * own.
 */
#include "bindings/EngineRenderWrap.h"

#include <stdexcept>
#include <string>
#include <vector>

#include "bindings/WrapHelpers.h"
#include "engine/AssetStore.h"
#include "engine/Bounds.h"
#include "engine/Camera.h"
#include "engine/Graphics.h"
#include "engine/Light.h"
#include "engine/Material.h"
#include "engine/RenderLog.h"
#include "engine/RenderSettings.h"
#include "engine/RenderTexture.h"
#include "engine/Renderer.h"
#include "engine/Shader.h"
#include "engine/SystemInfo.h"
#include "engine/Texture.h"
#include "lunex/ValueTypes.h"
#include "lunex/Wrap.h"

namespace {

using engine::Bounds;
using engine::Component;
using engine::Material;
using engine::Renderer;

// New(shaderName), New(shader) or New(material): a material asset of the engine's.
Material* MaterialOfShaderName(std::string shaderName) {
    // The store takes over the unique_ptr, and only a raw pointer taken from the handle it returns
    // goes back to the script. The name was received by value, so it can be moved into the
    // material without another copy.
    return engine::AssetStore::Add(std::make_unique<Material>(std::move(shaderName))).Get();
}
// The check has to come before *shader, because dereferencing a null pointer is undefined. The
// exception names the script function, so the message makes sense to whoever wrote the script.
Material* MaterialOfShader(engine::Shader* shader) {
    if (shader == nullptr) throw std::invalid_argument("Engine.Material.New: the shader is nil");
    return engine::AssetStore::Add(std::make_unique<Material>(*shader)).Get();
}
// Builds a separate material with the copy constructor and stores it as an asset of its own; the
// source is only read.
Material* MaterialCopy(Material* source) {
    if (source == nullptr) throw std::invalid_argument("Engine.Material.New: the material is nil");
    return engine::AssetStore::Add(std::make_unique<Material>(*source)).Get();
}
// From here to IsKeywordEnabled, functions that take the material first stand in for its members
// and can be bound like them. The unnamed namespace gives them internal linkage, so short names
// such as GetInt cannot clash at link time with helpers in other wrapper sources.
void SetInt(Material& self, std::string name, int v) { self.SetInt(name, v); }
int GetInt(Material& self, std::string name) { return self.GetInt(name); }
engine::Vector2 GetTextureOffset(Material& self, std::string name) { return self.GetTextureOffset(name); }
void SetTextureOffset(Material& self, std::string name, engine::Vector2 v) { self.SetTextureOffset(name, v); }
engine::Vector2 GetTextureScale(Material& self, std::string name) { return self.GetTextureScale(name); }
void SetTextureScale(Material& self, std::string name, engine::Vector2 v) { self.SetTextureScale(name, v); }
// The engine returns a handle, while the binding deals in raw pointers, so Get() unwraps it. The
// setter below does the reverse and wraps the pointer in a Ref, null included.
engine::Texture* MainTexture(Material& self) { return self.mainTexture().Get(); }
void SetMainTexture(Material& self, engine::Texture* t) { self.SetMainTexture(engine::Ref<engine::Texture>(t)); }
engine::Shader* ShaderOf(Material& self) { return self.shader().Get(); }
// Unlike the texture setters, this one passes the raw pointer straight on, without building a Ref.
void SetShaderOf(Material& self, engine::Shader* shader) { self.SetShader(shader); }

engine::Texture* GetTexture(Material& self, std::string name) { return self.GetTexture(name).Get(); }
void SetTexture(Material& self, std::string name, engine::Texture* texture) {
    self.SetTexture(name, engine::Ref<engine::Texture>(texture));
}
void SetFloat(Material& self, std::string name, float v) { self.SetFloat(name, v); }
float GetFloat(Material& self, std::string name) { return self.GetFloat(name); }
// Registered for scripts as plain SetColor. The variable color is a separate entry, bound to
// Material::color and SetMainColor, which take no property name.
void SetColorNamed(Material& self, std::string name, engine::Color v) { self.SetColor(name, v); }
engine::Color GetColorNamed(Material& self, std::string name) { return self.GetColor(name); }
void SetVector(Material& self, std::string name, engine::Vector4 v) { self.SetVector(name, v); }
engine::Vector4 GetVector(Material& self, std::string name) { return self.GetVector(name); }
// The matrix comes by const reference to spare a copy, whereas the smaller vector and color values
// are passed by value.
void SetMatrix(Material& self, std::string name, const engine::Matrix4x4& v) { self.SetMatrix(name, v); }
engine::Matrix4x4 GetMatrix(Material& self, std::string name) { return self.GetMatrix(name); }
bool HasProperty(Material& self, std::string name) { return self.HasProperty(name); }
void EnableKeyword(Material& self, std::string k) { self.EnableKeyword(k); }
void DisableKeyword(Material& self, std::string k) { self.DisableKeyword(k); }
bool IsKeywordEnabled(Material& self, std::string k) { return self.IsKeywordEnabled(k); }

Bounds NewBounds(engine::Vector3 center, engine::Vector3 size) { return Bounds(center, size); }
// Tests each axis against the box's corners with the faces included. With corners (0,0,0) and
// (2,2,2), the point (2,1,0) is inside and (2.1,1,0) is not. A NaN coordinate makes its
// comparisons false, so such a point is never contained.
bool BoundsContains(const Bounds& b, engine::Vector3 p) {
    const auto lo = b.min(), hi = b.max();
    return p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y && p.z >= lo.z && p.z <= hi.z;
}

using engine::RenderTexture;
using engine::RenderTextureFormat;

// These four names serve as types for script classes that have no instances: Register opens each
// through its StaticType(), without a base, and fills it with functions that take no self.
KIV_STATIC_CLASS(GraphicsClass, "Engine.Graphics")
KIV_STATIC_CLASS(SystemInfoClass, "Engine.SystemInfo")
KIV_STATIC_CLASS(RenderSettingsClass, "Engine.RenderSettings")
KIV_STATIC_CLASS(TestRenderClass, "Engine.TestRender")

void CheckSize(const char* what, int width, int height) {
    // Both limits are inclusive, so 1 and kMaxSize pass. A size of 256x0 fails on the height, and
    // the exception text then ends in "not 256x0" after the caller's name and the allowed range.
    // Only the two dimensions are checked here; depth and format go on unchecked.
    if (width < 1 || height < 1 || width > engine::Texture2D::kMaxSize || height > engine::Texture2D::kMaxSize) {
        throw std::invalid_argument(std::string(what) + ": the size must be 1 to " + std::to_string(engine::Texture2D::kMaxSize) +
                                    ", not " + std::to_string(width) + "x" + std::to_string(height));
    }
}
// Checks the size first, so a refused request creates no texture and adds nothing to the store.
// The result belongs to the AssetStore, in contrast to the textures that Temporary gets from
// RenderTexture itself.
RenderTexture* NewTarget(int width, int height, int depth, RenderTextureFormat format) {
    CheckSize("Engine.RenderTexture.New", width, height);
    return engine::AssetStore::Add(std::make_unique<RenderTexture>(width, height, depth, format)).Get();
}
// Default arguments cannot be seen through a function pointer, so the shorter script call needs
// its own function. The digit in such names is the number of arguments: New(64, 32, 16) arrives
// here and continues as NewTarget(64, 32, 16, Default).
RenderTexture* NewTarget3(int width, int height, int depth) { return NewTarget(width, height, depth, RenderTextureFormat::Default); }
// Applies the same size rule as NewTarget under the other script name, so the message points to
// the call that failed. The texture comes from the engine's GetTemporary and is not added to the
// AssetStore here.
RenderTexture* Temporary(int width, int height, int depth, RenderTextureFormat format) {
    CheckSize("Engine.RenderTexture.GetTemporary", width, height);
    return RenderTexture::GetTemporary(width, height, depth, format);
}
// The two-argument form asks for depth 0 and the default format, and still passes through the size
// check in Temporary.
RenderTexture* Temporary2(int width, int height) { return Temporary(width, height, 0, RenderTextureFormat::Default); }
RenderTexture* Temporary3(int width, int height, int depth) { return Temporary(width, height, depth, RenderTextureFormat::Default); }
// Counterpart of the Temporary functions. Tests can read the number of temporaries still out
// through liveTemporaries.
void ReleaseTemporary(RenderTexture* t) { RenderTexture::ReleaseTemporary(t); }
RenderTexture* ActiveTarget() { return RenderTexture::active(); }
// The pointer is passed on as it comes, null included; what null means for the active target is up
// to the engine.
void SetActiveTarget(RenderTexture* t) { RenderTexture::SetActive(t); }

// The Blit functions differ only in how many arguments they take. Each calls the engine with
// exactly those it was given, so a missing material or pass is left to the engine's own choice and
// not filled in here.
void Blit2(engine::Texture* source, RenderTexture* destination) { engine::Graphics::Blit(source, destination); }
void Blit3(engine::Texture* source, RenderTexture* destination, Material* material) {
    engine::Graphics::Blit(source, destination, material);
}
void Blit4(engine::Texture* source, RenderTexture* destination, Material* material, int pass) {
    engine::Graphics::Blit(source, destination, material, pass);
}
// VarArgs gathers the trailing Vector2 arguments of the script call: a call with a source, a
// destination, a material and four offsets ends up with four entries in offsets.values.
void BlitMultiTap(engine::Texture* source, RenderTexture* destination, Material* material,
                  lunex::VarArgs<engine::Vector2> offsets) {
    engine::Graphics::BlitMultiTap(source, destination, material, offsets.values);
}

bool ImageEffects() { return engine::SystemInfo::supportsImageEffects(); }
bool FormatSupported(RenderTextureFormat f) { return engine::SystemInfo::SupportsRenderTextureFormat(f); }
int ShaderLevel() { return engine::SystemInfo::graphicsShaderLevel(); }
bool ComputeShaders() { return engine::SystemInfo::supportsComputeShaders(); }

std::string LogText() { return engine::RenderLog::Text(); }
// The JSON is serialised to a string, so a script gets text that it has to parse, not a table.
std::string LogJson() { return engine::RenderLog::Json().dump(); }
// How many entries of a kind ("blit", "camera-begin", …) the frame's log holds.
int LogCount(std::string kind) {
    // Compares the printed name of each entry's kind with the given text, exactly and with regard
    // to case. For a log of blit, camera-begin, blit, the kind "blit" gives 2. A misspelt kind
    // raises no error; it simply counts 0.
    int n = 0;
    for (const auto& e : engine::RenderLog::entries()) n += engine::RenderLogEntry::KindName(e.kind) == kind ? 1 : 0;
    return n;
}
int LiveTemporaries() { return RenderTexture::liveTemporaryCount(); }
// Null has to be refused before the member call, and the message carries the script name of the
// function. DiscardCount follows the same pattern.
std::string TagOf(engine::Texture* t) {
    if (t == nullptr) throw std::invalid_argument("Engine.TestRender.TagOf: the texture is nil");
    return t->contentTag();
}
int DiscardCount(RenderTexture* t) {
    if (t == nullptr) throw std::invalid_argument("Engine.TestRender.DiscardCount: the render texture is nil");
    return t->discardCount();
}
// This and the setters below write to RenderTestControl, while the capability queries above read
// from SystemInfo. Some have shorter names than their script entries: this one is registered as
// SetImageEffectsSupported.
void SetImageEffects(bool v) { engine::RenderTestControl::SetImageEffectsSupported(v); }
void SetFormatSupported(RenderTextureFormat f, bool v) { engine::RenderTestControl::SetFormatSupported(f, v); }
void SetShaderLevel(int v) { engine::RenderTestControl::SetShaderLevel(v); }
void SetComputeShaders(bool v) { engine::RenderTestControl::SetComputeShadersSupported(v); }
void SetShaderSupported(std::string name, bool v) { engine::RenderTestControl::SetShaderSupported(name, v); }
void SetHdrOutput(bool v) { engine::RenderTestControl::SetHdrOutput(v); }

}  // namespace

void Engine_RendererWrap::Register(lunex::LuaState& L) {
    // Component is the base given here, and the mesh, sprite and line renderers below name
    // Renderer as theirs. Sorting, bounds and material entries are therefore written once, in this
    // class.
    L.OpenClass(Renderer::StaticType(), &Component::StaticType());
    L.AddFunction("__eq", lunex::ObjectEq);
    L.AddFunction("__tostring", lunex::ToString);
    L.AddVariable("sharedMaterial", lunex::Getter<&Renderer::sharedMaterial>, lunex::Setter<&Renderer::SetSharedMaterial>);
    L.AddVariable("sharedMaterials", lunex::Getter<&Renderer::sharedMaterials>, lunex::Setter<&Renderer::SetSharedMaterials>);
    L.AddVariable("material", lunex::Getter<&Renderer::material>, lunex::Setter<&Renderer::SetMaterial>);
    // No setter is given for the whole array, although sharedMaterials just above has one and the
    // single material can be assigned.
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
    // Writable, in contrast to bounds in the Renderer class, which is registered without a setter.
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
    // Bound straight to the engine's members, so no index check happens in this layer; whatever
    // rule applies to positions outside positionCount is the engine's.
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
    // All three candidates take a single argument, so the number of arguments cannot tell them
    // apart and only the type can: a string, a shader or a material. The name is written twice, as
    // the key and as a template argument, and both must change together.
    L.AddFunction("New", lunex::Overloads<Material, "New", &MaterialOfShaderName, &MaterialOfShader, &MaterialCopy>);
    L.AddFunction("GetInt", lunex::Fn<&GetInt>);
    L.AddFunction("SetInt", lunex::Fn<&SetInt>);
    L.AddFunction("GetTextureOffset", lunex::Fn<&GetTextureOffset>);
    L.AddFunction("SetTextureOffset", lunex::Fn<&SetTextureOffset>);
    L.AddFunction("GetTextureScale", lunex::Fn<&GetTextureScale>);
    L.AddFunction("SetTextureScale", lunex::Fn<&SetTextureScale>);
    L.AddFunction("HasProperty", lunex::Fn<&HasProperty>);
    L.AddFunction("GetFloat", lunex::Fn<&GetFloat>);
    L.AddFunction("SetFloat", lunex::Fn<&SetFloat>);
    L.AddFunction("GetColor", lunex::Fn<&GetColorNamed>);
    L.AddFunction("SetColor", lunex::Fn<&SetColorNamed>);
    L.AddFunction("GetVector", lunex::Fn<&GetVector>);
    L.AddFunction("SetVector", lunex::Fn<&SetVector>);
    L.AddFunction("GetMatrix", lunex::Fn<&GetMatrix>);
    L.AddFunction("SetMatrix", lunex::Fn<&SetMatrix>);
    L.AddFunction("GetTexture", lunex::Fn<&GetTexture>);
    L.AddFunction("SetTexture", lunex::Fn<&SetTexture>);
    L.AddFunction("EnableKeyword", lunex::Fn<&EnableKeyword>);
    L.AddFunction("DisableKeyword", lunex::Fn<&DisableKeyword>);
    L.AddFunction("IsKeywordEnabled", lunex::Fn<&IsKeywordEnabled>);
    L.AddFunction("__eq", lunex::ObjectEq);
    L.AddFunction("__tostring", lunex::ToString);
    L.AddVariable("color", lunex::Getter<&Material::color>, lunex::Setter<&Material::SetMainColor>);
    L.AddVariable("shaderName", lunex::Getter<&Material::shaderName>, lunex::Setter<&Material::SetShaderName>);
    // Has no setter; scripts alter keywords one at a time with EnableKeyword and DisableKeyword.
    L.AddVariable("shaderKeywords", lunex::Getter<&Material::shaderKeywords>, nullptr);
    L.AddVariable("shader", lunex::Getter<&ShaderOf>, lunex::Setter<&SetShaderOf>);
    L.AddVariable("renderQueue", lunex::Getter<&Material::renderQueue>, lunex::Setter<&Material::SetRenderQueue>);
    L.AddVariable("mainTexture", lunex::Getter<&MainTexture>, lunex::Setter<&SetMainTexture>);
    L.AddVariable("mainTextureOffset", lunex::Getter<&Material::mainTextureOffset>,
                  lunex::Setter<&Material::SetMainTextureOffset>);
    L.AddVariable("mainTextureScale", lunex::Getter<&Material::mainTextureScale>,
                  lunex::Setter<&Material::SetMainTextureScale>);
    L.CloseClass();
}

void Engine_BoundsWrap::Register(lunex::LuaState& L) {
    // Bounds is opened through RecordInfo and without a base, unlike the engine objects, and no
    // __eq is registered for it.
    L.OpenClass(lunex::RecordInfo<Bounds>::Type());
    L.AddFunction("New", lunex::Fn<&NewBounds>);
    L.AddFunction("Contains", lunex::Fn<&BoundsContains>);
    L.AddFunction("Encapsulate", lunex::Fn<&Bounds::Encapsulate>);
    L.AddFunction("__tostring", lunex::ToString);
    // Getter and Setter receive the same member pointer here, which works because center and
    // extents are data members. The variables size, min and max have no setter, so scripts change
    // a box through these two or through Encapsulate.
    L.AddVariable("center", lunex::Getter<&Bounds::center>, lunex::Setter<&Bounds::center>);
    L.AddVariable("extents", lunex::Getter<&Bounds::extents>, lunex::Setter<&Bounds::extents>);
    L.AddVariable("size", lunex::Getter<&Bounds::size>, nullptr);
    L.AddVariable("min", lunex::Getter<&Bounds::min>, nullptr);
    L.AddVariable("max", lunex::Getter<&Bounds::max>, nullptr);
    L.CloseClass();
}

void Engine_RenderTextureWrap::Register(lunex::LuaState& L) {
    using T = RenderTexture;
    L.OpenClass(T::StaticType(), &engine::Texture::StaticType());
    // Here the candidates differ in argument count, three or four for New and two to four for
    // GetTemporary. Another form with the same count would have to be told apart by its argument
    // types.
    L.AddFunction("New", lunex::Overloads<T, "New", &NewTarget3, &NewTarget>);
    L.AddFunction("Create", lunex::Fn<&T::Create>);
    L.AddFunction("Release", lunex::Fn<&T::Release>);
    L.AddFunction("IsCreated", lunex::Fn<&T::IsCreated>);
    L.AddFunction("DiscardContents", lunex::Fn<&T::DiscardContents>);
    L.AddFunction("GetTemporary", lunex::Overloads<T, "GetTemporary", &Temporary2, &Temporary3, &Temporary>);
    L.AddFunction("ReleaseTemporary", lunex::Fn<&ReleaseTemporary>);
    // Called while the class is open, because the helper gets only L and so has no other way to
    // know which class to extend. It stands where other wrappers add __eq and __tostring by hand.
    bindings::CommonObject(L);
    // Neither accessor takes a self, so this variable concerns the class as a whole and not one
    // particular texture.
    L.AddVariable("active", lunex::Getter<&ActiveTarget>, lunex::Setter<&SetActiveTarget>);
    L.AddVariable("depth", lunex::Getter<&T::depth>, nullptr);
    L.AddVariable("format", lunex::Getter<&T::format>, nullptr);
    L.AddVariable("antiAliasing", lunex::Getter<&T::antiAliasing>, lunex::Setter<&T::SetAntiAliasing>);
    L.CloseClass();
}

void Engine_RenderTextureFormatWrap::Register(lunex::LuaState& L) {
    using F = RenderTextureFormat;
    // Values and names are matched by position: the second value, F::Depth, goes with the second
    // string, "Depth". Swapping two entries in only one of the lists would still compile but give
    // scripts the wrong constants, so edit both together. The same holds for the other enums
    // registered this way.
    bindings::Enum<F, F::ARGB32, F::Depth, F::ARGBHalf, F::Default>(L, {"ARGB32", "Depth", "ARGBHalf", "Default"});
}

void Engine_FilterModeWrap::Register(lunex::LuaState& L) {
    using F = engine::FilterMode;
    bindings::Enum<F, F::Point, F::Bilinear, F::Trilinear>(L, {"Point", "Bilinear", "Trilinear"});
}

void Engine_TextureFormatWrap::Register(lunex::LuaState& L) {
    using F = engine::TextureFormat;
    bindings::Enum<F, F::RGBA32, F::RGB24>(L, {"RGBA32", "RGB24"});
}

void Engine_CameraClearFlagsWrap::Register(lunex::LuaState& L) {
    using F = engine::CameraClearFlags;
    bindings::Enum<F, F::Skybox, F::SolidColor, F::Depth, F::Nothing>(L, {"Skybox", "SolidColor", "Depth", "Nothing"});
}

void Engine_DepthTextureModeWrap::Register(lunex::LuaState& L) {
    using F = engine::DepthTextureMode;
    bindings::Enum<F, F::None, F::Depth, F::DepthNormals, F::MotionVectors>(L, {"None", "Depth", "DepthNormals", "MotionVectors"});
}

void Engine_HideFlagsWrap::Register(lunex::LuaState& L) {
    using F = engine::HideFlags;
    // Nine values face nine names across the line breaks; a new flag has to go into the same
    // position in both lists.
    bindings::Enum<F, F::None, F::HideInHierarchy, F::HideInInspector, F::DontSaveInEditor, F::NotEditable, F::DontSaveInBuild,
                   F::DontUnloadUnusedAsset, F::DontSave, F::HideAndDontSave>(
        L, {"None", "HideInHierarchy", "HideInInspector", "DontSaveInEditor", "NotEditable", "DontSaveInBuild",
            "DontUnloadUnusedAsset", "DontSave", "HideAndDontSave"});
}

void Engine_GraphicsWrap::Register(lunex::LuaState& L) {
    L.OpenClass(GraphicsClass::StaticType());
    // GraphicsClass appears as the owner type in place of an engine class, since the three
    // functions are free functions. They take two, three and four arguments, so the count decides
    // between them.
    L.AddFunction("Blit", lunex::Overloads<GraphicsClass, "Blit", &Blit2, &Blit3, &Blit4>);
    L.AddFunction("BlitMultiTap", lunex::Fn<&BlitMultiTap>);
    L.CloseClass();
}

void Engine_SystemInfoWrap::Register(lunex::LuaState& L) {
    L.OpenClass(SystemInfoClass::StaticType());
    // A function and not a variable because the answer depends on the format asked about; the
    // other capabilities need no argument and are variables without setters.
    L.AddFunction("SupportsRenderTextureFormat", lunex::Fn<&FormatSupported>);
    L.AddVariable("supportsImageEffects", lunex::Getter<&ImageEffects>, nullptr);
    L.AddVariable("graphicsShaderLevel", lunex::Getter<&ShaderLevel>, nullptr);
    L.AddVariable("supportsComputeShaders", lunex::Getter<&ComputeShaders>, nullptr);
    L.CloseClass();
}

void Engine_LightWrap::Register(lunex::LuaState& L) {
    using T = engine::Light;
    L.OpenClass(T::StaticType(), &engine::Component::StaticType());
    L.AddFunction("__eq", lunex::ObjectEq);
    L.AddFunction("__tostring", lunex::ToString);
    L.AddVariable("intensity", lunex::Getter<&T::intensity>, lunex::Setter<&T::SetIntensity>);
    L.AddVariable("color", lunex::Getter<&T::color>, lunex::Setter<&T::SetColor>);
    L.CloseClass();
}

void Engine_FogModeWrap::Register(lunex::LuaState& L) {
    using F = engine::FogMode;
    bindings::Enum<F, F::Linear, F::Exponential, F::ExponentialSquared>(L, {"Linear", "Exponential", "ExponentialSquared"});
}

void Engine_RenderSettingsWrap::Register(lunex::LuaState& L) {
    using S = engine::RenderSettings;
    // The class opened is the tag type declared at the top, while the accessors come from
    // engine::RenderSettings. The fogMode variable uses the enum that Engine_FogModeWrap
    // registers.
    L.OpenClass(RenderSettingsClass::StaticType());
    L.AddVariable("fog", lunex::Getter<&S::fog>, lunex::Setter<&S::SetFog>);
    L.AddVariable("fogMode", lunex::Getter<&S::fogMode>, lunex::Setter<&S::SetFogMode>);
    L.AddVariable("fogStartDistance", lunex::Getter<&S::fogStartDistance>, lunex::Setter<&S::SetFogStartDistance>);
    L.AddVariable("fogEndDistance", lunex::Getter<&S::fogEndDistance>, lunex::Setter<&S::SetFogEndDistance>);
    L.AddVariable("fogDensity", lunex::Getter<&S::fogDensity>, lunex::Setter<&S::SetFogDensity>);
    L.AddVariable("fogColor", lunex::Getter<&S::fogColor>, lunex::Setter<&S::SetFogColor>);
    L.CloseClass();
}

void Engine_TestRenderWrap::Register(lunex::LuaState& L) {
    L.OpenClass(TestRenderClass::StaticType());
    // Script names and helper names differ in places, such as Count for LogCount, so look up the
    // helper here before renaming either side.
    L.AddFunction("Count", lunex::Fn<&LogCount>);
    L.AddFunction("TagOf", lunex::Fn<&TagOf>);
    L.AddFunction("DiscardCount", lunex::Fn<&DiscardCount>);
    L.AddFunction("SetImageEffectsSupported", lunex::Fn<&SetImageEffects>);
    L.AddFunction("SetFormatSupported", lunex::Fn<&SetFormatSupported>);
    L.AddFunction("SetShaderLevel", lunex::Fn<&SetShaderLevel>);
    L.AddFunction("SetComputeShadersSupported", lunex::Fn<&SetComputeShaders>);
    L.AddFunction("SetShaderSupported", lunex::Fn<&SetShaderSupported>);
    L.AddFunction("SetHdrOutput", lunex::Fn<&SetHdrOutput>);
    // The log is offered as variables with getters, so a script reads them without parentheses and
    // cannot assign to them.
    L.AddVariable("log", lunex::Getter<&LogText>, nullptr);
    L.AddVariable("json", lunex::Getter<&LogJson>, nullptr);
    L.AddVariable("liveTemporaries", lunex::Getter<&LiveTemporaries>, nullptr);
    L.CloseClass();
}
