// One entry of an irregular list: its cell type, its extent along the scroll axis and a free
// parameter (any script value, held as long as the record) that the update callbacks get back.
// The layout writes its rectangle (top-left corner and size, content coordinates) and index.
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "engine/Math.h"
#include "engine/Type.h"
#include "lunex/Stack.h"
#include "lunex/Value.h"

namespace Framework {

class IrregularInfo : public engine::Typed {
    KIV_TYPE(IrregularInfo, engine::Typed, "Framework.IrregularInfo")

    IrregularInfo() = default;
    IrregularInfo(int type, int lineWidth, lunex::Value param = {})
        : type(type), lineWidth(lineWidth), param(std::move(param)) {}

    int type = 0;
    int lineWidth = 0;
    lunex::Value param;
    engine::Rect rect{};
    int index = 0;
};

using IrregularInfoPtr = std::shared_ptr<IrregularInfo>;
// The entry array; scripts that pass an array object share it with the list.
using IrregularInfoList = lunex::ArrayPtr<IrregularInfoPtr>;

}  // namespace Framework
