#pragma once
// The platform SDK's share module: a link or a local photo shared to a social
// platform, the result answered once per share on key 600. Main thread only.
#include <cstdint>
#include <functional>
#include <string>

#include "sdk/bridge/ScriptLife.h"

namespace Zendri::SDK {

enum class ZendriSharePlatform : int32_t {
    Facebook = 1,
    Twitter = 2,
    WhatsApp = 3,
    CopyLink = 4,
    WeChatFriends = 5,
    WeChatCircles = 6,
    Instagram = 7,
    More = 8,
};

// The answer's number is taken as is: one outside the list arrives as that
// number.
enum class ZendriShareResult : int32_t {
    Success = 0,
    Fail = 1,
    Cancel = 2,
    Uninstalled = 3,
    IsLowerDevice = 4,
    IncompleteParameter = 5,
    NotSupportParameter = 6,
    NotPlatformParameter = 7,
    Unknown = 8,
};

class ZendriShare {
public:
    using ResultCallback = std::function<void(ZendriShareResult result)>;

    ZendriShare() = delete;

    // The callback runs once, for the next share result; shares still
    // unanswered share that answer. Without a callback nothing waits for it.
    static void shareLink(ZendriSharePlatform platform, const std::string& url,
                          const std::string& title, const std::string& content,
                          const std::string& imageUrl, const std::string& shareName,
                          ResultCallback resultCallback, ScriptLife life = {});
    static void sharePhoto(ZendriSharePlatform platform, const std::string& imageLocalPath,
                           const std::string& shareName, const std::string& shareContent,
                           ResultCallback resultCallback, ScriptLife life = {});
};

}  // namespace Zendri::SDK
