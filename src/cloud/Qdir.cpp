/*
 * Encodes and decodes the directory's records and wraps the native directory calls in one shared
 * client. Requests go out through the native entries; answers come back by method name with an
 * error code and bytes, are decoded into a record and raised on the matching event. Tree answers
 * are lists of wrappers, each holding a leaf or a category node.
 */
#include "cloud/Qdir.h"

#include "cloud/NativeLibrary.h"
#include "sdk/NativeCloudApi.h"

namespace Halvane {

namespace {

// Construction only stores the two names, so a library that cannot be reached shows up at the
// first call and not at program start. The signature comes from the declaration, but the name
// string is checked only when it is resolved.
const NativeEntry<decltype(halvane_qdir_initialize)> kInitialize{NativeLibrary::Halvane, "halvane_qdir_initialize"};
const NativeEntry<decltype(halvane_qdir_update)> kUpdate{NativeLibrary::Halvane, "halvane_qdir_update"};
const NativeEntry<decltype(halvane_qdir_isconnected)> kIsConnected{NativeLibrary::Halvane, "halvane_qdir_isconnected"};
const NativeEntry<decltype(halvane_qdir_queryall)> kQueryAll{NativeLibrary::Halvane, "halvane_qdir_queryall"};
const NativeEntry<decltype(halvane_qdir_querytree)> kQueryTree{NativeLibrary::Halvane, "halvane_qdir_querytree"};
const NativeEntry<decltype(halvane_qdir_queryleaf)> kQueryLeaf{NativeLibrary::Halvane, "halvane_qdir_queryleaf"};

// A shared list as the format writes it: none is an empty list.
template <class E>
void WriteList(DrovelBufferWriter& writer, const std::shared_ptr<lunex::List<E>>& list) {
    if (!list) {
        writer.Write(static_cast<const std::vector<E>*>(nullptr), 0);
        return;
    }
    writer.Write(&list->Items(), list->Count());
}

// Decodes into the list in place (created when there is none): it is cleared, then refilled, so
// the elements read before a failure stay.
template <class E>
void ReadList(DrovelBufferReader& reader, std::shared_ptr<lunex::List<E>>& list) {
    if (!list) list = std::make_shared<lunex::List<E>>();
    reader.ReadList(list->MutableItems());
}

// The answer of a query: decoded on success, none on an error.
template <class R>
std::shared_ptr<R> Answer(std::int32_t error, const std::vector<std::uint8_t>& bytes) {
    // The bytes are not looked at on an error, so handlers must expect a null record.
    if (error != 0) return nullptr;
    auto record = std::make_shared<R>();
    record->Decode(bytes);
    return record;
}

// Instance fills this slot and ResetForTesting empties it, hence the reference to the pointer
// itself.
std::shared_ptr<Qdir>& Slot() {
    static std::shared_ptr<Qdir> instance;
    return instance;
}

}  // namespace

// --- Records ------------------------------------------------------------------------------------

void QdirInitInfo::WriteTo(DrovelBufferWriter& writer) const {
    // Values are written without field names, so the order is the format: ReadFrom must take them
    // in the same order, here and in the records below.
    writer.Write(OpenID);
    writer.Write(Url);
    writer.Write(EnableManualUpdate);
}

void QdirInitInfo::ReadFrom(DrovelBufferReader& reader) {
    reader.Read(OpenID);
    reader.Read(Url);
    reader.Read(EnableManualUpdate);
}

void QdirCustomData::WriteTo(DrovelBufferWriter& writer) const {
    writer.Write(Attr1);
    writer.Write(Attr2);
    writer.Write(UserData);
}

void QdirCustomData::ReadFrom(DrovelBufferReader& reader) {
    reader.Read(Attr1);
    reader.Read(Attr2);
    reader.Read(UserData);
}

void QDirRoleInfo::WriteTo(DrovelBufferWriter& writer) const {
    writer.Write(OpenId);
    writer.Write(TreeId);
    writer.Write(LeafId);
    writer.Write(LastLoginTime);
    writer.Write(RoleId);
    writer.Write(RoleLevel);
    writer.Write(RoleName);
    writer.Write(UserData);
}

void QDirRoleInfo::ReadFrom(DrovelBufferReader& reader) {
    reader.Read(OpenId);
    reader.Read(TreeId);
    reader.Read(LeafId);
    reader.Read(LastLoginTime);
    reader.Read(RoleId);
    reader.Read(RoleLevel);
    reader.Read(RoleName);
    reader.Read(UserData);
}

void QDirRoleCollection::WriteTo(DrovelBufferWriter& writer) const { WriteList(writer, RoleInfos); }

void QDirRoleCollection::ReadFrom(DrovelBufferReader& reader) { ReadList(reader, RoleInfos); }

// Writes the part common to the node kinds. LeafNode::WriteTo adds just its own three fields, so a
// new shared field belongs here and in BeforeDecode.
void TreeNodeBase::BeforeEncode(DrovelBufferWriter& writer) const {
    writer.Write(type_);
    writer.Write(Id);
    writer.Write(ParentId);
    writer.Write(Name);
    writer.Write(Tag);
    writer.Write(CustomData);
}

void TreeNodeBase::BeforeDecode(DrovelBufferReader& reader) {
    reader.Read(type_);
    reader.Read(Id);
    reader.Read(ParentId);
    reader.Read(Name);
    reader.Read(Tag);
    reader.ReadObject(CustomData);
}

void LeafNode::WriteTo(DrovelBufferWriter& writer) const {
    writer.Write(Flag);
    writer.Write(Url);
    writer.Write(RoleCollection);
}

void LeafNode::ReadFrom(DrovelBufferReader& reader) {
    reader.Read(Flag);
    reader.Read(Url);
    reader.ReadObject(RoleCollection);
}

// Type decides which pointer counts, whatever the other one holds. The result is null when the
// chosen pointer is empty or Type matches neither case, so callers test it.
std::shared_ptr<TreeNodeBase> NodeWrapper::GetNode() const {
    switch (Type) {
        case TreeNodeType::Leaf: return Leaf;
        case TreeNodeType::Category: return Category;
    }
    return nullptr;
}

bool NodeWrapper::IsRoot() const {
    const std::shared_ptr<TreeNodeBase> node = GetNode();
    return node && node->IsRoot();
}

void NodeWrapper::WriteTo(DrovelBufferWriter& writer) const {
    // Type goes first because the reader needs it to know which node follows. Any value other than
    // Leaf takes the category branch.
    writer.Write(Type);
    if (Type == TreeNodeType::Leaf) {
        writer.Write(Leaf);
    } else {
        writer.Write(Category);
    }
}

void NodeWrapper::ReadFrom(DrovelBufferReader& reader) {
    reader.Read(Type);
    if (Type == TreeNodeType::Leaf) {
        // A fresh node is made for each decode, so a node someone kept from an earlier one is not
        // overwritten. The Category pointer is left as it was, which GetNode ignores once Type is
        // Leaf.
        Leaf = std::make_shared<LeafNode>();
        reader.Read(Leaf);
    } else {
        Category = std::make_shared<CategoryNode>();
        reader.Read(Category);
    }
}

// Creates the list on first use, so callers can iterate without a null test, even over a tree that
// was never decoded.
const std::shared_ptr<NodeWrapperList>& TreeInfo::NodeList() {
    if (!nodeList_) nodeList_ = std::make_shared<NodeWrapperList>();
    return nodeList_;
}

// Gives the id of the first root in list order, or -1 without one. For a null wrapper, a non-root
// node with id 12 and a root with id 5, the first two are skipped and the result is 5.
std::int32_t TreeInfo::TreeId() const {
    if (!nodeList_) return -1;
    for (const auto& wrapper : nodeList_->Items()) {
        // IsRoot is true only for a wrapper with a node, so GetNode can be dereferenced here.
        if (wrapper && wrapper->IsRoot()) return wrapper->GetNode()->Id;
    }
    return -1;
}

void TreeInfo::WriteTo(DrovelBufferWriter& writer) const { WriteList(writer, nodeList_); }

void TreeInfo::ReadFrom(DrovelBufferReader& reader) { ReadList(reader, nodeList_); }

void TreeCollection::WriteTo(DrovelBufferWriter& writer) const { writer.Write(TreeList); }

void TreeCollection::ReadFrom(DrovelBufferReader& reader) { reader.ReadList(TreeList); }

// --- Qdir ---------------------------------------------------------------------------------------

const std::shared_ptr<Qdir>& Qdir::Instance() {
    // The returned reference is to the slot itself and turns null after ResetForTesting; copy the
    // pointer to keep the client.
    std::shared_ptr<Qdir>& slot = Slot();
    if (!slot) slot = DrovelObject::Create<Qdir>();
    return slot;
}

void Qdir::ResetForTesting() { Slot().reset(); }

bool Qdir::Initialize(const QdirInitInfo& info) {
    std::vector<std::uint8_t> bytes;
    // A record that fails to encode gives false without reaching the native side.
    if (!info.Encode(bytes)) return false;
    return kInitialize(bytes.data(), static_cast<std::int32_t>(bytes.size()));
}

void Qdir::Update() { kUpdate(); }

bool Qdir::IsConnected() { return kIsConnected(); }

std::int32_t Qdir::QueryAll() { return kQueryAll(); }

// Passes back the native call's number; the tree itself arrives through OnQueryTreeProc.
std::int32_t Qdir::QueryTree(std::int32_t treeId) { return kQueryTree(treeId); }

std::int32_t Qdir::QueryLeaf(std::int32_t treeId, std::int32_t leafId) { return kQueryLeaf(treeId, leafId); }

void Qdir::OnQueryTreeProc(std::int32_t error, const std::vector<std::uint8_t>& bytes) {
    const Result result(static_cast<ErrorCode>(error));
    // Decoding happens before the check for subscribers, and all handlers receive the same tree
    // object, so a change made by one is seen by the next.
    const auto tree = Answer<TreeInfo>(error, bytes);
    if (!queryTreeEvent_.Empty()) queryTreeEvent_.Raise(result, tree);
}

void Qdir::OnQueryAllProc(std::int32_t error, const std::vector<std::uint8_t>& bytes) {
    const Result result(static_cast<ErrorCode>(error));
    const auto trees = Answer<TreeCollection>(error, bytes);
    if (!queryAllEvent_.Empty()) queryAllEvent_.Raise(result, trees);
}

void Qdir::OnQueryLeafProc(std::int32_t error, const std::vector<std::uint8_t>& bytes) {
    const Result result(static_cast<ErrorCode>(error));
    // A leaf answer is a wrapper rather than a bare leaf, so receivers reach the node through
    // GetNode.
    const auto leaf = Answer<NodeWrapper>(error, bytes);
    if (!queryLeafEvent_.Empty()) queryLeafEvent_.Raise(result, leaf);
}

const DrovelMethodTable& Qdir::Methods() const {
    // Built once and chained to the base class's table. The strings are the names the callbacks
    // are found by, so renaming a method does not change its key.
    static const DrovelMethodTable table = DrovelMethodTable(&DrovelObject::MethodTable())
                                               .Add("OnQueryTreeProc", &Qdir::OnQueryTreeProc)
                                               .Add("OnQueryAllProc", &Qdir::OnQueryAllProc)
                                               .Add("OnQueryLeafProc", &Qdir::OnQueryLeafProc);
    return table;
}

// Every caller gets the same client and shares its events, so each must remove its own
// subscription when done.
std::shared_ptr<IQdir> QdirFactory::CreateInstance() { return Qdir::Instance(); }

}  // namespace Halvane
