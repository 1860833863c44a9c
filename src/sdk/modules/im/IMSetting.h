#pragma once
// The chat function configuration: a parameter table with typed properties
// over fixed keys. The table itself goes to the SDK, so only the keys that
// were set are sent.
//
//     IM::IMSetting setting;
//     setting.SetBottomHeight(120.f);                  // "bottomHeight": 120
//     setting.SetFriendSupport(FriendSupportType::Enabled);
//
// Getters read what was set: a key that is absent or holds another type
// throws std::invalid_argument, except FriendSupport, which reads Unknown for
// anything but a defined FriendSupportType held as a 32-bit integer.
#include <string_view>

#include "sdk/bridge/ParamTable.h"
#include "sdk/modules/im/IMTypes.h"

namespace Zendri::SDK::IM {

class IMSetting : public ParamTable {
public:
    static constexpr std::string_view kSupportPreviewPrivate = "supportPreviewPrivate";
    static constexpr std::string_view kBottomHeight = "bottomHeight";
    static constexpr std::string_view kBlacklistEnabled = "blacklistEnabled";
    static constexpr std::string_view kFriendAndGroupEnabled = "friendAndGroupEnabled";
    static constexpr std::string_view kFriendSupport = "friendSupport";
    static constexpr std::string_view kGroupChatEnabled = "groupChatEnabled";
    static constexpr std::string_view kSettingsEnabled = "settingsEnabled";

    bool SupportPreviewPrivate() const { return Flag(kSupportPreviewPrivate); }
    void SetSupportPreviewPrivate(bool value) { Set(kSupportPreviewPrivate, value); }
    float BottomHeight() const;
    void SetBottomHeight(float value) { Set(kBottomHeight, value); }
    bool BlacklistEnabled() const { return Flag(kBlacklistEnabled); }
    void SetBlacklistEnabled(bool value) { Set(kBlacklistEnabled, value); }
    bool FriendAndGroupEnabled() const { return Flag(kFriendAndGroupEnabled); }
    void SetFriendAndGroupEnabled(bool value) { Set(kFriendAndGroupEnabled, value); }
    FriendSupportType FriendSupport() const;
    void SetFriendSupport(FriendSupportType value) {
        Set(kFriendSupport, static_cast<int32_t>(value));
    }
    bool GroupChatEnabled() const { return Flag(kGroupChatEnabled); }
    void SetGroupChatEnabled(bool value) { Set(kGroupChatEnabled, value); }
    bool SettingsEnabled() const { return Flag(kSettingsEnabled); }
    void SetSettingsEnabled(bool value) { Set(kSettingsEnabled, value); }

private:
    bool Flag(std::string_view key) const;
};

}  // namespace Zendri::SDK::IM
