#pragma once
// What the simulated platform received, as the texts a test compares byte for
// byte.
#include <string>
#include <string_view>
#include <vector>

#include "platform/SdkSimulator.h"

inline std::vector<std::string> RequestTexts() {
    std::vector<std::string> texts;
    for (const auto& request : Platform::SdkSimulator::Requests()) texts.push_back(request.text);
    return texts;
}

inline std::vector<std::string> RequestTexts(std::string_view className, std::string_view method) {
    std::vector<std::string> texts;
    for (const auto& request : Platform::SdkSimulator::Requests(className, method))
        texts.push_back(request.text);
    return texts;
}

// The one request of that method; empty when there was none or several.
inline std::string OnlyRequest(std::string_view className, std::string_view method) {
    const auto texts = RequestTexts(className, method);
    return texts.size() == 1 ? texts.front() : std::string();
}
