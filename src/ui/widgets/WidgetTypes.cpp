#include "ui/widgets/WidgetTypes.h"

#include <nlohmann/json.hpp>

#include "engine/Type.h"
#include "engine/ui/UiDump.h"
#include "ui/widgets/TextLocalization.h"
#include "ui/widgets/UIGraphicText.h"
#include "ui/widgets/UIGraphicTextSprites.h"
#include "ui/widgets/UISpriteAsset.h"

namespace Kiv {

void RegisterWidgetTypes() {
    engine::RegisterType<UIGraphicText>();
    engine::RegisterType<TextLocalization>();
    engine::RegisterType<LocalizableText>();
    engine::RegisterType<TextGeneratorUtil>();
    engine::RegisterType<Framework::UISpriteAsset>();
    engine::RegisterType<Framework::UISpriteAnimation>();
    engine::RegisterType<TextImage>();
    engine::RegisterType<EmojiSpriteAsset>();
    engine::RegisterType<UIGraphicTextSprites>();
    // The dump shows what a rich text lays out: links rewritten into colour markup.
    static const bool described = [] {
        engine::UiDump::AddDescriber(UIGraphicText::StaticType(), [](const engine::Component& c, nlohmann::json& node) {
            node["text"] = static_cast<const UIGraphicText&>(c).outputText();
        });
        return true;
    }();
    (void)described;
}

}  // namespace Kiv
