/*
 * Both transports forward their request text to the one SdkSimulator and differ only in the
 * channel they pass.
 */
#include "platform/SdkBridge.h"

#include "platform/SdkSimulator.h"

namespace Platform {

std::string SdkBridge::OrvelNativeMethod(const std::string& args) {
    return SdkSimulator::Handle(SdkSimulator::Channel::NativeMethod, args);
}

std::string SdkBridge::Orvel2SDK(const std::string& args) {
    return SdkSimulator::Handle(SdkSimulator::Channel::Session, args);
}

}  // namespace Platform
