// Log lines of the asset code. Kept in one place so the asset classes share one way to report
// bad files; every failure of a bundle, decoder or manifest goes through here.
#pragma once

#include <string>

namespace engine::detail {

void AssetLogError(const std::string& message);
void AssetLogWarning(const std::string& message);

}  // namespace engine::detail
