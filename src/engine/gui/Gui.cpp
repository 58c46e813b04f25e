/*
 * Runs an immediate-mode GUI that paints nothing: each control call adds a GuiControl with its
 * final rectangle to a list, and the GuiTestControl functions read that list and feed in presses
 * and drags. A pass runs from BeginPass to EndPass, which publishes the recorded list as the last
 * one. GUILayout calls work out a rectangle from a stack of frames and hand it to the matching GUI
 * call, while GUI calls take the rectangle as given. All of this shares one static State, so Begin
 * and End calls must nest properly within a pass.
 */
#include "engine/gui/Gui.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

#include "engine/Debug.h"
#include "engine/Screen.h"

namespace engine {

namespace {

// Code points of UTF-8 text (a stray continuation byte counts as one).
int CodePoints(std::string_view text) {
    int n = 0;
    // Counts the bytes that do not have the form 10xxxxxx, so the two-byte "é" (C3 A9) adds 1.
    for (unsigned char c : text) n += (c & 0xC0) != 0x80;
    return n;
}

// The views point into `text` and live only as long as it does. There is at least one line: empty
// text gives one empty line, and "a\n" gives "a" and an empty line.
std::vector<std::string_view> Lines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (true) {
        const std::size_t nl = text.find('\n', start);
        lines.push_back(text.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start));
        if (nl == std::string_view::npos) break;
        start = nl + 1;
    }
    return lines;
}

// One open layout group. Controls are placed at `cursor` along the main axis, and the final
// `cursor` and `extent` give the size that EndFrame reports to the parent.
struct Frame {
    bool horizontal = false;
    Rect area;          // where the frame's content goes; a height of 0 means "unbounded"
    float cursor = 0;   // next x (horizontal) or y (vertical), relative to the area
    float extent = 0;   // the other axis: tallest control of a row, widest of a column
    // Index into State::controls of the first control recorded inside this frame, where EndFrame
    // starts when it shifts controls for flexible spaces.
    std::size_t firstControl = 0;
    std::vector<std::size_t> flexMarks;  // control index at each flexible space
};

struct Window {
    int id = 0;
    bool draggable = false;
};

// `controls` fills up during a pass and `last` holds the finished one, so readers never see a
// half-recorded pass.
struct State {
    std::vector<GuiControl> controls;
    std::vector<GuiControl> last;
    std::vector<Frame> frames;
    std::vector<Window> windows;
    // A press waits in `queuedPress` until BeginPass makes it active, so one queued in the middle
    // of a pass takes effect in the next.
    std::optional<std::string> queuedPress, activePress;
    bool pressFound = false;
    bool lastPressFound = false;
    std::map<int, Vector2> queuedDrags;
    std::string clipboard;
    int passes = 0;
};

State& S() {
    static State state;
    return state;
}

int CurrentWindow() { return S().windows.empty() ? 0 : S().windows.back().id; }

// The label may be the whole text or just its first line: "Save" matches a button reading
// "Save\nslot 1".
bool Matches(std::string_view text, const std::string& label) {
    if (text == label) return true;
    const std::size_t nl = text.find('\n');
    return nl != std::string_view::npos && text.substr(0, nl) == label;
}

// A press queued for this pass, taken by the first control whose text matches.
bool TakePress(std::string_view text) {
    State& s = S();
    if (!s.activePress || !Matches(text, *s.activePress)) return false;
    // Clearing the press here keeps a second control with the same text from reacting in the same
    // pass.
    s.activePress.reset();
    s.pressFound = true;
    return true;
}

// Text, tint and font size are resolved at the time of the call, so a later change to contentColor
// or the style leaves controls already recorded as they were.
void Record(const char* kind, std::string_view text, const Rect& rect, const GUIStyle& style, bool value = false) {
    S().controls.push_back(GuiControl{kind, std::string(text), rect, GUI::contentColor * style.textColor,
                                      style.EffectiveFontSize(), CurrentWindow(), value});
}

// The first option of the kind wins; later duplicates are ignored.
float OptionValue(const GUILayout::Options& options, GUILayoutOption::Kind kind, float fallback) {
    for (const auto& o : options) {
        if (o.kind == kind) return o.value;
    }
    return fallback;
}

bool HasOption(const GUILayout::Options& options, GUILayoutOption::Kind kind) {
    return std::any_of(options.begin(), options.end(), [kind](const GUILayoutOption& o) { return o.kind == kind; });
}

// The reference points into the frame vector, so pushing another frame can invalidate it. Finish
// with it before any push.
Frame& Top() {
    State& s = S();
    if (s.frames.empty()) {
        // Layout calls outside any area lay out over the whole screen.
        Frame f;
        f.area = {0, 0, static_cast<float>(Screen::width()), static_cast<float>(Screen::height())};
        f.firstControl = s.controls.size();
        s.frames.push_back(f);
    }
    return s.frames.back();
}

// The rectangle for the next laid-out element of the given natural size.
Rect Place(float width, float height, const GUILayout::Options& options, bool expandHeight = false) {
    Frame& f = Top();
    // A negative value means no size option was given. The width then falls back to the natural
    // one in a row and to the full area width in a column.
    float w = OptionValue(options, GUILayoutOption::Kind::Width, -1);
    float h = OptionValue(options, GUILayoutOption::Kind::Height, -1);
    if (w < 0) w = f.horizontal ? width : f.area.width;
    if (h < 0) {
        h = height;
        // Takes what is left of a bounded column, but not less than the natural height: with area
        // height 200, cursor 50 and natural height 20 the element gets 150.
        if (expandHeight && !f.horizontal && f.area.height > 0) h = std::max(height, f.area.height - f.cursor);
    }
    Rect r;
    if (f.horizontal) {
        r = {f.area.x + f.cursor, f.area.y, w, h};
        f.cursor += w;
        f.extent = std::max(f.extent, h);
    } else {
        r = {f.area.x, f.area.y + f.cursor, w, h};
        f.cursor += h;
        f.extent = std::max(f.extent, w);
    }
    return r;
}

Rect PlaceText(std::string_view text, const GUIStyle& style, const GUILayout::Options& options,
               bool expandHeight = false) {
    const Frame& f = Top();
    float width = OptionValue(options, GUILayoutOption::Kind::Width, -1);
    // Width is settled before height because wrapped text needs it. The order is the option, the
    // style's fixed width, then the text's own width in a row or the area width in a column.
    if (width < 0) width = style.fixedWidth > 0 ? style.fixedWidth : (f.horizontal ? style.CalcWidth(text) : f.area.width);
    const float height = style.fixedHeight > 0 ? style.fixedHeight : style.CalcHeight(text, width);
    GUILayout::Options sized = options;
    // Place would otherwise stretch the element to the area width in a column and lose a fixed
    // width from the style.
    if (!HasOption(options, GUILayoutOption::Kind::Width)) sized.push_back(GUILayout::Width(width));
    const bool expand = expandHeight || OptionValue(options, GUILayoutOption::Kind::ExpandHeight, 0) > 0;
    return Place(width, height, sized, expand);
}

// Opens a group at the parent's cursor but leaves that cursor alone, since the group's size is
// known only in EndFrame. Without a Width option, a group inside a row starts at width 0; without
// a Height option, the height is unbounded.
void BeginFrame(bool horizontal, const GUILayout::Options& options) {
    Frame& parent = Top();
    Frame f;
    f.horizontal = horizontal;
    const float w = OptionValue(options, GUILayoutOption::Kind::Width, parent.horizontal ? 0 : parent.area.width);
    const float h = OptionValue(options, GUILayoutOption::Kind::Height, 0);
    f.area = parent.horizontal ? Rect{parent.area.x + parent.cursor, parent.area.y, w, h}
                               : Rect{parent.area.x, parent.area.y + parent.cursor, w, h};
    f.firstControl = S().controls.size();
    S().frames.push_back(f);
}

void EndFrame(bool horizontal, const char* what) {
    State& s = S();
    // The bottom frame must stay on the stack and the kind must match the End call. Otherwise the
    // error is logged and the stack is left unchanged.
    if (s.frames.size() < 2 || s.frames.back().horizontal != horizontal) {
        Debug::LogError(std::string("GUILayout: ") + what + " without its Begin call");
        return;
    }
    Frame f = s.frames.back();
    s.frames.pop_back();
    float width = horizontal ? f.cursor : std::max(f.extent, f.area.width);
    const float height = horizontal ? f.extent : std::max(f.cursor, f.area.height);
    // Example: a row 300 wide holds two buttons of 100 with one space between them. The cursor is
    // 200, the share is 100, and the second button moves right by 100.
    if (horizontal && !f.flexMarks.empty() && f.area.width > f.cursor) {
        // Spare width goes to the flexible spaces in equal parts; everything after a space moves.
        const float share = (f.area.width - f.cursor) / static_cast<float>(f.flexMarks.size());
        for (std::size_t i = f.firstControl; i < s.controls.size(); ++i) {
            // A mark holds the index of the control recorded next after the space, so `m <= i`
            // counts the spaces before control i. Controls of nested groups are in the same range
            // and move along.
            const auto before = std::count_if(f.flexMarks.begin(), f.flexMarks.end(), [i](std::size_t m) { return m <= i; });
            s.controls[i].rect.x += share * static_cast<float>(before);
        }
        width = f.area.width;
    }
    // Only now, with the group popped and its size known, does the parent's cursor move past it.
    Frame& parent = Top();
    if (parent.horizontal) {
        parent.cursor += width;
        parent.extent = std::max(parent.extent, height);
    } else {
        parent.cursor += height;
        parent.extent = std::max(parent.extent, width);
    }
}

}  // namespace

// --- styles -------------------------------------------------------------------------------------

float GUIStyle::LineHeight() const { return std::ceil(static_cast<float>(EffectiveFontSize()) * 1.2f); }

// Treats each code point as half the font size wide: at size 16, a line of 4 takes 32 plus the
// padding. The longest line decides.
float GUIStyle::CalcWidth(std::string_view text) const {
    int longest = 0;
    for (auto line : Lines(text)) longest = std::max(longest, CodePoints(line));
    return static_cast<float>(longest) * static_cast<float>(EffectiveFontSize()) / 2.f +
           static_cast<float>(padding.horizontal());
}

float GUIStyle::CalcHeight(std::string_view text, float width) const {
    const float advance = static_cast<float>(EffectiveFontSize()) / 2.f;
    const float room = width - static_cast<float>(padding.horizontal());
    int lines = 0;
    for (auto line : Lines(text)) {
        int pieces = 1;
        // Wrapping counts characters, not words. With room 80 and advance 8 a line holds 10, so 25
        // code points need 3 pieces. Room for less than one character skips the wrapping, which
        // would divide by zero, and an empty line still counts as one.
        if (wordWrap && room >= advance) {
            const int perLine = static_cast<int>(room / advance);
            pieces = std::max(1, (CodePoints(line) + perLine - 1) / perLine);
        }
        lines += pieces;
    }
    return static_cast<float>(lines) * LineHeight() + static_cast<float>(padding.vertical());
}

GUISkin::GUISkin() {
    box.padding = {4, 4, 4, 4};
    box.alignment = TextAnchor::UpperCenter;
    button.padding = {6, 6, 3, 3};
    button.alignment = TextAnchor::MiddleCenter;
    label.padding = {2, 2, 2, 2};
    // Wrapping makes PlaceText give a long label more height when its width is small.
    label.wordWrap = true;
    toggle.padding = {16, 0, 2, 2};
    window.padding = {6, 6, 20, 6};
    window.alignment = TextAnchor::UpperCenter;
    textField.padding = {3, 3, 3, 3};
    verticalScrollbar.fixedWidth = 15;
    verticalScrollbarThumb.fixedWidth = 15;
}

// --- GUI ----------------------------------------------------------------------------------------

Color GUI::contentColor = Color::White();

// One skin for the whole process, handed out for writing: changes last across passes, and neither
// BeginPass nor GuiTestControl::Reset undoes them.
GUISkin& GUI::skin() {
    static GUISkin skin;
    return skin;
}

bool GUI::Button(const Rect& rect, std::string_view text) { return Button(rect, text, skin().button); }
bool GUI::Button(const Rect& rect, std::string_view text, const GUIStyle& style) {
    Record("Button", text, rect, style);
    return TakePress(text);
}
void GUI::Box(const Rect& rect, std::string_view text) { Box(rect, text, skin().box); }
void GUI::Box(const Rect& rect, std::string_view text, const GUIStyle& style) { Record("Box", text, rect, style); }
void GUI::Label(const Rect& rect, std::string_view text) { Label(rect, text, skin().label); }
void GUI::Label(const Rect& rect, std::string_view text, const GUIStyle& style) { Record("Label", text, rect, style); }

bool GUI::Toggle(const Rect& rect, bool value, std::string_view text) {
    // The press is taken before recording, so the list shows the new value. The caller must store
    // the result, or the next pass starts again from the old one.
    if (TakePress(text)) value = !value;
    Record("Toggle", text, rect, skin().toggle, value);
    return value;
}

// Runs `content` at once, inside a frame of its own, and returns the rectangle to pass in next
// time. A drag shows only if the caller keeps that result.
Rect GUI::Window(int id, const Rect& rect, const WindowFunction& content, std::string_view title) {
    State& s = S();
    Record("Window", title, rect, skin().window);
    const std::size_t windowIndex = s.controls.size() - 1;
    s.windows.push_back({id, false});
    // Record ran before the window was pushed and stored the enclosing window's id, so the
    // window's own id is put in here.
    s.controls[windowIndex].windowId = id;
    // The content lays out inside the window, below its title.
    const GUIStyle& ws = skin().window;
    Frame f;
    // A window smaller than its padding gets content height 0 instead of a negative one, and 0
    // counts as unbounded.
    f.area = {rect.x + static_cast<float>(ws.padding.left), rect.y + static_cast<float>(ws.padding.top),
              rect.width - static_cast<float>(ws.padding.horizontal()),
              std::max(0.f, rect.height - static_cast<float>(ws.padding.vertical()))};
    f.firstControl = s.controls.size();
    const std::size_t depth = s.frames.size();
    s.frames.push_back(f);
    if (content) content(id);
    // Drops the content frame along with any group the content left open, so it cannot disturb the
    // layout outside.
    s.frames.resize(depth);
    const bool draggable = s.windows.back().draggable;
    s.windows.pop_back();
    Rect moved = rect;
    // A drag is used up only if the content called DragWindow in this pass; otherwise it stays
    // queued. The controls are already recorded, so they keep the old position for this pass.
    if (auto it = s.queuedDrags.find(id); it != s.queuedDrags.end() && draggable) {
        moved.x += it->second.x;
        moved.y += it->second.y;
        s.queuedDrags.erase(it);
    }
    return moved;
}

void GUI::DragWindow() {
    // Marks the innermost open window; outside a window the call does nothing.
    if (!S().windows.empty()) S().windows.back().draggable = true;
}

void GUI::BeginPass() {
    State& s = S();
    s.controls.clear();
    s.frames.clear();
    s.windows.clear();
    s.activePress = std::move(s.queuedPress);
    // An optional that was moved from still holds a value, so without this reset the next pass
    // would receive a press again.
    s.queuedPress.reset();
    s.pressFound = false;
    contentColor = Color::White();
}

void GUI::EndPass() {
    State& s = S();
    // One remaining frame is normal, because Top creates the screen frame on demand and nothing
    // closes it.
    if (s.frames.size() > 1) Debug::LogError("GUILayout: a Begin call has no End call in this GUI pass");
    s.frames.clear();
    s.last = std::move(s.controls);
    s.controls.clear();
    // Passes without a press keep the earlier answer. A press that no control took is still active
    // here, so it stores false and is then dropped, not retried.
    if (s.activePress || s.pressFound) s.lastPressFound = s.pressFound;
    s.activePress.reset();
    ++s.passes;
}

// --- GUILayout ------------------------------------------------------------------------------------

bool GUILayout::Button(std::string_view text, const Options& options) {
    return Button(text, GUI::skin().button, options);
}
bool GUILayout::Button(std::string_view text, const GUIStyle& style, const Options& options) {
    // PlaceText advances the layout even when the button is not pressed, so the controls after it
    // keep their positions.
    return GUI::Button(PlaceText(text, style, options), text, style);
}
void GUILayout::Label(std::string_view text, const Options& options) { Label(text, GUI::skin().label, options); }
void GUILayout::Label(std::string_view text, const GUIStyle& style, const Options& options) {
    GUI::Label(PlaceText(text, style, options), text, style);
}
void GUILayout::Box(std::string_view text, const Options& options) {
    GUI::Box(PlaceText(text, GUI::skin().box, options), text);
}
bool GUILayout::Toggle(bool value, std::string_view text, const Options& options) {
    return GUI::Toggle(PlaceText(text, GUI::skin().toggle, options), value, text);
}

void GUILayout::FlexibleSpace() {
    Frame& f = Top();
    // Only notes where the space falls; the widths are shared out in EndHorizontal, once the row's
    // content is known. In a column this has no effect.
    if (f.horizontal) f.flexMarks.push_back(S().controls.size());
}

void GUILayout::Space(float pixels) {
    Frame& f = Top();
    // Moves along the frame's own axis, so it is a horizontal gap in a row and a vertical one in a
    // column. No control is recorded.
    f.cursor += pixels;
}

void GUILayout::BeginHorizontal(const Options& options) { BeginFrame(true, options); }
void GUILayout::EndHorizontal() { EndFrame(true, "EndHorizontal"); }
void GUILayout::BeginVertical(const Options& options) { BeginFrame(false, options); }
void GUILayout::EndVertical() { EndFrame(false, "EndVertical"); }

Vector2 GUILayout::BeginScrollView(Vector2 position, const Options& options) {
    Frame& parent = Top();
    float height = OptionValue(options, GUILayoutOption::Kind::Height, -1);
    // Without a Height option the view takes the rest of a bounded parent, or 0, meaning
    // unbounded, when the parent has no height.
    if (height < 0) height = parent.area.height > 0 ? std::max(0.f, parent.area.height - parent.cursor) : 0;
    const Rect view{parent.area.x, parent.area.y + parent.cursor,
                    OptionValue(options, GUILayoutOption::Kind::Width, parent.area.width), height};
    Record("ScrollView", "", view, GUI::skin().box);
    // This pushes a frame and can invalidate `parent`, so the code after it works without that
    // reference.
    BeginFrame(false, {Width(view.width), Height(height)});
    // Scrolling shifts the content up: with the view at y 100 and position.y 40, the first control
    // lands at y 60. Nothing is clipped, and position.x is not used.
    S().frames.back().area.y -= position.y;
    return position;
}

void GUILayout::EndScrollView() { EndFrame(false, "EndScrollView"); }

// Width and Height options replace the size in `rect`, and the returned rectangle carries that
// size. The window does not grow to fit its content.
Rect GUILayout::Window(int id, const Rect& rect, const GUI::WindowFunction& content, std::string_view title,
                       const Options& options) {
    Rect sized = rect;
    sized.width = OptionValue(options, GUILayoutOption::Kind::Width, rect.width);
    sized.height = OptionValue(options, GUILayoutOption::Kind::Height, rect.height);
    return GUI::Window(id, sized, content, title);
}

// The rectangle is absolute, not relative to the frame below, whose cursor does not move either
// here or in EndArea.
void GUILayout::BeginArea(const Rect& rect) {
    Frame f;
    f.area = rect;
    f.firstControl = S().controls.size();
    Top();  // the screen frame below the area
    S().frames.push_back(f);
}

void GUILayout::EndArea() {
    if (S().frames.size() > 1) S().frames.pop_back();
}

// --- clipboard and test control -------------------------------------------------------------------

std::string GUIUtility::systemCopyBuffer() { return S().clipboard; }
void GUIUtility::SetSystemCopyBuffer(std::string text) { S().clipboard = std::move(text); }

void GuiTestControl::Press(std::string label) {
    S().queuedPress = std::move(label);
    // Clears the old answer so that LastPressFound cannot report an earlier press while this one
    // waits.
    S().lastPressFound = false;
}
bool GuiTestControl::LastPressFound() { return S().lastPressFound; }
void GuiTestControl::DragWindow(int id, Vector2 delta) {
    // Drags of the same window add up until GUI::Window applies them: (5, 0) and then (3, 2) move
    // it by (8, 2).
    Vector2& d = S().queuedDrags[id];
    d.x += delta.x;
    d.y += delta.y;
}
// The reference stays valid, but its content is replaced at each EndPass; copy it to compare
// passes.
const std::vector<GuiControl>& GuiTestControl::LastPass() { return S().last; }
int GuiTestControl::PassCount() { return S().passes; }

std::string GuiTestControl::Dump() {
    const auto& controls = S().last;
    if (controls.empty()) return "";
    std::string out = "GUI pass " + std::to_string(S().passes) + "\n";
    char rect[96];
    for (const GuiControl& c : controls) {
        std::string text;
        // Line breaks are written as \n so that each control stays on one line of the dump.
        for (char ch : c.text) text += ch == '\n' ? std::string("\\n") : std::string(1, ch);
        std::snprintf(rect, sizeof rect, " [%.0f, %.0f, %.0f, %.0f]", c.rect.x, c.rect.y, c.rect.width, c.rect.height);
        out += "  " + c.kind + " \"" + text + "\"" + rect;
        if (c.kind == "Toggle") out += c.value ? " on" : " off";
        // Id 0 means no window, and a window's own line leaves the id out. A typical line is:
        // Button "Save" [10, 20, 80, 24] in window 3.
        if (c.windowId != 0 && c.kind != "Window") out += " in window " + std::to_string(c.windowId);
        out += "\n";
    }
    return out;
}

void GuiTestControl::Reset() {
    State& s = S();
    s.controls.clear();
    s.last.clear();
    s.frames.clear();
    s.windows.clear();
    s.queuedPress.reset();
    s.activePress.reset();
    s.pressFound = s.lastPressFound = false;
    s.queuedDrags.clear();
    s.clipboard.clear();
    s.passes = 0;
    GUI::contentColor = Color::White();
}

}  // namespace engine
