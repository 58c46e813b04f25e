/*
 * Makes one script call in a fixed order: begin, table if set, arguments in list order, run, end.
 */
#include "startup/LuaHandlerEntry.h"

#include "lunex/Exceptions.h"

namespace Framework {

void LuaHandlerEntry::Invoke(std::initializer_list<const lunex::Value*> params) {
    if (!handler_) throw lunex::NullReferenceError("LuaHandlerEntry has no handler function");
    lunex::LuaFunction& f = *handler_;
    f.BeginCall();
    try {
        lua_State* L = f.GetL();
        if (handlerTarget_) handlerTarget_->Push(L);
        for (const lunex::Value* p : params) p->Push(L);
    } catch (...) {
        // A failed push must not leave the begun call open.
        f.EndCall();
        throw;
    }
    f.Run();
    f.EndCall();
}

}  // namespace Framework
