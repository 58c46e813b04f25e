// A text element with two markups of its own over the text element's rich text: links
// ("<a href=value>text</a>", shown in the link colour with an underline, clickable) and sprite
// tags ("<quad name=a#b size=S width=W des=D />", a quad box the sprite layer draws into).
// The markup passes run whenever the text changes; positions are UTF-16 units over the UTF-8
// text, as the text generator indexes it. Main thread only.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/EventSystem.h"
#include "engine/ui/Text.h"
#include "ui/widgets/TextLocalization.h"
#include "ui/widgets/UIGraphicTextSprites.h"

namespace engine {
class CanvasRenderer;
}

namespace Kiv {

struct SpriteTagInfor {
    std::string name;
    int index = 0;
    engine::Vector2 size{};
    bool isButton = false;
    std::string des;
    bool isEmptySprite = true;
    engine::Rect boxe{};
    int Length = 0;
};

// One match of the markup patterns, in byte offsets of the searched text.
struct MarkupMatch {
    std::size_t begin = 0, end = 0;
    std::string_view group[4];
};

// The sprite-tag and link patterns, matched by hand with exactly the semantics of
// "<quad name=(.+?) size=(\d*\.?\d+%?) width=(\d*\.?\d+%?) des=(.+?) />" and
// "<a href=([^>\n\s]+)>(.*?)(</a>)" (lazy groups, the dot matching line breaks).
// Each returns every non-overlapping match in text order.
std::vector<MarkupMatch> MatchSpriteTags(std::string_view text);
std::vector<MarkupMatch> MatchLinks(std::string_view text);

class UIGraphicText : public FontInitText, public engine::IPointerClickHandler {
    KIV_TYPE(UIGraphicText, engine::Text, "UIGraphicText")

    struct HrefInfo {
        int startIndex = 0;
        int endIndex = 0;
        std::string name;
        std::vector<engine::Rect> boxes;
    };

    // Called with the link's href or the button tag's des value; `bound` listeners only.
    using ClickListener = std::function<void(const std::string& value)>;

    UIGraphicText();

    std::string HyperLinkTextColor = "#FF0000";
    std::string UnderlineColor = "#0000FF";
    float DynamicTagSwitchInterval = 0.2f;

    void AddClickListener(ClickListener listener) { clickListener_ = std::move(listener); }
    void RemoveClickListener() { clickListener_ = nullptr; }
    bool hasClickListener() const { return static_cast<bool>(clickListener_); }
    // Called with the centres and sizes of the reported sprite boxes, in the same order.
    using DrawSpriteListener =
        std::function<void(const std::vector<engine::Vector2>& centres, const std::vector<engine::Vector2>& sizes)>;
    void AddDrawSpriteListener(DrawSpriteListener listener) { drawSpriteListener_ = std::move(listener); }
    void RemoveDrawSpriteListener() { drawSpriteListener_ = nullptr; }
    bool hasDrawSpriteListener() const { return static_cast<bool>(drawSpriteListener_); }

    // Marks the mesh for rebuilding and runs the markup passes at once.
    void SetVerticesDirty() override;
    void OnPointerClick(engine::PointerEventData& eventData) override;
    // The dispatch for a point in the element's local rectangle coordinates.
    void DispatchClick(engine::Vector2 localPoint);

    // The text with links rewritten into colour markup; refills the link records.
    std::string GetOutputText();
    const std::string& outputText() const { return m_OutputText; }
    const std::vector<SpriteTagInfor>& listTagInfor() const { return listTagInfor_; }
    const std::vector<HrefInfo>& hrefInfos() const { return m_HrefInfos; }
    const std::vector<int>& animIndex() const { return m_AnimIndex; }
    const std::map<int, std::vector<SpriteTagInfor>>& animSpriteTag() const { return m_AnimSpriteTag; }
    const std::map<int, int>& animSpriteStep() const { return m_AnimSpriteStep; }
    // Placed sprites, one per placed tag: none before the first mesh pass.
    const std::optional<std::vector<InlineSpriteInfor>>& listSprite() const { return listSprite_; }
    const std::map<int, std::vector<InlineSpriteInfor>>& animSpriteInfo() const { return m_AnimSpriteInfo; }
    UIGraphicTextSprites* spriteGraphic() const { return m_spriteGraphic.Get(); }
    const engine::Mesh* spriteMesh() const { return m_spriteMesh.get(); }

    // The sprite layer: places the sprites over the mesh pass's processed vertices, builds the
    // sprite mesh for the child's renderer, and reports the empty boxes to the listener.
    void CalcQuadTag(const std::vector<engine::UIVertex>& vertices);
    void DrawSprite();
    void callOnDrawSprite();

    // Each layout property runs the font initialisation first (a TextLocalization next to the
    // element loads the font); the preferred sizes measure the output text.
    float preferredWidth() const override;
    float preferredHeight() const override;

    bool SetField(std::string_view name, const nlohmann::json& value) override;

protected:
    void OnEnable() override;
    void OnDestroy() override;
    void Update() override;
    void OnPopulateMesh(engine::VertexBuffer& buffer) override;

private:
    void RunTagPass();
    InlineSpriteInfor PlaceSprite(const SpriteTagInfor& rec, engine::Vector3 corner, bool withAtlas);
    void BuildLinkBoxes(const engine::VertexBuffer& buffer);
    void AddUnderlines(engine::VertexBuffer& buffer);

    std::string m_OutputText;
    std::vector<SpriteTagInfor> listTagInfor_;
    std::vector<int> m_AnimIndex;
    std::map<int, std::vector<SpriteTagInfor>> m_AnimSpriteTag;
    std::map<int, int> m_AnimSpriteStep;
    std::vector<HrefInfo> m_HrefInfos;
    std::optional<std::vector<InlineSpriteInfor>> listSprite_;
    std::map<int, std::vector<InlineSpriteInfor>> m_AnimSpriteInfo;
    engine::Ref<UIGraphicTextSprites> m_spriteGraphic;
    engine::Ref<engine::CanvasRenderer> m_spriteCanvasRenderer;
    std::unique_ptr<engine::Mesh> m_spriteMesh;
    // Resolved sprites by full name; lives as long as the element.
    std::map<std::string, engine::Ref<engine::Sprite>, std::less<>> m_nameToSpriteDict;
    std::vector<engine::Vector3> drawSpriteVertices;
    std::vector<engine::Vector4> drawSpriteUv;
    std::vector<int> drawSpriteTriangles;
    std::vector<engine::Vector2> emptySizes, emptyPoses;
    float fTime = 0;
    ClickListener clickListener_;
    DrawSpriteListener drawSpriteListener_;
    engine::TextGenerator underlineGenerator_;
    mutable engine::TextGenerator layoutGenerator_;
};

}  // namespace Kiv
