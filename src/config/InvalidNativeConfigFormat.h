#pragma once
// A table file whose bytes do not follow the format. The message is always
// the same; what exactly was wrong is not worth more to the scripts.
#include <stdexcept>

namespace Framework {

class InvalidNativeConfigFormat : public std::runtime_error {
public:
    InvalidNativeConfigFormat() : std::runtime_error("Invalid File Format") {}
};

}  // namespace Framework
