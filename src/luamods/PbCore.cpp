/*
 * Keeps protocol-buffer types loaded at run time and converts between Lua tables and messages of
 * those types through reflection. Schema merges descriptor files by name and rebuilds its pool
 * from the merged set; lookups then hand out descriptors that live in that pool. Encode fills a
 * message from a table and serialises it, while Decode parses bytes and builds a table, both
 * through a Converter that tracks the field path for errors. Replacing the pool invalidates its
 * descriptors and prototypes, so Load, Clear and ClearType refuse to run while busy_ is above
 * zero.
 */
#include "luamods/PbCore.h"

#include "luamods/LuaSupport.h"

#include <google/protobuf/io/coded_stream.h>
#include <google/protobuf/io/zero_copy_stream_impl_lite.h>
#include <google/protobuf/stubs/common.h>

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <unordered_set>

namespace luamods::pbcore {

namespace {

// Deeper tables than libprotobuf would parse back are refused; this also stops a table that
// contains itself.
constexpr int kMaxDepth = 100;

// Collects build errors as one line such as "file 'a.proto', 'pkg.Msg.x': ...". The first message
// wins, since later ones are often consequences of it.
class FirstError : public gp::DescriptorPool::ErrorCollector {
public:
    void AddError(const std::string& filename, const std::string& element, const gp::Message*,
                  ErrorLocation, const std::string& message) override {
        if (!text.empty()) return;
        text = "file '" + filename + "'";
        if (!element.empty()) text += ", '" + element + "'";
        text += ": " + message;
    }
    std::string text;
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// Schema

Schema::Schema() = default;

// The order matters: messages in the arena rely on type data owned by the factory, and the factory
// relies on the pool. So the arena goes first, then the factory, and pool_ is left to the member
// destructors that run afterwards.
Schema::~Schema() {
    arena_.Reset();
    prototypes_.clear();
    factory_.reset();
}

// Merges a serialised descriptor set into the loaded files. The merge happens on a copy and Build
// commits only on success, so a failure at any step leaves the schema as it was.
bool Schema::Load(std::string_view bytes, std::string& err) {
    if (busy_ > 0) {
        err = "cannot load types while a message is being converted";
        return false;
    }
    gp::FileDescriptorSet set;
    // ParseFromArray takes an int length, so larger input is refused before the cast.
    if (bytes.size() > static_cast<size_t>(INT_MAX) ||
        !set.ParseFromArray(bytes.data(), static_cast<int>(bytes.size()))) {
        err = "malformed descriptor set";
        return false;
    }
    if (set.file_size() == 0) {
        err = "descriptor set holds no files";
        return false;
    }
    std::vector<File> files = files_;
    bool changed = false;
    for (gp::FileDescriptorProto& proto : *set.mutable_file()) {
        if (proto.name().empty()) {
            err = "descriptor set holds a file without a name";
            return false;
        }
        // Serialised before proto is moved from; these bytes serve to recognise an identical file
        // on a later load.
        std::string serialised = proto.SerializeAsString();
        // The search covers files added earlier in this loop too, so when one set holds a name
        // twice, the later file replaces the earlier one.
        auto same = std::find_if(files.begin(), files.end(),
                                 [&](const File& f) { return f.name == proto.name(); });
        if (same != files.end()) {
            // An identical file does not count as a change. Loading the same set twice therefore
            // keeps the pool, and the descriptors taken from it stay valid.
            if (same->bytes == serialised) continue;
            same->bytes = std::move(serialised);
            same->proto = std::move(proto);
        } else {
            // Copied out first, because proto itself is moved into the new File.
            std::string name = proto.name();
            files.push_back(File{std::move(name), std::move(serialised), std::move(proto)});
        }
        changed = true;
    }
    if (!changed) return true;
    // A descriptor pool cannot replace a file it has already built, so one changed file means
    // building all of them into a new pool.
    return Build(std::move(files), err);
}

// Takes things down in the same order as the destructor. With pool_ null afterwards, lookups
// return null and ForEachType visits nothing.
void Schema::Clear() {
    if (busy_ > 0) return;
    arena_.Reset();
    messages_.clear();
    prototypes_.clear();
    factory_.reset();
    pool_.reset();
    files_.clear();
}

// Returns false when busy, when nothing is loaded or when the name is neither a message nor an
// enum. Otherwise the declaring file goes together with its direct and indirect importers, which
// could not be built without it.
bool Schema::ClearType(std::string_view name) {
    if (busy_ > 0 || !pool_) return false;
    std::string full(PlainName(name));
    const gp::FileDescriptor* file = nullptr;
    if (const gp::Descriptor* d = pool_->FindMessageTypeByName(full)) {
        file = d->file();
    } else if (const gp::EnumDescriptor* e = pool_->FindEnumTypeByName(full)) {
        file = e->file();
    }
    if (file == nullptr) return false;

    // Drop the file and, transitively, whatever imports it; what stays is closed under imports.
    std::unordered_set<std::string> dropped{file->name()};
    // Passes repeat until one adds nothing, because an importer may stand before its import in
    // files_. With the order c, b, a, where c imports b and b imports a, dropping a adds b in the
    // first pass, c in the second, and the third ends the loop.
    bool grew = true;
    while (grew) {
        grew = false;
        for (const File& f : files_) {
            if (dropped.count(f.name) != 0) continue;
            for (const std::string& dep : f.proto.dependency()) {
                if (dropped.count(dep) != 0) {
                    dropped.insert(f.name);
                    grew = true;
                    break;
                }
            }
        }
    }
    std::vector<File> kept;
    for (const File& f : files_) {
        if (dropped.count(f.name) == 0) kept.push_back(f);
    }
    // Nothing remains to build, so the schema returns to its empty state with no pool.
    if (kept.empty()) {
        Clear();
        return true;
    }
    std::string err;
    if (!Build(std::move(kept), err)) Clear();  // cannot happen for an import-closed subset
    return true;
}

// Sorts the files so that imports come first, builds them into a new pool and swaps that in. If a
// imports b, the walk enters a, then b, places b and then a. An import that is not in the set, an
// import cycle or a build error returns false with the current pool untouched.
bool Schema::Build(std::vector<File> files, std::string& err) {
    // Build files after their imports: an iterative depth-first walk, so a long import chain in
    // a hostile set cannot exhaust the C stack.
    std::unordered_map<std::string_view, size_t> byName;
    // The keys are views of the names inside files, so the vector must not be reordered or resized
    // while byName is in use.
    for (size_t i = 0; i < files.size(); ++i) byName.emplace(files[i].name, i);
    std::vector<int> mark(files.size(), 0);  // 0 new, 1 on the walk, 2 placed
    std::vector<size_t> order;
    // Each entry is a file and the position of the next import to look at; it stands in for a
    // recursive call's local state.
    std::vector<std::pair<size_t, int>> walk;
    for (size_t root = 0; root < files.size(); ++root) {
        if (mark[root] != 0) continue;
        mark[root] = 1;
        walk.emplace_back(root, 0);
        while (!walk.empty()) {
            size_t n = walk.back().first;
            int k = walk.back().second;
            const auto& deps = files[n].proto.dependency();
            // All imports are placed by now, so the file itself can follow them.
            if (k == deps.size()) {
                mark[n] = 2;
                order.push_back(n);
                walk.pop_back();
                continue;
            }
            // Advanced before the push below, which may reallocate walk. When the import is
            // finished, the loop resumes here with the next one.
            walk.back().second = k + 1;
            const std::string& dep = deps[k];
            auto it = byName.find(dep);
            if (it == byName.end()) {
                err = "file '" + files[n].name + "' imports '" + dep + "', which is not loaded";
                return false;
            }
            // An import still on the walk leads back to a file waiting for it. A file importing
            // itself ends here too. Mark 2 needs no action, as that file is already in order.
            if (mark[it->second] == 1) {
                err = "import cycle through '" + dep + "'";
                return false;
            }
            if (mark[it->second] == 0) {
                mark[it->second] = 1;
                walk.emplace_back(it->second, 0);
            }
        }
    }

    // Built beside the current pool, so that an error in a later file cannot leave a half-filled
    // one in use.
    auto pool = std::make_unique<gp::DescriptorPool>();
    FirstError collector;
    for (size_t i : order) {
        if (pool->BuildFileCollectingErrors(files[i].proto, &collector) == nullptr) {
            err = collector.text.empty() ? "cannot build file '" + files[i].name + "'" : collector.text;
            return false;
        }
    }
    // From here nothing can be refused. Messages, cached pointers and the factory go before the
    // assignment to pool_ destroys the old descriptors they depend on.
    arena_.Reset();
    messages_.clear();
    prototypes_.clear();
    factory_.reset();
    pool_ = std::move(pool);
    factory_ = std::make_unique<gp::DynamicMessageFactory>(pool_.get());
    files_ = std::move(files);
    return true;
}

const gp::Descriptor* Schema::FindMessage(std::string_view name) {
    if (!pool_) return nullptr;
    name = PlainName(name);
    auto it = messages_.find(name);
    if (it != messages_.end()) return it->second;
    const gp::Descriptor* d = pool_->FindMessageTypeByName(std::string(name));
    // Only hits are cached, so lookups of unknown names do not grow the map. The cached pointers
    // belong to pool_ and are dropped whenever it is replaced.
    if (d != nullptr) messages_.emplace(std::string(name), d);
    return d;
}

const gp::EnumDescriptor* Schema::FindEnum(std::string_view name) const {
    if (!pool_) return nullptr;
    return pool_->FindEnumTypeByName(std::string(PlainName(name)));
}

// Returns the default instance from which messages of the type are created. The factory owns it,
// so callers must not delete or change it. The descriptor must come from the current pool; that
// also guarantees that factory_ exists.
const gp::Message* Schema::Prototype(const gp::Descriptor* d) {
    auto it = prototypes_.find(d);
    if (it != prototypes_.end()) return it->second;
    const gp::Message* p = factory_->GetPrototype(d);
    prototypes_.emplace(d, p);
    return p;
}

namespace {
// Reports a message before its enums and its nested messages. The entry type that protobuf
// generates for a map field is a nested type as well, so onMessage receives it too.
void VisitMessage(const gp::Descriptor* d, const std::function<void(const gp::Descriptor*)>& onMessage,
                  const std::function<void(const gp::EnumDescriptor*)>& onEnum) {
    onMessage(d);
    for (int i = 0; i < d->enum_type_count(); ++i) onEnum(d->enum_type(i));
    for (int i = 0; i < d->nested_type_count(); ++i) VisitMessage(d->nested_type(i), onMessage, onEnum);
}
}  // namespace

void Schema::ForEachType(const std::function<void(const gp::Descriptor*)>& onMessage,
                         const std::function<void(const gp::EnumDescriptor*)>& onEnum) const {
    if (!pool_) return;
    // Going through files_ gives a stable order: files as first loaded, and a replaced file keeps
    // its place.
    for (const File& f : files_) {
        const gp::FileDescriptor* fd = pool_->FindFileByName(f.name);
        if (fd == nullptr) continue;
        for (int i = 0; i < fd->message_type_count(); ++i) VisitMessage(fd->message_type(i), onMessage, onEnum);
        for (int i = 0; i < fd->enum_type_count(); ++i) onEnum(fd->enum_type(i));
    }
}

namespace {
constexpr const char* kSchemaMeta = "luamods.Schema";
using SchemaHolder = std::unique_ptr<Schema>;

int CollectSchema(lua_State* L) {
    auto* holder = static_cast<SchemaHolder*>(luaL_checkudata(L, 1, kSchemaMeta));
    // Lua owns the userdata memory, so only the destructor runs here; it deletes the Schema that
    // the holder points to.
    holder->~SchemaHolder();
    return 0;
}
}  // namespace

// Leaves on the stack a userdata that owns a new Schema. The returned reference is valid only
// while Lua keeps that userdata alive, for instance as an upvalue of the module's functions.
Schema& PushSchema(lua_State* L) {
    auto schema = std::make_unique<Schema>();
    void* ud = lua_newuserdata(L, sizeof(SchemaHolder));
    auto* holder = new (ud) SchemaHolder(std::move(schema));
    // The metatable is on the stack either way; the result is nonzero only the first time in a
    // state, when it still has to be filled.
    if (luaL_newmetatable(L, kSchemaMeta) != 0) {
        lua_pushcfunction(L, CollectSchema);
        lua_setfield(L, -2, "__gc");
        // With __metatable set, getmetatable in a script yields false and setmetatable raises an
        // error, so the plain functions do not expose the __gc entry.
        lua_pushboolean(L, 0);
        lua_setfield(L, -2, "__metatable");
    }
    // Attached only once the holder is constructed, so that the collector cannot run the
    // destructor on raw memory.
    lua_setmetatable(L, -2);
    return **holder;
}

// The type is not checked: the calling closure must have been created with the userdata from
// PushSchema as its first upvalue.
Schema& UpvalueSchema(lua_State* L) {
    return **static_cast<SchemaHolder*>(lua_touserdata(L, lua_upvalueindex(1)));
}

// ---------------------------------------------------------------------------------------------
// Field descriptions

std::string FieldTypeName(const gp::FieldDescriptor* f) {
    // Maps are tested first because protobuf presents one as a repeated message field. A map from
    // string to int32 gives "map<string,int32>".
    if (f->is_map()) {
        return "map<" + FieldTypeName(f->message_type()->map_key()) + "," +
               FieldTypeName(f->message_type()->map_value()) + ">";
    }
    if (f->cpp_type() == gp::FieldDescriptor::CPPTYPE_MESSAGE) return f->message_type()->full_name();
    if (f->cpp_type() == gp::FieldDescriptor::CPPTYPE_ENUM) return f->enum_type()->full_name();
    // Scalars keep their declared type, so a sint32 field reads "sint32" although its C++ type is
    // int32.
    return f->type_name();
}

const char* FieldLabel(const gp::FieldDescriptor* f) {
    // A map field is also repeated, so this test has to precede the next one.
    if (f->is_map()) return "map";
    if (f->is_repeated()) return "repeated";
    if (f->is_required()) return "required";
    return "optional";
}

// Pushes exactly one value in each case, with nil where a field has no single default, so callers
// can count on the stack growing by one.
void PushFieldDefault(lua_State* L, const gp::FieldDescriptor* f) {
    using FD = gp::FieldDescriptor;
    if (f->is_repeated()) {
        lua_pushnil(L);
        return;
    }
    switch (f->cpp_type()) {
    case FD::CPPTYPE_INT32: lua_pushnumber(L, f->default_value_int32()); break;
    case FD::CPPTYPE_INT64: PushInt64(L, f->default_value_int64()); break;
    case FD::CPPTYPE_UINT32: lua_pushnumber(L, f->default_value_uint32()); break;
    case FD::CPPTYPE_UINT64: PushUInt64(L, f->default_value_uint64()); break;
    case FD::CPPTYPE_DOUBLE: lua_pushnumber(L, f->default_value_double()); break;
    case FD::CPPTYPE_FLOAT: lua_pushnumber(L, f->default_value_float()); break;
    case FD::CPPTYPE_BOOL: lua_pushboolean(L, f->default_value_bool()); break;
    case FD::CPPTYPE_ENUM: {
        // The default is given by name, the same form in which decoding returns a declared enum
        // value.
        const std::string& n = f->default_value_enum()->name();
        lua_pushlstring(L, n.data(), n.size());
        break;
    }
    case FD::CPPTYPE_STRING: {
        const std::string& s = f->default_value_string();
        lua_pushlstring(L, s.data(), s.size());
        break;
    }
    case FD::CPPTYPE_MESSAGE: lua_pushnil(L); break;
    }
}

// ---------------------------------------------------------------------------------------------
// Conversion between tables and messages

namespace {

using FD = gp::FieldDescriptor;

// Where the conversion stands, for error messages: one frame per message entered.
struct Frame {
    // The field through which the message was entered.
    const FD* field;
    lua_Integer index;  // 1-based element of a repeated field, 0 when none
    int keyIdx;         // stack index of a map key, 0 when none
};

using Use = Schema::Use;

// Carries out one conversion. A failure fills err_ and returns false through all levels at once;
// depth_ is not wound back then, so a converter that has failed must not be used again. Stack
// indices passed between its methods are absolute, since pushes would shift relative ones.
class Converter {
public:
    Converter(lua_State* L, const gp::Descriptor* root, std::string& err) : L_(L), root_(root), err_(err) {}

    bool EncodeTable(int idx, gp::Message* m);
    bool PushMessage(const gp::Message& m, int target);

private:
    // In the Put methods, vi is the stack index of the value and add chooses between appending to
    // a repeated field and setting a single one. index and keyIdx serve only to name the element
    // in an error.
    bool PutValue(int vi, gp::Message* m, const FD* f, bool add, lua_Integer index, int keyIdx);
    bool PutInteger(int vi, gp::Message* m, const FD* f, bool add, lua_Integer index, int keyIdx);
    bool PutEnum(int vi, gp::Message* m, const FD* f, bool add, lua_Integer index, int keyIdx);
    bool EncodeRepeated(int vi, gp::Message* m, const FD* f);
    bool EncodeMap(int vi, gp::Message* m, const FD* f);

    void PushScalar(const gp::Message& m, const FD* f);
    void PushElement(const gp::Message& m, const FD* f, int i);
    void PushEnumNumber(const FD* f, int v);

    bool Enter();
    void Leave() { --depth_; }
    bool Fail(const FD* f, lua_Integer index, int keyIdx, const std::string& what);
    void AppendStep(std::string& out, const FD* f, lua_Integer index, int keyIdx);

    lua_State* L_;
    const gp::Descriptor* root_;
    std::string& err_;
    std::vector<Frame> frames_;
    int depth_ = 0;
    // A reused buffer for enum names and for string getters that need somewhere to put their
    // result.
    std::string scratch_;
};

bool Converter::Enter() {
    // The root counts as level 1, so level 100 passes and level 101 is refused. The 8 slots cover
    // what one level keeps on the Lua stack, such as a container, a key and a value; without the
    // reservation deep nesting would overrun it.
    if (++depth_ > kMaxDepth || !lua_checkstack(L_, 8)) {
        err_ = "message '" + root_->full_name() + "' nests deeper than " + std::to_string(kMaxDepth) + " levels";
        return false;
    }
    return true;
}

// Appends one step of an error path: ".items[2]" for an array element, ".names["bob"]" for a
// string key and ".names[7]" for a number key.
void Converter::AppendStep(std::string& out, const FD* f, lua_Integer index, int keyIdx) {
    out += '.';
    out += f->name();
    if (index > 0) {
        out += '[' + std::to_string(index) + ']';
    } else if (keyIdx != 0) {
        lua_pushvalue(L_, keyIdx);  // a copy: lua_tolstring would turn a number key into a string
        const char* k = lua_tostring(L_, -1);
        bool quoted = lua_type(L_, keyIdx) == LUA_TSTRING;
        out += '[';
        if (quoted) out += '"';
        // lua_tostring gives null for a key such as a boolean; the type name then stands in its
        // place.
        out += k != nullptr ? k : luaL_typename(L_, keyIdx);
        if (quoted) out += '"';
        out += ']';
        lua_pop(L_, 1);
    }
}

// Joins the root's name, the open frames and the failing field. With a frame for items at index 2
// and the field count, the path is "pkg.Msg.items[2].count". The result is false in every case, so
// that callers can return the call directly.
bool Converter::Fail(const FD* f, lua_Integer index, int keyIdx, const std::string& what) {
    std::string path = root_->full_name();
    for (const Frame& fr : frames_) AppendStep(path, fr.field, fr.index, fr.keyIdx);
    AppendStep(path, f, index, keyIdx);
    err_ = "field '" + path + "': " + what;
    return false;
}

std::string Expected(const char* what, lua_State* L, int vi) {
    return std::string(what) + " expected, got " + TypeName(L, vi);
}

// Fills m from the table at idx, which must be an absolute index of a table, as lua_rawget does
// not check. The loop follows the declared fields rather than the table's keys, so errors come in
// declaration order.
bool Converter::EncodeTable(int idx, gp::Message* m) {
    if (!Enter()) return false;
    const gp::Descriptor* d = m->GetDescriptor();
    const gp::Reflection* r = m->GetReflection();
    for (int i = 0; i < d->field_count(); ++i) {
        const FD* f = d->field(i);
        lua_pushlstring(L_, f->name().data(), f->name().size());
        // Replaces the pushed name with the value found under it.
        lua_rawget(L_, idx);
        if (lua_isnil(L_, -1)) {
            lua_pop(L_, 1);
            continue;
        }
        int vi = lua_gettop(L_);
        bool ok;
        if (f->is_map()) {
            ok = EncodeMap(vi, m, f);
        } else if (f->is_repeated()) {
            ok = EncodeRepeated(vi, m, f);
        } else {
            // Leaves out the one-member oneof that protobuf creates for a proto3 optional field;
            // only declared oneofs can conflict.
            const gp::OneofDescriptor* oneof = f->real_containing_oneof();
            // Setting a second member would silently clear the first, so the conflict has to be
            // caught before the value is stored.
            if (oneof != nullptr && r->HasOneof(*m, oneof)) {
                const FD* other = r->GetOneofFieldDescriptor(*m, oneof);
                ok = Fail(f, 0, 0, "oneof '" + oneof->name() + "' already holds '" + other->name() + "'");
            } else {
                ok = PutValue(vi, m, f, false, 0, 0);
            }
        }
        // Popped before ok is tested, which keeps the stack balanced on both paths.
        lua_pop(L_, 1);
        if (!ok) return false;
    }
    Leave();
    return true;
}

bool Converter::EncodeRepeated(int vi, gp::Message* m, const FD* f) {
    if (lua_type(L_, vi) != LUA_TTABLE) return Fail(f, 0, 0, Expected("table", L_, vi));
    // The raw length. A nil inside it reaches PutValue and fails there with the element's index in
    // the path.
    size_t n = lua_objlen(L_, vi);
    for (size_t i = 1; i <= n; ++i) {
        lua_rawgeti(L_, vi, static_cast<int>(i));
        bool ok = PutValue(lua_gettop(L_), m, f, true, static_cast<lua_Integer>(i), 0);
        lua_pop(L_, 1);
        if (!ok) return false;
    }
    return true;
}

// Reflection treats a map as a list of entry messages with a key field and a value field, so each
// Lua pair becomes one added entry filled through PutValue.
bool Converter::EncodeMap(int vi, gp::Message* m, const FD* f) {
    if (lua_type(L_, vi) != LUA_TTABLE) return Fail(f, 0, 0, Expected("table", L_, vi));
    const gp::Reflection* r = m->GetReflection();
    const FD* keyField = f->message_type()->map_key();
    const FD* valueField = f->message_type()->map_value();
    lua_pushnil(L_);
    // lua_next needs the key in its original form. The Put methods therefore call lua_tolstring
    // only on values that are already strings, as it would convert a number in place.
    while (lua_next(L_, vi) != 0) {
        int ki = lua_gettop(L_) - 1;
        int vvi = ki + 1;
        gp::Message* entry = r->AddMessage(m, f);
        // Puts the key into the path, so a bad value under "a" in the field counts is reported as
        // counts["a"].value.
        frames_.push_back(Frame{f, 0, ki});
        // The key goes first, and a refused key stops the pair before its value is looked at.
        bool ok = PutValue(ki, entry, keyField, false, 0, 0) && PutValue(vvi, entry, valueField, false, 0, 0);
        frames_.pop_back();
        if (!ok) {
            lua_pop(L_, 2);
            return false;
        }
        lua_pop(L_, 1);  // the value; the key stays for lua_next
    }
    return true;
}

bool Converter::PutInteger(int vi, gp::Message* m, const FD* f, bool add, lua_Integer index, int keyIdx) {
    const gp::Reflection* r = m->GetReflection();
    const auto cpp = f->cpp_type();
    const bool wide = cpp == FD::CPPTYPE_INT64 || cpp == FD::CPPTYPE_UINT64;
    const bool isSigned = cpp == FD::CPPTYPE_INT32 || cpp == FD::CPPTYPE_INT64;
    // Only 64-bit fields accept decimal strings, because each 32-bit value is exact in a Lua
    // number. The string "5" is refused for an int32 field.
    if (!wide && lua_type(L_, vi) != LUA_TNUMBER) return Fail(f, index, keyIdx, Expected(f->type_name(), L_, vi));
    WideInt w;
    switch (ReadWideInt(L_, vi, w)) {
    case IntRead::Ok:
        break;
    case IntRead::WrongType:
        return Fail(f, index, keyIdx, Expected(f->type_name(), L_, vi));
    case IntRead::NotInteger:
        return Fail(f, index, keyIdx, "number has no integer representation");
    case IntRead::BadString:
        return Fail(f, index, keyIdx, std::string(f->type_name()) + " expected, got a string that is not a decimal integer");
    case IntRead::OutOfRange:
        return Fail(f, index, keyIdx, std::string("value out of range for ") + f->type_name());
    }
    int bits = wide ? 64 : 32;
    // ReadWideInt lets through anything that fits either 64-bit type, so the field's own range is
    // tested here: 3000000000 fits uint32 but not int32, and -1 fits no unsigned field.
    if (!(isSigned ? FitsSigned(w, bits) : FitsUnsigned(w, bits))) {
        return Fail(f, index, keyIdx, std::string("value out of range for ") + f->type_name());
    }
    // The casts below keep the low bits: -1 becomes 64 one bits, and their lower half is -1 again
    // as an int32.
    uint64_t b = ToBits(w);
    switch (cpp) {
    case FD::CPPTYPE_INT32:
        add ? r->AddInt32(m, f, static_cast<int32_t>(b)) : r->SetInt32(m, f, static_cast<int32_t>(b));
        break;
    case FD::CPPTYPE_INT64:
        add ? r->AddInt64(m, f, static_cast<int64_t>(b)) : r->SetInt64(m, f, static_cast<int64_t>(b));
        break;
    case FD::CPPTYPE_UINT32:
        add ? r->AddUInt32(m, f, static_cast<uint32_t>(b)) : r->SetUInt32(m, f, static_cast<uint32_t>(b));
        break;
    // Only the unsigned 64-bit type is left, given the four types that PutValue sends here.
    default:
        add ? r->AddUInt64(m, f, b) : r->SetUInt64(m, f, b);
        break;
    }
    return true;
}

bool Converter::PutEnum(int vi, gp::Message* m, const FD* f, bool add, lua_Integer index, int keyIdx) {
    const gp::Reflection* r = m->GetReflection();
    const gp::EnumDescriptor* e = f->enum_type();
    int t = lua_type(L_, vi);
    if (t == LUA_TSTRING) {
        size_t len = 0;
        const char* s = lua_tolstring(L_, vi, &len);
        scratch_.assign(s, len);
        const gp::EnumValueDescriptor* v = e->FindValueByName(scratch_);
        // The lookup is exact, including letter case. A numeric string is treated as a name and
        // not as a number.
        if (v == nullptr) return Fail(f, index, keyIdx, "enum '" + e->full_name() + "' has no value '" + scratch_ + "'");
        add ? r->AddEnum(m, f, v) : r->SetEnum(m, f, v);
        return true;
    }
    if (t != LUA_TNUMBER) {
        return Fail(f, index, keyIdx, "enum '" + e->full_name() + "' expected (a value name or number), got " + TypeName(L_, vi));
    }
    WideInt w;
    IntRead res = ReadWideInt(L_, vi, w);
    if (res == IntRead::NotInteger) return Fail(f, index, keyIdx, "number has no integer representation");
    if (res != IntRead::Ok || !FitsSigned(w, 32)) return Fail(f, index, keyIdx, "value out of range for enum");
    auto n = static_cast<int32_t>(ToBits(w));
    // Closed (proto2) enums take only declared numbers; open ones keep any number.
    if (f->file()->syntax() != gp::FileDescriptor::SYNTAX_PROTO3 && e->FindValueByNumber(n) == nullptr) {
        return Fail(f, index, keyIdx, "enum '" + e->full_name() + "' has no value " + std::to_string(n));
    }
    // This setter takes the bare number, so an open enum can hold one that has no descriptor.
    add ? r->AddEnumValue(m, f, n) : r->SetEnumValue(m, f, n);
    return true;
}

// Checks the Lua type exactly and stores the value, without Lua's own conversions between strings
// and numbers: "1.5" is no double, and 5 is no string.
bool Converter::PutValue(int vi, gp::Message* m, const FD* f, bool add, lua_Integer index, int keyIdx) {
    const gp::Reflection* r = m->GetReflection();
    switch (f->cpp_type()) {
    case FD::CPPTYPE_INT32:
    case FD::CPPTYPE_INT64:
    case FD::CPPTYPE_UINT32:
    case FD::CPPTYPE_UINT64:
        return PutInteger(vi, m, f, add, index, keyIdx);
    case FD::CPPTYPE_DOUBLE: {
        if (lua_type(L_, vi) != LUA_TNUMBER) return Fail(f, index, keyIdx, Expected("double", L_, vi));
        double d = lua_tonumber(L_, vi);
        add ? r->AddDouble(m, f, d) : r->SetDouble(m, f, d);
        return true;
    }
    case FD::CPPTYPE_FLOAT: {
        if (lua_type(L_, vi) != LUA_TNUMBER) return Fail(f, index, keyIdx, Expected("float", L_, vi));
        double d = lua_tonumber(L_, vi);
        // Converting a finite double beyond the float range is undefined, so it is refused.
        // Infinity and NaN have float forms and pass.
        if (std::isfinite(d) && std::fabs(d) > FLT_MAX) return Fail(f, index, keyIdx, "value out of range for float");
        add ? r->AddFloat(m, f, static_cast<float>(d)) : r->SetFloat(m, f, static_cast<float>(d));
        return true;
    }
    case FD::CPPTYPE_BOOL: {
        if (lua_type(L_, vi) != LUA_TBOOLEAN) return Fail(f, index, keyIdx, Expected("boolean", L_, vi));
        bool b = lua_toboolean(L_, vi) != 0;
        add ? r->AddBool(m, f, b) : r->SetBool(m, f, b);
        return true;
    }
    case FD::CPPTYPE_ENUM:
        return PutEnum(vi, m, f, add, index, keyIdx);
    case FD::CPPTYPE_STRING: {
        if (lua_type(L_, vi) != LUA_TSTRING) return Fail(f, index, keyIdx, Expected(f->type_name(), L_, vi));
        size_t len = 0;
        const char* s = lua_tolstring(L_, vi, &len);
        // libprotobuf refuses to parse a proto3 string that is not UTF-8 (yet would write one), so
        // such a value is refused here rather than turned into bytes nobody can decode.
        if (f->type() == FD::TYPE_STRING && f->file()->syntax() == gp::FileDescriptor::SYNTAX_PROTO3 &&
            (len > static_cast<size_t>(INT_MAX) || !gp::internal::IsStructurallyValidUTF8(s, static_cast<int>(len)))) {
            return Fail(f, index, keyIdx, "string is not valid UTF-8 (use a bytes field for raw data)");
        }
        // Built with the length, so zero bytes inside the value are kept.
        add ? r->AddString(m, f, std::string(s, len)) : r->SetString(m, f, std::string(s, len));
        return true;
    }
    case FD::CPPTYPE_MESSAGE: {
        if (lua_type(L_, vi) != LUA_TTABLE) return Fail(f, index, keyIdx, Expected("table", L_, vi));
        // Getting the mutable message marks the field as present, so an empty table encodes as a
        // present but empty message.
        gp::Message* sub = add ? r->AddMessage(m, f) : r->MutableMessage(m, f);
        frames_.push_back(Frame{f, index, keyIdx});
        // Recurses for the nested table. A table that contains itself keeps coming back here until
        // Enter refuses the level.
        bool ok = EncodeTable(vi, sub);
        frames_.pop_back();
        return ok;
    }
    }
    return Fail(f, index, keyIdx, "unsupported field type");
}

void Converter::PushEnumNumber(const FD* f, int v) {
    // When several names share a number, protobuf returns the one declared first.
    const gp::EnumValueDescriptor* ev = f->enum_type()->FindValueByNumber(v);
    if (ev != nullptr) {
        lua_pushlstring(L_, ev->name().data(), ev->name().size());
    } else {
        lua_pushnumber(L_, v);
    }
}

// Pushes one value of a singular field. For an unset field the getters return its default, which
// is how defaults reach the decoded table.
void Converter::PushScalar(const gp::Message& m, const FD* f) {
    const gp::Reflection* r = m.GetReflection();
    switch (f->cpp_type()) {
    case FD::CPPTYPE_INT32: lua_pushnumber(L_, r->GetInt32(m, f)); break;
    case FD::CPPTYPE_INT64: PushInt64(L_, r->GetInt64(m, f)); break;
    case FD::CPPTYPE_UINT32: lua_pushnumber(L_, r->GetUInt32(m, f)); break;
    case FD::CPPTYPE_UINT64: PushUInt64(L_, r->GetUInt64(m, f)); break;
    case FD::CPPTYPE_DOUBLE: lua_pushnumber(L_, r->GetDouble(m, f)); break;
    case FD::CPPTYPE_FLOAT: lua_pushnumber(L_, r->GetFloat(m, f)); break;
    case FD::CPPTYPE_BOOL: lua_pushboolean(L_, r->GetBool(m, f)); break;
    case FD::CPPTYPE_ENUM: PushEnumNumber(f, r->GetEnumValue(m, f)); break;
    case FD::CPPTYPE_STRING: {
        // The reference may point into the message or into scratch_, so it is used at once, before
        // another call can overwrite the buffer.
        const std::string& s = r->GetStringReference(m, f, &scratch_);
        lua_pushlstring(L_, s.data(), s.size());
        break;
    }
    case FD::CPPTYPE_MESSAGE: lua_pushnil(L_); break;  // handled by PushMessage
    }
}

// The counterpart of PushScalar for element i, counted from 0, of a repeated field. Reflection has
// separate getters for repeated fields, and the singular ones must not be used on them.
void Converter::PushElement(const gp::Message& m, const FD* f, int i) {
    const gp::Reflection* r = m.GetReflection();
    switch (f->cpp_type()) {
    case FD::CPPTYPE_INT32: lua_pushnumber(L_, r->GetRepeatedInt32(m, f, i)); break;
    case FD::CPPTYPE_INT64: PushInt64(L_, r->GetRepeatedInt64(m, f, i)); break;
    case FD::CPPTYPE_UINT32: lua_pushnumber(L_, r->GetRepeatedUInt32(m, f, i)); break;
    case FD::CPPTYPE_UINT64: PushUInt64(L_, r->GetRepeatedUInt64(m, f, i)); break;
    case FD::CPPTYPE_DOUBLE: lua_pushnumber(L_, r->GetRepeatedDouble(m, f, i)); break;
    case FD::CPPTYPE_FLOAT: lua_pushnumber(L_, r->GetRepeatedFloat(m, f, i)); break;
    case FD::CPPTYPE_BOOL: lua_pushboolean(L_, r->GetRepeatedBool(m, f, i)); break;
    case FD::CPPTYPE_ENUM: PushEnumNumber(f, r->GetRepeatedEnumValue(m, f, i)); break;
    case FD::CPPTYPE_STRING: {
        const std::string& s = r->GetRepeatedStringReference(m, f, i, &scratch_);
        lua_pushlstring(L_, s.data(), s.size());
        break;
    }
    case FD::CPPTYPE_MESSAGE: lua_pushnil(L_); break;  // handled by PushMessage
    }
}

// Leaves one table on the stack for m. A nonzero target is the absolute index of a table to fill
// in place of a new one; nested messages pass 0 and get fresh tables. On failure the partly built
// values stay on the stack for the caller to remove.
bool Converter::PushMessage(const gp::Message& m, int target) {
    if (!Enter()) return false;
    const gp::Descriptor* d = m.GetDescriptor();
    const gp::Reflection* r = m.GetReflection();
    if (target != 0) {
        lua_pushvalue(L_, target);
    } else {
        lua_createtable(L_, 0, d->field_count());
    }
    // An absolute index, because the name and value pushed for each field move the table away from
    // the top.
    const int t = lua_gettop(L_);
    for (int i = 0; i < d->field_count(); ++i) {
        const FD* f = d->field(i);
        const bool isMessage = f->cpp_type() == FD::CPPTYPE_MESSAGE;
        if (!f->is_repeated()) {
            // Oneof members (proto3 optional fields are one-member oneofs) appear only when set.
            if ((isMessage || f->containing_oneof() != nullptr) && !r->HasField(m, f)) continue;
        }
        // The name goes below the value, in the order that lua_rawset at the end of the loop
        // expects.
        lua_pushlstring(L_, f->name().data(), f->name().size());
        if (f->is_map()) {
            const FD* keyField = f->message_type()->map_key();
            const FD* valueField = f->message_type()->map_value();
            const int n = r->FieldSize(m, f);
            // Created even for zero entries, so scripts can loop over the field without testing
            // for nil.
            lua_createtable(L_, 0, n);
            for (int k = 0; k < n; ++k) {
                const gp::Message& entry = r->GetRepeatedMessage(m, f, k);
                // Keys follow the same number rule as values: an int64 key above 2^53 becomes a
                // decimal string.
                PushScalar(entry, keyField);
                if (valueField->cpp_type() == FD::CPPTYPE_MESSAGE) {
                    if (!PushMessage(entry.GetReflection()->GetMessage(entry, valueField), 0)) return false;
                } else {
                    PushScalar(entry, valueField);
                }
                // Here the stack holds the map table, the key and the value, so the table is at
                // -3.
                lua_rawset(L_, -3);
            }
        } else if (f->is_repeated()) {
            const int n = r->FieldSize(m, f);
            lua_createtable(L_, n, 0);
            for (int k = 0; k < n; ++k) {
                if (isMessage) {
                    if (!PushMessage(r->GetRepeatedMessage(m, f, k), 0)) return false;
                } else {
                    PushElement(m, f, k);
                }
                // Turns protobuf's count from 0 into Lua's count from 1.
                lua_rawseti(L_, -2, k + 1);
            }
        } else if (isMessage) {
            if (!PushMessage(r->GetMessage(m, f), 0)) return false;
        } else {
            PushScalar(m, f);
        }
        lua_rawset(L_, t);
    }
    Leave();
    return true;
}

std::string MissingRequired(const gp::Message& m) {
    return "message '" + m.GetDescriptor()->full_name() + "' is missing required fields: " +
           m.InitializationErrorString();
}

}  // namespace

// The conversions below drop whatever they pushed when they fail, so callers see a clean stack.

bool Encode(lua_State* L, Schema& schema, const gp::Descriptor* d, int idx, std::string& out, std::string& err) {
    // Made absolute before anything is pushed: with 3 values on the stack, -1 becomes 3 - 1 + 1 =
    // 3.
    idx = idx < 0 ? lua_gettop(L) + idx + 1 : idx;
    const int top = lua_gettop(L);
    Use use(schema);
    // Allocated on the arena, which owns the message, so none of the returns below has to delete
    // it.
    gp::Message* m = schema.Prototype(d)->New(use.arena());
    Converter c(L, d, err);
    if (!c.EncodeTable(idx, m)) {
        lua_settop(L, top);
        return false;
    }
    // Required fields are checked on the finished message, nested ones included. EncodeTable has
    // already popped what it pushed, so this path needs no lua_settop.
    if (!m->IsInitialized()) {
        err = MissingRequired(*m);
        return false;
    }
    // Besides returning the total, this call stores the sizes that SerializeWithCachedSizes reads
    // below. The message must not change in between.
    const size_t size = m->ByteSizeLong();
    if (size > static_cast<size_t>(INT_MAX)) {
        err = "message '" + d->full_name() + "' is too large to encode";
        return false;
    }
    out.resize(size);
    gp::io::ArrayOutputStream stream(out.data(), static_cast<int>(size));
    gp::io::CodedOutputStream coded(&stream);
    // Has to be set before writing. Without it, map entries follow hash order, and equal tables
    // could give different bytes.
    coded.SetSerializationDeterministic(true);
    m->SerializeWithCachedSizes(&coded);
    if (coded.HadError()) {
        err = "message '" + d->full_name() + "' could not be serialised";
        return false;
    }
    return true;
}

bool Decode(lua_State* L, Schema& schema, const gp::Descriptor* d, std::string_view bytes, int target,
            std::string& err) {
    // A target of 0 is left alone and tells PushMessage to create a new table.
    target = target < 0 ? lua_gettop(L) + target + 1 : target;
    const int top = lua_gettop(L);
    Use use(schema);
    gp::Message* m = schema.Prototype(d)->New(use.arena());
    if (bytes.size() > static_cast<size_t>(INT_MAX) ||
        !m->ParsePartialFromArray(bytes.data(), static_cast<int>(bytes.size()))) {
        err = "malformed bytes for message '" + d->full_name() + "'";
        return false;
    }
    if (!m->IsInitialized()) {
        err = MissingRequired(*m);
        return false;
    }
    Converter c(L, d, err);
    if (!c.PushMessage(*m, target)) {
        // Removes the unfinished tables that PushMessage left at several levels.
        lua_settop(L, top);
        return false;
    }
    return true;
}

bool PushDefaults(lua_State* L, Schema& schema, const gp::Descriptor* d, std::string& err) {
    const int top = lua_gettop(L);
    Use use(schema);
    Converter c(L, d, err);
    // The prototype serves as an empty message and is only read. Required fields are not checked
    // here, so a type that has them still yields a table, with their defaults filled in.
    if (!c.PushMessage(*schema.Prototype(d), 0)) {
        lua_settop(L, top);
        return false;
    }
    return true;
}

}  // namespace luamods::pbcore
