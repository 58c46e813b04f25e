// The records of a tree list: one TreeNodeInfo per child node and one TreeRootInfo per root, the
// root holding its children's records and how far it is open (ChildMaskRatio: 0 collapsed, 1
// open, -1 open in reverse, values between partly open). The layout writes each record's
// rectangle (top-left corner and size, in content coordinates).
#pragma once

#include <memory>
#include <vector>

#include "engine/Math.h"
#include "engine/Type.h"

namespace Framework {

class TreeNodeInfo : public engine::Typed {
    KIV_TYPE(TreeNodeInfo, engine::Typed, "Framework.TreeNodeInfo")

    TreeNodeInfo() = default;
    TreeNodeInfo(int rootType, int rootIndex, int type, int index, int length)
        : rootType(rootType), rootIndex(rootIndex), type(type), index(index), length(length) {}

    virtual bool IsRoot() const { return false; }

    int rootType = 0;
    int rootIndex = 0;
    int type = 0;
    // A root's own index, or a child's position among its root's children.
    int index = 0;
    int length = 0;
    engine::Rect rect{};
};

using TreeNodeInfoPtr = std::shared_ptr<TreeNodeInfo>;

class TreeRootInfo : public TreeNodeInfo {
    KIV_TYPE(TreeRootInfo, TreeNodeInfo, "Framework.TreeRootInfo")

    TreeRootInfo() = default;
    // A negative child count is logged and gives a root without children; a root with children
    // and fewer than one per line is logged and laid out one per line.
    TreeRootInfo(int rootType, int rootIndex, int rootLength, int childNodeType, int childNodeLength,
                 int childNodeCountEachLine, int childNodeCount, bool isExpanded = true);

    bool IsRoot() const override { return true; }

    int ChildCount() const { return childNodeInfoList ? static_cast<int>(childNodeInfoList->size()) : 0; }
    // Children per line as laid out (at least 1).
    int EachLine() const { return childNodeCountEachLine < 1 ? 1 : childNodeCountEachLine; }
    // Lines of children when fully open.
    int Rows() const;
    // Extent of the children along the scroll axis at the current ratio.
    float ChildrenExtent() const;

    float ChildMaskRatio = 0;
    int childNodeType = 0;
    int childNodeLength = 0;
    int childNodeCountEachLine = 0;
    // Null for a record made with a negative child count.
    std::shared_ptr<std::vector<TreeNodeInfoPtr>> childNodeInfoList;
};

using TreeRootInfoPtr = std::shared_ptr<TreeRootInfo>;
using TreeRootInfoList = std::vector<TreeRootInfoPtr>;

}  // namespace Framework
