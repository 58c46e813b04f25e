// The exception kinds of the binding runtime.
#pragma once

#include <exception>
#include <stdexcept>
#include <string>

namespace lunex {

// The runtime's script-exception kind: raised by Throw (with the script stack trace appended), by
// calls of released functions and by misuse of the registration API. Inside a bound function it
// becomes a script error carrying its message.
class LuaException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A script error that ended a protected call made from C++. what() is the script's error value as
// text (with the script stack trace); Cause() is the client exception that started the error when
// it began inside a bound function, else null.
class ScriptException : public LuaException {
public:
    explicit ScriptException(const std::string& message, std::exception_ptr cause = nullptr)
        : LuaException(message), cause_(std::move(cause)) {}
    const std::exception_ptr& Cause() const { return cause_; }

private:
    std::exception_ptr cause_;
};

// An argument of the wrong kind. Raised by the conversions with the text "{0} expected, got {1}";
// the wrapper turns it into a script error that also names the argument's position.
class ArgError : public LuaException {
public:
    ArgError(int arg, const std::string& message) : LuaException(message), arg_(arg) {}
    int Arg() const { return arg_; }

private:
    int arg_;
};

// A required object (the receiver of a method, a reference parameter, an enumeration) was nil.
class NullReferenceError : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

}  // namespace lunex
