/*
 * Exposes the draggable button, its drag event and the logger to Lua. Small free functions adapt
 * members and static fields to the function pointers that the binding templates take, and the
 * three Register functions attach them under their script names. Assignments to onDrag and
 * HandleLog carry an operation (set, add or remove), so one script variable serves for replacing,
 * extending and shrinking the listeners.
 */
#include "activity/DraggableButtonWrap.h"

#include <memory>
#include <string>

#include "activity/DraggableButton.h"
#include "activity/LuaDelegation.h"
#include "activity/Logger.h"
#include "lunex/EventBridge.h"
#include "lunex/Wrap.h"

namespace {

using com::quorrel::tessaly::DraggableButton;
using com::quorrel::tessaly::DragEvent;
using com::quorrel::tessaly::Logger;
using DragBridge = lunex::EventBridge<DragEvent, engine::Vector2>;
namespace LD = com::quorrel::tessaly::LuaDelegation;

void BeginDrag(DraggableButton& self, engine::PointerEventData& e) { self.OnBeginDrag(e); }
void Drag(DraggableButton& self, engine::PointerEventData& e) { self.OnDrag(e); }
void EndDrag(DraggableButton& self, engine::PointerEventData& e) { self.OnEndDrag(e); }
void PointerClick(DraggableButton& self, engine::PointerEventData& e) { self.OnPointerClick(e); }
// Returns the shared pointer rather than a plain reference, so a script that keeps the event
// shares ownership of it.
std::shared_ptr<DragEvent> GetOnDrag(DraggableButton& self) { return self.onDragShared(); }

// onDrag = event object: that event. Otherwise a listener argument: f replaces the run-time
// listeners with f, {"+=", f} adds f, {"-=", f} removes it, nil removes them all.
int SetOnDragBody(lua_State* L) {
    DraggableButton& self = lunex::detail::RequireObject<DraggableButton>(L, 1);
    // Nil is excluded explicitly so that it reaches the listener branch below, where it clears the
    // listeners, instead of being taken as a null event object.
    if (lunex::Stack<std::shared_ptr<DragEvent>>::Test(L, 2) && !lua_isnil(L, 2)) {
        // This swaps the event itself: listeners on the former event stay with it and are no
        // longer raised by this button.
        self.SetOnDrag(lunex::Stack<std::shared_ptr<DragEvent>>::Get(L, 2));
        return 0;
    }
    auto arg = lunex::Stack<lunex::CheckedArg<lunex::EventAction<engine::Vector2>>>::Get(L, 2);
    switch (arg.op) {
        case lunex::DelegateOp::Set:
            // Clearing comes before adding; the other way round would also remove the new
            // listener.
            self.onDrag().RemoveAllListeners();
            DragBridge::AddListener(self.onDrag(), arg);
            break;
        case lunex::DelegateOp::Add:
            DragBridge::AddListener(self.onDrag(), arg);
            break;
        case lunex::DelegateOp::Remove:
            DragBridge::RemoveListener(self.onDrag(), arg);
            break;
    }
    return 0;
}

void Log(const std::string& m) { Logger::Log(m); }
void LogInfo(const std::string& m) { Logger::LogInfo(m); }
void LogWarning(const std::string& m) { Logger::LogWarning(m); }
void LogError(const std::string& m) { Logger::LogError(m); }
// The level constants are wrapped in functions because lunex::Getter takes a function, not a
// value.
int Error() { return Logger::ERROR; }
int Warning() { return Logger::WARNING; }
int Info() { return Logger::INFO; }
int Debug() { return Logger::DEBUG; }
bool GetEnable() { return Logger::Enable; }
void SetEnable(bool v) { Logger::Enable = v; }
int GetLogLevel() { return Logger::LogLevel; }
void SetLogLevel(int v) { Logger::LogLevel = v; }

// The script's hook as it stands after set, add and remove; the logger calls it while it is set.
LD::LogHandler& ScriptHook() {
    // Kept apart from Logger::HandleLog because add and remove need the combined script delegate,
    // which cannot be taken back out of the std::function stored there.
    static LD::LogHandler hook;
    return hook;
}
// First updates the script's delegate, then rebuilds the logger's handler from it. The handler
// holds a copy, so changing the hook alone would have no effect on logging.
void SetHandleLog(lunex::CheckedArg<LD::LogHandler> arg) {
    LD::LogHandler& hook = ScriptHook();
    switch (arg.op) {
        case lunex::DelegateOp::Set: hook = arg.callback; break;
        case lunex::DelegateOp::Add: hook = hook + arg.callback; break;
        case lunex::DelegateOp::Remove: hook = hook - arg.callback; break;
    }
    // Reached for example when the last handler is removed. The logger then gets a null handler
    // instead of a lambda that would call an empty delegate.
    if (!hook) {
        Logger::HandleLog = nullptr;
        return;
    }
    // Replaces whatever handler the logger had, including one set from C++.
    Logger::HandleLog = [h = hook](const std::string& message, const std::string& stackTrace, int level) {
        h(message, stackTrace, level);
    };
}

const engine::TypeInfo& LoggerType() {
    // Supplies the type description that OpenClass needs for the logger. It is static because a
    // reference to it is handed out and must stay valid.
    static const engine::TypeInfo info("com.quorrel.tessaly.Logger", &engine::Typed::StaticType(), nullptr);
    return info;
}

}  // namespace

void com_quorrel_tessaly_DraggableButtonWrap::Register(lunex::LuaState& L) {
    using B = DraggableButton;
    // The base class is named so that scripts can use the button's inherited members as well.
    L.OpenClass(B::StaticType(), &engine::Button::StaticType());
    // A component: scripts add it with AddComponent, so there is no New.
    L.AddFunction("OnBeginDrag", lunex::Fn<&BeginDrag>);
    L.AddFunction("OnDrag", lunex::Fn<&Drag>);
    L.AddFunction("OnEndDrag", lunex::Fn<&EndDrag>);
    L.AddFunction("OnPointerClick", lunex::Fn<&PointerClick>);
    L.AddFunction("__eq", lunex::ObjectEq);
    L.AddFunction("__tostring", lunex::ToString);
    // The setter is registered raw because it reads the Lua stack itself: its argument may be an
    // event object or a listener, which one typed parameter could not express.
    L.AddVariable("onDrag", lunex::Getter<&GetOnDrag>, lunex::RawFn<&SetOnDragBody>);
    L.CloseClass();
}

void com_quorrel_tessaly_DraggableButton_DragEventWrap::Register(lunex::LuaState& L) {
    // Opens a module with the class's own name, so that scripts find the event type as
    // DraggableButton.DragEvent. Each open needs its matching close, or later registrations would
    // land inside this module.
    L.OpenModule("DraggableButton");
    DragBridge::Register(L, "DragEvent");
    L.CloseModule();
}

void com_quorrel_tessaly_LoggerWrap::Register(lunex::LuaState& L) {
    L.OpenClass(LoggerType(), &engine::Typed::StaticType());
    L.AddFunction("Log", lunex::Fn<&Log>);
    L.AddFunction("LogInfo", lunex::Fn<&LogInfo>);
    L.AddFunction("LogWarning", lunex::Fn<&LogWarning>);
    L.AddFunction("LogError", lunex::Fn<&LogError>);
    // The levels have no setter, as scripts are only meant to read them.
    L.AddVariable("ERROR", lunex::Getter<&Error>, nullptr);
    L.AddVariable("WARNING", lunex::Getter<&Warning>, nullptr);
    L.AddVariable("INFO", lunex::Getter<&Info>, nullptr);
    L.AddVariable("DEBUG", lunex::Getter<&Debug>, nullptr);
    // The reverse case: there is a setter but no getter, so scripts can change the hook but not
    // read it back.
    L.AddVariable("HandleLog", nullptr, lunex::Setter<&SetHandleLog>);
    L.AddVariable("Enable", lunex::Getter<&GetEnable>, lunex::Setter<&SetEnable>);
    L.AddVariable("LogLevel", lunex::Getter<&GetLogLevel>, lunex::Setter<&SetLogLevel>);
    L.CloseClass();
}
