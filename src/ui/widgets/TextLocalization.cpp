/*
 * Loads a font resource by name and puts it on the neighbouring text element. Enabling, naming a
 * font and first measuring all lead to DoLoad, which makes a request only when there is a text
 * element, the name is marked dirty and the component counts as enabled. The answer arrives in
 * OnResLoaded, possibly before the request call returns, so state must be set before requesting.
 */
#include "ui/widgets/TextLocalization.h"

#include <nlohmann/json.hpp>

#include "engine/Font.h"
#include "engine/RectTransform.h"
#include "engine/SceneObject.h"
#include "resources/Resource.h"
#include "resources/ResourceCache.h"

namespace Kiv {

namespace {

// Built anew on each use from the same object and method, so that a removal names the same handler
// the request registered.
Framework::ResourceCache::CompleteHandler Handler(TextLocalization* self) {
    return Framework::ResourceCache::CompleteHandler(self, &TextLocalization::OnResLoaded);
}

}  // namespace

TextLocalization::~TextLocalization() {
    // A text element can start the load before this component ever woke; a component that never
    // woke gets no OnDestroy, and a handler still registered would call into freed memory.
    _load.CancelPending(Handler(this));
    _load.Release();
}

void TextLocalization::OnEnable() {
    CheckFont();
}

void TextLocalization::CheckFont() {
    _hasEnabled = true;
    DoLoad();
}

void TextLocalization::SetFont(std::string name) {
    _fontName = std::move(name);
    _isResDirty = true;
    DoLoad();
}

void TextLocalization::DoLoad() {
    // Looked up again while missing: a text element added after this component still counts.
    if (!_text) _text = engine::Ref<engine::Text>(sceneObject().GetComponent<engine::Text>());
    if (!_text || !_isResDirty || !_hasEnabled) return;
    // Cleared before the request so that enabling again does not load the same name twice; SetFont
    // or SetField marks it again.
    _isResDirty = false;
    if (Framework::ResourceCache::Exists() && !_fontName.empty()) {
        engine::Font* current = _text->font();
        // Recorded before the request because the handler may run inside it and compares against
        // this value; 0 stands for no font.
        _fontIdBeforeLoad = current != nullptr ? current->GetInstanceID() : 0;
        _load.Request(_fontName, Handler(this));
    } else {
        _load.Release();
        _load.CancelPending(Handler(this));
    }
}

void TextLocalization::OnResLoaded(std::shared_ptr<Framework::Resource> res) {
    _load.Completed();
    // The previous resource is let go whatever the outcome; a new reference is taken only after
    // the checks below pass.
    _load.Release();
    if (!_text) return;
    engine::Font* current = _text->font();
    // Something else set a font while this request was under way: it stays.
    if ((current != nullptr ? current->GetInstanceID() : 0) != _fontIdBeforeLoad) return;
    if (!res || !res->IsSuccess()) return;
    _load.Hold(res);
    engine::Ref<engine::Object> asset = res->GetMainAsset();
    if (auto* font = dynamic_cast<engine::Font*>(asset.Get())) _text->SetFont(font);
}

void TextLocalization::Clear() { DoClear(); }

void TextLocalization::DoClear() {
    _load.Release();
    _load.CancelPending(Handler(this));
    // Enabling again after a clear therefore loads nothing until a font name is set anew.
    _isResDirty = false;
}

void TextLocalization::OnDestroy() {
    // With this off, a SetFont arriving after destruction only stores the name and starts no load.
    _hasEnabled = false;
    Clear();
}

bool TextLocalization::SetField(std::string_view name, const nlohmann::json& value) {
    if (name == "_fontName") {
        if (!value.is_string()) return false;
        _fontName = value.get<std::string>();
        // Only marks the name; the load waits for the next DoLoad, normally on enabling.
        _isResDirty = true;
        return true;
    }
    return engine::Component::SetField(name, value);
}

void InitLocalizedFont(engine::Text& text, bool& tried) {
    if (tried) return;
    // Set before the checks, so an element that already has a font, or has no TextLocalization
    // beside it, is not examined again.
    tried = true;
    if (text.font() != nullptr) return;
    if (auto* loc = text.sceneObject().GetComponent<TextLocalization>()) loc->CheckFont();
}

void LocalizableText::OnEnable() {
    // Must come before the base call, so that a font already loaded is set by the time the element
    // is enabled.
    TryInitFont();
    engine::Text::OnEnable();
}

// Whichever measuring getter is called first runs the initialisation; the others then find the
// flag set and go straight to the base.
float FontInitText::minWidth() const {
    TryInitFont();
    return engine::Text::minWidth();
}
float FontInitText::preferredWidth() const {
    TryInitFont();
    return engine::Text::preferredWidth();
}
float FontInitText::flexibleWidth() const {
    TryInitFont();
    return engine::Text::flexibleWidth();
}
float FontInitText::minHeight() const {
    TryInitFont();
    return engine::Text::minHeight();
}
float FontInitText::preferredHeight() const {
    TryInitFont();
    return engine::Text::preferredHeight();
}
float FontInitText::flexibleHeight() const {
    TryInitFont();
    return engine::Text::flexibleHeight();
}

float TextGeneratorUtil::GetPreferredWidth(const std::string& text, engine::Text* element) {
    if (element == nullptr) return 0;
    const auto settings = element->GetGenerationSettings(element->rectTransform()->sizeDelta());
    return element->cachedTextGeneratorForLayout().GetPreferredWidth(text, settings);
}

float TextGeneratorUtil::GetPreferredHeight(const std::string& text, engine::Text* element) {
    if (element == nullptr) return 0;
    const auto settings = element->GetGenerationSettings(element->rectTransform()->sizeDelta());
    return element->cachedTextGeneratorForLayout().GetPreferredHeight(text, settings);
}

}  // namespace Kiv
