/*
 * Owns one Lua interpreter and the C++ bookkeeping that goes with it. The constructor fills the
 * registry with helper tables and the root class; after that, chunks run in protected calls and
 * failures come out as ScriptException. A held script value is tracked twice, in a Lua table from
 * value to number and in refs_ from number to a weak C++ pointer, and both must change together.
 * Deferred releases and orphaned numbers wait for Collect. Registration keeps its open tables on
 * the Lua stack, with frames_ recording their indexes, so opens and closes must nest.
 */
#include "lunex/LuaState.h"

#include <cctype>
#include <cstring>

#include "lunex/DebugLog.h"
#include "lunex/FileLoader.h"
#include "lunex/Internals.h"
#include "lunex/Wrap.h"

namespace lunex {

namespace {

// The address serves as the registry key, not the value, so it cannot collide with string keys or
// luaL_ref numbers.
char kStateKey;

// Only main threads are cached: a collected coroutine's address may come back as another state's.
thread_local lua_State* cachedL = nullptr;
// Valid only together with cachedL: Get writes both and Dispose clears both.
thread_local LuaState* cachedState = nullptr;

// Returns the registry number of a new table; luaL_ref pops the table, so the stack ends as it
// began. A null weakMode gives an ordinary strong table.
int NewRegistryTable(lua_State* L, const char* weakMode) {
    lua_newtable(L);
    if (weakMode != nullptr) {
        lua_newtable(L);
        lua_pushstring(L, weakMode);
        lua_setfield(L, -2, "__mode");
        lua_setmetatable(L, -2);
    }
    return luaL_ref(L, LUA_REGISTRYINDEX);
}

// Message handler of every protected call made from C++: the error as text with the script stack
// trace (once: a message that already carries a trace keeps it).
int ErrorHandler(lua_State* L) {
    std::string text = detail::ToText(L, 1);
    if (text.find("stack traceback:") == std::string::npos) {
        text += '\n';
        text += detail::Traceback(L, 1);
    }
    lua_pushlstring(L, text.data(), text.size());
    return 1;
}

// Accepts "/srv/lua", "\share" and "C:/lua", but not "C:lua" or "C:", because the third character
// must be a slash. The cast matters: isalpha is undefined for negative char values.
bool IsAbsoluteFolder(const std::string& folder) {
    if (!folder.empty() && (folder[0] == '/' || folder[0] == '\\')) return true;
    // A drive letter form, as hosts on other platforms pass folders.
    return folder.size() >= 3 && std::isalpha(static_cast<unsigned char>(folder[0])) && folder[1] == ':' &&
           (folder[2] == '/' || folder[2] == '\\');
}

}  // namespace

// --- Creation and disposal ----------------------------------------------------------------------

LuaState::LuaState() : anchor_(std::make_shared<detail::StateAnchor>()), in_(std::make_unique<Internals>()) {
    L_ = luaL_newstate();
    if (L_ == nullptr) throw LuaException("cannot create a script state");
    anchor_->state = this;
    luaL_openlibs(L_);
    // Coroutines share the registry with their main thread, so this entry lets Get find the owner
    // from either.
    lua_pushlightuserdata(L_, &kStateKey);
    lua_pushlightuserdata(L_, this);
    lua_rawset(L_, LUA_REGISTRYINDEX);

    in_->refMap = NewRegistryTable(L_, nullptr);
    // Weak values: an entry here does not by itself keep a script object from being collected.
    in_->objects = NewRegistryTable(L_, "v");
    in_->arrayMetas = NewRegistryTable(L_, nullptr);
    in_->sharedFunctions = NewRegistryTable(L_, nullptr);
    lua_pushcfunction(L_, &ErrorHandler);
    in_->errorHandler = luaL_ref(L_, LUA_REGISTRYINDEX);
    in_->int64Meta = detail::CreateInt64Meta(L_, false);
    in_->uint64Meta = detail::CreateInt64Meta(L_, true);
    detail::InstallInt64(L_);
    detail::InstallFileHooks(L_);
    detail::InstallErrorPrint(L_);
    in_->accessors = detail::LoadAccessorFactory(L_);
    // The root of every class: objects of types with no registered class use it.
    const engine::TypeInfo& root = engine::Typed::StaticType();
    detail::PushClassTable(L_, root);
    lua_pushstring(L_, "__eq");
    detail::PushSharedFunction(L_, &detail::RootEq);
    lua_rawset(L_, -3);
    lua_pop(L_, 1);
    in_->MarkRegistered(root);
}

LuaState::~LuaState() { Dispose(); }

LuaState* LuaState::Get(lua_State* L) {
    if (L == cachedL) return cachedState;
    // In an interpreter without this entry the lookup gives nil, lua_touserdata turns that into
    // null, and Get returns null.
    lua_pushlightuserdata(L, &kStateKey);
    lua_rawget(L, LUA_REGISTRYINDEX);
    auto* state = static_cast<LuaState*>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    if (state != nullptr && state->L_ == L) {
        cachedL = L;
        cachedState = state;
    }
    return state;
}

void LuaState::Dispose() {
    if (L_ == nullptr) return;
    {
        // The anchor is shared with the references MakeRef creates and can outlive the state. Its
        // orphan numbers index a registry that is about to vanish, so they are dropped, not
        // released.
        std::lock_guard lock(anchor_->mutex);
        anchor_->state = nullptr;
        anchor_->orphans.clear();
    }
    // References that C++ still holds are zeroed so they read as released. Expired ones need
    // nothing, since lua_close frees the script values.
    for (RefSlot& slot : refs_) {
        if (!slot.used) continue;
        if (auto ref = slot.ref.lock()) {
            ref->state_ = nullptr;
            ref->ref_ = 0;
            ref->holds_ = 0;
        }
    }
    refs_.clear();
    // Cleared after the loop above, so a reference whose last owner is this queue is destroyed
    // with ref_ already 0.
    deferred_.clear();
    frames_.clear();
    lua_State* L = L_;
    lua_close(L);
    // Reset after lua_close, because finalizers run during the close and may call Get, which needs
    // L_ to be set. Such a call can also refill the cache, so the cache is cleared last.
    L_ = nullptr;
    if (cachedState == this) {
        cachedL = nullptr;
        cachedState = nullptr;
    }
}

// --- Files and chunks ----------------------------------------------------------------------------

void LuaState::AddSearchFolder(const std::string& folder) {
    // "C:\game\lua" becomes "C:/game/lua/?.lua", and "/srv/lua/" becomes "/srv/lua/?.lua" without
    // a doubled slash. The pattern goes to the shared loader instance, not to this state alone.
    if (!IsAbsoluteFolder(folder)) throw LuaException(folder + " is not a full path");
    std::string pattern = folder;
    for (char& c : pattern) {
        if (c == '\\') c = '/';
    }
    if (pattern.empty() || pattern.back() != '/') pattern += '/';
    pattern += "?.lua";
    LuaFileLoader::Instance().AddSearchPath(pattern);
}

void LuaState::Start() {
    DoFile("lunex.lua");
    detail::BindValueTypes(L_);
}

void LuaState::DoFile(const std::string& name) {
    std::optional<std::vector<std::uint8_t>> bytes = ReadScript(name);
    if (!bytes) {
        throw LuaException("cannot open " + name + ": No such file or directory" + ScriptSearchReport(name));
    }
    // The leading "@" tells Lua that the chunk name is a file name, so messages read "name:line:"
    // instead of quoting the source.
    RunChunk(reinterpret_cast<const char*>(bytes->data()), bytes->size(), "@" + name);
}

void LuaState::DoString(std::string_view chunk, const std::string& chunkName) {
    RunChunk(chunk.data(), chunk.size(), chunkName);
}

void LuaState::RunChunk(const char* data, std::size_t size, const std::string& chunkName) {
    if (L_ == nullptr) throw LuaException("the script state is disposed");
    // With base 3 the error handler sits at 4 and the loaded chunk at 5, which is why lua_pcall
    // receives base + 1.
    int base = lua_gettop(L_);
    lua_rawgeti(L_, LUA_REGISTRYINDEX, in_->errorHandler);
    int status = luaL_loadbuffer(L_, data, size, chunkName.c_str());
    // A syntax error skips the call and leaves its message on top just as a failed call does, so
    // one branch handles both. It never passes through the handler and so carries no stack trace.
    if (status == 0) status = lua_pcall(L_, 0, 0, base + 1);
    if (status != 0) {
        // The text is copied before the stack is cut, since Lua may free the string once it is
        // popped.
        std::string message = detail::ToText(L_, -1);
        lua_settop(L_, base);
        throw ScriptException(message, CauseOf(message));
    }
    lua_settop(L_, base);
}

// --- Globals and references ----------------------------------------------------------------------

LuaFunctionPtr LuaState::GetGlobalFunction(const std::string& name) {
    lua_getglobal(L_, name.c_str());
    LuaFunctionPtr fn;
    // The reference holds the value through the registry, so the stack copy can go. Asking again
    // for a function that is still referenced returns the same object with one more hold, and each
    // hold needs its own release.
    if (lua_type(L_, -1) == LUA_TFUNCTION) fn = MakeRef<LuaFunction>(L_, -1);
    lua_pop(L_, 1);
    if (!fn) DebugLog::LogWarning("Lua function " + name + " not exists");
    return fn;
}

LuaTablePtr LuaState::GetGlobalTable(const std::string& name) {
    lua_getglobal(L_, name.c_str());
    LuaTablePtr table;
    if (lua_type(L_, -1) == LUA_TTABLE) table = MakeRef<LuaTable>(L_, -1);
    lua_pop(L_, 1);
    if (!table) DebugLog::LogWarning("Lua table " + name + " not exists");
    return table;
}

LuaFunctionPtr LuaState::ToLuaFunction(lua_State* L, int idx) {
    int t = lua_type(L, idx);
    if (t == LUA_TNIL || t == LUA_TNONE) return nullptr;
    if (t != LUA_TFUNCTION) detail::ThrowArgError(L, idx, "function");
    return MakeRef<LuaFunction>(L, idx);
}

LuaTablePtr LuaState::ToLuaTable(lua_State* L, int idx) {
    int t = lua_type(L, idx);
    if (t == LUA_TNIL || t == LUA_TNONE) return nullptr;
    if (t != LUA_TTABLE) detail::ThrowArgError(L, idx, "table");
    return MakeRef<LuaTable>(L, idx);
}

LuaRefPtr LuaState::ToLuaValueRef(lua_State* L, int idx) {
    int t = lua_type(L, idx);
    if (t == LUA_TNIL || t == LUA_TNONE) return nullptr;
    if (t == LUA_TFUNCTION) return MakeRef<LuaFunction>(L, idx);
    if (t == LUA_TTABLE) return MakeRef<LuaTable>(L, idx);
    // Numbers, strings, booleans and userdata end up here. Lookup is by value, so two requests for
    // the number 5 share one reference while it lives.
    return MakeRef<LuaValueRef>(L, idx);
}

int LuaState::FindRef(lua_State* L, int idx) {
    // Made absolute because the pushes below would shift a negative index: with five values on the
    // stack, -1 becomes 5. A pseudo-index must not be passed.
    if (idx < 0) idx = lua_gettop(L) + idx + 1;
    lua_rawgeti(L, LUA_REGISTRYINDEX, in_->refMap);
    lua_pushvalue(L, idx);
    lua_rawget(L, -2);
    // A missing entry is nil, which reads as 0. luaL_ref gives non-nil values numbers from 1 up,
    // so 0 can mean "not held".
    int ref = static_cast<int>(lua_tointeger(L, -1));
    lua_pop(L, 2);
    return ref;
}

// Gives a script value one live C++ object at a time: a known value with a live object gains a
// hold, a known value whose object is gone gets a new object on the same number, and an unknown
// value is entered in the registry, refMap and refs_.
template <class Ref>
std::shared_ptr<Ref> LuaState::MakeRef(lua_State* L, int idx) {
    if (idx < 0) idx = lua_gettop(L) + idx + 1;
    int ref = FindRef(L, idx);
    // One allocation for the object and its count.
    struct Made final : Ref {
        Made(LuaState* state, std::shared_ptr<detail::StateAnchor> anchor, int ref) : Ref(state, std::move(anchor), ref) {}
    };
    if (RefSlot* slot = FindSlot(ref)) {
        if (auto existing = std::dynamic_pointer_cast<Ref>(slot->ref.lock())) {
            ++existing->holds_;
            return existing;
        }
        // The C++ object went away while the script value was still kept (its release waits
        // for Collect): a new object takes the reference over.
        std::shared_ptr<Ref> revived = std::make_shared<Made>(this, anchor_, ref);
        // The number may already be waiting among the orphans. With a live pointer in the slot,
        // Collect finds it not expired and leaves the value alone.
        slot->ref = revived;
        return revived;
    }
    lua_pushvalue(L, idx);
    ref = luaL_ref(L, LUA_REGISTRYINDEX);
    // Records value to number, so the next FindRef on the same value finds this entry instead of
    // creating a second one.
    lua_rawgeti(L, LUA_REGISTRYINDEX, in_->refMap);
    lua_pushvalue(L, idx);
    lua_pushinteger(L, ref);
    lua_rawset(L, -3);
    lua_pop(L, 1);
    std::shared_ptr<Ref> created = std::make_shared<Made>(this, anchor_, ref);
    // Slots are indexed by registry number: number 7 with five slots grows the vector to 8.
    // Numbers that luaL_ref gave to other users stay as unused gaps.
    if (refs_.size() <= static_cast<std::size_t>(ref)) refs_.resize(static_cast<std::size_t>(ref) + 1);
    refs_[static_cast<std::size_t>(ref)] = RefSlot{true, created};
    return created;
}

// Undoes all three records of MakeRef. The value must be fetched by number before luaL_unref,
// because it is the key to erase from refMap. Resetting the slot matters because the registry
// reuses freed numbers.
void LuaState::UnrefNumber(int ref) {
    lua_rawgeti(L_, LUA_REGISTRYINDEX, in_->refMap);
    lua_rawgeti(L_, LUA_REGISTRYINDEX, ref);
    lua_pushnil(L_);
    lua_rawset(L_, -3);
    lua_pop(L_, 1);
    luaL_unref(L_, LUA_REGISTRYINDEX, ref);
    if (RefSlot* slot = FindSlot(ref)) *slot = RefSlot{};
}

void LuaState::ReleaseRef(LuaBaseRef& ref) {
    if (ref.ref_ > 0 && L_ != nullptr) UnrefNumber(ref.ref_);
    // Zeroing the number makes a repeated release do nothing.
    ref.ref_ = 0;
    ref.holds_ = 0;
}

void LuaState::DeferRelease(const LuaRefPtr& ref) {
    if (!ref || !ref->IsAlive() || ref->state_ != this) return;
    // Each entry stands for one hold, so queueing the same reference twice drops two.
    deferred_.push_back(ref);
}

void LuaState::Collect() {
    if (L_ == nullptr) return;
    std::vector<LuaRefPtr> pending;
    // The swap keeps the loop on a fixed list; anything deferred meanwhile waits for the next
    // Collect.
    pending.swap(deferred_);
    for (const LuaRefPtr& ref : pending) {
        // With two holds and two entries, the first pass leaves 1 and the second reaches 0 and
        // releases. A further entry finds holds_ at 0 and is skipped.
        if (ref->IsAlive() && ref->holds_ > 0 && --ref->holds_ == 0) ReleaseRef(*ref);
    }
    // Drops the queue's ownership before the orphans are read, so numbers orphaned by that can be
    // handled in this same pass.
    pending.clear();
    std::vector<int> orphans;
    {
        // The lock covers just the swap; no Lua call runs while it is held.
        std::lock_guard lock(anchor_->mutex);
        orphans.swap(anchor_->orphans);
    }
    for (int num : orphans) {
        RefSlot* slot = FindSlot(num);
        // A missing slot means the number was released already, and a live one means MakeRef took
        // it over. In both cases the value must not be released here.
        if (slot != nullptr && slot->ref.expired()) UnrefNumber(num);
    }
}

// --- Stack, collection, openers -------------------------------------------------------------------

int LuaState::GetTop() const { return lua_gettop(L_); }
void LuaState::SetTop(int top) { lua_settop(L_, top); }
void LuaState::FullGC() { lua_gc(L_, LUA_GCCOLLECT, 0); }

std::size_t LuaState::MemoryBytes() const {
    // Lua reports whole kilobytes and the remaining bytes separately: 300 and 512 give 300 * 1024
    // + 512 = 307712.
    return static_cast<std::size_t>(lua_gc(L_, LUA_GCCOUNT, 0)) * 1024 +
           static_cast<std::size_t>(lua_gc(L_, LUA_GCCOUNTB, 0));
}

void LuaState::OpenLibs(lua_CFunction opener) {
    int base = lua_gettop(L_);
    lua_rawgeti(L_, LUA_REGISTRYINDEX, in_->errorHandler);
    lua_pushcfunction(L_, opener);
    if (lua_pcall(L_, 0, 0, base + 1) != 0) {
        std::string message = detail::ToText(L_, -1);
        lua_settop(L_, base);
        throw ScriptException(message, CauseOf(message));
    }
    lua_settop(L_, base);
}

void LuaState::OpenLoaded(const char* name, lua_CFunction opener) {
    int base = lua_gettop(L_);
    lua_rawgeti(L_, LUA_REGISTRYINDEX, in_->errorHandler);
    lua_pushcfunction(L_, opener);
    // Asks for exactly one result. An opener that returns nothing yields nil, and storing nil
    // leaves no entry for require to find.
    if (lua_pcall(L_, 0, 1, base + 1) != 0) {
        std::string message = detail::ToText(L_, -1);
        lua_settop(L_, base);
        throw ScriptException(message, CauseOf(message));
    }
    lua_getfield(L_, LUA_REGISTRYINDEX, "_LOADED");
    lua_pushvalue(L_, -2);
    lua_setfield(L_, -2, name);
    lua_settop(L_, base);
}

LuaTablePtr LuaState::GetLoadedTable() {
    lua_getfield(L_, LUA_REGISTRYINDEX, "_LOADED");
    LuaTablePtr table = MakeRef<LuaTable>(L_, -1);
    lua_pop(L_, 1);
    return table;
}

// --- Errors ---------------------------------------------------------------------------------------

void LuaState::RecordError(std::exception_ptr error, std::string message) {
    lastError_ = std::move(error);
    lastErrorMessage_ = std::move(message);
}

std::exception_ptr LuaState::CauseOf(const std::string& luaMessage) {
    // The exception crossed Lua as text, which may have gained a position and a trace, so it is
    // matched by containment: "bad id" is found in "main.lua:3: bad id". An unrelated later error
    // gets no cause. The empty check is needed because an empty string is found in every message.
    if (lastError_ && !lastErrorMessage_.empty() && luaMessage.find(lastErrorMessage_) != std::string::npos) {
        return lastError_;
    }
    return nullptr;
}

// --- Registration ---------------------------------------------------------------------------------

LuaState::Frame& LuaState::Current(const char* what) {
    // The returned reference points into frames_ and can dangle after the next open or close, so
    // code that opens a table reads frames_.back() afresh.
    if (frames_.empty()) throw LuaException(std::string(what) + ": no module is open");
    return frames_.back();
}

// Class and enumeration frames keep their getter and setter tables on the stack just above the
// class table: a class at 5 has them at 6 and 7. Other kinds leave both indexes at 0.
void LuaState::PushTableFrame(FrameKind kind, int table) {
    Frame f{kind, table, 0, 0};
    if (kind == FrameKind::Class || kind == FrameKind::Enum) {
        lua_rawgeti(L_, table, detail::kGettersSlot);
        f.getters = lua_gettop(L_);
        lua_rawgeti(L_, table, detail::kSettersSlot);
        f.setters = lua_gettop(L_);
    }
    frames_.push_back(f);
}

void LuaState::OpenModule() {
    // LUA_GLOBALSINDEX is a pseudo-index, so the globals table is pushed to give the frame a real
    // stack position.
    lua_pushvalue(L_, LUA_GLOBALSINDEX);
    PushTableFrame(FrameKind::Module, lua_gettop(L_));
}

void LuaState::OpenModule(std::string_view name) {
    Frame& parent = Current("OpenModule");
    if (parent.kind != FrameKind::Module) throw LuaException("OpenModule: no module is open");
    int parentTable = parent.table;
    lua_pushlstring(L_, name.data(), name.size());
    // Raw access ignores metatables, so a name that the parent merely inherits is not mistaken for
    // its own table.
    lua_rawget(L_, parentTable);
    int t = lua_type(L_, -1);
    if (t == LUA_TNIL) {
        lua_pop(L_, 1);
        lua_newtable(L_);
        lua_pushlstring(L_, name.data(), name.size());
        lua_pushvalue(L_, -2);
        lua_rawset(L_, parentTable);
    } else if (t != LUA_TTABLE) {
        lua_pop(L_, 1);
        throw LuaException("create table " + std::string(name) + " fail");
    }
    PushTableFrame(FrameKind::Module, lua_gettop(L_));
}

void LuaState::CloseFrame(FrameKind kind, const char* what) {
    if (frames_.empty() || frames_.back().kind != kind) {
        throw LuaException(std::string(what) + " does not match the open table");
    }
    // Cuts the stack to just below the open table, which also removes its getter and setter tables
    // and anything left above. For a class at 5 the top becomes 4, the enclosing module. A
    // mismatched close throws earlier and leaves the frame open.
    lua_settop(L_, frames_.back().table - 1);
    frames_.pop_back();
}

void LuaState::CloseModule() { CloseFrame(FrameKind::Module, "CloseModule"); }

void LuaState::OpenClassLike(FrameKind kind, const engine::TypeInfo& type, const engine::TypeInfo* base,
                             const char* scriptName) {
    const char* what = kind == FrameKind::Enum ? "OpenEnum" : "OpenClass";
    if (frames_.empty() || frames_.back().kind != FrameKind::Module) {
        throw LuaException(std::string(what) + " " + type.FullName() + ": no module is open");
    }
    int module = frames_.back().table;
    detail::PushClassTable(L_, type);
    int table = lua_gettop(L_);
    if (base != nullptr) {
        detail::PushClassTable(L_, *base);
        // The base link uses an integer slot, so it cannot clash with member names, which are
        // strings. The store also pops the base table, leaving the class table on top for
        // PushTableFrame.
        lua_rawseti(L_, table, detail::kBaseSlot);
    }
    in_->MarkRegistered(type);
    std::string name = scriptName != nullptr ? std::string(scriptName) : type.Name();
    lua_pushlstring(L_, name.data(), name.size());
    lua_pushvalue(L_, table);
    // Replaces whatever the module held under this name.
    lua_rawset(L_, module);
    PushTableFrame(kind, table);
}

void LuaState::OpenClass(const engine::TypeInfo& type, const engine::TypeInfo* base, const char* scriptName) {
    OpenClassLike(FrameKind::Class, type, base, scriptName);
}

void LuaState::CloseClass() { CloseFrame(FrameKind::Class, "CloseClass"); }

void LuaState::OpenEnum(const engine::TypeInfo& type) {
    OpenClassLike(FrameKind::Enum, type, nullptr, nullptr);
    int table = frames_.back().table;
    lua_pushstring(L_, "__eq");
    detail::PushSharedFunction(L_, &detail::EnumEq);
    lua_rawset(L_, table);
}

void LuaState::CloseEnum() { CloseFrame(FrameKind::Enum, "CloseEnum"); }

void LuaState::OpenStaticLibrary(std::string_view name) {
    Frame& parent = Current("OpenStaticLibrary");
    if (parent.kind != FrameKind::Module) throw LuaException("OpenStaticLibrary: no module is open");
    OpenModule(name);
    // Relabelling the frame means CloseModule no longer matches it and no module, class or library
    // can be opened inside, while functions and constants can still be added.
    frames_.back().kind = FrameKind::Library;
}

void LuaState::CloseStaticLibrary() { CloseFrame(FrameKind::Library, "CloseStaticLibrary"); }

namespace {
// The true-first form of the function in upvalue 1 (a userdata holding its pointer). An error it
// raises passes through unchanged, and so does a yield.
int TrueFirst(lua_State* L) {
    auto fn = *static_cast<lua_CFunction*>(lua_touserdata(L, lua_upvalueindex(1)));
    const int n = fn(L);
    // A negative count is how a C function signals a yield, so there are no results to put true in
    // front of.
    if (n < 0) return n;
    if (!lua_checkstack(L, 1)) return luaL_error(L, "stack overflow");
    lua_pushboolean(L, 1);
    // With two results a, b the stack ends a, b, true; inserting at -3 makes it true, a, b and
    // three are returned. With none, true alone is returned.
    lua_insert(L, -(n + 1));
    return n + 1;
}
}  // namespace

void LuaState::AddFunction(const char* name, lua_CFunction fn) {
    Frame& f = Current("AddFunction");
    lua_pushstring(L_, name);
    // Metamethods skip the true-first form because Lua itself reads their first result: a leading
    // true would replace the text from __tostring. The second character is read only after the
    // first matched, so an empty name stops at its terminator.
    if (name[0] == '_' && name[1] == '_') {
        // Metamethods are shared per state: Lua compares __eq handlers by identity.
        detail::PushSharedFunction(L_, fn);
    } else if (convention_ == Convention::TrueFirst) {
        *static_cast<lua_CFunction*>(lua_newuserdata(L_, sizeof(lua_CFunction))) = fn;
        // The userdata holding fn becomes the closure's upvalue 1, so it lives as long as the
        // closure.
        lua_pushcclosure(L_, &TrueFirst, 1);
    } else {
        lua_pushcfunction(L_, fn);
    }
    lua_rawset(L_, f.table);
}

void LuaState::AddVariable(const char* name, lua_CFunction getter, lua_CFunction setter) {
    Frame& f = Current("AddVariable");
    // Other frame kinds have no getter or setter tables to store into.
    if (f.kind != FrameKind::Class && f.kind != FrameKind::Enum) {
        throw LuaException(std::string("AddVariable ") + name + ": no class or enumeration is open");
    }
    // A null function adds nothing and also leaves an earlier registration of that name in place.
    if (getter != nullptr) {
        lua_pushstring(L_, name);
        lua_pushcfunction(L_, getter);
        lua_rawset(L_, f.getters);
        if (f.kind == FrameKind::Enum) in_->NoteEnumValue(L_, f.table, name, getter);
    }
    if (setter != nullptr) {
        lua_pushstring(L_, name);
        lua_pushcfunction(L_, setter);
        lua_rawset(L_, f.setters);
    }
}

void LuaState::AddIndexer(lua_CFunction getter, lua_CFunction setter) {
    Frame& f = Current("AddIndexer");
    // Enumerations are refused here, although AddVariable takes them.
    if (f.kind != FrameKind::Class) throw LuaException("AddIndexer: no class is open");
    if (getter != nullptr) {
        lua_pushcfunction(L_, getter);
        // One slot per class table, so a later non-null getter replaces the earlier one; the
        // setter slot works the same way.
        lua_rawseti(L_, f.table, detail::kIndexGetSlot);
    }
    if (setter != nullptr) {
        lua_pushcfunction(L_, setter);
        lua_rawseti(L_, f.table, detail::kIndexSetSlot);
    }
}

void LuaState::AddConstant(const char* name, double value) {
    Frame& f = Current("AddConstant");
    lua_pushstring(L_, name);
    // The value travels as a double, so integers above 2^53 may be rounded: 9007199254740993
    // arrives as 9007199254740992.
    lua_pushnumber(L_, value);
    lua_rawset(L_, f.table);
}

}  // namespace lunex
