// Events of the user-interface controls (a button's click, a toggle's or slider's new value, ...).
// An event holds two kinds of listeners: scene listeners, set up with the scene or prefab
// (AddPersistentListener), and run-time listeners that code and scripts add and remove. Invoke
// calls the scene listeners first, then the run-time ones, each in the order added;
// RemoveAllListeners removes only the run-time ones. Listeners may add or remove listeners while
// the event runs (added ones run from the next Invoke on, removed ones no more). An exception from
// a listener is logged and the rest still run. Main thread only.
#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/Debug.h"
#include "engine/Math.h"
#include "engine/Type.h"

namespace engine {

class UIEventBase : public Typed {
    KIV_TYPE(UIEventBase, Typed, "Engine.Events.UIEventBase")
};

template <class... Args>
class UIEvent : public UIEventBase {
public:
    using Listener = std::function<void(Args...)>;
    // What a listener was added with, to find it again (a script function, for one).
    using Key = std::shared_ptr<const void>;

    // A run-time listener; the id removes it.
    int AddListener(Listener fn, Key key = nullptr) { return Add(runtime_, std::move(fn), std::move(key)); }
    // Removes one run-time listener: true when it was there.
    bool RemoveListener(int id) { return Remove(runtime_, [id](const Entry& e) { return e.id == id; }); }
    // Removes the first run-time listener whose key the predicate accepts.
    bool RemoveListenerByKey(const std::function<bool(const Key&)>& match) {
        return Remove(runtime_, [&match](const Entry& e) { return e.key && match(e.key); });
    }
    // Whether the run-time listener of that id is still attached.
    bool HasListener(int id) const {
        for (const Entry& e : runtime_) {
            if (e.id == id) return true;
        }
        return false;
    }
    void RemoveAllListeners() {
        for (auto& e : runtime_) *e.alive = false;
        runtime_.clear();
    }
    // A listener of the scene (kept by RemoveAllListeners).
    int AddPersistentListener(Listener fn) { return Add(persistent_, std::move(fn), nullptr); }
    int GetPersistentEventCount() const { return static_cast<int>(persistent_.size()); }
    int GetRuntimeListenerCount() const { return static_cast<int>(runtime_.size()); }

    void Invoke(Args... args) {
        std::vector<Entry> snapshot = persistent_;
        snapshot.insert(snapshot.end(), runtime_.begin(), runtime_.end());
        for (const Entry& e : snapshot) {
            if (!*e.alive) continue;
            try {
                e.fn(args...);
            } catch (const std::exception& ex) {
                Debug::LogException(ex);
            }
        }
    }

private:
    struct Entry {
        int id;
        Listener fn;
        Key key;
        std::shared_ptr<bool> alive;
    };
    int Add(std::vector<Entry>& list, Listener fn, Key key) {
        const int id = nextId_++;
        list.push_back({id, std::move(fn), std::move(key), std::make_shared<bool>(true)});
        return id;
    }
    template <class Pred>
    bool Remove(std::vector<Entry>& list, Pred pred) {
        for (auto it = list.begin(); it != list.end(); ++it) {
            if (pred(*it)) {
                *it->alive = false;
                list.erase(it);
                return true;
            }
        }
        return false;
    }
    std::vector<Entry> persistent_;
    std::vector<Entry> runtime_;
    int nextId_ = 1;
};

class ButtonClickedEvent : public UIEvent<> {
    KIV_TYPE(ButtonClickedEvent, UIEventBase, "Engine.UI.Button.ButtonClickedEvent")
};
class ToggleEvent : public UIEvent<bool> {
    KIV_TYPE(ToggleEvent, UIEventBase, "Engine.UI.Toggle.ToggleEvent")
};
class SliderEvent : public UIEvent<float> {
    KIV_TYPE(SliderEvent, UIEventBase, "Engine.UI.Slider.SliderEvent")
};
class ScrollRectEvent : public UIEvent<Vector2> {
    KIV_TYPE(ScrollRectEvent, UIEventBase, "Engine.UI.ScrollRect.ScrollRectEvent")
};
// An input field's text changed, or its editing ended (the text as it stands).
class InputFieldEvent : public UIEvent<std::string> {
    KIV_TYPE(InputFieldEvent, UIEventBase, "Engine.UI.InputField.InputFieldEvent")
};

}  // namespace engine
