/*
 * Names an error by its dynamic type, falling back to the mangled name when demangling fails; the
 * demangled text is malloc memory, hence std::free.
 */
#include "net/NetLog.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

namespace Framework::NetLog {

std::string ErrorTypeName(const std::exception& error) {
    const char* mangled = typeid(error).name();
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> readable(abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
    return status == 0 && readable ? std::string(readable.get()) : std::string(mangled);
}

}  // namespace Framework::NetLog
