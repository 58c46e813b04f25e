#include "engine/ui/UiTypes.h"

#include "engine/Canvas.h"
#include "engine/Image.h"
#include "engine/Mesh.h"
#include "engine/RectTransform.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/CanvasRenderer.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/Layout.h"
#include "engine/ui/Mask.h"
#include "engine/ui/MeshEffect.h"
#include "engine/ui/Text.h"

namespace engine {

void RegisterUiTypes() {
    RegisterType<RectTransform>();
    RegisterType<Canvas>();
    RegisterType<CanvasGroup>();
    RegisterType<CanvasRenderer>();
    RegisterType<CanvasScaler>();
    RegisterType<Mesh>();
    RegisterType<Graphic>();
    RegisterType<MaskableGraphic>();
    RegisterType<Image>();
    RegisterType<RawImage>();
    RegisterType<Text>();
    RegisterType<Mask>();
    RegisterType<RectMask2D>();
    RegisterType<Shadow>();
    RegisterType<Outline>();
    RegisterType<LayoutElement>();
    RegisterType<HorizontalLayoutGroup>();
    RegisterType<VerticalLayoutGroup>();
    RegisterType<GridLayoutGroup>();
    RegisterType<ContentSizeFitter>();
}

}  // namespace engine
