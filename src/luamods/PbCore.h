// The protocol-buffer core under "pb" and "protobuf_c": a descriptor pool built from serialised
// FileDescriptorSets, dynamic messages made by libprotobuf, and the conversion between those
// messages and Lua tables (described in LuaMods.h).
//
// Nothing here raises a Lua error (short of the Lua state running out of memory): failures come
// back as false plus a message, so the C++ objects on the way are always unwound properly, also
// on a PUC Lua built as C.
#pragma once

#include <lua.hpp>

#include <google/protobuf/arena.h>
#include <google/protobuf/descriptor.h>
#include <google/protobuf/descriptor.pb.h>
#include <google/protobuf/dynamic_message.h>
#include <google/protobuf/message.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace luamods::pbcore {

namespace gp = google::protobuf;

// The types and files one script state has loaded.
class Schema {
public:
    Schema();
    ~Schema();
    Schema(const Schema&) = delete;
    Schema& operator=(const Schema&) = delete;

    // Adds the files of a serialised FileDescriptorSet. A file named like a loaded one replaces it
    // (an identical one is kept as it is). All or nothing: on failure the loaded types stay as
    // they were.
    bool Load(std::string_view bytes, std::string& err);
    // Forgets everything.
    void Clear();
    // Forgets the file that declares the message or enum `name` and every file importing it.
    // False when no loaded file declares it.
    bool ClearType(std::string_view name);

    // Look-ups by full name, with or without a leading dot; null when unknown.
    const gp::Descriptor* FindMessage(std::string_view name);
    const gp::EnumDescriptor* FindEnum(std::string_view name) const;
    // The default instance that new messages of `d` are made from.
    const gp::Message* Prototype(const gp::Descriptor* d);

    // Every message (nested ones included) and enum of the loaded files, in load order.
    void ForEachType(const std::function<void(const gp::Descriptor*)>& onMessage,
                     const std::function<void(const gp::EnumDescriptor*)>& onEnum) const;

    // Held while descriptors or messages of this schema are in use across Lua calls. A finaliser
    // that runs during an allocation may call back into the module; while a Use is alive, loads
    // and clears are refused, so no descriptor goes away under the caller. It also hands out the
    // message memory: the shared arena for the outermost use, a private one for a nested one.
    class Use {
    public:
        explicit Use(Schema& s) : schema_(s), nested_(s.busy_ > 0) { ++s.busy_; }
        ~Use() {
            if (!nested_) schema_.arena_.Reset();
            --schema_.busy_;
        }
        Use(const Use&) = delete;
        Use& operator=(const Use&) = delete;
        gp::Arena* arena() { return nested_ ? &own_ : &schema_.arena_; }

    private:
        Schema& schema_;
        bool nested_;
        gp::Arena own_;
    };

    bool busy() const { return busy_ > 0; }

private:
    struct File {
        std::string name;
        std::string bytes;  // the serialised FileDescriptorProto, to tell identical files apart
        gp::FileDescriptorProto proto;
    };
    struct StringHash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };

    bool Build(std::vector<File> files, std::string& err);

    std::vector<File> files_;
    std::unique_ptr<gp::DescriptorPool> pool_;
    // Declared after the pool: its prototypes refer to the pool's descriptors.
    std::unique_ptr<gp::DynamicMessageFactory> factory_;
    std::unordered_map<std::string, const gp::Descriptor*, StringHash, std::equal_to<>> messages_;
    std::unordered_map<const gp::Descriptor*, const gp::Message*> prototypes_;
    gp::Arena arena_;
    int busy_ = 0;
};

// Pushes a new userdata that owns a fresh Schema (released when the userdata is collected).
Schema& PushSchema(lua_State* L);
// The Schema in upvalue 1 of the running C function.
Schema& UpvalueSchema(lua_State* L);

// Encodes the Lua table at `idx` as a message of type `d` into `out`.
bool Encode(lua_State* L, Schema& schema, const gp::Descriptor* d, int idx, std::string& out,
            std::string& err);

// Decodes `bytes` as a message of type `d` and pushes its table. When `target` is a stack index
// (not 0) that table is filled and pushed instead of a new one. Nothing is pushed on failure.
bool Decode(lua_State* L, Schema& schema, const gp::Descriptor* d, std::string_view bytes,
            int target, std::string& err);

// Pushes the table an empty message of type `d` decodes to.
bool PushDefaults(lua_State* L, Schema& schema, const gp::Descriptor* d, std::string& err);

// Pushes the default value of a singular scalar or enum field (nil for messages, repeated and map
// fields).
void PushFieldDefault(lua_State* L, const gp::FieldDescriptor* f);

// "int32", "pkg.Msg", "map<string,pkg.Item>".
std::string FieldTypeName(const gp::FieldDescriptor* f);
// "optional", "required", "repeated" or "map".
const char* FieldLabel(const gp::FieldDescriptor* f);

// Strips the leading dot of a full type name.
inline std::string_view PlainName(std::string_view name) {
    if (!name.empty() && name.front() == '.') name.remove_prefix(1);
    return name;
}

}  // namespace luamods::pbcore
