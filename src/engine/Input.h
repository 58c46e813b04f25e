// Input: touches, the mouse, keys, axes and typed text, as the player sees them in the current
// frame. The engine is headless, so everything comes from InputInjector: tests and scripts queue
// events for a frame, and the player applies them when that frame begins (before any Start or
// Update), so every component of the frame reads the same state.
//
// Phases follow from what was injected: a finger put down reads Began in its press frame, Moved in
// a frame where it moved, Stationary while held still, and Ended (or Canceled) for exactly one
// frame after it was lifted; then it is gone. A press and a release queued for the same frame are
// split: the release takes effect in the following frame, so every press is seen. Mouse buttons and
// keys read down in their press frame, held until released, up in their release frame. The first
// touch also moves the mouse position (not its buttons). Screen points are pixels from the
// bottom-left corner. Main thread only.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/Math.h"

namespace engine {

enum class TouchPhase { Began = 0, Moved = 1, Stationary = 2, Ended = 3, Canceled = 4 };

// Keys the headless client knows (values as the engine's key codes number them).
enum class KeyCode {
    None = 0,
    Backspace = 8,
    Tab = 9,
    Return = 13,
    Escape = 27,
    Space = 32,
    Delete = 127,
    UpArrow = 273,
    DownArrow = 274,
    RightArrow = 275,
    LeftArrow = 276,
    LeftShift = 304,
    RightControl = 305,
    LeftControl = 306,
    LeftAlt = 308,
};

// The key of a name ("LeftControl", "Return", ...); None for an unknown name.
KeyCode KeyCodeFromName(std::string_view name);

// One finger on the screen in the current frame.
struct Touch {
    int fingerId = 0;
    Vector2 position{};
    Vector2 rawPosition{};
    Vector2 deltaPosition{};  // moved since the previous frame
    float deltaTime = 0;      // since the finger last moved
    int tapCount = 1;
    TouchPhase phase = TouchPhase::Began;
    float pressure = 1;
    float maximumPossiblePressure = 1;
    float radius = 0;
};

class Input {
public:
    Input() = delete;

    static int touchCount();
    // The touch at `index` (0 .. touchCount - 1), in the order the fingers went down; throws
    // std::out_of_range otherwise.
    static Touch GetTouch(int index);
    static const std::vector<Touch>& touches();
    static bool touchSupported() { return true; }
    // Whether touches report pressure (on by default; tests turn it off).
    static bool touchPressureSupported();
    static void SetTouchPressureSupported(bool v);
    static bool multiTouchEnabled() { return true; }

    static bool mousePresent() { return true; }
    // x, y in pixels; z is 0.
    static Vector3 mousePosition();
    // Moved since the previous frame.
    static Vector2 mouseDelta();
    // Button 0 left, 1 right, 2 middle; others read false.
    static bool GetMouseButton(int button);
    static bool GetMouseButtonDown(int button);
    static bool GetMouseButtonUp(int button);
    // Whether any mouse event has come in since the reset (a touch-only run has no mouse pointer).
    static bool mouseUsed();

    static bool GetKey(KeyCode key);
    static bool GetKeyDown(KeyCode key);
    static bool GetKeyUp(KeyCode key);
    // Text typed in this frame.
    static const std::string& inputString();

    // "Mouse X" and "Mouse Y": the mouse movement of this frame in pixels; "Mouse ScrollWheel": the
    // wheel turned in this frame (positive away from the user). Any other name throws
    // std::invalid_argument.
    static float GetAxis(std::string_view axisName);
    static float GetAxisRaw(std::string_view axisName) { return GetAxis(axisName); }

    // Applies the events queued for `frame` and ages the previous frame's state. The player calls
    // it at the start of every frame; tests without a player may too.
    static void BeginFrame(long frame);
    // No fingers, buttons, keys or queued events (a new player starts).
    static void Reset();
};

// One injected event. Touch: finger id, position, pressure. Mouse: button (-1 for a move only) and
// position. Key: the key. Text: the characters typed.
struct InputEvent {
    enum class Kind { TouchDown, TouchMove, TouchUp, TouchCancel, MouseMove, MouseDown, MouseUp, KeyDown, KeyUp, Text, MouseScroll };
    Kind kind = Kind::TouchDown;
    int id = 0;  // finger, button or key code
    Vector2 position{};
    float pressure = 1;
    std::string text;
    float scroll = 0;  // MouseScroll: the wheel's turn
};

// Queues input for later frames. Frames are Time::frameCount values: an event queued for frame N
// takes effect when frame N begins; one for a frame already begun takes effect in the next one.
class InputInjector {
public:
    InputInjector() = delete;

    static void Queue(long frame, InputEvent event);
    // The next frame to begin (the current frame count + 1).
    static long NextFrame();

    // Helpers, all starting in the next frame. Each returns the frame in which its last event
    // takes effect.
    // Finger down, then up one frame later.
    static long Tap(Vector2 position, int fingerId = 0);
    // Finger down at `from`, `frames` (at least 1) moves in equal steps ending at `to`, one a frame,
    // then up at `to` in the frame after the last move.
    static long Drag(Vector2 from, Vector2 to, int frames, int fingerId = 0);
    static long Touch(InputEvent::Kind kind, int fingerId, Vector2 position, float pressure = 1);
    static long Mouse(InputEvent::Kind kind, int button, Vector2 position);
    static long Key(KeyCode key, bool down);
    static long Type(std::string text);
    // Turns the mouse wheel; several turns queued for one frame add up.
    static long Scroll(float amount);

    // Events still waiting.
    static int pendingCount();
    static void Clear();

    // Whether scripts get the test-input module (Engine.TestInput): off unless a test or the
    // client's --input turns it on before the scripts' state is made.
    static bool testInputEnabled();
    static void SetTestInputEnabled(bool v);
};

// A replay file of input: one JSON object a line, each with "frame" (the frame it takes effect in,
// 1 or more) and one of
//   "touch": {"action": "down"|"move"|"up"|"cancel", "id": finger (0), "x", "y", "pressure" (1)}
//   "mouse": {"action": "down"|"move"|"up", "button": 0 (down/up only), "x", "y"}
//   "key":   {"action": "down"|"up", "code": a KeyCode name}
//   "text":  the characters typed
// Blank lines and lines starting with "#" are skipped.
struct InputReplay {
    struct Entry {
        long frame = 0;
        InputEvent event;
    };
    // Parses the whole text. On the first bad line: false, with `error` naming the line number
    // and what is wrong, and nothing in `entries`.
    static bool Parse(std::string_view text, std::vector<Entry>& entries, std::string& error);
    // Reads and parses a file (an unreadable file is an error too).
    static bool Load(const std::string& path, std::vector<Entry>& entries, std::string& error);
    // Queues every entry with InputInjector.
    static void QueueAll(const std::vector<Entry>& entries);
};

}  // namespace engine
