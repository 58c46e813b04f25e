/*
 * Publishes three script classes, one Register call each, and opens and closes the class around
 * its entries. The small functions in the unnamed namespace turn member calls into plain functions
 * that take the object first, so their addresses can be handed to the binding templates. The cache
 * class is opened with the singleton instantiation as its base, and that base carries Instance and
 * Exists.
 */
#include "presentation/PhotoProducerWrap.h"

#include "bindings/EngineRenderWrap.h"
#include "lunex/Wrap.h"

namespace {

using Framework::PhotoProducer;
using Framework::PhotoProducerCache;
using Base = Framework::Singleton<PhotoProducerCache>;

// The singleton hands out a reference; its address is passed on because the getter exposes an
// object pointer.
PhotoProducerCache* Instance() { return &PhotoProducerCache::Instance(); }
bool Exists() { return PhotoProducerCache::Exists(); }

engine::SceneObject* ProducerContainer(PhotoProducer& self) { return self.producerContainer(); }
engine::SceneObject* TargetContainer(PhotoProducer& self) { return self.targetContainer(); }
engine::Camera* RtCamera(PhotoProducer& self) { return self.rtCamera(); }
engine::RenderTexture* RenderTexture(PhotoProducer& self) { return self.renderTexture(); }
std::string RigText(PhotoProducer& self) { return self.ToString(); }

// The rig comes back as a shared_ptr, so the caller receives a share of its ownership, and Return
// takes the same kind of pointer.
std::shared_ptr<PhotoProducer> Fetch(PhotoProducerCache& self, int width, int height) { return self.Fetch(width, height); }
void Return(PhotoProducerCache& self, std::shared_ptr<PhotoProducer> producer) { self.Return(producer); }
void SetPhotoMaterial(PhotoProducerCache& self, engine::Material* material) { self.SetPhotoMaterial(material); }
engine::Material* GetPhotoMaterial(PhotoProducerCache& self) { return self.GetPhotoMaterial(); }
std::string CacheText(PhotoProducerCache& self) { return self.ToString(); }

}  // namespace

void Framework_PhotoProducerWrap::Register(lunex::LuaState& L) {
    using T = PhotoProducer;
    L.OpenClass(T::StaticType());
    // The argument types must stay in the order of PhotoProducer's constructor: four integers, the
    // texture format, then one more integer.
    L.AddFunction("New", lunex::Ctor<T, lunex::Args<int, int, int, int, engine::RenderTextureFormat, int>>);
    L.AddFunction("Dispose", lunex::Fn<&T::Dispose>);
    L.AddFunction("__tostring", lunex::Fn<&RigText>);
    // The null stands in the setter's place here and in the next three lines, so these variables
    // are registered with a getter alone.
    L.AddVariable("producerContainer", lunex::Getter<&ProducerContainer>, nullptr);
    L.AddVariable("targetContainer", lunex::Getter<&TargetContainer>, nullptr);
    L.AddVariable("rtCamera", lunex::Getter<&RtCamera>, nullptr);
    L.AddVariable("renderTexture", lunex::Getter<&RenderTexture>, nullptr);
    L.CloseClass();
}

void Framework_PhotoProducerCacheWrap::Register(lunex::LuaState& L) {
    using T = PhotoProducerCache;
    L.OpenClass(T::StaticType(), &Base::StaticType());
    L.AddFunction("New", lunex::Ctor<T>);
    L.AddFunction("SetAALevel", lunex::Fn<&T::SetAALevel>);
    L.AddFunction("SetCullingLayer", lunex::Fn<&T::SetCullingLayer>);
    L.AddFunction("GetCullingLayer", lunex::Fn<&T::GetCullingLayer>);
    L.AddFunction("SetRenderTextureDepth", lunex::Fn<&T::SetRenderTextureDepth>);
    L.AddFunction("SetRenderTextureFormat", lunex::Fn<&T::SetRenderTextureFormat>);
    L.AddFunction("SetCapacity", lunex::Fn<&T::SetCapacity>);
    L.AddFunction("SetPhotoMaterial", lunex::Fn<&SetPhotoMaterial>);
    L.AddFunction("GetPhotoMaterial", lunex::Fn<&GetPhotoMaterial>);
    L.AddFunction("Fetch", lunex::Fn<&Fetch>);
    L.AddFunction("Return", lunex::Fn<&Return>);
    L.AddFunction("__tostring", lunex::Fn<&CacheText>);
    L.CloseClass();
}

void Framework_Singleton_Framework_PhotoProducerCacheWrap::Register(lunex::LuaState& L) {
    // The class name is spelled out here, while the two classes above are opened without one.
    L.OpenClass(Base::StaticType(), &engine::Typed::StaticType(), "Singleton_Framework_PhotoProducerCache");
    L.AddFunction("__tostring", lunex::ToString);
    L.AddVariable("Exists", lunex::Getter<&Exists>, nullptr);
    L.AddVariable("Instance", lunex::Getter<&Instance>, nullptr);
    L.CloseClass();
}
