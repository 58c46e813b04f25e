/*
 * Gives the engine its knowledge of the widgets: a registration call for each widget class, and
 * small functions that write a widget's state into a UI dump node. Type registration ends by
 * adding those functions, and they can also be added alone beforehand. A static flag shared by
 * both routes keeps them from being added twice.
 */
#include "ui/widgets/WidgetTypes.h"

#include <nlohmann/json.hpp>

#include "engine/Type.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/UiDump.h"
#include "ui/widgets/ButtonAdapter.h"
#include "ui/widgets/ButtonWithChild.h"
#include "ui/widgets/CSTweenUtils.h"
#include "ui/widgets/ContentSizeImmediate.h"
#include "ui/widgets/GlobalTouchTrigger.h"
#include "ui/widgets/GuideHighlightMask.h"
#include "ui/widgets/InputFieldAdapter.h"
#include "ui/widgets/KanvoTextJumper.h"
#include "ui/widgets/MultiClickTrigger.h"
#include "ui/widgets/ScreenAdapters.h"
#include "ui/widgets/ScrollRectAdapter.h"
#include "ui/widgets/SliderAdapter.h"
#include "ui/widgets/TextLocalization.h"
#include "ui/widgets/ThreeDTouchTrigger.h"
#include "ui/widgets/ToggleAdapter.h"
#include "ui/widgets/ToggleAdapterEx.h"
#include "ui/widgets/ToggleEx.h"
#include "ui/widgets/UIClickTrigger.h"
#include "ui/widgets/UIDragTrigger.h"
#include "ui/widgets/UIGraphicText.h"
#include "ui/widgets/UIGraphicTextSprites.h"
#include "ui/widgets/UIGlobalTouchTrigger.h"
#include "ui/widgets/UILongPressTrigger.h"
#include "ui/widgets/UISpriteAsset.h"
#include "ui/widgets/UISwitch.h"
#include "ui/widgets/UITabGroup.h"
#include "ui/widgets/VirtualJoystick.h"

namespace Kiv {

using namespace Framework;

void RegisterWidgetDescribers() {
    // The initialiser of a function-local static runs on the first call alone, and the language
    // makes other threads wait for it. Later calls find the flag set and add nothing.
    static const bool once = [] {
        engine::UiDump::AddDescriber(engine::Toggle::StaticType(), [](const engine::Component& c, nlohmann::json& node) {
            // The cast is unchecked here and in the describers below: each relies on being called
            // with a component of the type it was added for. A describer added under the wrong
            // type would read another class's memory.
            node["on"] = static_cast<const engine::Toggle&>(c).isOn();
        });
        engine::UiDump::AddDescriber(UISwitch::StaticType(), [](const engine::Component& c, nlohmann::json& node) {
            node["switch"] = static_cast<const UISwitch&>(c).GetValue();
        });
        engine::UiDump::AddDescriber(UITabGroup::StaticType(), [](const engine::Component& c, nlohmann::json& node) {
            // The tab group's index starts at -1, so a dump can show -1 while no tab is selected.
            node["selected"] = static_cast<const UITabGroup&>(c).CurSelectIndex();
        });
        // What a rich text lays out: links rewritten into colour markup.
        engine::UiDump::AddDescriber(UIGraphicText::StaticType(), [](const engine::Component& c, nlohmann::json& node) {
            node["text"] = static_cast<const UIGraphicText&>(c).outputText();
        });
        // The value carries no result; it gives the static something to hold, so that the lambda
        // runs as its initialiser.
        return true;
    }();
    (void)once;
}

// Registration is a template call per class, so a new widget needs its own line here as well as
// its include above.
void RegisterWidgetTypes() {
    engine::RegisterType<UIClickTrigger>();
    engine::RegisterType<UIDragTrigger>();
    engine::RegisterType<UILongPressTrigger>();
    engine::RegisterType<UIGlobalTouchTrigger>();
    engine::RegisterType<ButtonAdapter>();
    engine::RegisterType<ScrollRectAdapter>();
    engine::RegisterType<SliderAdapter>();
    engine::RegisterType<ToggleAdapter>();
    engine::RegisterType<InputFieldAdapter>();
    engine::RegisterType<ContentSizeImmediate>();
    engine::RegisterType<ToggleEx>();
    engine::RegisterType<ToggleAdapterEx>();
    engine::RegisterType<UISwitch>();
    engine::RegisterType<UITabGroup>();
    engine::RegisterType<Core::ButtonWithChild>();
    engine::RegisterType<CSTweenUtils>();
    engine::RegisterType<GlobalTouchTrigger>();
    engine::RegisterType<GuideHighlightMask>();
    engine::RegisterType<MultiClickTrigger>();
    engine::RegisterType<ThreeDTouchTrigger>();
    engine::RegisterType<KanvoTextJumper>();
    engine::RegisterType<KanvoInputFieldValidate>();
    // The joystick classes are declared in the global namespace, which the leading :: names
    // directly.
    engine::RegisterType<::VirtualJoystick>();
    engine::RegisterType<::ClickToShowJoystick>();
    engine::RegisterType<AutoAdapterFringeDevice>();
    engine::RegisterType<AutoScreenScaler>();
    engine::RegisterType<BgImgAdapter>();
    engine::RegisterType<UIGraphicText>();
    engine::RegisterType<TextLocalization>();
    engine::RegisterType<LocalizableText>();
    engine::RegisterType<TextGeneratorUtil>();
    engine::RegisterType<Framework::UISpriteAsset>();
    engine::RegisterType<Framework::UISpriteAnimation>();
    engine::RegisterType<TextImage>();
    engine::RegisterType<EmojiSpriteAsset>();
    engine::RegisterType<UIGraphicTextSprites>();
    // Harmless after an earlier direct call, because the static flag inside skips the second
    // round.
    RegisterWidgetDescribers();
}

}  // namespace Kiv
