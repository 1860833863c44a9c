#pragma once
// The rich card that the scripts' parser makes of a chat message's content;
// the chat module sends its JSON to the SDK, which draws the card. Members
// left at their defaults (empty texts, no click arguments, no bottom row,
// Status Valid) are left out of the JSON.
#include <memory>
#include <string>
#include <tuple>

#include "sdk/bridge/ParamTable.h"
#include "sdk/bridge/ZDRJsonParseObject.h"
#include "sdk/modules/im/IMBottomItemConfig.h"
#include "sdk/modules/im/IMTypes.h"

namespace Zendri::SDK::IM {

struct IMParsedMessageContent : Core::ZDRJsonParseObject<IMParsedMessageContent> {
    std::string BizTitle;
    std::string BizTitleIcon;
    std::string MainTitle;
    std::string ForeImg;
    std::string BackImg;
    std::string BodyBg;
    std::string BizTitleBg;
    std::string ButtonBg;
    std::string DisplayContent;
    std::string ButtonText;
    ParamValue ClickArgs;
    IMRichShareState Status = IMRichShareState::Valid;
    std::shared_ptr<IMBottomItemConfig> BottomItemConfig;

    static constexpr auto JsonProperties() {
        using R = IMParsedMessageContent;
        return std::tuple{Core::Property("BizTitle", &R::BizTitle),
                          Core::Property("BizTitleIcon", &R::BizTitleIcon),
                          Core::Property("MainTitle", &R::MainTitle),
                          Core::Property("ForeImg", &R::ForeImg),
                          Core::Property("BackImg", &R::BackImg),
                          Core::Property("BodyBg", &R::BodyBg),
                          Core::Property("BizTitleBg", &R::BizTitleBg),
                          Core::Property("ButtonBg", &R::ButtonBg),
                          Core::Property("DisplayContent", &R::DisplayContent),
                          Core::Property("ButtonText", &R::ButtonText),
                          Core::Property("ClickArgs", &R::ClickArgs),
                          Core::Property("Status", &R::Status),
                          Core::Property("BottomItemConfig", &R::BottomItemConfig)};
    }
};

}  // namespace Zendri::SDK::IM
