/*
 * Turns C++ objects, enumeration values and arrays into Lua userdata and back, and answers the
 * member reads and writes that scripts make on them. A push constructs the payload inside the
 * userdata and only then attaches a metatable, whose __gc destroys the payload again. Class tables
 * are built once per type and chained through a base slot; lookups walk that chain in generated
 * Lua functions, with ClassIndex and ClassNewIndex behind them. The tables and shared functions
 * hang on registry references in LuaState::Internals, among them the accessor factory, which must
 * be loaded before the first class table is built.
 */
#include "lunex/ObjectModel.h"

#include <cmath>
#include <cstdio>
#include <new>
#include <string>

#include "lunex/Internals.h"
#include "lunex/LuaState.h"
#include "lunex/Stack.h"
#include "lunex/ValueTypes.h"
#include "lunex/Wrap.h"

namespace lunex::detail {

namespace {

// Goes through StateOf, so a lua_State without a runtime state throws LuaException here.
LuaState::Internals& In(lua_State* L) { return StateOf(L)->In(); }

// The text of a key for error messages; never null.
const char* KeyText(lua_State* L, int idx) {
    int t = lua_type(L, idx);
    if (t == LUA_TSTRING || t == LUA_TNUMBER) {
        lua_pushvalue(L, idx);
        lua_replace(L, idx);  // tostring converts in place: convert a copy in the key's slot
        return lua_tostring(L, idx);
    }
    return luaL_typename(L, idx);
}

// mt must be an absolute index, because the key is pushed before the table is read. The raw read
// keeps the class table's own __index from running.
const char* ClassNameAt(lua_State* L, int mt) {
    lua_pushstring(L, kNameKey);
    lua_rawget(L, mt);
    const char* name = lua_tostring(L, -1);
    lua_pop(L, 1);  // the string stays alive in the class table
    return name != nullptr ? name : "?";
}

// Pushes the class table that answers member lookups for the value at 1; false when none.
bool PushLookupTable(lua_State* L) {
    if (lua_type(L, 1) == LUA_TTABLE) {
        lua_pushvalue(L, 1);
        return true;
    }
    // For a userdata the metatable is the class table itself. A value without a metatable leaves
    // nothing pushed.
    return lua_getmetatable(L, 1) != 0;
}

// True when class table `tbl` holds `key` (at 2) in its accessor table at `slot`.
bool HasAccessor(lua_State* L, int tbl, int slot) {
    // tbl must be an absolute index to stay valid through the pushes. A slot that holds no table
    // counts as no accessor, and the stack ends as it began.
    lua_rawgeti(L, tbl, slot);
    bool found = false;
    if (lua_istable(L, -1)) {
        lua_pushvalue(L, 2);
        lua_rawget(L, -2);
        found = !lua_isnil(L, -1);
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    return found;
}

// Runs the accessor on top of the stack with the arguments at 1..nargs (already in place). A
// runtime accessor is a C function and is called directly, saving a script call frame.
int CallAccessor(lua_State* L, int nargs, int nresults) {
    lua_CFunction cf = lua_tocfunction(L, -1);
    // The direct call runs in the current frame, so the accessor must sit right above its
    // arguments: once it is popped, lua_gettop equals nargs, which is the argument count the
    // accessor sees. With nargs 2 the stack must hold exactly 3 values. Upvalue indexes would
    // refer to the running function, so an accessor called this way cannot rely on its own.
    if (cf != nullptr && lua_gettop(L) == nargs + 1) {
        lua_pop(L, 1);
        int n = cf(L);
        return nresults == 0 ? 0 : (n > 0 ? 1 : 0);
    }
    // lua_call expects the function below its arguments.
    lua_insert(L, 1);
    lua_call(L, nargs, nresults);
    return nresults;
}

// __index of class tables and objects: methods and constants of the class, then its getters, then
// the same on the base class table.
// Walks the class chain from the table at 3 (4 for setters) for the indexer in `slot`; leaves it
// in place of the class table and returns true, or returns false.
bool FindIndexer(lua_State* L, int cls, int slot) {
    for (;;) {
        lua_rawgeti(L, cls, slot);
        if (lua_isfunction(L, -1)) {
            // The indexer takes over the class table's slot, so the stack is as high as on entry
            // and the indexer is on top, where CallAccessor looks for it.
            lua_replace(L, cls);
            return true;
        }
        lua_pop(L, 1);
        lua_rawgeti(L, cls, kBaseSlot);
        if (!lua_istable(L, -1)) {
            lua_pop(L, 1);
            return false;
        }
        lua_replace(L, cls);
    }
}

// Slot 1 is the receiver and slot 2 the key; slot 3 is overwritten with each base in turn, so the
// stack does not grow with the depth of the chain. Returning 0 results reads as nil in the script.
int ClassIndex(lua_State* L) {
    lua_settop(L, 2);
    if (!PushLookupTable(L)) return 0;
    // A number on an object goes to the indexer and not to the members, so object[4] reads nil
    // when no class in the chain has an indexer.
    if (lua_type(L, 1) == LUA_TUSERDATA && lua_type(L, 2) == LUA_TNUMBER) {
        if (!FindIndexer(L, 3, kIndexGetSlot)) return 0;
        return CallAccessor(L, 2, 1);
    }
    for (;;) {  // 3: the class table being searched
        lua_pushvalue(L, 2);
        // The read has to be raw: a class table is its own metatable, so an ordinary read of a
        // missing key would enter the lookup again.
        lua_rawget(L, 3);
        if (!lua_isnil(L, -1)) return 1;
        lua_pop(L, 1);
        lua_rawgeti(L, 3, kGettersSlot);
        if (lua_istable(L, -1)) {
            lua_pushvalue(L, 2);
            lua_rawget(L, -2);
            if (lua_isfunction(L, -1)) {
                // getter(self, key)
                lua_replace(L, 3);
                // Slot 3 now holds the getter. Dropping the getters table above it leaves self,
                // key, getter, the layout that CallAccessor can call directly.
                lua_settop(L, 3);
                return CallAccessor(L, 2, 1);
            }
            lua_pop(L, 1);
        }
        lua_pop(L, 1);
        // The check comes before the step to the base: when a derived class has only a setter for
        // a name and its base has a getter, the read fails here as write-only.
        if (HasAccessor(L, 3, kSettersSlot)) {
            const char* cls = ClassNameAt(L, 3);
            return luaL_error(L, "property %s of %s is write-only", KeyText(L, 2), cls);
        }
        lua_rawgeti(L, 3, kBaseSlot);
        if (!lua_istable(L, -1)) return 0;
        lua_replace(L, 3);
    }
}

// __newindex: the setter of the class or a base; a class table otherwise takes the field as it is.
int ClassNewIndex(lua_State* L) {
    lua_settop(L, 3);
    if (!PushLookupTable(L)) return 0;
    if (lua_type(L, 1) == LUA_TUSERDATA && lua_type(L, 2) == LUA_TNUMBER && FindIndexer(L, 4, kIndexSetSlot)) {
        // setter(self, value, index)
        lua_pushvalue(L, 2);
        lua_pushvalue(L, 3);
        // The copies go back in swapped order: for object[5] = "x", slots 1 to 3 become object,
        // "x", 5, and the setter stays on top in slot 4.
        lua_replace(L, 2);
        lua_replace(L, 3);
        return CallAccessor(L, 3, 0);
    }
    for (;;) {  // 4: the class table being searched
        lua_rawgeti(L, 4, kSettersSlot);
        if (lua_istable(L, -1)) {
            lua_pushvalue(L, 2);
            lua_rawget(L, -2);
            if (lua_isfunction(L, -1)) {
                // setter(self, value, key)
                lua_replace(L, 4);
                // Drops the setters table so that the setter is the top value again once key and
                // value have been swapped.
                lua_settop(L, 4);
                lua_pushvalue(L, 2);
                lua_pushvalue(L, 3);
                lua_replace(L, 2);
                lua_replace(L, 3);
                return CallAccessor(L, 3, 0);
            }
            lua_pop(L, 1);
        }
        lua_pop(L, 1);
        // A getter without a setter at this level stops the write before the bases are searched,
        // so a derived read-only property hides a base setter of the same name.
        if (HasAccessor(L, 4, kGettersSlot)) {
            const char* cls = ClassNameAt(L, 4);
            return luaL_error(L, "property %s of %s is read-only", KeyText(L, 2), cls);
        }
        lua_rawgeti(L, 4, kBaseSlot);
        if (!lua_istable(L, -1)) break;
        lua_replace(L, 4);
    }
    // Only a table can take a new field. The raw write matters because a class table has this
    // handler as its own __newindex, which a plain assignment of a new key would enter again.
    if (lua_type(L, 1) == LUA_TTABLE) {
        lua_pushvalue(L, 2);
        lua_pushvalue(L, 3);
        lua_rawset(L, 1);
        return 0;
    }
    // The walk has overwritten slot 4 with the last base, so the lookup table is fetched again and
    // the message names the object's own class.
    lua_settop(L, 3);
    PushLookupTable(L);
    const char* cls = ClassNameAt(L, 4);
    return luaL_error(L, "field or property %s does not exist in %s", KeyText(L, 2), cls);
}

// The member lookups that every access from a script goes through, as script functions: the VM
// (and LuaJIT's compiler) runs the table walk itself, so a method or a getter costs no C call of
// its own. They walk exactly as ClassIndex / ClassNewIndex do (own members, getters, setters,
// then the base class table) and hand the rare cases to them: element access by number on an
// object, classes deeper than the unrolled levels, and every error, so the texts stay theirs.
// The walk is unrolled, not a loop: LuaJIT gives up compiling a script loop that runs into an
// inner loop, which would leave every loop that touches an object member uncompiled.
constexpr int kUnrolledLevels = 8;

// Builds one Lua chunk that receives the two C++ handlers and returns a factory. The factory takes
// a class table C and returns the index and newindex functions for it. A table receiver is
// searched from itself, a userdata from C, which the functions keep as an upvalue and so need not
// fetch from the metatable.
std::string AccessorSource() {
    std::string index, newindex;
    for (int level = 0; level < kUnrolledLevels; ++level) {
        // Levels 0 to 6 step to the base table, and level 7 calls the C++ handler, which starts
        // the walk over. In a chain of three classes a missing name therefore ends as nil at the
        // third level; only a name missed in eight tables gets as far as this cindex call.
        const char* next = level + 1 < kUnrolledLevels ? "        c = rawget(c, 3) if type(c) ~= \"table\" then return nil end\n"
                                                       : "        return cindex(self, k)\n";
        // The literals 1, 2 and 3 stand where ClassIndex uses kGettersSlot, kSettersSlot and
        // kBaseSlot, so the constants and this text must change together. Members are compared
        // with nil, not tested for truth, so one that holds false is still returned.
        index += "        v = rawget(c, k) if v ~= nil then return v end\n"
                 "        g = rawget(c, 1)\n"
                 "        if type(g) == \"table\" then v = rawget(g, k) if type(v) == \"function\" then return v(self, k) end end\n"
                 "        g = rawget(c, 2)\n"
                 "        if type(g) == \"table\" and rawget(g, k) ~= nil then return cindex(self, k) end\n";
        index += next;
        newindex += "        s = rawget(c, 2)\n"
                    "        if type(s) == \"table\" then f = rawget(s, k) if type(f) == \"function\" then f(self, v, k) return end end\n"
                    "        s = rawget(c, 1)\n"
                    "        if type(s) == \"table\" and rawget(s, k) ~= nil then return cnewindex(self, k, v) end\n";
        // tail handles a chain that ended without a setter: a table takes the field, and for an
        // object the C++ handler raises the error.
        newindex += level + 1 < kUnrolledLevels ? "        c = rawget(c, 3) if type(c) ~= \"table\" then return tail(self, k, v) end\n"
                                                : "        return cnewindex(self, k, v)\n";
    }
    // rawget, rawset and type are captured as locals when the chunk runs, so the base library must
    // be open by then, and later changes to those globals do not reach the lookups.
    return "local cindex, cnewindex = ...\n"
           "local rawget, rawset, type = rawget, rawset, type\n"
           "local function tail(self, k, v)\n"
           "    if type(self) == \"table\" then rawset(self, k, v) return end\n"
           "    return cnewindex(self, k, v)\n"
           "end\n"
           "return function(C)\n"
           "    local function index(self, k)\n"
           "        local c, v, g = C\n"
           "        if type(self) == \"table\" then c = self elseif type(k) == \"number\" then return cindex(self, k) end\n" +
           index +
           "    end\n"
           "    local function newindex(self, k, v)\n"
           "        local c, s, f = C\n"
           "        if type(self) == \"table\" then c = self elseif type(k) == \"number\" then return cnewindex(self, k, v) end\n" +
           newindex +
           "    end\n"
           "    return index, newindex\n"
           "end\n";
}

// __gc of every runtime userdata.
int UdGc(lua_State* L) {
    UdHeader* h = ToHeader(L, 1);
    if (h == nullptr) return 0;
    // Lua frees the memory but runs no C++ destructors, so the handle, the shared vector or the
    // record is destroyed by hand. Enumerations and 64-bit integers hold plain values and need
    // nothing.
    if (h->kind == UdKind::Object) {
        reinterpret_cast<ObjectUd*>(h)->handle.~ObjectHandle();
    } else if (h->kind == UdKind::Array) {
        reinterpret_cast<ArrayUd*>(h)->vector.~shared_ptr();
    } else if (h->kind == UdKind::Record) {
        auto* r = reinterpret_cast<RecordUd*>(h);
        if (r->destroy != nullptr) r->destroy(reinterpret_cast<unsigned char*>(h) + kRecordOffset);
    }
    // With the mark cleared, ToHeader no longer recognises the userdata, so a second run or a use
    // from another finalizer finds nothing instead of a destroyed payload.
    h->magic = 0;
    return 0;
}

// Elements count from zero: with Length 3 the keys 0, 1 and 2 are read, while 3, -1 and 1.5 raise
// an error.
int ArrayIndex(lua_State* L) {
    ArrayUd* a = ToArrayUd(L, 1, nullptr);
    if (a == nullptr) return 0;
    std::size_t length = a->info->length(a->vector.get());
    if (lua_type(L, 2) == LUA_TNUMBER) {
        lua_Number d = lua_tonumber(L, 2);
        // Written as !(d >= 0) so that NaN, which fails every ordered comparison, is refused too
        // before the cast to an unsigned index.
        if (!(d >= 0) || d >= static_cast<lua_Number>(length) || d != std::floor(d)) {
            return luaL_error(L, "array index %f out of range (Length %d)", static_cast<double>(d),
                              static_cast<int>(length));
        }
        a->info->get(L, a->vector.get(), static_cast<std::size_t>(d));
        return 1;
    }
    if (lua_type(L, 2) == LUA_TSTRING && std::string_view(lua_tostring(L, 2)) == "Length") {
        lua_pushnumber(L, static_cast<lua_Number>(length));
        return 1;
    }
    // Any other key reads as nil, whereas ArrayNewIndexBody refuses it.
    return 0;
}

// Keeps the index range of ArrayIndex but reports by exception, so the C++ strings that make up
// the messages are destroyed on the way out. PushArray registers it wrapped in RawFn for that
// reason. Assigning to Length is refused like any other field.
int ArrayNewIndexBody(lua_State* L) {
    ArrayUd* a = ToArrayUd(L, 1, nullptr);
    if (a == nullptr) return 0;
    std::size_t length = a->info->length(a->vector.get());
    if (lua_type(L, 2) != LUA_TNUMBER) {
        throw LuaException(std::string("cannot assign field ") + KeyText(L, 2) + " of " + a->info->name());
    }
    lua_Number d = lua_tonumber(L, 2);
    if (!(d >= 0) || d >= static_cast<lua_Number>(length) || d != std::floor(d)) {
        throw LuaException("array index " + std::to_string(d) + " out of range (Length " + std::to_string(length) +
                           ")");
    }
    a->info->set(L, a->vector.get(), static_cast<std::size_t>(d), 3);
    return 0;
}

// table must be an absolute index, since two values are pushed before the write.
void SetSharedField(lua_State* L, int table, const char* name, lua_CFunction fn) {
    lua_pushstring(L, name);
    PushSharedFunction(L, fn);
    lua_rawset(L, table);
}

std::string FormatPointer(const char* kind, const void* p) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%s: %p", kind, p);
    return buf;
}

}  // namespace

// Identity is tried first. Enumerations then match by type and value, because PushEnum makes a new
// userdata each time, and objects by the address Get returns, so two destroyed engine objects both
// give null and compare equal. The remaining kinds equal only themselves here.
int RootEq(lua_State* L) {
    UdHeader* a = ToHeader(L, 1);
    UdHeader* b = ToHeader(L, 2);
    bool eq = lua_rawequal(L, 1, 2) != 0;
    if (!eq && a != nullptr && b != nullptr && a->kind == b->kind) {
        if (a->kind == UdKind::Enum) {
            auto* x = reinterpret_cast<EnumUd*>(a);
            auto* y = reinterpret_cast<EnumUd*>(b);
            eq = x->type == y->type && x->value == y->value;
        } else if (a->kind == UdKind::Object) {
            eq = reinterpret_cast<ObjectUd*>(a)->handle.Get() == reinterpret_cast<ObjectUd*>(b)->handle.Get();
        }
    }
    lua_pushboolean(L, eq ? 1 : 0);
    return 1;
}

LuaState* StateOf(lua_State* L) {
    LuaState* state = LuaState::Get(L);
    if (state == nullptr) throw LuaException("the Lua state is not a runtime state");
    return state;
}

// Keeps one function value per C function in each state, keyed by the function's address. In Lua
// 5.1 lua_pushcfunction makes a new closure on every call, so without this cache each class table
// would carry its own unequal copies.
void PushSharedFunction(lua_State* L, lua_CFunction fn) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, In(L).sharedFunctions);
    lua_pushlightuserdata(L, reinterpret_cast<void*>(fn));
    lua_rawget(L, -2);
    if (lua_isnil(L, -1)) {
        lua_pop(L, 1);
        lua_pushcfunction(L, fn);
        lua_pushlightuserdata(L, reinterpret_cast<void*>(fn));
        lua_pushvalue(L, -2);
        lua_rawset(L, -4);
    }
    // Takes the cache out from under the function, so both paths leave exactly one new value.
    lua_remove(L, -2);
}

// Builds the table on the first request and serves it from the registry afterwards. The base slot
// is not filled here, so lookups end at this table until it is.
void PushClassTable(lua_State* L, const engine::TypeInfo& type) {
    LuaState::Internals& in = In(L);
    auto id = static_cast<std::size_t>(type.Id());
    // Type ids index the vector directly: id 5 with three entries grows it to six, and LUA_NOREF
    // in the gap means not built yet.
    if (in.classTables.size() <= id) in.classTables.resize(id + 1, LUA_NOREF);
    if (in.classTables[id] != LUA_NOREF) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, in.classTables[id]);
        return;
    }
    lua_newtable(L);
    int t = lua_gettop(L);
    lua_newtable(L);
    lua_rawseti(L, t, kGettersSlot);
    lua_newtable(L);
    lua_rawseti(L, t, kSettersSlot);
    lua_pushstring(L, kNameKey);
    lua_pushlstring(L, type.FullName().data(), type.FullName().size());
    lua_rawset(L, t);
    lua_rawgeti(L, LUA_REGISTRYINDEX, in.accessors);
    lua_pushvalue(L, t);
    lua_call(L, 1, 2);
    // The factory returned index and then newindex, so newindex is on top and is stored first.
    // Both writes come before lua_setmetatable; after it, lua_setfield with a new key would run
    // the table's own __newindex.
    lua_setfield(L, t, "__newindex");
    lua_setfield(L, t, "__index");
    SetSharedField(L, t, "__gc", &UdGc);
    SetSharedField(L, t, "__tostring", &lunex::ToString);
    // The class table answers its own static members through the same lookup.
    lua_pushvalue(L, t);
    lua_setmetatable(L, t);
    lua_pushvalue(L, t);
    // luaL_ref pops the copy and leaves the table itself on the stack for the caller.
    in.classTables[id] = luaL_ref(L, LUA_REGISTRYINDEX);
}

// Compiles the generated chunk, runs it with the two C++ handlers as its arguments and returns a
// registry reference to the factory, which PushClassTable calls for each table it builds.
int LoadAccessorFactory(lua_State* L) {
    const std::string source = AccessorSource();
    if (luaL_loadbuffer(L, source.data(), source.size(), "=lunex accessors") != 0) {
        throw LuaException("cannot load the member lookups: " + ToText(L, -1));
    }
    lua_pushcfunction(L, &ClassIndex);
    lua_pushcfunction(L, &ClassNewIndex);
    lua_call(L, 2, 1);
    return luaL_ref(L, LUA_REGISTRYINDEX);
}

// Picks the nearest registered ancestor: if C derives from B and B from A, and only A is
// registered, a C object gets the class table of A.
void PushObjectMeta(lua_State* L, const engine::TypeInfo& type) {
    LuaState::Internals& in = In(L);
    for (const engine::TypeInfo* t = &type; t != nullptr; t = t->Base()) {
        if (in.IsRegistered(*t)) {
            PushClassTable(L, *t);
            return;
        }
    }
    // With nothing registered in the chain, the value still gets a class table with __gc and
    // __tostring.
    PushClassTable(L, engine::Typed::StaticType());
}

// The object table is asked first, so pushing a live object again gives the same userdata, with
// the type and class table of its first push. For a non-null object handle.type must be set.
void PushHandle(lua_State* L, ObjectHandle handle) {
    engine::Typed* p = handle.Get();
    if (p == nullptr) {
        lua_pushnil(L);
        return;
    }
    LuaState::Internals& in = In(L);
    lua_rawgeti(L, LUA_REGISTRYINDEX, in.objects);
    int objects = lua_gettop(L);
    lua_pushlightuserdata(L, p);
    lua_rawget(L, objects);
    if (ObjectUd* ud = ToObjectUd(L, -1)) {
        // The same live object (an address can be reused once an engine object is gone).
        if (ud->handle.Get() == p) {
            // An object first pushed as a plain pointer and later as a shared_ptr is upgraded in
            // place; otherwise the reused userdata would hold nothing that keeps it alive.
            if (handle.hold == Hold::Shared && ud->handle.hold == Hold::Unowned) {
                ud->handle.hold = Hold::Shared;
                ud->handle.share = std::move(handle.share);
            } else if (handle.share && !ud->handle.share) {
                // An engine object can gain a share this way while hold stays Engine, so Get still
                // reports its destruction.
                ud->handle.share = std::move(handle.share);
            }
            lua_remove(L, objects);
            return;
        }
    }
    // Either nothing was cached or the cached userdata no longer stands for a live object at this
    // address; its entry is overwritten below.
    lua_pop(L, 1);
    void* mem = lua_newuserdata(L, sizeof(ObjectUd));
    PushObjectMeta(L, *handle.type);
    // The handle is built before the metatable is attached, so __gc cannot run on raw memory. If
    // making the class table raises an error, the userdata is left without a finalizer.
    auto* ud = new (mem) ObjectUd{UdHeader{kUdMagic, UdKind::Object}, std::move(handle)};
    (void)ud;
    lua_setmetatable(L, -2);
    lua_pushlightuserdata(L, p);
    lua_pushvalue(L, -2);
    lua_rawset(L, objects);
    lua_remove(L, objects);
}

// Every push makes a new userdata, so equal values are not the same Lua value and need EnumEq or
// RootEq to match. The type is kept by address and must outlive the userdata.
void PushEnum(lua_State* L, const engine::TypeInfo& type, std::int64_t value) {
    void* mem = lua_newuserdata(L, sizeof(EnumUd));
    new (mem) EnumUd{UdHeader{kUdMagic, UdKind::Enum}, &type, value};
    PushObjectMeta(L, type);
    lua_setmetatable(L, -2);
}

// A value that is not an enumeration makes the answer false and raises no error.
int EnumEq(lua_State* L) {
    EnumUd* a = ToEnumUd(L, 1);
    EnumUd* b = ToEnumUd(L, 2);
    lua_pushboolean(L, a != nullptr && b != nullptr && a->type == b->type && a->value == b->value ? 1 : 0);
    return 1;
}

// --- Arrays -------------------------------------------------------------------------------------

void PushArray(lua_State* L, const ArrayInfo& info, std::shared_ptr<void> vec) {
    // Every push makes a new userdata over the same shared vector, so a write through one shows
    // through the others. The metatable cache and the userdata both keep the address of info,
    // which must outlive them.
    void* mem = lua_newuserdata(L, sizeof(ArrayUd));
    lua_rawgeti(L, LUA_REGISTRYINDEX, In(L).arrayMetas);
    lua_pushlightuserdata(L, const_cast<ArrayInfo*>(&info));
    lua_rawget(L, -2);
    if (lua_isnil(L, -1)) {
        lua_pop(L, 1);
        lua_newtable(L);
        int t = lua_gettop(L);
        std::string name = info.name();
        lua_pushstring(L, kNameKey);
        lua_pushlstring(L, name.data(), name.size());
        lua_rawset(L, t);
        SetSharedField(L, t, "__index", &ArrayIndex);
        SetSharedField(L, t, "__newindex", &lunex::RawFn<&ArrayNewIndexBody>);
        SetSharedField(L, t, "__gc", &UdGc);
        SetSharedField(L, t, "__tostring", &lunex::ToString);
        lua_pushlightuserdata(L, const_cast<ArrayInfo*>(&info));
        lua_pushvalue(L, t);
        // t - 1 is the metatable cache, which was on top when the new table was created at t.
        lua_rawset(L, t - 1);
    }
    lua_remove(L, -2);
    new (mem) ArrayUd{UdHeader{kUdMagic, UdKind::Array}, &info, std::move(vec)};
    lua_setmetatable(L, -2);
}

// A null info accepts an array of any element type, as the array metamethods need; otherwise the
// infos are compared by address.
ArrayUd* ToArrayUd(lua_State* L, int idx, const ArrayInfo* info) {
    UdHeader* h = ToHeader(L, idx);
    if (h == nullptr || h->kind != UdKind::Array) return nullptr;
    auto* a = reinterpret_cast<ArrayUd*>(h);
    return info == nullptr || a->info == info ? a : nullptr;
}

// --- Object conversions ---------------------------------------------------------------------------

[[noreturn]] void ThrowArgError(lua_State* L, int idx, const std::string& expected) {
    throw ArgError(idx, expected + " expected, got " + TypeNameAt(L, idx));
}

// Gives null for nil, for an absent argument and for a destroyed engine object. The destroyed flag
// tells the last case apart, but it is written only when a matching handle yields null, so the
// caller must initialise it.
engine::Typed* CheckObject(lua_State* L, int idx, const engine::TypeInfo& type, bool* destroyed) {
    if (ObjectUd* ud = ToObjectUd(L, idx)) {
        const ObjectHandle& h = ud->handle;
        // The type is checked before the object is read, so a destroyed object of the wrong class
        // still throws.
        if (h.type == &type || h.type->IsA(type)) {
            engine::Typed* p = h.Get();
            if (p == nullptr && destroyed != nullptr) *destroyed = h.IsDestroyedEngineObject();
            return p;
        }
        throw ArgError(idx, type.FullName() + " expected, got " + h.type->FullName());
    }
    if (lua_isnoneornil(L, idx)) return nullptr;
    ThrowArgError(L, idx, type.FullName());
}

// Tells without throwing whether CheckObject would accept the value: nil passes because it
// converts to null, and a destroyed object is still judged by its recorded type.
bool TestObject(lua_State* L, int idx, const engine::TypeInfo& type) {
    if (ObjectUd* ud = ToObjectUd(L, idx)) return ud->handle.type == &type || ud->handle.type->IsA(type);
    return lua_isnoneornil(L, idx);
}

// Does not check that the object is alive. The result points into the userdata, so it is valid
// only while that userdata is not collected.
const ObjectHandle* CheckHandle(lua_State* L, int idx, const engine::TypeInfo& type) {
    if (ObjectUd* ud = ToObjectUd(L, idx)) {
        if (ud->handle.type == &type || ud->handle.type->IsA(type)) return &ud->handle;
        throw ArgError(idx, type.FullName() + " expected, got " + ud->handle.type->FullName());
    }
    if (lua_isnoneornil(L, idx)) return nullptr;
    ThrowArgError(L, idx, type.FullName());
}

std::string TypeNameAt(lua_State* L, int idx) {
    if (UdHeader* h = ToHeader(L, idx)) {
        switch (h->kind) {
            case UdKind::Object: return reinterpret_cast<ObjectUd*>(h)->handle.type->FullName();
            case UdKind::Enum: return reinterpret_cast<EnumUd*>(h)->type->FullName();
            case UdKind::Int64: return "int64";
            case UdKind::UInt64: return "uint64";
            case UdKind::Array: return reinterpret_cast<ArrayUd*>(h)->info->name();
            case UdKind::Record: return reinterpret_cast<RecordUd*>(h)->type->FullName();
        }
    }
    if (lua_type(L, idx) == LUA_TNONE) return "no value";
    if (lua_type(L, idx) == LUA_TTABLE && lua_getmetatable(L, idx)) {
        // The script's value types name themselves.
        lua_pushstring(L, "__name");
        lua_rawget(L, -2);
        // The name is copied before the pop, after which Lua may free the original string.
        std::string name = lua_type(L, -1) == LUA_TSTRING ? lua_tostring(L, -1) : "table";
        lua_pop(L, 2);
        return name;
    }
    return luaL_typename(L, idx);
}

std::string ToText(lua_State* L, int idx) {
    switch (lua_type(L, idx)) {
        case LUA_TNONE:
        case LUA_TNIL: return "nil";
        case LUA_TBOOLEAN: return lua_toboolean(L, idx) ? "true" : "false";
        case LUA_TNUMBER: {
            // lua_tostring turns a number into a string in place, so a copy is converted.
            // Otherwise the caller's value would change type, and a key being visited by lua_next
            // would break the traversal.
            lua_pushvalue(L, idx);
            std::string s = lua_tostring(L, -1);
            lua_pop(L, 1);
            return s;
        }
        case LUA_TSTRING: {
            std::size_t n = 0;
            // The explicit length keeps text with embedded zeros whole.
            const char* s = lua_tolstring(L, idx, &n);
            return std::string(s, n);
        }
        case LUA_TUSERDATA: break;
        // Tables, functions, threads and light userdata give their type name and an address.
        default: return FormatPointer(luaL_typename(L, idx), lua_topointer(L, idx));
    }
    UdHeader* h = ToHeader(L, idx);
    if (h == nullptr) return FormatPointer("userdata", lua_topointer(L, idx));
    switch (h->kind) {
        case UdKind::Object: {
            const ObjectHandle& o = reinterpret_cast<ObjectUd*>(h)->handle;
            engine::Typed* p = o.Get();
            if (p == nullptr) return "null";
            // Get returned non-null, so the reference is alive and can be dereferenced. An object
            // named Door of type game.Gate reads "Door (game.Gate)".
            if (o.hold == Hold::Engine) {
                return static_cast<engine::Object*>(o.ref.Get())->GetName() + " (" + o.type->FullName() + ")";
            }
            return o.type->FullName();
        }
        case UdKind::Enum: {
            auto* e = reinterpret_cast<EnumUd*>(h);
            if (LuaState* st = LuaState::Get(L)) {
                auto& names = st->In().enumNames;
                auto t = names.find(e->type);
                if (t != names.end()) {
                    auto v = t->second.find(e->value);
                    if (v != t->second.end()) return v->second;
                }
            }
            // A value with no name noted by NoteEnumValue prints as its number, so an unnamed 6
            // gives "6".
            return std::to_string(e->value);
        }
        // Both integer kinds store the same 64 bits and differ only in reading: all bits set gives
        // -1 here and 18446744073709551615 in the unsigned case.
        case UdKind::Int64: return std::to_string(static_cast<std::int64_t>(reinterpret_cast<Int64Ud*>(h)->bits));
        case UdKind::UInt64: return std::to_string(reinterpret_cast<Int64Ud*>(h)->bits);
        case UdKind::Array: return reinterpret_cast<ArrayUd*>(h)->info->name();
        case UdKind::Record: return reinterpret_cast<RecordUd*>(h)->type->FullName();
    }
    return "userdata";
}

}  // namespace lunex::detail

namespace lunex {

void LuaState::Internals::NoteEnumValue(lua_State* L, int table, const char* name, lua_CFunction getter) {
    (void)table;
    int top = lua_gettop(L);
    lua_pushcfunction(L, getter);
    // The getter runs protected, so one that fails notes no name and raises nothing. Restoring the
    // top then drops either its result or the error message.
    if (lua_pcall(L, 0, 1, 0) == 0) {
        if (detail::EnumUd* e = detail::ToEnumUd(L, -1)) enumNames[e->type].emplace(e->value, name);
    }
    lua_settop(L, top);
}

// The conversion belongs to the runtime state behind L, so a lua_State without one throws in
// StateOf.
LuaFunctionPtr Stack<LuaFunctionPtr>::Get(lua_State* L, int idx) {
    return detail::StateOf(L)->ToLuaFunction(L, idx);
}

LuaTablePtr Stack<LuaTablePtr>::Get(lua_State* L, int idx) { return detail::StateOf(L)->ToLuaTable(L, idx); }

namespace {
int ObjectEqBody(lua_State* L) {
    int n = lua_gettop(L);
    if (n != 2) throw LuaException(detail::CountMessage(n));
    // nil and a destroyed engine object both convert to null and therefore compare equal. A value
    // that is neither nil nor an object throws.
    engine::Typed* a = detail::CheckObject(L, 1, engine::Typed::StaticType(), nullptr);
    engine::Typed* b = detail::CheckObject(L, 2, engine::Typed::StaticType(), nullptr);
    lua_pushboolean(L, a == b ? 1 : 0);
    return 1;
}
}  // namespace

int ObjectEq(lua_State* L) { return detail::Guarded<&ObjectEqBody>(L); }

// Returns nil for a value that is not a runtime userdata, without raising an error. Class tables
// and array metatables share it as __tostring.
int ToString(lua_State* L) {
    if (detail::ToHeader(L, 1) == nullptr) {
        lua_pushnil(L);
        return 1;
    }
    std::string text = detail::ToText(L, 1);
    lua_pushlstring(L, text.data(), text.size());
    return 1;
}

}  // namespace lunex
