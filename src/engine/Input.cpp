/*
 * Plays queued input events into one shared state, frame by frame, and answers queries from it.
 * Events come from the injector functions or from a replay text with one JSON object per line, and
 * wait in a queue ordered by frame. BeginFrame ages the previous frame, applies the events that
 * are due and publishes the touches; the getters just read the result, so it has to run before
 * them in each frame. A release that falls in the same frame as its press is put off by one frame,
 * so that the press can be seen as held. Nothing locks the state, so calls belong on one thread.
 */
#include "engine/Input.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>
#include <utility>

#include <nlohmann/json.hpp>

#include "engine/Time.h"

namespace engine {

namespace {

constexpr int kMouseButtons = 3;

struct Finger {
    Touch touch;
    // Time of the last frame in which the finger began or moved; BeginFrame derives deltaTime from
    // it.
    double lastMoveTime = 0;
    bool gone = false;  // Ended or Canceled shown this frame: removed next frame
};

// Everything the input functions share. The held members last until a release, while the down and
// up members, the text and the scroll amount describe a single frame and are emptied by
// BeginFrame.
struct State {
    std::vector<Finger> fingers;
    std::vector<Touch> touches;  // the frame's view of `fingers`
    Vector2 mouse{};
    Vector2 mouseDelta{};
    float scroll = 0;
    std::array<bool, kMouseButtons> held{}, down{}, up{};
    std::set<int> keysHeld, keysDown, keysUp;
    std::string text;
    bool pressureSupported = true;
    // Set by mouse movement, buttons and scrolling, not by touches; it stays set until Reset.
    bool mouseUsed = false;
    // Pending events by frame, in queueing order within a frame.
    std::multimap<long, InputEvent> queue;
    // The frame last given to BeginFrame. NextFrame uses it so that nothing is queued for a frame
    // already played.
    long lastFrame = 0;
    bool testInput = false;
};

State& S() {
    static State s;
    return s;
}

// Skips lifted fingers, so the same id can come down again in the frame of its release and start a
// new finger. The pointer is into the vector and does not survive adding or removing fingers.
Finger* FindFinger(int id) {
    for (auto& f : S().fingers) {
        if (f.touch.fingerId == id && !f.gone) return &f;
    }
    return nullptr;
}

// Applies one event. False when it must wait for the next frame (the release of a finger, button
// or key pressed in this same frame).
bool Apply(const InputEvent& e, std::set<int>& pressedNow) {
    auto& s = S();
    using K = InputEvent::Kind;
    switch (e.kind) {
    case K::TouchDown: {
        if (Finger* f = FindFinger(e.id)) {  // already down: a move
            // Changes add up within a frame: moves from 0 to 5 and then to 8 leave a delta of 8.
            f->touch.deltaPosition = f->touch.deltaPosition + (e.position - f->touch.position);
            f->touch.position = e.position;
            f->touch.pressure = e.pressure;
            return true;
        }
        Finger f;
        f.touch.fingerId = e.id;
        f.touch.position = f.touch.rawPosition = e.position;
        f.touch.phase = TouchPhase::Began;
        f.touch.pressure = e.pressure;
        f.lastMoveTime = Time::time();
        s.fingers.push_back(f);
        // Remembers the press for the rest of this frame, so that a release can be put off.
        // Fingers are entered from 1000, buttons from 2000 and keys from 3000 in the same set.
        pressedNow.insert(1000 + e.id);
        return true;
    }
    case K::TouchMove: {
        Finger* f = FindFinger(e.id);
        if (f == nullptr) return true;  // a move of a finger not down: nothing to move
        f->touch.deltaPosition = f->touch.deltaPosition + (e.position - f->touch.position);
        f->touch.position = e.position;
        f->touch.pressure = e.pressure;
        // A finger that comes down and moves in one frame still reports Began, or readers would
        // miss the press.
        if (f->touch.phase != TouchPhase::Began) f->touch.phase = TouchPhase::Moved;
        return true;
    }
    case K::TouchUp:
    case K::TouchCancel: {
        Finger* f = FindFinger(e.id);
        if (f == nullptr) return true;
        // Ending the finger now would replace Began before anyone could read it, so the release
        // waits for the next frame.
        if (pressedNow.count(1000 + e.id) != 0) return false;
        // A lift at another place than the last known one counts as a final movement.
        if (e.position.x != f->touch.position.x || e.position.y != f->touch.position.y) {
            f->touch.deltaPosition = f->touch.deltaPosition + (e.position - f->touch.position);
            f->touch.position = e.position;
        }
        f->touch.phase = e.kind == K::TouchUp ? TouchPhase::Ended : TouchPhase::Canceled;
        // The finger stays in the list for this frame, so that readers see Ended or Canceled; the
        // next BeginFrame removes it.
        f->gone = true;
        return true;
    }
    case K::MouseMove:
    case K::MouseDown:
    case K::MouseUp: {
        s.mouse = e.position;
        s.mouseUsed = true;
        // An unknown button number still moves the pointer but presses nothing.
        if (e.kind == K::MouseMove || e.id < 0 || e.id >= kMouseButtons) return true;
        const auto b = static_cast<std::size_t>(e.id);
        if (e.kind == K::MouseDown) {
            // A second press of a held button does not report down again, and a release of a
            // button that is not held is ignored.
            if (!s.held[b]) {
                s.held[b] = s.down[b] = true;
                pressedNow.insert(2000 + e.id);
            }
        } else if (s.held[b]) {
            if (pressedNow.count(2000 + e.id) != 0) return false;
            s.held[b] = false;
            s.up[b] = true;
        }
        return true;
    }
    case K::KeyDown:
        // The insertion succeeds only if the key was not held, so repeated key-down events produce
        // a single keysDown entry.
        if (s.keysHeld.insert(e.id).second) {
            s.keysDown.insert(e.id);
            pressedNow.insert(3000 + e.id);
        }
        return true;
    case K::KeyUp:
        if (s.keysHeld.count(e.id) == 0) return true;
        if (pressedNow.count(3000 + e.id) != 0) return false;
        s.keysHeld.erase(e.id);
        s.keysUp.insert(e.id);
        return true;
    case K::Text:
        // Several text events in a frame are joined in queue order.
        s.text += e.text;
        return true;
    case K::MouseScroll:
        s.scroll += e.scroll;
        s.mouseUsed = true;
        return true;
    }
    return true;
}

}  // namespace

// Matches the exact spelling, including case. Names outside the table give None, which the replay
// parser treats as an error.
KeyCode KeyCodeFromName(std::string_view name) {
    static const std::pair<const char*, KeyCode> kNames[] = {
        {"Backspace", KeyCode::Backspace},     {"Tab", KeyCode::Tab},
        {"Return", KeyCode::Return},           {"Escape", KeyCode::Escape},
        {"Space", KeyCode::Space},             {"Delete", KeyCode::Delete},
        {"UpArrow", KeyCode::UpArrow},         {"DownArrow", KeyCode::DownArrow},
        {"RightArrow", KeyCode::RightArrow},   {"LeftArrow", KeyCode::LeftArrow},
        {"LeftShift", KeyCode::LeftShift},     {"RightControl", KeyCode::RightControl},
        {"LeftControl", KeyCode::LeftControl}, {"LeftAlt", KeyCode::LeftAlt},
    };
    for (const auto& [n, k] : kNames) {
        if (name == n) return k;
    }
    return KeyCode::None;
}

int Input::touchCount() { return static_cast<int>(S().touches.size()); }

// Returns a copy, which stays valid after the next BeginFrame. An index outside the current
// touches throws, so check touchCount first.
Touch Input::GetTouch(int index) {
    const auto& t = S().touches;
    if (index < 0 || index >= static_cast<int>(t.size())) {
        throw std::out_of_range("touch index " + std::to_string(index) + " out of range (" +
                                std::to_string(t.size()) + " touches)");
    }
    return t[static_cast<std::size_t>(index)];
}

// The reference is to the live list, whose contents the next BeginFrame replaces; copy it to keep
// a frame's touches.
const std::vector<Touch>& Input::touches() { return S().touches; }
bool Input::touchPressureSupported() { return S().pressureSupported; }
// Touches already published keep their pressure; the setting takes effect at the next BeginFrame.
void Input::SetTouchPressureSupported(bool v) { S().pressureSupported = v; }

Vector3 Input::mousePosition() { return {S().mouse.x, S().mouse.y, 0}; }
Vector2 Input::mouseDelta() { return S().mouseDelta; }

// Button numbers outside 0 to 2 read as not pressed here and in the two queries below.
bool Input::GetMouseButton(int b) { return b >= 0 && b < kMouseButtons && S().held[static_cast<std::size_t>(b)]; }
bool Input::GetMouseButtonDown(int b) { return b >= 0 && b < kMouseButtons && S().down[static_cast<std::size_t>(b)]; }
bool Input::GetMouseButtonUp(int b) { return b >= 0 && b < kMouseButtons && S().up[static_cast<std::size_t>(b)]; }

bool Input::GetKey(KeyCode key) { return S().keysHeld.count(static_cast<int>(key)) != 0; }
bool Input::GetKeyDown(KeyCode key) { return S().keysDown.count(static_cast<int>(key)) != 0; }
bool Input::GetKeyUp(KeyCode key) { return S().keysUp.count(static_cast<int>(key)) != 0; }
bool Input::mouseUsed() { return S().mouseUsed; }
const std::string& Input::inputString() { return S().text; }

// Returns the frame's raw mouse movement or scroll sum, without smoothing or scaling. Any other
// axis name throws instead of reading as 0.
float Input::GetAxis(std::string_view axisName) {
    if (axisName == "Mouse X") return S().mouseDelta.x;
    if (axisName == "Mouse Y") return S().mouseDelta.y;
    if (axisName == "Mouse ScrollWheel") return S().scroll;
    throw std::invalid_argument("input axis \"" + std::string(axisName) + "\" is not set up");
}

// The order matters: the old frame is aged before events are applied, because the events overwrite
// the phases and deltas reset here, and the touch list is copied last, when the fingers are final.
void Input::BeginFrame(long frame) {
    auto& s = S();
    s.lastFrame = frame;
    // Age the previous frame: lifted fingers go, the rest start as stationary.
    std::erase_if(s.fingers, [](const Finger& f) { return f.gone; });
    for (auto& f : s.fingers) {
        f.touch.phase = TouchPhase::Stationary;
        f.touch.deltaPosition = {};
    }
    s.down.fill(false);
    s.up.fill(false);
    s.keysDown.clear();
    s.keysUp.clear();
    s.text.clear();
    s.scroll = 0;
    // Taken before the events, so that the delta covers mouse events as well as a finger moving
    // the pointer.
    const Vector2 mouseBefore = s.mouse;

    std::set<int> pressedNow;
    // Put-off events are collected apart from the queue. Added during the loop, an event for the
    // next frame would land before the end position if that points at a later frame, and would
    // then be visited and erased in this one.
    std::vector<InputEvent> deferred;
    // Also takes events of earlier frames, so nothing is lost when frame numbers skip.
    auto end = s.queue.upper_bound(frame);
    for (auto it = s.queue.begin(); it != end; ++it) {
        if (!Apply(it->second, pressedNow)) deferred.push_back(std::move(it->second));
    }
    s.queue.erase(s.queue.begin(), end);
    // A multimap adds equal keys at the end, so a put-off release comes after the events already
    // queued for that frame.
    for (auto& e : deferred) s.queue.emplace(frame + 1, std::move(e));

    const double now = Time::time();
    for (auto& f : s.fingers) {
        if (f.touch.phase == TouchPhase::Moved || f.touch.phase == TouchPhase::Began) {
            // The time since the finger last began or moved: movements at 1.0 and 1.5 seconds give
            // 0.5. A resting finger keeps its old value, and its pause counts towards its next
            // movement.
            f.touch.deltaTime = static_cast<float>(now - f.lastMoveTime);
            f.lastMoveTime = now;
        }
        if (!s.pressureSupported) f.touch.pressure = 1;
    }
    s.touches.clear();
    // Fingers are appended when they come down and keep their order, so the first touch is the one
    // that has been down longest.
    for (const auto& f : s.fingers) s.touches.push_back(f.touch);
    // One finger drives the mouse pointer's position, as on a phone.
    if (!s.touches.empty()) s.mouse = s.touches.front().position;
    // A finger landing away from the pointer counts as movement: from (10, 10) to a touch at (100,
    // 50) the delta is (90, 40).
    s.mouseDelta = s.mouse - mouseBefore;
}

// Drops held input and pending events alike and returns the pressure setting to supported. Only
// the test input flag survives.
void Input::Reset() {
    auto& s = S();
    const bool testInput = s.testInput;
    s = State{};
    s.testInput = testInput;
}

// An event for the current or an earlier frame moves to the next one, since the current frame's
// events may already have been applied.
void InputInjector::Queue(long frame, InputEvent event) {
    const long next = NextFrame();
    S().queue.emplace(frame < next ? next : frame, std::move(event));
}

// The larger of the two counters is used because either can be ahead: lastFrame changes only in
// BeginFrame and is 0 again after Reset.
long InputInjector::NextFrame() { return std::max<long>(Time::frameCount(), S().lastFrame) + 1; }

namespace {
InputEvent Event(InputEvent::Kind kind, int id, Vector2 position, float pressure = 1, std::string text = {}) {
    InputEvent e;
    e.kind = kind;
    e.id = id;
    e.position = position;
    e.pressure = pressure;
    e.text = std::move(text);
    return e;
}
// Queues the event for the next frame; that frame.
long QueueNext(InputEvent e) {
    const long f = InputInjector::NextFrame();
    InputInjector::Queue(f, std::move(e));
    return f;
}
}  // namespace

long InputInjector::Touch(InputEvent::Kind kind, int fingerId, Vector2 position, float pressure) {
    return QueueNext(Event(kind, fingerId, position, pressure));
}

// Presses in the next frame and lifts in the one after. If the next frame is 8, the lift is in 9,
// and 9 is returned: the frame in which the tap is complete.
long InputInjector::Tap(Vector2 position, int fingerId) {
    const long f = Touch(InputEvent::Kind::TouchDown, fingerId, position);
    Queue(f + 1, Event(InputEvent::Kind::TouchUp, fingerId, position));
    return f + 1;
}

// One frame for the press, one for each move and one for the lift. From x 0 to 90 in 3 frames, the
// finger comes down in frame f, is at 30, 60 and 90 in the next three and lifts in f + 4, which is
// returned.
long InputInjector::Drag(Vector2 from, Vector2 to, int frames, int fingerId) {
    // At least one move is made, which also keeps the division below away from zero.
    if (frames < 1) frames = 1;
    long f = Touch(InputEvent::Kind::TouchDown, fingerId, from);
    for (int i = 1; i <= frames; ++i) {
        const Vector2 at = Vector2::Lerp(from, to, static_cast<float>(i) / static_cast<float>(frames));
        Queue(++f, Event(InputEvent::Kind::TouchMove, fingerId, at));
    }
    Queue(++f, Event(InputEvent::Kind::TouchUp, fingerId, to));
    return f;
}

long InputInjector::Mouse(InputEvent::Kind kind, int button, Vector2 position) {
    return QueueNext(Event(kind, button, position));
}

long InputInjector::Key(KeyCode key, bool down) {
    return QueueNext(Event(down ? InputEvent::Kind::KeyDown : InputEvent::Kind::KeyUp, static_cast<int>(key), {}));
}

long InputInjector::Type(std::string text) { return QueueNext(Event(InputEvent::Kind::Text, 0, {}, 1, std::move(text))); }

// Fills the event directly, because the Event helper has no parameter for the scroll amount.
long InputInjector::Scroll(float amount) {
    InputEvent e;
    e.kind = InputEvent::Kind::MouseScroll;
    e.scroll = amount;
    const long f = NextFrame();
    Queue(f, e);
    return f;
}

int InputInjector::pendingCount() { return static_cast<int>(S().queue.size()); }
// Removes only what is still waiting. A finger, button or key already down stays down if its
// release was in the queue.
void InputInjector::Clear() { S().queue.clear(); }
bool InputInjector::testInputEnabled() { return S().testInput; }
void InputInjector::SetTestInputEnabled(bool v) { S().testInput = v; }

// --- replay files ------------------------------------------------------------------------------

namespace {

// Needs an object. The contains tests come first because reading an absent key of a const JSON
// object is not allowed.
bool ReadPoint(const nlohmann::json& o, Vector2& p, std::string& why) {
    if (!o.contains("x") || !o.contains("y") || !o["x"].is_number() || !o["y"].is_number()) {
        why = "needs numbers \"x\" and \"y\"";
        return false;
    }
    const double x = o["x"].get<double>(), y = o["y"].get<double>();
    if (!std::isfinite(x) || !std::isfinite(y)) {
        why = "\"x\" and \"y\" must be finite";
        return false;
    }
    p = {static_cast<float>(x), static_cast<float>(y)};
    return true;
}

// An absent key is fine and yields the fallback; a present one must be a whole number within the
// limits. The test uses long long, so a number too large for int is refused before it is narrowed.
bool ReadInt(const nlohmann::json& o, const char* key, int fallback, int lo, int hi, int& out, std::string& why) {
    if (!o.contains(key)) {
        out = fallback;
        return true;
    }
    if (!o[key].is_number_integer() || o[key].get<long long>() < lo || o[key].get<long long>() > hi) {
        why = std::string("\"") + key + "\" must be a whole number from " + std::to_string(lo) + " to " +
              std::to_string(hi);
        return false;
    }
    out = o[key].get<int>();
    return true;
}

// Fills the entry from one object or explains in `why` what is wrong. Each path that returns false
// has to set `why`, because Parse looks at that text and not at the returned value.
bool ParseLine(const nlohmann::json& j, InputReplay::Entry& entry, std::string& why) {
    using K = InputEvent::Kind;
    if (!j.is_object()) {
        why = "not a JSON object";
        return false;
    }
    if (!j.contains("frame") || !j["frame"].is_number_integer() || j["frame"].get<long long>() < 1) {
        why = "needs \"frame\", a whole number of at least 1";
        return false;
    }
    entry.frame = j["frame"].get<long>();
    int kinds = 0;
    for (const char* k : {"touch", "mouse", "key", "text"}) kinds += j.contains(k) ? 1 : 0;
    // One event per line: an object with both "touch" and "text" is refused, as is one with
    // neither of the four.
    if (kinds != 1) {
        why = "needs exactly one of \"touch\", \"mouse\", \"key\" or \"text\"";
        return false;
    }
    InputEvent& e = entry.event;
    if (j.contains("text")) {
        if (!j["text"].is_string()) {
            why = "\"text\" must be a string";
            return false;
        }
        e.kind = K::Text;
        e.text = j["text"].get<std::string>();
        return true;
    }
    const char* what = j.contains("touch") ? "touch" : j.contains("mouse") ? "mouse" : "key";
    const nlohmann::json& o = j[what];
    if (!o.is_object() || !o.contains("action") || !o["action"].is_string()) {
        why = std::string("\"") + what + "\" needs a string \"action\"";
        return false;
    }
    const std::string action = o["action"].get<std::string>();
    // A view, so that the comparisons below test the characters and not the pointers.
    const std::string_view w = what;
    if (w == "key") {
        if (action != "down" && action != "up") {
            why = "key action must be \"down\" or \"up\"";
            return false;
        }
        // An absent code, one that is not a string and an unknown name all end up as None and give
        // the same error.
        const KeyCode code =
            o.contains("code") && o["code"].is_string() ? KeyCodeFromName(o["code"].get<std::string>()) : KeyCode::None;
        if (code == KeyCode::None) {
            why = "key needs a known \"code\" name";
            return false;
        }
        e.kind = action == "down" ? K::KeyDown : K::KeyUp;
        e.id = static_cast<int>(code);
        return true;
    }
    // Touch and mouse actions need a position, releases included.
    if (!ReadPoint(o, e.position, why)) return false;
    if (w == "touch") {
        if (action == "down") e.kind = K::TouchDown;
        else if (action == "move") e.kind = K::TouchMove;
        else if (action == "up") e.kind = K::TouchUp;
        else if (action == "cancel") e.kind = K::TouchCancel;
        else {
            why = "touch action must be \"down\", \"move\", \"up\" or \"cancel\"";
            return false;
        }
        if (!ReadInt(o, "id", 0, 0, 1000, e.id, why)) return false;
        // Without "pressure" the event keeps its default. There is no upper limit.
        if (o.contains("pressure")) {
            if (!o["pressure"].is_number() || !std::isfinite(o["pressure"].get<double>()) ||
                o["pressure"].get<double>() < 0) {
                why = "\"pressure\" must be a number of at least 0";
                return false;
            }
            e.pressure = o["pressure"].get<float>();
        }
        return true;
    }
    if (action == "down") e.kind = K::MouseDown;
    else if (action == "move") e.kind = K::MouseMove;
    else if (action == "up") e.kind = K::MouseUp;
    else {
        why = "mouse action must be \"down\", \"move\" or \"up\"";
        return false;
    }
    if (e.kind == K::MouseMove) {
        // Movement belongs to no button, so a "button" given with it is not read.
        e.id = -1;
        return true;
    }
    return ReadInt(o, "button", 0, 0, kMouseButtons - 1, e.id, why);
}

}  // namespace

bool InputReplay::Parse(std::string_view text, std::vector<Entry>& entries, std::string& error) {
    entries.clear();
    std::vector<Entry> out;
    std::istringstream in{std::string(text)};
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        ++number;
        // Files with Windows line ends keep their carriage return, since Load reads them in
        // binary.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const auto first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line[first] == '#') continue;
        // With exceptions turned off, malformed text comes back as a discarded value, which is
        // tested below.
        const nlohmann::json j = nlohmann::json::parse(line, nullptr, false);
        Entry entry;
        std::string why;
        if (j.is_discarded()) why = "not valid JSON";
        else ParseLine(j, entry, why);
        if (!why.empty()) {
            error = "input line " + std::to_string(number) + ": " + why;
            return false;
        }
        out.push_back(std::move(entry));
    }
    entries = std::move(out);
    return true;
}

// A file that cannot be opened empties `entries`, as a failed parse does. An empty file is no
// error and gives no entries.
bool InputReplay::Load(const std::string& path, std::vector<Entry>& entries, std::string& error) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        entries.clear();
        error = "cannot read input file " + path;
        return false;
    }
    std::ostringstream text;
    text << file.rdbuf();
    return Parse(text.str(), entries, error);
}

// Frame numbers count as absolute. Entries whose frame has already passed all move to the next
// frame, in their order, so queue a replay before its first frame to keep its timing.
void InputReplay::QueueAll(const std::vector<Entry>& entries) {
    for (const auto& e : entries) InputInjector::Queue(e.frame, e.event);
}

}  // namespace engine
