/*
 * Keeps the latest error record and draws it in a draggable window. Add stores the record and
 * makes the window visible; OnGUI draws from that state every pass until the close button hides
 * it, and the next error shows it again.
 */
#include "activity/ShowErrorPanel.h"

#include "engine/Screen.h"
#include "engine/gui/Gui.h"

namespace com::quorrel::tessaly {

namespace {

// The first `count` characters of UTF-8 text (a character is cut whole or not at all).
std::string FirstCharacters(const std::string& text, std::size_t count) {
    // Steps over one lead byte and then its continuation bytes (10xxxxxx). For "aé", a count of 1
    // keeps 1 byte and a count of 2 keeps 3.
    std::size_t at = 0;
    for (std::size_t n = 0; at < text.size() && n < count; ++n) {
        ++at;
        while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) ++at;
    }
    return text.substr(0, at);
}

}  // namespace

void ShowErrorPanel::Awake() {
    const auto w = static_cast<float>(engine::Screen::width());
    const auto h = static_cast<float>(engine::Screen::height());
    // Centres the window: on a 1920x1080 screen it starts at (240, 135) and measures 1440x810.
    windowRect_ = {w * POS_COF, h * POS_COF, w * SIZE_COF, h * SIZE_COF};
    targetLog_.reset();
}

void ShowErrorPanel::Add(const Log& log) {
    if (log.level != Logger::ERROR) return;
    targetLog_ = log;
    visible_ = true;
}

void ShowErrorPanel::OnGUI() {
    using engine::GUI;
    using engine::GUILayout;
    if (!visible_) return;
    GUI::skin().label.fontSize = 18;
    const auto w = static_cast<float>(engine::Screen::width()) * SIZE_COF;
    const auto h = static_cast<float>(engine::Screen::height()) * SIZE_COF;
    // The returned rectangle is kept, so a drag carries over to the next pass.
    windowRect_ = GUILayout::Window(
        WINDOW_ID, windowRect_,
        [this](int id) {
            // A copy, so the centred alignment does not leak into the shared skin.
            engine::GUIStyle button = GUI::skin().button;
            button.alignment = engine::TextAnchor::MiddleCenter;
            GUILayout::BeginHorizontal();
            GUILayout::FlexibleSpace();
            if (GUILayout::Button("复制Log到剪贴板", button) && targetLog_) {
                // Copies the full message with its stack trace, while the label below is cut to
                // MAX_SHOWN characters.
                engine::GUIUtility::SetSystemCopyBuffer(targetLog_->message + "\n" + targetLog_->stackTrace);
            }
            if (GUILayout::Button("关闭LogGUI", button)) visible_ = false;
            GUILayout::EndHorizontal();
            if (targetLog_) {
                GUI::contentColor = LOG_TYPE_ERROR_COLOR;
                GUILayout::Label(FirstCharacters(targetLog_->message, MAX_SHOWN), {GUILayout::ExpandHeight(true)});
            }
            GUI::contentColor = engine::Color::White();
            GUI::DragWindow();
            (void)id;
        },
        "Console(请将日志截屏发送给对应的开发人员，发生错误时强制显示)", {GUILayout::Width(w), GUILayout::Height(h)});
}

}  // namespace com::quorrel::tessaly
