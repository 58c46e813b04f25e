// Every type of the binding runtime that declares itself, registered by name in one go.
#pragma once

namespace lunex {

void RegisterLunexTypes();

}  // namespace lunex
