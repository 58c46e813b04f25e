/*
 * Registers the classes a user interface is built from by calling RegisterType once for each:
 * canvas and renderer types, graphics, masks, mesh effects, layout groups, controls and their
 * events. The calls run straight through with no condition, argument or result, so the whole
 * effect lies in the registry behind RegisterType. Nothing is stored here.
 */
#include "engine/ui/UiTypes.h"

#include "engine/Canvas.h"
#include "engine/Image.h"
#include "engine/Mesh.h"
#include "engine/RectTransform.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/CanvasRenderer.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Layout.h"
#include "engine/ui/Mask.h"
#include "engine/ui/MeshEffect.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/UIEvent.h"
#include "engine/ui/UIBehaviour.h"
#include "engine/ui/VertexBuffer.h"

namespace engine {

// A class that is absent from this list is not registered by this call, so a new control needs its
// header included above and a line of its own here.
void RegisterUiTypes() {
    RegisterType<UIBehaviour>();
    RegisterType<RectTransform>();
    RegisterType<Canvas>();
    RegisterType<CanvasGroup>();
    RegisterType<CanvasRenderer>();
    RegisterType<CanvasScaler>();
    RegisterType<Mesh>();
    // VertexBuffer derives straight from Typed, and its KIV_TYPE line gives the name
    // Engine.UI.VertexHelper, which differs from the C++ class name.
    RegisterType<VertexBuffer>();
    RegisterType<Graphic>();
    RegisterType<MaskableGraphic>();
    RegisterType<Image>();
    RegisterType<RawImage>();
    RegisterType<Text>();
    RegisterType<MaskBase>();
    RegisterType<Mask>();
    RegisterType<RectMask2D>();
    RegisterType<BaseMeshEffect>();
    RegisterType<Shadow>();
    RegisterType<Outline>();
    RegisterType<LayoutElement>();
    RegisterType<LayoutGroup>();
    RegisterType<HorizontalOrVerticalLayoutGroup>();
    RegisterType<HorizontalLayoutGroup>();
    RegisterType<VerticalLayoutGroup>();
    RegisterType<GridLayoutGroup>();
    RegisterType<ContentSizeFitter>();
    RegisterType<Selectable>();
    RegisterType<Button>();
    RegisterType<Toggle>();
    RegisterType<ToggleGroup>();
    RegisterType<Slider>();
    RegisterType<InputField>();
    RegisterType<ScrollRect>();
    RegisterType<UIEventBase>();
    RegisterType<ButtonClickedEvent>();
    RegisterType<ToggleEvent>();
    RegisterType<SliderEvent>();
    RegisterType<ScrollRectEvent>();
    RegisterType<InputFieldEvent>();
}

}  // namespace engine
