// One script state: the standard libraries, search folders, running files, globals, counted
// references, protected calls and the registration of modules, classes, enumerations and static
// libraries. Main thread only.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/Type.h"
#include "lunex/Convention.h"
#include "lunex/Exceptions.h"
#include "lunex/Lua.h"
#include "lunex/LuaRef.h"
#include "lunex/Stack.h"
#include "lunex/Value.h"

namespace lunex {

class LuaState {
public:
    // Creates the state and opens the standard libraries.
    LuaState();
    ~LuaState();
    LuaState(const LuaState&) = delete;
    LuaState& operator=(const LuaState&) = delete;

    // The runtime state that owns L (L may be one of its coroutines), or null.
    static LuaState* Get(lua_State* L);

    lua_State* L() const { return L_; }
    bool IsDisposed() const { return L_ == nullptr; }
    // Closes the state. References read as released from here on; a second call does nothing.
    void Dispose();

    // Adds folder + "/?.lua" to the current file loader's search patterns ('\' becomes '/'; no
    // second '/'; each pattern once). A folder that is not absolute raises
    // LuaException(folder + " is not a full path").
    void AddSearchFolder(const std::string& folder);

    // Runs the runtime's own start script "lunex.lua" through the current file loader.
    void Start();
    // Runs a script file read through the current file loader. A missing file raises
    // LuaException("cannot open {name}: No such file or directory" + the loader's FindFileError);
    // a script error raises ScriptException.
    void DoFile(const std::string& name);
    // Runs a chunk of source text; a script error raises ScriptException.
    void DoString(std::string_view chunk, const std::string& chunkName = "chunk");

    // --- Hooks of a state that serves its own scripts (a downloaded module's state, say).
    // The loader hook reads every script this state requires or runs as a file, in place of the
    // process-wide file loader: require passes the module name with '.' turned into '/', file runs
    // pass the file name. None means there is no such script.
    using LoaderHook = std::function<std::optional<std::vector<std::uint8_t>>(const std::string& name)>;
    // The error hook receives the text (with its stack trace) of every error that DoChunk and
    // CallFunction catch. Without one, the text goes to the runtime's debug log.
    using ErrorHook = std::function<void(const std::string& text)>;
    void SetLoaderHook(LoaderHook hook);
    void SetErrorHook(ErrorHook hook);
    bool HasLoaderHook() const;
    // Reads a script through the loader hook when set, else through the current file loader.
    std::optional<std::vector<std::uint8_t>> ReadScript(const std::string& name);
    // Where the reader looked, appended to "not found" errors.
    std::string ScriptSearchReport(const std::string& name);
    // Runs the bytes as a chunk named chunkName; the chunk's first result, or none after an error
    // (handed to the error hook).
    std::optional<Value> DoChunk(std::string_view bytes, const std::string& chunkName);
    // The function at a dotted path from the globals ("Common.CommandFromGame"), or null when a
    // step is missing or not indexable, or the end is not a function.
    LuaFunctionPtr GetFunctionByPath(std::string_view path);
    // Calls fn in protected mode with the arguments in order; its first result, or none after an
    // error (handed to the error hook) or when fn is null or released.
    std::optional<Value> CallFunction(const LuaFunctionPtr& fn, const std::vector<Value>& args);
    // Hands an error text to the error hook (or the debug log).
    void ReportError(const std::string& text);

    // A counted reference to the global function or table `name`, or null (a miss is logged to
    // the runtime's debug log).
    LuaFunctionPtr GetGlobalFunction(const std::string& name);
    LuaTablePtr GetGlobalTable(const std::string& name);

    // Calls the global function `name` in protected mode with the arguments; returns false when
    // there is no such function. A script error raises ScriptException.
    template <class... A>
    bool Call(const std::string& name, const A&... args);

    int GetTop() const;
    void SetTop(int top);
    // A full garbage collection.
    void FullGC();
    // Memory in use by the state, in bytes.
    std::size_t MemoryBytes() const;

    // Drops one hold of the reference at the next Collect(); absent references are ignored.
    void DeferRelease(const LuaRefPtr& ref);
    // Drains the deferred releases (and the script values of reference objects that C++ dropped
    // while holding them).
    void Collect();
    std::size_t PendingReleases() const { return deferred_.size(); }

    // Calls a C module opener on the state in protected mode, dropping what it returns.
    void OpenLibs(lua_CFunction opener);
    // Calls a C module opener and stores its first result in the registry's "_LOADED" table under
    // `name`, so that require finds it without a file.
    void OpenLoaded(const char* name, lua_CFunction opener);
    // The registry's "_LOADED" table.
    LuaTablePtr GetLoadedTable();

    // Reference conversions of the value at idx (each takes one hold); null for nil. A value of
    // another kind raises ArgError("function expected, got {0}") / ("table expected, ...").
    LuaFunctionPtr ToLuaFunction(lua_State* L, int idx);
    LuaTablePtr ToLuaTable(lua_State* L, int idx);
    LuaRefPtr ToLuaValueRef(lua_State* L, int idx);

    // --- Registration. Everything registers into the table that is open; every open is matched
    // by its close. Misuse raises LuaException.
    // The global table.
    void OpenModule();
    // The table `name` inside the current module, created when missing, reused when present
    // (class tables included); a non-table value there raises "create table {name} fail".
    void OpenModule(std::string_view name);
    void CloseModule();
    // The class table of `type` (also the metatable of its objects), linked to base's for member
    // lookup, under scriptName (default: the type's simple name) in the current module.
    void OpenClass(const engine::TypeInfo& type, const engine::TypeInfo* base = nullptr,
                   const char* scriptName = nullptr);
    void CloseClass();
    void OpenEnum(const engine::TypeInfo& type);
    void CloseEnum();
    void OpenStaticLibrary(std::string_view name);
    void CloseStaticLibrary();
    // The convention of the functions added from here on (Plain until set).
    void SetConvention(Convention convention) { convention_ = convention; }
    Convention GetConvention() const { return convention_; }
    // A later registration of the same name in the same table replaces the earlier one.
    void AddFunction(const char* name, lua_CFunction fn);
    // A class or enumeration variable: either function may be null. Getters are called with the
    // object (or class table) and the variable's name, setters with the object, the value and
    // the name.
    void AddVariable(const char* name, lua_CFunction getter, lua_CFunction setter);
    void AddConstant(const char* name, double value);
    // Element access by number on the open class's objects: obj[i] calls getter(obj, i) and
    // obj[i] = v calls setter(obj, v, i). Either may be null.
    void AddIndexer(lua_CFunction getter, lua_CFunction setter);
    // Nesting depth of open tables (0 when nothing is open).
    std::size_t OpenDepth() const { return frames_.size(); }

    // The last client exception that a bound function turned into a script error, and its text.
    std::exception_ptr LastError() const { return lastError_; }
    const std::string& LastErrorMessage() const { return lastErrorMessage_; }

    // --- Internals shared with the conversions and pushes.
    struct Internals;
    Internals& In() { return *in_; }
    // Keeps the exception that a bound function turned into a script error.
    void RecordError(std::exception_ptr error, std::string message);
    // The reference number of the value at idx when the state holds it, else 0.
    int FindRef(lua_State* L, int idx);

private:
    friend class LuaBaseRef;
    friend class LuaFunction;
    enum class FrameKind { Module, Class, Enum, Library };
    struct Frame {
        FrameKind kind;
        int table;   // absolute stack index of the open table
        int getters; // class and enumeration frames
        int setters;
    };

    template <class Ref>
    std::shared_ptr<Ref> MakeRef(lua_State* L, int idx);
    void ReleaseRef(LuaBaseRef& ref);
    void UnrefNumber(int ref);
    std::exception_ptr CauseOf(const std::string& luaMessage);
    void RunChunk(const char* data, std::size_t size, const std::string& chunkName);
    // Runs the function under nargs arguments on top of the stack (the error handler at base + 1)
    // and returns its first result; errors go to ReportError.
    std::optional<Value> ProtectedFirstResult(int base, int nargs);
    void PushTableFrame(FrameKind kind, int table);
    Frame& Current(const char* what);
    void OpenClassLike(FrameKind kind, const engine::TypeInfo& type, const engine::TypeInfo* base,
                       const char* scriptName);
    void CloseFrame(FrameKind kind, const char* what);

    lua_State* L_ = nullptr;
    std::shared_ptr<detail::StateAnchor> anchor_;
    std::unique_ptr<Internals> in_;
    // By reference number (the registry hands out small, reused numbers): the C++ object kept
    // for each reference this state made.
    struct RefSlot {
        bool used = false;
        std::weak_ptr<LuaBaseRef> ref;
    };
    RefSlot* FindSlot(int ref) {
        return ref > 0 && static_cast<std::size_t>(ref) < refs_.size() && refs_[static_cast<std::size_t>(ref)].used
                   ? &refs_[static_cast<std::size_t>(ref)]
                   : nullptr;
    }
    std::vector<RefSlot> refs_;
    std::vector<LuaRefPtr> deferred_;
    std::vector<Frame> frames_;
    std::exception_ptr lastError_;
    std::string lastErrorMessage_;
    Convention convention_ = Convention::Plain;
};

template <class... A>
bool LuaState::Call(const std::string& name, const A&... args) {
    LuaFunctionPtr fn = GetGlobalFunction(name);
    if (!fn) return false;
    try {
        fn->Invoke<void>(args...);
    } catch (...) {
        fn->Dispose();
        throw;
    }
    fn->Dispose();
    return true;
}

}  // namespace lunex
