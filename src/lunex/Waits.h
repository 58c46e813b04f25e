// Wait helpers for script routines (coroutines), run as engine routines on a host component:
//   WaitSeconds(co, seconds)   resumes co after that much scaled time (never while the time scale
//                              is 0)
//   WaitFixedStep(co)          after the next fixed step
//   WaitEndOfFrame(co)         at the end of the frame
//   WaitNextFrame(co)          in the next frame
//   WaitFor(co, x)             once x, a routine object (started now) or an operation, is done
//   StopWait(co)               drops co's pending wait; it is not resumed
// and the script helpers built on them: coroutine.start(f, ...), coroutine.wait(seconds),
// coroutine.step(), coroutine.fixedstep(), coroutine.endofframe(), coroutine.waitfor(x) and
// coroutine.stop(co). A
// routine's script error surfaces from the engine step that resumed it.
#pragma once

#include "engine/Component.h"

namespace lunex {

class LuaState;

// Registers the helpers on the state with `host` running the waits (a later call replaces the
// host). Main thread.
void RegisterWaits(LuaState& state, engine::Component& host);

}  // namespace lunex
