#pragma once
// Session texts of the debug channel: random 128-bit identifiers from the
// operating system's random source, written as 32 lower-case hexadecimal
// digits in the groups 8-4-4-4-12 ("3f2a9c1e-07b4-4d1a-9e55-1c0a2b3d4e5f").
#include <string>

class SessionManager {
public:
    static SessionManager& GetInstance();

    // A new identifier; std::system_error when the random source fails.
    std::string GetSessionId();

private:
    SessionManager() = default;
};
