#pragma once

namespace Zendri::SDK {

// The module strings of the platform SDK: the method class of a request on the
// callback-key transport, the class name of one on the session transport.
struct Module {
    Module() = delete;

    static constexpr const char* ZendriAccount = "ZendriAccount";
    static constexpr const char* ZendriCommunity = "ZendriCommunity";
    static constexpr const char* ZendriEventReport = "ZendriEventReport";
    static constexpr const char* ZendriFAQ = "ZendriFAQ";
    static constexpr const char* ZendriMsgVoice = "ZendriMsgVoice";
    static constexpr const char* ZendriPermission = "ZendriPermission";
    static constexpr const char* ZendriPush = "ZendriPush";
    // Without the "c": the platform side knows the module by this name.
    static constexpr const char* ZendriLoalPush = "ZendriLoalPush";
    static constexpr const char* ZendriRTVoice = "ZendriRTVoice";
    static constexpr const char* ZendriSDK = "ZendriSDK";
    static constexpr const char* ZendriShare = "ZendriShare";
    static constexpr const char* ZendriSupport = "ZendriSupport";
    static constexpr const char* ZendriTerms = "ZendriTerms";
    static constexpr const char* ZendriPayment = "ZendriPayment";
    static constexpr const char* ZendriAvatar = "ZendriAvatar";
    static constexpr const char* ZendriTool = "ZendriTool";
    static constexpr const char* ZDRFirebaseCrash = "ZDRFirebaseCrash";
    static constexpr const char* ZendriAd = "ZendriAd";
    static constexpr const char* ZendriMedia = "ZendriMediaKit";
    static constexpr const char* ZendriNetDiagnose = "ZendriNetDiagnose";
    static constexpr const char* ZendriDaemon = "ZendriDaemon";
    static constexpr const char* ZendriCMP = "ZendriCMP";
};

}  // namespace Zendri::SDK
