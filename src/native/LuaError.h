#pragma once
// Errors of the binding layer as they reach C++.
#include <stdexcept>
#include <string>

namespace Lua {

// A script error that reached C++: the message as the script raised it and the
// stack traceback taken where it was raised. what() carries both, so a log line
// made from it shows where the script failed.
class Error : public std::runtime_error {
public:
    Error(std::string message, std::string traceback);

    const std::string& message() const noexcept { return message_; }
    const std::string& traceback() const noexcept { return traceback_; }

private:
    std::string message_;
    std::string traceback_;
};

// A script value crossed into C++ with a type or range the C++ side cannot take
// (a global, a table field, a function result).
class TypeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A Lua::Value, Table or Function was used after its environment was disposed.
class DisposedError : public std::logic_error {
public:
    DisposedError() : std::logic_error("lua environment disposed") {}
};

}  // namespace Lua
