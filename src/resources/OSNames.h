// The running system's platform folder name, as path roots and loaders need it. "Android" on the
// phones this client targets; scripts may change it before the roots are set.
#pragma once

#include <string>

namespace Framework::resdetail {

inline constexpr const char* kAndroid = "Android";
inline constexpr const char* kIOS = "IOS";

std::string RunOS();
void SetRunOS(std::string name);

}  // namespace Framework::resdetail
