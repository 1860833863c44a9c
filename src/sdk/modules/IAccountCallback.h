/*
 * Declares the interface through which account events reach the game. All eight events are pure
 * virtual, so an implementer has to define each one, even those it ignores.
 */
#pragma once
// The account listener: what the platform SDK's account events call.
#include <cstdint>
#include <string>

namespace Zendri::SDK {

class IAccountCallback {
public:
    // Virtual, so that an implementer can be destroyed through a pointer to this interface.
    virtual ~IAccountCallback() = default;

    virtual void OnAccountCallbackLogin(const std::string& userId, const std::string& deviceId,
                                        const std::string& authId) = 0;
    virtual void OnAccountCallbackReload() = 0;
    virtual void OnAccountCallbackBind(int32_t platform) = 0;
    virtual void OnAccountCallbackUpdatePassword(const std::string& userId,
                                                 const std::string& deviceId,
                                                 const std::string& authId) = 0;
    // The code is text here but an integer in OnHikitsugiLoginFailed, so shared handling has to
    // convert one.
    virtual void OnAccountCallbackLoginFail(const std::string& errorCode,
                                            const std::string& errorMsg) = 0;
    virtual void OnHikitsugiLoginFailed(int32_t errorCode, const std::string& errorMsg) = 0;
    virtual void OnAccountCallbackLoginCanceled() = 0;
    virtual void OnAccountCallbackExitGame() = 0;
};

}  // namespace Zendri::SDK
