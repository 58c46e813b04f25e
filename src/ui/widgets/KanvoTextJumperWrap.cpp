/*
 * Publishes KanvoTextJumper to scripts: starting a jump, setting or removing its finish listener,
 * and two of its settings. Free functions adapt the arguments where the member can't be bound as
 * it is.
 */
#include "ui/widgets/KanvoTextJumperWrap.h"

#include <string>
#include <utility>

#include "lunex/Wrap.h"
#include "ui/widgets/KanvoTextJumper.h"

namespace {

using Kiv::KanvoTextJumper;

// An absent text is ignored, which matches what the member does with an empty one.
void Jump(KanvoTextJumper& self, std::optional<std::string> text) {
    if (text) self.JumpByTextValue(*text);
}
void AddListener(KanvoTextJumper& self, lunex::LuaFunctionPtr fn, lunex::LuaTablePtr table) {
    self.AddJumpFinishListener(std::move(fn), std::move(table));
}

}  // namespace

void Kiv_KanvoTextJumperWrap::Register(lunex::LuaState& L) {
    using T = KanvoTextJumper;
    L.OpenClass(T::StaticType(), &engine::Component::StaticType());
    L.AddFunction("JumpByTextValue", lunex::Fn<&Jump>);
    L.AddFunction("AddJumpFinishListener", lunex::Overloads<T, "AddJumpFinishListener", &AddListener>);
    L.AddFunction("RemoveJumpFinishListener", lunex::Fn<&T::RemoveJumpFinishListener>);
    L.AddFunction("__eq", lunex::ObjectEq);
    L.AddFunction("__tostring", lunex::ToString);
    // Update compares against Duration on every frame, so a new value also affects a jump that is
    // already running.
    L.AddVariable("Duration", lunex::Getter<&T::Duration>, lunex::Setter<&T::Duration>);
    L.AddVariable("IsDisableForFinish", lunex::Getter<&T::IsDisableForFinish>, lunex::Setter<&T::IsDisableForFinish>);
    L.CloseClass();
}
