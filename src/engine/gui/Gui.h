// The engine's immediate-mode interface, headless: once a frame, after late update, every active
// component's OnGUI runs (the GUI pass). Controls called during the pass are laid out and recorded
// instead of drawn; a button answers true in the pass after a test pressed it; a movable window
// keeps the position a test dragged it to.
//
//   void OnGUI() override {
//       GUILayout::BeginHorizontal();
//       GUILayout::FlexibleSpace();
//       if (GUILayout::Button("Close")) visible = false;
//       GUILayout::EndHorizontal();
//   }
//
// Coordinates are GUI pixels from the screen's top-left corner. Text has no glyphs: every
// character (code point) advances fontSize / 2 pixels and a line is fontSize * 1.2 pixels high,
// rounded up (see GUIStyle::CalcHeight). Main thread only.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Math.h"
#include "engine/ui/Layout.h"

namespace engine {

// How a control lays out and shows its text.
struct GUIStyle {
    RectOffset padding;
    int fontSize = 0;  // 0: the skin's default font size (14)
    Color textColor = Color::White();
    TextAnchor alignment = TextAnchor::UpperLeft;
    bool wordWrap = false;
    float fixedWidth = 0;   // 0: from the content
    float fixedHeight = 0;  // 0: from the content

    static constexpr int kDefaultFontSize = 14;
    int EffectiveFontSize() const { return fontSize > 0 ? fontSize : kDefaultFontSize; }
    // One line: ceil(font size * 1.2).
    float LineHeight() const;
    // Width of the text's longest line plus the horizontal padding.
    float CalcWidth(std::string_view text) const;
    // Lines times the line height plus the vertical padding. The lines are the text's '\n'
    // lines; with wordWrap each is broken into pieces that fit `width` minus the padding.
    float CalcHeight(std::string_view text, float width) const;
};

// The styles of the standard controls.
struct GUISkin {
    GUIStyle box, button, label, toggle, window, textField, verticalScrollbar, verticalScrollbarThumb;
    GUISkin();
};

// Size hints for GUILayout controls.
struct GUILayoutOption {
    enum class Kind { Width, Height, MinWidth, MinHeight, ExpandWidth, ExpandHeight };
    Kind kind;
    float value;
};

// One control of a pass as recorded.
struct GuiControl {
    std::string kind;  // "Button", "Label", "Box", "Toggle", "Window", "ScrollView", "Space"
    std::string text;
    Rect rect;         // in screen GUI pixels
    Color color;       // the content colour times the style's text colour
    int fontSize = 0;
    int windowId = 0;  // the window the control lies in; 0 outside windows
    bool value = false;  // a toggle's state after the pass
};

class GUI {
public:
    GUI() = delete;

    static GUISkin& skin();
    // Multiplies the text colour of the controls that follow; white at the start of every pass.
    static Color contentColor;

    static bool Button(const Rect& rect, std::string_view text);
    static bool Button(const Rect& rect, std::string_view text, const GUIStyle& style);
    static void Box(const Rect& rect, std::string_view text);
    static void Box(const Rect& rect, std::string_view text, const GUIStyle& style);
    static void Label(const Rect& rect, std::string_view text);
    static void Label(const Rect& rect, std::string_view text, const GUIStyle& style);
    static bool Toggle(const Rect& rect, bool value, std::string_view text);

    // A movable window: `content` runs with the id inside it; the result is the window's rect,
    // moved by whatever a test dragged it by since the last pass (when the content called
    // DragWindow).
    using WindowFunction = std::function<void(int id)>;
    static Rect Window(int id, const Rect& rect, const WindowFunction& content, std::string_view title);
    // Inside a window's content: the window can be dragged (by its whole area).
    static void DragWindow();

    // Bookkeeping for the pass (the player calls these).
    static void BeginPass();
    static void EndPass();
};

class GUILayout {
public:
    GUILayout() = delete;

    using Options = std::vector<GUILayoutOption>;
    static GUILayoutOption Width(float w) { return {GUILayoutOption::Kind::Width, w}; }
    static GUILayoutOption Height(float h) { return {GUILayoutOption::Kind::Height, h}; }
    static GUILayoutOption ExpandHeight(bool e) { return {GUILayoutOption::Kind::ExpandHeight, e ? 1.f : 0.f}; }
    static GUILayoutOption ExpandWidth(bool e) { return {GUILayoutOption::Kind::ExpandWidth, e ? 1.f : 0.f}; }

    static bool Button(std::string_view text, const Options& options = {});
    static bool Button(std::string_view text, const GUIStyle& style, const Options& options = {});
    static void Label(std::string_view text, const Options& options = {});
    static void Label(std::string_view text, const GUIStyle& style, const Options& options = {});
    static void Box(std::string_view text, const Options& options = {});
    static bool Toggle(bool value, std::string_view text, const Options& options = {});
    // In a horizontal row: the row's spare width, shared among its flexible spaces.
    static void FlexibleSpace();
    static void Space(float pixels);

    static void BeginHorizontal(const Options& options = {});
    static void EndHorizontal();
    static void BeginVertical(const Options& options = {});
    static void EndVertical();
    // A vertical area of the given (or remaining) size whose content starts `position` higher.
    static Vector2 BeginScrollView(Vector2 position, const Options& options = {});
    static void EndScrollView();
    // The laid-out version of GUI::Window; width and height from the options, else the rect's.
    static Rect Window(int id, const Rect& rect, const GUI::WindowFunction& content, std::string_view title,
                       const Options& options = {});
    // An area at a fixed rectangle in which layout starts again.
    static void BeginArea(const Rect& rect);
    static void EndArea();
};

class GUIUtility {
public:
    GUIUtility() = delete;
    // The system clipboard.
    static std::string systemCopyBuffer();
    static void SetSystemCopyBuffer(std::string text);
};

// What tests and tools see of the GUI.
class GuiTestControl {
public:
    GuiTestControl() = delete;
    // The next pass answers true for the first button (or flips the first toggle) whose text is
    // `label` (the text up to a first '\n' also matches); false when none was drawn then.
    static void Press(std::string label);
    // Whether the last queued press found its control.
    static bool LastPressFound();
    // The window moves by `delta` in the next pass that draws it with DragWindow.
    static void DragWindow(int id, Vector2 delta);
    // The controls of the last finished pass, in drawing order.
    static const std::vector<GuiControl>& LastPass();
    static int PassCount();
    // "GUI pass N" and one line a control ("Button "Close" [x, y, w, h]"); empty when no control
    // was drawn in the last pass.
    static std::string Dump();
    static void Reset();
};

}  // namespace engine
