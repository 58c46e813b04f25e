/*
 * Registers HttpConnection and SocketMgr with the engine, one call for each type.
 */
#include "net/NetTypes.h"

#include "net/HttpConnection.h"
#include "net/SocketMgr.h"

namespace Framework {

void RegisterNetTypes() {
    engine::RegisterType<HttpConnection>();
    engine::RegisterType<SocketMgr>();
}

}  // namespace Framework
