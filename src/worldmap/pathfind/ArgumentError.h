#pragma once

#include <stdexcept>
#include <string>
#include <utility>

namespace AStar {

// An argument the grid search cannot work with. The message is the search's
// own text; the parameter it concerns is kept beside it.
class ArgumentError : public std::invalid_argument {
public:
    ArgumentError(const std::string& message, std::string paramName)
        : std::invalid_argument(message), paramName_(std::move(paramName)) {}

    const std::string& ParamName() const { return paramName_; }

private:
    std::string paramName_;
};

// A required argument that is missing.
class ArgumentNullError : public ArgumentError {
public:
    explicit ArgumentNullError(const std::string& paramName)
        : ArgumentError("Value cannot be null: " + paramName, paramName) {}
};

}  // namespace AStar
