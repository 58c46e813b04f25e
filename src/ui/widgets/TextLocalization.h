// Fonts given at run time. A text element saved without a font gets it as a resource of the
// game's packages: TextLocalization, placed next to the element, loads the font resource its
// `_fontName` names (the registry maps the path to the current language's variant) and sets it.
// LocalizableText asks for that load before it is first enabled or measured, so a font already
// loaded is in place before the first layout. TextGeneratorUtil measures any string with a text
// element's settings. Main thread only; completions arrive on the main thread.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "engine/Object.h"
#include "engine/ui/Text.h"
#include "ui/widgets/ResourceHold.h"

namespace Framework {
class Resource;
}

namespace Kiv {

class TextLocalization : public engine::Component {
    KIV_TYPE(TextLocalization, engine::Component, "Kiv.TextLocalization")

    TextLocalization() = default;
    ~TextLocalization() override;

    const std::string& fontName() const { return _fontName; }
    // Stores the name and loads it at once (once the component has been enabled or checked).
    void SetFont(std::string name);
    // Marks the component enabled and starts the font load.
    void CheckFont();
    void DoLoad();
    void OnResLoaded(std::shared_ptr<Framework::Resource> res);
    void Clear();
    void DoClear();

    bool hasEnabled() const { return _hasEnabled; }
    bool isLoading() const { return _load.isLoading(); }

    // "_fontName" (string).
    bool SetField(std::string_view name, const nlohmann::json& value) override;

protected:
    void OnEnable() override;
    void OnDestroy() override;

private:
    std::string _fontName;
    bool _hasEnabled = false;
    engine::Ref<engine::Text> _text;
    int _fontIdBeforeLoad = 0;
    bool _isResDirty = true;
    ResourceHold _load;  // the request under way and the font resource held
};

// Runs a text element's font initialisation once: when it has no font and its object carries a
// TextLocalization, that component is marked enabled and starts its load.
void InitLocalizedFont(engine::Text& text, bool& tried);

// A text element whose measuring first runs the font initialisation, so that a run-time font
// already loaded is what the layout measures with.
class FontInitText : public engine::Text {
public:
    float minWidth() const override;
    float preferredWidth() const override;
    float flexibleWidth() const override;
    float minHeight() const override;
    float preferredHeight() const override;
    float flexibleHeight() const override;
    void TryInitFont() const { InitLocalizedFont(const_cast<FontInitText&>(*this), _hasInit); }

private:
    mutable bool _hasInit = false;
};

class LocalizableText : public FontInitText {
    KIV_TYPE(LocalizableText, engine::Text, "Kiv.LocalizableText")

protected:
    void OnEnable() override;
};

class TextGeneratorUtil : public engine::Typed {
    KIV_TYPE(TextGeneratorUtil, engine::Typed, "TextGeneratorUtil")

    // The string's preferred size with the element's settings for an area of its size delta, in
    // the layout's pixels; 0 without an element.
    static float GetPreferredWidth(const std::string& text, engine::Text* element);
    static float GetPreferredHeight(const std::string& text, engine::Text* element);
};

}  // namespace Kiv
