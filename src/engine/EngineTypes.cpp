/*
 * Fills the type registry with the engine's own classes, so that a type name read from data can be
 * turned into a class without C++ having used that class first. The UI classes come from a list of
 * their own, which is run first; the rest are named one by one. The code keeps no state here: the
 * results live in the registry.
 */
#include "engine/EngineTypes.h"

#include "engine/Animation.h"
#include "engine/AnimationEvent.h"
#include "engine/Animator.h"
#include "engine/AssetBundle.h"
#include "engine/AssetBundleManifest.h"
#include "engine/AsyncOperation.h"
#include "engine/AudioClip.h"
#include "engine/AudioClipRequest.h"
#include "engine/AudioMixer.h"
#include "engine/AudioSource.h"
#include "engine/Camera.h"
#include "engine/Canvas.h"
#include "engine/Component.h"
#include "engine/DataAsset.h"
#include "engine/EventSystem.h"
#include "engine/Font.h"
#include "engine/Image.h"
#include "engine/Light.h"
#include "engine/Material.h"
#include "engine/MeshFilter.h"
#include "engine/NavMesh.h"
#include "engine/Object.h"
#include "engine/ParticleSystem.h"
#include "engine/PhysicsRaycaster.h"
#include "engine/PolygonCollider2D.h"
#include "engine/Prefab.h"
#include "engine/RectTransform.h"
#include "engine/Routine.h"
#include "engine/RenderTexture.h"
#include "engine/Renderer.h"
#include "engine/SceneObject.h"
#include "engine/Shader.h"
#include "engine/Sprite.h"
#include "engine/TextAsset.h"
#include "engine/Texture.h"
#include "engine/Transform.h"
#include "engine/Type.h"
#include "engine/VideoPlayer.h"
#include "engine/WebRequest.h"
#include "engine/ui/UiTypes.h"

namespace engine {

// A new engine class needs a line here and its header above; until then a look-up by name can miss
// it. Abstract bases and plain data classes belong here as well as components, since a look-up may
// ask for a base type.
void RegisterEngineTypes() {
    RegisterUiTypes();
    RegisterType<Object>();
    // DataAsset::FromJson accepts a type only when it derives from this one. The game's own data
    // asset types are not in this list and have to be registered before a bundle that names them
    // is read.
    RegisterType<DataAsset>();
    RegisterType<Component>();
    RegisterType<SceneObject>();
    RegisterType<Transform>();
    RegisterType<RectTransform>();
    RegisterType<Camera>();
    RegisterType<RenderTexture>();
    RegisterType<Canvas>();
    RegisterType<Image>();
    RegisterType<EventSystem>();
    RegisterType<Renderer>();
    RegisterType<MeshRenderer>();
    RegisterType<SpriteRenderer>();
    RegisterType<LineRenderer>();
    RegisterType<MeshFilter>();
    RegisterType<SkinnedMeshRenderer>();
    RegisterType<Light>();
    RegisterType<PolygonCollider2D>();
    RegisterType<NavMesh>();
    RegisterType<NavMeshPath>();
    RegisterType<PointerEventData>();
    RegisterType<GraphicRaycaster>();
    RegisterType<PhysicsRaycaster>();
    RegisterType<Animator>();
    RegisterType<RuntimeAnimatorController>();
    RegisterType<AnimationEvent>();
    RegisterType<AnimationClip>();
    RegisterType<Animation>();
    RegisterType<ParticleSystem>();
    RegisterType<AsyncOperation>();
    RegisterType<ScriptRoutine>();
    RegisterType<AssetBundle>();
    RegisterType<AssetBundleRequest>();
    RegisterType<AssetBundleCreateRequest>();
    RegisterType<AssetBundleManifest>();
    RegisterType<AudioClip>();
    RegisterType<AudioClipRequest>();
    RegisterType<AudioSource>();
    RegisterType<AudioMixer>();
    RegisterType<AudioMixerGroup>();
    RegisterType<VideoPlayer>();
    RegisterType<VideoClip>();
    RegisterType<Font>();
    RegisterType<Material>();
    RegisterType<Prefab>();
    RegisterType<Shader>();
    RegisterType<Sprite>();
    RegisterType<SpriteAtlas>();
    RegisterType<TextAsset>();
    RegisterType<Texture>();
    RegisterType<Texture2D>();
    RegisterType<WebForm>();
    RegisterType<WebRequest>();
    RegisterType<WebRequestAsyncOperation>();
}

}  // namespace engine
