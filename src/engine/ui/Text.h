// The text element: a string laid out by the text generator inside its rectangle. Positions come
// from the generator in pixels and are divided by the pixels per unit (the canvas's scale
// factor). Rich text (colour, size, bold and italic tags, quad boxes) is markup: it takes its
// place in the vertex list and draws nothing. Without a font nothing is drawn. Main thread only.
#pragma once

#include <string>

#include "engine/Font.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Layout.h"
#include "engine/ui/TextGenerator.h"

namespace engine {

class Text : public MaskableGraphic, public ILayoutElement {
    KIV_TYPE(Text, MaskableGraphic, "Engine.UI.Text")

    Text();

    // UTF-8.
    const std::string& text() const { return text_; }
    virtual void SetText(std::string value);
    Font* font() const { return font_.Get(); }
    void SetFont(Font* f);
    int fontSize() const { return fontSize_; }
    void SetFontSize(int v);  // 0 to 1000
    FontStyle fontStyle() const { return fontStyle_; }
    void SetFontStyle(FontStyle v);
    float lineSpacing() const { return lineSpacing_; }
    void SetLineSpacing(float v);
    bool supportRichText() const { return richText_; }
    void SetSupportRichText(bool v);
    TextAnchor alignment() const { return alignment_; }
    void SetAlignment(TextAnchor v);
    bool alignByGeometry() const { return alignByGeometry_; }
    void SetAlignByGeometry(bool v);
    HorizontalWrapMode horizontalOverflow() const { return horizontalOverflow_; }
    void SetHorizontalOverflow(HorizontalWrapMode v);
    VerticalWrapMode verticalOverflow() const { return verticalOverflow_; }
    void SetVerticalOverflow(VerticalWrapMode v);

    // Pixels per local unit: the root canvas's scale factor, 1 without a canvas.
    float pixelsPerUnit() const;
    // The settings for laying the text out in an area of `extents` local units.
    TextGenerationSettings GetGenerationSettings(Vector2 extents) const;
    // The generator of the last mesh, and one for layout queries.
    TextGenerator& cachedTextGenerator() { return generator_; }
    TextGenerator& cachedTextGeneratorForLayout() { return layoutGenerator_; }

    // The font every text gets from a scene that names "builtin": a stand-in with no glyph data.
    static Font* BuiltinFont();

    // Layout element: the preferred width of the unwrapped text, the preferred height of the text
    // wrapped to the rectangle's width; no minimum, no flexibility.
    float minWidth() const override { return 0; }
    float preferredWidth() const override;
    float flexibleWidth() const override { return -1; }
    float minHeight() const override { return 0; }
    float preferredHeight() const override;
    float flexibleHeight() const override { return -1; }

    // "text" (string), "font" ("builtin" or the name of a loaded font), "fontSize",
    // "fontStyle", "alignment", "horizontalOverflow", "verticalOverflow" (integers),
    // "lineSpacing" (number), "richText", "alignByGeometry" (booleans); the rest goes to
    // MaskableGraphic.
    bool SetField(std::string_view name, const nlohmann::json& value) override;

protected:
    void OnPopulateMesh(VertexBuffer& buffer) override;

private:
    std::string text_;
    Ref<Font> font_;
    int fontSize_ = 14;
    FontStyle fontStyle_ = FontStyle::Normal;
    float lineSpacing_ = 1.0f;
    bool richText_ = true;
    TextAnchor alignment_ = TextAnchor::UpperLeft;
    bool alignByGeometry_ = false;
    HorizontalWrapMode horizontalOverflow_ = HorizontalWrapMode::Wrap;
    VerticalWrapMode verticalOverflow_ = VerticalWrapMode::Truncate;
    TextGenerator generator_;
    mutable TextGenerator layoutGenerator_;
};

}  // namespace engine
