/*
 * Builds the records of a root and its children, and works out how much room the children take
 * along the scroll axis. The list layout starts from the line count and reads the open ratio on
 * each pass.
 */
#include "ui/lists/TreeInfo.h"

#include <cmath>
#include <string>

#include "core/CLogger.h"
#include "ui/lists/ListMath.h"

namespace Framework {

TreeRootInfo::TreeRootInfo(int rootType, int rootIndex, int rootLength, int childNodeType, int childNodeLength,
                           int childNodeCountEachLine, int childNodeCount, bool isExpanded)
    : TreeNodeInfo(rootType, rootIndex, rootType, rootIndex, rootLength),
      ChildMaskRatio(isExpanded ? 1.0f : 0.0f),
      childNodeType(childNodeType),
      childNodeLength(childNodeLength),
      childNodeCountEachLine(childNodeCountEachLine) {
    // Returning here leaves the child list null, which ChildCount reads as 0.
    if (childNodeCount < 0) {
        CLogger::LogError("nodeCount >= 0 not satisfy");
        return;
    }
    if (childNodeCount > 0 && childNodeCountEachLine < 1) {
        CLogger::LogError("TreeRootInfo: root " + std::to_string(rootIndex) + " has " +
                          std::to_string(childNodeCountEachLine) + " children per line; laid out one per line");
    }
    childNodeInfoList = std::make_shared<std::vector<TreeNodeInfoPtr>>();
    childNodeInfoList->reserve(static_cast<std::size_t>(childNodeCount));
    // A child's index is its position j, from which line and column are derived later.
    for (int j = 0; j < childNodeCount; ++j) {
        childNodeInfoList->push_back(std::make_shared<TreeNodeInfo>(rootType, rootIndex, childNodeType, j,
                                                                    childNodeLength));
    }
}

int TreeRootInfo::Rows() const { return lists::CeilDiv(ChildCount(), EachLine()); }

float TreeRootInfo::ChildrenExtent() const {
    // Widened before multiplying to avoid int overflow. Seven children, three per line, of length
    // 50 make 3 lines and 150; at ratio -0.5 the extent is 75.
    const long long full = static_cast<long long>(Rows()) * childNodeLength;
    return static_cast<float>(full) * std::fabs(ChildMaskRatio);
}

}  // namespace Framework
