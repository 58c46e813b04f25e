/*
 * Registers the directory's records, enumerations and lists with a Lua state so that scripts can
 * build, read and change them. Record classes start with OpenRecord, which leaves the class open,
 * then add their members and end with CloseClass, so a member added after that call would miss its
 * class. Enumerations follow the same open, add and close order, and their values have no setter.
 * Getters and setters work on the C++ fields directly, so a script's change is what the record's
 * WriteTo later sees.
 */
#include "cloud/QdirWrap.h"

#include "cloud/DrovelBufferWrap.h"
#include "lunex/List.h"
#include "lunex/Wrap.h"

namespace {

using namespace Halvane;

// The class of a record: its base link, New, WriteTo and ReadFrom under its own name, the text
// form; the caller adds the members in between.
template <class T, class Base = DrovelBufferBase>
void OpenRecord(lunex::LuaState& L) {
    // The base's type links the classes: LeafNode and CategoryNode pass TreeNodeBase, which is why
    // Id, Name or Tag are not added again for them.
    L.OpenClass(T::StaticType(), &Base::StaticType());
    // An abstract type cannot be constructed, and if constexpr discards this branch for it, so
    // lunex::Ctor<T> is never instantiated. A plain if would still have to compile.
    if constexpr (!std::is_abstract_v<T>) {
        L.AddFunction("New", lunex::Ctor<T>);
        Halvane_DrovelBufferBaseWrap::AddWriteReadFunctions<T>(L);
    }
    L.AddFunction("__tostring", lunex::ToString);
}

// The list is private in TreeInfo, so scripts reach it through this pair of functions. The shared
// pointer is returned by value but names the record's own list, so nodes a script adds land in the
// tree.
std::shared_ptr<NodeWrapperList> GetNodeList(TreeInfo& self) { return self.NodeList(); }
// Takes over the script's list without copying its nodes. If it is given none, the next read
// through GetNodeList creates an empty list.
void SetNodeList(TreeInfo& self, std::shared_ptr<NodeWrapperList> list) { self.SetNodeList(std::move(list)); }

}  // namespace

// Type, Category and Leaf are set independently, and Type alone decides which node GetNode returns
// and which is encoded. A new wrapper starts as Category, so a script that sets only Leaf still
// gets the category from GetNode, which is none. It has to set Type to Leaf as well.
void Halvane_NodeWrapperWrap::Register(lunex::LuaState& L) {
    using T = NodeWrapper;
    OpenRecord<T>(L);
    L.AddFunction("GetNode", lunex::Overloads<T, "GetNode", &T::GetNode>);
    L.AddFunction("IsCategory", lunex::Overloads<T, "IsCategory", &T::IsCategory>);
    L.AddFunction("IsLeaf", lunex::Overloads<T, "IsLeaf", &T::IsLeaf>);
    L.AddFunction("IsRoot", lunex::Overloads<T, "IsRoot", &T::IsRoot>);
    L.AddVariable("Type", lunex::Getter<&T::Type>, lunex::Setter<&T::Type>);
    L.AddVariable("Category", lunex::Getter<&T::Category>, lunex::Setter<&T::Category>);
    L.AddVariable("Leaf", lunex::Getter<&T::Leaf>, lunex::Setter<&T::Leaf>);
    L.CloseClass();
}

void Halvane_LeafNodeWrap::Register(lunex::LuaState& L) {
    using T = LeafNode;
    OpenRecord<T, TreeNodeBase>(L);
    // Holds a combination of bits, so the value need not be a named one: Heavy (16) with
    // Unavailable (128) is 144.
    L.AddVariable("Flag", lunex::Getter<&T::Flag>, lunex::Setter<&T::Flag>);
    L.AddVariable("Url", lunex::Getter<&T::Url>, lunex::Setter<&T::Url>);
    L.AddVariable("RoleCollection", lunex::Getter<&T::RoleCollection>, lunex::Setter<&T::RoleCollection>);
    L.CloseClass();
}

// There are no members to add, but the class still gives scripts New, whose constructor fixes the
// node's type as Category.
void Halvane_CategoryNodeWrap::Register(lunex::LuaState& L) {
    OpenRecord<CategoryNode, TreeNodeBase>(L);
    L.CloseClass();
}

void Halvane_TreeInfoWrap::Register(lunex::LuaState& L) {
    using T = TreeInfo;
    OpenRecord<T>(L);
    L.AddVariable("NodeList", lunex::Getter<&GetNodeList>, lunex::Setter<&SetNodeList>);
    // No setter, because the value is worked out from the node list at each read. To change it, a
    // script changes the root category's Id or the list itself.
    L.AddVariable("TreeId", lunex::Getter<&T::TreeId>, nullptr);
    L.CloseClass();
}

// The numbers behind these names are what the records carry, so adding a type here also needs a
// branch in NodeWrapper, which treats anything but Leaf as a category when coding.
void Halvane_TreeNodeTypeWrap::Register(lunex::LuaState& L) {
    using E = TreeNodeType;
    L.OpenEnum(lunex::EnumInfo<E>::Type());
    L.AddVariable("Category", lunex::EnumValue<E::Category>, nullptr);
    L.AddVariable("Leaf", lunex::EnumValue<E::Leaf>, nullptr);
    L.AddFunction("IntToEnum", lunex::IntToEnum<E>);
    L.CloseEnum();
    lunex::RegisterEnumTraits<E>();
}

void Halvane_TreeNodeFlagWrap::Register(lunex::LuaState& L) {
    using E = TreeNodeFlag;
    L.OpenEnum(lunex::EnumInfo<E>::Type());
    L.AddVariable("Heavy", lunex::EnumValue<E::Heavy>, nullptr);
    L.AddVariable("Crown", lunex::EnumValue<E::Crown>, nullptr);
    L.AddVariable("Fine", lunex::EnumValue<E::Fine>, nullptr);
    L.AddVariable("Unavailable", lunex::EnumValue<E::Unavailable>, nullptr);
    L.AddFunction("IntToEnum", lunex::IntToEnum<E>);
    L.CloseEnum();
    lunex::RegisterEnumTraits<E>();
}

// Like the flags, these are bits and not a sequence: Hot (1) with New (4) gives 5, which has no
// name of its own. Scripts must test single bits instead of comparing the whole value.
void Halvane_TreeNodeTagWrap::Register(lunex::LuaState& L) {
    using E = TreeNodeTag;
    L.OpenEnum(lunex::EnumInfo<E>::Type());
    L.AddVariable("Hot", lunex::EnumValue<E::Hot>, nullptr);
    L.AddVariable("Recommend", lunex::EnumValue<E::Recommend>, nullptr);
    L.AddVariable("New", lunex::EnumValue<E::New>, nullptr);
    L.AddVariable("Limited", lunex::EnumValue<E::Limited>, nullptr);
    L.AddVariable("Experience", lunex::EnumValue<E::Experience>, nullptr);
    L.AddFunction("IntToEnum", lunex::IntToEnum<E>);
    L.CloseEnum();
    lunex::RegisterEnumTraits<E>();
}

void Halvane_QDirRoleCollectionWrap::Register(lunex::LuaState& L) {
    using T = QDirRoleCollection;
    OpenRecord<T>(L);
    // Scripts may replace the whole list or set it to none, which the record encodes like an empty
    // list.
    L.AddVariable("RoleInfos", lunex::Getter<&T::RoleInfos>, lunex::Setter<&T::RoleInfos>);
    L.CloseClass();
}

void Halvane_QDirRoleInfoWrap::Register(lunex::LuaState& L) {
    using T = QDirRoleInfo;
    OpenRecord<T>(L);
    L.AddVariable("OpenId", lunex::Getter<&T::OpenId>, lunex::Setter<&T::OpenId>);
    L.AddVariable("TreeId", lunex::Getter<&T::TreeId>, lunex::Setter<&T::TreeId>);
    L.AddVariable("LeafId", lunex::Getter<&T::LeafId>, lunex::Setter<&T::LeafId>);
    // Unsigned 64-bit: 64-bit objects both ways, exact above 2^53.
    L.AddVariable("LastLoginTime", lunex::Getter<&T::LastLoginTime>, lunex::Setter<&T::LastLoginTime>);
    // As a Lua double, 9007199254740993 would become 9007199254740992 and name another role, so
    // this id has to stay a 64-bit object too.
    L.AddVariable("RoleId", lunex::Getter<&T::RoleId>, lunex::Setter<&T::RoleId>);
    L.AddVariable("RoleLevel", lunex::Getter<&T::RoleLevel>, lunex::Setter<&T::RoleLevel>);
    L.AddVariable("RoleName", lunex::Getter<&T::RoleName>, lunex::Setter<&T::RoleName>);
    L.AddVariable("UserData", lunex::Getter<&T::UserData>, lunex::Setter<&T::UserData>);
    L.CloseClass();
}

void Halvane_QdirCustomDataWrap::Register(lunex::LuaState& L) {
    using T = QdirCustomData;
    OpenRecord<T>(L);
    L.AddVariable("Attr1", lunex::Getter<&T::Attr1>, lunex::Setter<&T::Attr1>);
    L.AddVariable("Attr2", lunex::Getter<&T::Attr2>, lunex::Setter<&T::Attr2>);
    L.AddVariable("UserData", lunex::Getter<&T::UserData>, lunex::Setter<&T::UserData>);
    L.CloseClass();
}

void Halvane_TreeNodeBaseWrap::Register(lunex::LuaState& L) {
    using T = TreeNodeBase;
    OpenRecord<T>(L);
    L.AddFunction("IsCategory", lunex::Overloads<T, "IsCategory", &T::IsCategory>);
    L.AddFunction("IsLeaf", lunex::Overloads<T, "IsLeaf", &T::IsLeaf>);
    // A new node has ParentId 0 and so is no root. A script has to set ParentId to -1, and even
    // then only a category counts.
    L.AddFunction("IsRoot", lunex::Overloads<T, "IsRoot", &T::IsRoot>);
    L.AddVariable("Id", lunex::Getter<&T::Id>, lunex::Setter<&T::Id>);
    L.AddVariable("ParentId", lunex::Getter<&T::ParentId>, lunex::Setter<&T::ParentId>);
    L.AddVariable("Name", lunex::Getter<&T::Name>, lunex::Setter<&T::Name>);
    L.AddVariable("Tag", lunex::Getter<&T::Tag>, lunex::Setter<&T::Tag>);
    L.AddVariable("CustomData", lunex::Getter<&T::CustomData>, lunex::Setter<&T::CustomData>);
    // Read-only, since the constructor of the concrete node chooses it and IsCategory, IsLeaf and
    // IsRoot depend on it.
    L.AddVariable("Type", lunex::Getter<&T::Type>, nullptr);
    L.CloseClass();
}

// The element type is the same shared pointer that TreeInfo's list holds, so the list read from
// NodeList and one made by a script are of one class.
void List_Halvane_NodeWrapperWrap::Register(lunex::LuaState& L) {
    lunex::ListWrap<std::shared_ptr<NodeWrapper>>::Register(L, "List_Halvane_NodeWrapper");
}

// Serves the RoleInfos list of a role collection in the same way.
void List_Halvane_QDirRoleInfoWrap::Register(lunex::LuaState& L) {
    lunex::ListWrap<std::shared_ptr<QDirRoleInfo>>::Register(L, "List_Halvane_QDirRoleInfo");
}
