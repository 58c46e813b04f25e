// The publisher's server directory: its records (trees of category and leaf nodes with tags,
// flags, a server address and the player's roles per server) and the directory client Qdir over
// the native entries of "halvane". A query's answer arrives later through the object protocol
// ("OnQueryTreeProc" and the like with an error code and the encoded answer) and is raised as the
// client's event. Main thread only.
//
// Lists that scripts see (a tree's nodes, a leaf's roles) are shared list objects, so what a
// script adds to them is what the record encodes.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "cloud/DrovelBuffer.h"
#include "cloud/DrovelObject.h"
#include "cloud/HalvaneTypes.h"
#include "lunex/List.h"

namespace Halvane {

enum class TreeNodeType : std::int32_t { Category = 0, Leaf = 1 };

// Bits of a node's tag.
enum class TreeNodeTag : std::int32_t { Hot = 1, Recommend = 2, New = 4, Limited = 8, Experience = 16 };

// Bits of a leaf's (server's) flag.
enum class TreeNodeFlag : std::int32_t { Heavy = 16, Crown = 32, Fine = 64, Unavailable = 128 };

// What the directory client starts with: the player's open id and the directory service.
class QdirInitInfo final : public DrovelBufferBase {
    KIV_TYPE(QdirInitInfo, DrovelBufferBase, "Halvane.QdirInitInfo")

    std::string OpenID;
    std::string Url;
    bool EnableManualUpdate = false;

    void WriteTo(DrovelBufferWriter& writer) const override;
    void ReadFrom(DrovelBufferReader& reader) override;
};

class QdirCustomData final : public DrovelBufferBase {
    KIV_TYPE(QdirCustomData, DrovelBufferBase, "Halvane.QdirCustomData")

    std::int32_t Attr1 = 0;
    std::int32_t Attr2 = 0;
    std::string UserData;

    void WriteTo(DrovelBufferWriter& writer) const override;
    void ReadFrom(DrovelBufferReader& reader) override;
};

// One of the player's roles on a server.
class QDirRoleInfo final : public DrovelBufferBase {
    KIV_TYPE(QDirRoleInfo, DrovelBufferBase, "Halvane.QDirRoleInfo")

    std::string OpenId;
    std::int32_t TreeId = 0;
    std::int32_t LeafId = 0;
    std::uint64_t LastLoginTime = 0;
    std::uint64_t RoleId = 0;
    std::int32_t RoleLevel = 0;
    std::string RoleName;
    std::string UserData;

    void WriteTo(DrovelBufferWriter& writer) const override;
    void ReadFrom(DrovelBufferReader& reader) override;
};

using QDirRoleInfoList = lunex::List<std::shared_ptr<QDirRoleInfo>>;

class QDirRoleCollection final : public DrovelBufferBase {
    KIV_TYPE(QDirRoleCollection, DrovelBufferBase, "Halvane.QDirRoleCollection")

    // Empty at first; none encodes as an empty list and decoding creates one.
    std::shared_ptr<QDirRoleInfoList> RoleInfos = std::make_shared<QDirRoleInfoList>();

    void WriteTo(DrovelBufferWriter& writer) const override;
    void ReadFrom(DrovelBufferReader& reader) override;
};

// A node's common part, encoded before the node's own fields: its type, id, parent (−1 for a
// root), name, tag and custom data.
class TreeNodeBase : public DrovelBufferBase {
    KIV_TYPE(TreeNodeBase, DrovelBufferBase, "Halvane.TreeNodeBase")

    TreeNodeType Type() const { return type_; }

    std::int32_t Id = 0;
    std::int32_t ParentId = 0;
    std::string Name;
    TreeNodeTag Tag = TreeNodeTag{0};
    // Created with the node; decoding into none creates one.
    std::shared_ptr<QdirCustomData> CustomData = std::make_shared<QdirCustomData>();

    bool IsCategory() const { return type_ == TreeNodeType::Category; }
    bool IsLeaf() const { return type_ == TreeNodeType::Leaf; }
    bool IsRoot() const { return IsCategory() && ParentId == -1; }

    void BeforeEncode(DrovelBufferWriter& writer) const override;
    void BeforeDecode(DrovelBufferReader& reader) override;

protected:
    explicit TreeNodeBase(TreeNodeType type) : type_(type) {}

    TreeNodeType type_;
};

// A region: no fields of its own.
class CategoryNode final : public TreeNodeBase {
    KIV_TYPE(CategoryNode, TreeNodeBase, "Halvane.CategoryNode")

    CategoryNode() : TreeNodeBase(TreeNodeType::Category) {}

    void WriteTo(DrovelBufferWriter&) const override {}
    void ReadFrom(DrovelBufferReader&) override {}
};

// A server: its flag bits, its address and the player's roles on it.
class LeafNode final : public TreeNodeBase {
    KIV_TYPE(LeafNode, TreeNodeBase, "Halvane.LeafNode")

    LeafNode() : TreeNodeBase(TreeNodeType::Leaf) {}

    TreeNodeFlag Flag = TreeNodeFlag{0};
    std::string Url;
    // Created with the node; decoding into none creates one.
    std::shared_ptr<QDirRoleCollection> RoleCollection = std::make_shared<QDirRoleCollection>();

    void WriteTo(DrovelBufferWriter& writer) const override;
    void ReadFrom(DrovelBufferReader& reader) override;
};

// One node of a tree: a category or a leaf, as its Type says.
class NodeWrapper final : public DrovelBufferBase {
    KIV_TYPE(NodeWrapper, DrovelBufferBase, "Halvane.NodeWrapper")

    TreeNodeType Type = TreeNodeType::Category;
    std::shared_ptr<CategoryNode> Category;
    std::shared_ptr<LeafNode> Leaf;

    // The leaf for Leaf, the category for Category, none for any other type.
    std::shared_ptr<TreeNodeBase> GetNode() const;
    bool IsCategory() const { return Type == TreeNodeType::Category; }
    bool IsLeaf() const { return Type == TreeNodeType::Leaf; }
    // The wrapped node is a category without a parent (−1).
    bool IsRoot() const;

    // The type, then the leaf (for Leaf) or else the category. Decoding reads the type and then a
    // new leaf (for Leaf) or a new category (any other type) in place.
    void WriteTo(DrovelBufferWriter& writer) const override;
    void ReadFrom(DrovelBufferReader& reader) override;
};

using NodeWrapperList = lunex::List<std::shared_ptr<NodeWrapper>>;

class TreeInfo final : public DrovelBufferBase {
    KIV_TYPE(TreeInfo, DrovelBufferBase, "Halvane.TreeInfo")

    TreeInfo() : nodeList_(std::make_shared<NodeWrapperList>()) {}

    // The nodes; an empty list is created when there is none.
    const std::shared_ptr<NodeWrapperList>& NodeList();
    void SetNodeList(std::shared_ptr<NodeWrapperList> list) { nodeList_ = std::move(list); }
    // The Id of the first root category of NodeList; −1 for none and for an empty list.
    std::int32_t TreeId() const;

    void WriteTo(DrovelBufferWriter& writer) const override;
    void ReadFrom(DrovelBufferReader& reader) override;

private:
    std::shared_ptr<NodeWrapperList> nodeList_;
};

class TreeCollection final : public DrovelBufferBase {
    KIV_TYPE(TreeCollection, DrovelBufferBase, "Halvane.TreeCollection")

    std::vector<std::shared_ptr<TreeInfo>> TreeList;

    void WriteTo(DrovelBufferWriter& writer) const override;
    void ReadFrom(DrovelBufferReader& reader) override;
};

// An event of the directory client: handlers in the order added, each removable by its id.
template <class... A>
class QdirEvent {
public:
    using Handler = std::function<void(A...)>;

    std::uint64_t Add(Handler handler) {
        handlers_.emplace_back(nextId_, std::move(handler));
        return nextId_++;
    }
    void Remove(std::uint64_t id) {
        std::erase_if(handlers_, [id](const auto& h) { return h.first == id; });
    }
    bool Empty() const { return handlers_.empty(); }
    // Calls a copy of the list: a handler may add or remove handlers meanwhile.
    void Raise(A... args) const {
        const auto handlers = handlers_;
        for (const auto& [id, fn] : handlers) {
            if (fn) fn(args...);
        }
    }

private:
    std::vector<std::pair<std::uint64_t, Handler>> handlers_;
    std::uint64_t nextId_ = 1;
};

using QueryAllEvent = QdirEvent<const Result&, const std::shared_ptr<TreeCollection>&>;
using QueryTreeEvent = QdirEvent<const Result&, const std::shared_ptr<TreeInfo>&>;
using QueryLeafEvent = QdirEvent<const Result&, const std::shared_ptr<NodeWrapper>&>;

// The directory client. Query codes are the native library's; answers come as events.
class IQdir {
public:
    virtual ~IQdir() = default;

    // Encodes the record and starts the native client with it; false when it cannot be encoded.
    virtual bool Initialize(const QdirInitInfo& info) = 0;
    // Lets the native client work (and answer).
    virtual void Update() = 0;
    virtual bool IsConnected() = 0;
    virtual std::int32_t QueryAll() = 0;
    virtual std::int32_t QueryTree(std::int32_t treeId) = 0;
    virtual std::int32_t QueryLeaf(std::int32_t treeId, std::int32_t leafId) = 0;

    virtual QueryAllEvent& OnQueryAll() = 0;
    virtual QueryTreeEvent& OnQueryTree() = 0;
    virtual QueryLeafEvent& OnQueryLeaf() = 0;
};

// Addressable by id (the native side answers it by name), no frame updates.
class Qdir final : public DrovelObject, public IQdir {
    KIV_TYPE(Qdir, DrovelObject, "Halvane.Qdir")

    Qdir() = default;

    // The one client, created on first use.
    static const std::shared_ptr<Qdir>& Instance();
    static void ResetForTesting();

    bool Initialize(const QdirInitInfo& info) override;
    void Update() override;
    bool IsConnected() override;
    std::int32_t QueryAll() override;
    std::int32_t QueryTree(std::int32_t treeId) override;
    std::int32_t QueryLeaf(std::int32_t treeId, std::int32_t leafId) override;

    QueryAllEvent& OnQueryAll() override { return queryAllEvent_; }
    QueryTreeEvent& OnQueryTree() override { return queryTreeEvent_; }
    QueryLeafEvent& OnQueryLeaf() override { return queryLeafEvent_; }

    // The answers, called by name from the native side: an error code (0: success) and the
    // encoded answer. A success decodes the answer (a failed decode leaves it partly or wholly
    // empty); an error raises the event with none.
    void OnQueryTreeProc(std::int32_t error, const std::vector<std::uint8_t>& bytes);
    void OnQueryAllProc(std::int32_t error, const std::vector<std::uint8_t>& bytes);
    void OnQueryLeafProc(std::int32_t error, const std::vector<std::uint8_t>& bytes);

    const DrovelMethodTable& Methods() const override;

private:
    QueryAllEvent queryAllEvent_;
    QueryTreeEvent queryTreeEvent_;
    QueryLeafEvent queryLeafEvent_;
};

struct QdirFactory {
    static std::shared_ptr<IQdir> CreateInstance();
};

}  // namespace Halvane
