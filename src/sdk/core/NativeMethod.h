/*
 * Keeps the texts of the native method names as compile-time constants, grouped into nested
 * structs that serve as C++ scopes. Nothing here runs or holds state: code that names a constant
 * such as NativeMethod::Account::login gets a pointer to the text "vrk_login". The compiler checks
 * the field name but not the characters inside the quotes, so a mistyped text still builds.
 * Renaming a field affects C++ code alone, while editing a string changes which native method is
 * named. Static constexpr members are implicitly inline since C++17, so many source files can
 * include the header without a separate definition.
 */
#pragma once

namespace Zendri::SDK {

// The platform SDK's native method names, one class per module. Each is
// "vrk_" and the field's name unless the platform side knows the method by
// another. Spellings such as platfom and registerGoogleBindLister are the
// platform side's own and stay as they are.
struct NativeMethod {
    // Deleting the constructor makes a declaration such as "NativeMethod m;" a compile error,
    // which keeps this struct a pure scope. The nested structs repeat the line because a deleted
    // constructor in the outer struct does not carry over to them.
    NativeMethod() = delete;

    // The struct's own name does not appear in the texts. Account::login yields "vrk_login" with
    // no mention of Account, so moving a field to another struct leaves the native name as it was.
    struct Account {
        Account() = delete;

        static constexpr const char* currentUserIsBindGameCenter =
            "vrk_currentUserIsBindGameCenter";
        static constexpr const char* isAccountBind = "vrk_isAccountBind";
        // The text has a capital B in CallBack, while Support::setGameSupportCallback has a small
        // one. Copying one spelling to the other would produce a different name.
        static constexpr const char* setAccountCallBack = "vrk_setAccountCallBack";
        // This text is also the beginning of "vrk_loginWithPlatform" and "vrk_loginForClient".
        // Code that looks a name up has to compare the whole text, because a prefix test for
        // "vrk_login" would accept all three.
        static constexpr const char* login = "vrk_login";
        static constexpr const char* showUserCenter = "vrk_showUserCenter";
        static constexpr const char* showBindAccountView = "vrk_showBindAccountView";
        static constexpr const char* showSwitchAccountView = "vrk_showSwitchAccountView";
        static constexpr const char* showStartNewGameView = "vrk_showStartNewGameView";
        static constexpr const char* getAccountBindStatus = "vrk_getAccountBindStatus";
        static constexpr const char* isLoginGameCenter = "vrk_isLoginGameCenter";
        static constexpr const char* showGameCenterAchievement = "vrk_showGameCenterAchievement";
        static constexpr const char* unlockGameCenterAchievement =
            "vrk_unlockGameCenterAchievement";
        static constexpr const char* registerGoogleLoginListener =
            "vrk_registerGoogleLoginListener";
        static constexpr const char* registerGoogleBindLister = "vrk_registerGoogleBindLister";
        static constexpr const char* unlockGoogleAchievement = "vrk_unlockGoogleAchievement";
        static constexpr const char* incrementGoogleAchievement = "vrk_incrementGoogleAchievement";
        static constexpr const char* isGoogleAchievementUnlockable =
            "vrk_isGoogleAchievementUnlockable";
        static constexpr const char* viewGoogleAchievementInfo = "vrk_viewGoogleAchievementInfo";
        static constexpr const char* showGoogleVideoOverlay = "vrk_showGoogleVideoOverlay";
        static constexpr const char* showHikitsugiManageView = "vrk_showHikitsugiManageView";
        static constexpr const char* getUserInfo = "vrk_getUserInfo";
        static constexpr const char* getUserBindPlatformInfo = "vrk_getUserBindPlatformInfo";
        static constexpr const char* showAccountDeletedHintDialog =
            "vrk_showAccountDeletedHintDialog";
        static constexpr const char* getSafePasswordStatus = "vrk_getSafePasswordStatus";
        static constexpr const char* checkSafePassword = "vrk_checkSafePassword";
        static constexpr const char* showSafePasswordSettingView =
            "vrk_showSafePasswordSettingView";
        static constexpr const char* showForgotSafePasswordView = "vrk_showForgotSafePasswordView";
        static constexpr const char* loginWithPlatform = "vrk_loginWithPlatform";
        static constexpr const char* bindWithPlatform = "vrk_bindWithPlatform";
        static constexpr const char* loginForClient = "vrk_loginForClient";
        static constexpr const char* visitorRegister = "vrk_visitorRegister";
        // Here field and text differ: prefixing the field would give "vrk_vistorLogin", while the
        // constant holds "vrk_visitorLogin". Building the text from the field's name with a macro
        // would therefore change the native name.
        static constexpr const char* vistorLogin = "vrk_visitorLogin";
    };

    // Several texts in this group are short and general, such as "vrk_show" and "vrk_preload",
    // because the word Ad stays on the C++ side. A new constant elsewhere with a field named show
    // would, by the usual rule, get the same text as this one.
    struct Ad {
        Ad() = delete;

        // The full word is part of the name. The constants for starting other modules read
        // differently: ZENDRISDK::init holds "vrk_registerSdkInitCallback" and
        // Payment::initPayment holds "vrk_initPayment".
        static constexpr const char* initialize = "vrk_initialize";
        static constexpr const char* preload = "vrk_preload";
        static constexpr const char* getTestDeviceIdentifiers = "vrk_getTestDeviceIdentifiers";
        static constexpr const char* setTestDeviceIdentifiers = "vrk_setTestDeviceIdentifiers";
        static constexpr const char* show = "vrk_show";
        static constexpr const char* registerUserDidEarnReward = "vrk_registerUserDidEarnReward";
        static constexpr const char* registerDidPresent = "vrk_registerDidPresent";
        // The d after register is small here, unlike in registerDidPresent and registerDidDismiss.
        // Field and text agree on it, so evening out the capitals in the text would alter the
        // native name.
        static constexpr const char* registerdidFailToPresent = "vrk_registerdidFailToPresent";
        static constexpr const char* registerDidDismiss = "vrk_registerDidDismiss";
        // This is a separate name from preload above. Both are plain const char pointers, so
        // passing one in place of the other compiles without a warning.
        static constexpr const char* startPreload = "vrk_startPreload";
        static constexpr const char* setApplicationMuted = "vrk_setApplicationMuted";
        // The text drops the verb: it is "vrk_applicationVolume", where the usual rule would give
        // "vrk_setApplicationVolume". The neighbouring setApplicationMuted keeps its set in both
        // places, so the pair cannot be treated alike.
        static constexpr const char* setApplicationVolume = "vrk_applicationVolume";
        static constexpr const char* hasLoadedAd = "vrk_hasLoadedAd";
        static constexpr const char* showAdInspector = "vrk_showAdInspector";
    };

    struct Community {
        Community() = delete;

        static constexpr const char* showCommunity = "vrk_showCommunity";
        // Unread messages are spelled Msg in this name and Message in getCommunityUnreadMessage.
        // Each spelling belongs to its own text and cannot be carried over to the other.
        static constexpr const char* registerCommunityUnreadMsgListener =
            "vrk_registerCommunityUnreadMsgListener";
        static constexpr const char* getCommunityUnreadMessage = "vrk_getCommunityUnreadMessage";
    };

    // In this group each text is exactly "vrk_" followed by the field, so a new entry that follows
    // the rule can be checked by comparing the two halves of its line.
    struct EventReport {
        EventReport() = delete;

        static constexpr const char* reportFinishGuide = "vrk_reportFinishGuide";
        static constexpr const char* reportLevel = "vrk_reportLevel";
        static constexpr const char* reportStartCheckout = "vrk_reportStartCheckout";
        static constexpr const char* reportCancelPay = "vrk_reportCancelPay";
        static constexpr const char* reportPay = "vrk_reportPay";
        static constexpr const char* reportJoinGroup = "vrk_reportJoinGroup";
        static constexpr const char* reportAlliance = "vrk_reportAlliance";
        static constexpr const char* reportPvp = "vrk_reportPvp";
        static constexpr const char* reportEnterGameStore = "vrk_reportEnterGameStore";
        static constexpr const char* reportEnterGiftBagStore = "vrk_reportEnterGiftBagStore";
        static constexpr const char* reportGetGift = "vrk_reportGetGift";
        static constexpr const char* reportConsumerGold = "vrk_reportConsumerGold";
        static constexpr const char* reportShare = "vrk_reportShare";
        // The capitals after the prefix are kept as they are in the field, giving
        // "vrk_ZDRReportEvent". The prefix is simply put in front and no letter changes case.
        static constexpr const char* ZDRReportEvent = "vrk_ZDRReportEvent";
        static constexpr const char* ZDRReportError = "vrk_ZDRReportError";
        static constexpr const char* reportCustomEvent = "vrk_reportCustomEvent";
        static constexpr const char* ZDRReportClient = "vrk_ZDRReportClient";
        static constexpr const char* reportPurchase = "vrk_reportPurchase";
        static constexpr const char* getAdvertisingStrategy = "vrk_getAdvertisingStrategy";
    };

    struct FAQ {
        FAQ() = delete;

        // "vrk_showFAQ" is a prefix of "vrk_showFAQSection", so these two names also need a
        // comparison over their full length.
        static constexpr const char* showFAQ = "vrk_showFAQ";
        static constexpr const char* showMyIssues = "vrk_showMyIssues";
        static constexpr const char* showFAQSection = "vrk_showFAQSection";
        static constexpr const char* showSingleFAQ = "vrk_showSingleFAQ";
        // The text does not say that it belongs to the FAQ group. Its counterpart in Support
        // spells the subject out as "vrk_setEventNoticeUnreadMessageBlock", which keeps the two
        // texts apart.
        static constexpr const char* setUnreadMessageBlock = "vrk_setUnreadMessageBlock";
        static constexpr const char* getFaqUnreadMessage = "vrk_getFaqUnreadMessage";
        static constexpr const char* showAccountLogout = "vrk_showAccountLogout";
        static constexpr const char* showCustomerServiceSpecificView =
            "vrk_showCustomerServiceSpecificView";
    };

    // Two of the four texts carry the word Firebase and two do not, so the text of a further entry
    // cannot be inferred from its neighbours.
    struct FirebaseCrash {
        FirebaseCrash() = delete;

        // The word Firebase sits in the middle of the text: the field setCustomValue maps to
        // "vrk_setFirebaseCustomValue", not to "vrk_setCustomValue".
        static constexpr const char* setCustomValue = "vrk_setFirebaseCustomValue";
        // Firebase is inserted after the verb here too, so recordException maps to
        // "vrk_recordFirebaseException".
        static constexpr const char* recordException = "vrk_recordFirebaseException";
        static constexpr const char* setUserID = "vrk_setUserID";
        // ZENDRISDK::log holds the same characters, "vrk_log". The text alone cannot tell the two
        // uses apart, so a table keyed by the text alone would have one entry for both.
        static constexpr const char* log = "vrk_log";
    };

    struct ZENDRISDK {
        ZENDRISDK() = delete;

        // The field is short for a longer native name. By the usual rule it would be "vrk_init",
        // but the text is "vrk_registerSdkInitCallback", which names the registering of a
        // callback.
        static constexpr const char* init = "vrk_registerSdkInitCallback";
        static constexpr const char* initThirdSDKs = "vrk_initThirdSDKs";
        // Only the capitals differ: the field has SDK and the text has Sdk. A byte-by-byte
        // comparison treats "vrk_getSdkStatus" and "vrk_getSDKStatus" as different names.
        static constexpr const char* getSDKStatus = "vrk_getSdkStatus";
        static constexpr const char* setAppChannel = "vrk_setAppChannel";
        static constexpr const char* setAppEnvironment = "vrk_setAppEnvironment";
        static constexpr const char* setAppVersion = "vrk_setAppVersion";
        static constexpr const char* setAppLanguage = "vrk_setAppLanguage";
        static constexpr const char* online = "vrk_online";
        // The version suffix is written V2 in the field and "_v2" in the text, giving
        // "vrk_online_v2". The older "vrk_online" above is a name of its own and also the
        // beginning of this one.
        static constexpr const char* onlineV2 = "vrk_online_v2";
        static constexpr const char* reline = "vrk_reline";
        static constexpr const char* offline = "vrk_offline";
        static constexpr const char* updateGamePlayer = "vrk_updateGamePlayer";
        static constexpr const char* setLogLevel = "vrk_setLogLevel";
        static constexpr const char* getAppInfo = "vrk_getAppInfo";
        static constexpr const char* setGameReviewing = "vrk_setGameReviewing";
        static constexpr const char* setGpuInfo = "vrk_setGpuInfo";
        static constexpr const char* uploadLog = "vrk_uploadLog";
        static constexpr const char* setChinaVersion = "vrk_setChinaVersion";
        // These are the same characters as in FirebaseCrash::log, so changing one of the two
        // constants leaves the other at the old text.
        static constexpr const char* log = "vrk_log";
        static constexpr const char* logWithLevel = "vrk_logWithLevel";
    };

    struct Payment {
        Payment() = delete;

        static constexpr const char* initPayment = "vrk_initPayment";
        static constexpr const char* requestProductList = "vrk_requestProductList";
        static constexpr const char* purchase = "vrk_purchase";
        // restorePurchases further down is a different native name, "vrk_restorePurchases". The
        // two read alike and have the same C++ type, so the compiler cannot notice a mix-up.
        static constexpr const char* restoreTransaction = "vrk_restoreTransaction";
        // Subscriptions are shortened to Subs in this name but written Subscribe in
        // requestSubscribeProductList, and each text keeps its own form.
        static constexpr const char* openSubsProductView = "vrk_openSubsProductView";
        static constexpr const char* onBizInfoResponse = "vrk_onBizInfoResponse";
        static constexpr const char* requestSubscribeProductList =
            "vrk_requestSubscribeProductList";
        static constexpr const char* subscribe = "vrk_subscribe";
        static constexpr const char* restorePurchases = "vrk_restorePurchases";
    };

    struct Push {
        Push() = delete;

        static constexpr const char* registerForPushNotifications =
            "vrk_registerForPushNotifications";
        static constexpr const char* openPushNotificationsSettings =
            "vrk_openPushNotificationsSettings";
        static constexpr const char* pushAuthorizationState = "vrk_pushAuthorizationState";
        static constexpr const char* registerDidReceiveMessageListener =
            "vrk_registerDidReceiveMessageListener";
        static constexpr const char* getPushSwitch = "vrk_getPushSwitch";
        static constexpr const char* setPushSwitch = "vrk_setPushSwitch";
        // Field and text share the spelling reigster. A search for "register" misses this entry,
        // and changing the text would name another method.
        static constexpr const char* reigsterLocalPushHandler = "vrk_reigsterLocalPushHandler";
        // The two longer names below, ending in Immediately and Delay, both start with this whole
        // text. A lookup by prefix would take all three for the same method.
        static constexpr const char* appendLocalPushContent = "vrk_appendLocalPushContent";
        static constexpr const char* searchLocalPushContent = "vrk_searchLocalPushContent";
        static constexpr const char* removeLocalPush = "vrk_removeLocalPush";
        static constexpr const char* appendLocalPushContentImmediately =
            "vrk_appendLocalPushContentImmediately";
        static constexpr const char* appendLocalPushContentDelay =
            "vrk_appendLocalPushContentDelay";
    };

    struct Share {
        Share() = delete;

        static constexpr const char* shareLink = "vrk_shareLink";
        static constexpr const char* sharePhoto = "vrk_sharePhoto";
    };

    struct Support {
        Support() = delete;

        // The N in QuestionNaire is a capital in this text, while the two questionnaire names
        // below use a small n.
        static constexpr const char* showQuestionNaireView = "vrk_showQuestionNaireView";
        static constexpr const char* registerQuestionnaireDataUpdateListener =
            "vrk_registerQuestionnaireDataUpdateListener";
        static constexpr const char* getQuestionnaireData = "vrk_getQuestionnaireData";
        static constexpr const char* showEventNoticeView = "vrk_showEventNoticeView";
        static constexpr const char* setEventNoticeUnreadMessageBlock =
            "vrk_setEventNoticeUnreadMessageBlock";
        static constexpr const char* getEventNoticeUnreadMessage =
            "vrk_getEventNoticeUnreadMessage";
        static constexpr const char* setGameSupportCallback = "vrk_setGameSupportCallback";
        static constexpr const char* showH5Page = "vrk_showH5Page";
        static constexpr const char* openLinkInBrowser = "vrk_openLinkInBrowser";
        static constexpr const char* getCurrentReachabilityStatus =
            "vrk_getCurrentReachabilityStatus";
        static constexpr const char* getDeviceId = "vrk_getDeviceId";
        static constexpr const char* registerReachabilityStatusChangeListener =
            "vrk_registerReachabilityStatusChangeListener";
        // The text is the name from registerReachabilityStatusChangeListener with "un" put before
        // a capital R. Writing it as "unregister" would make a different text.
        static constexpr const char* unRegisterReachabilityStatusChangeListener =
            "vrk_unRegisterReachabilityStatusChangeListener";
        static constexpr const char* commonRequest = "vrk_commonRequest";
    };

    struct Terms {
        Terms() = delete;

        static constexpr const char* showTermsPrivacyAgreementPage =
            "vrk_showTermsPrivacyAgreementPage";
        static constexpr const char* registerTermsPrivacyAgreementPageCallback =
            "vrk_registerTermsPrivacyAgreementPageCallback";
        static constexpr const char* showPolicyTerms = "vrk_showPolicyTerms";
        static constexpr const char* hidePolicyTerms = "vrk_hidePolicyTerms";
    };

    struct Tool {
        Tool() = delete;

        // "vrk_carrier" and "vrk_carrierName" are two names, and the first is the beginning of the
        // second. getUsedMemory with getUsedMemoryForApp and getNotchScreen with
        // getNotchScreenSync form the same kind of pair.
        static constexpr const char* carrier = "vrk_carrier";
        static constexpr const char* carrierName = "vrk_carrierName";
        static constexpr const char* platfom = "vrk_platfom";
        static constexpr const char* OSVersion = "vrk_OSVersion";
        static constexpr const char* deviceModel = "vrk_deviceModel";
        static constexpr const char* deviceLanguage = "vrk_deviceLanguage";
        static constexpr const char* openAppStore = "vrk_openAppStore";
        static constexpr const char* showAppReview = "vrk_showAppReview";
        static constexpr const char* getAvailableMemory = "vrk_getAvailableMemory";
        static constexpr const char* getUsedMemory = "vrk_getUsedMemory";
        static constexpr const char* getUsedMemoryForApp = "vrk_getUsedMemoryForApp";
        static constexpr const char* getTotalMemory = "vrk_getTotalMemory";
        static constexpr const char* getSafeAreaTop = "vrk_getSafeAreaTop";
        static constexpr const char* getSafeAreaBottom = "vrk_getSafeAreaBottom";
        static constexpr const char* isNotchScreen = "vrk_isNotchScreen";
        static constexpr const char* getNotchScreen = "vrk_getNotchScreen";
        static constexpr const char* getStatusBarHeight = "vrk_getStatusBarHeight";
        static constexpr const char* getNotchScreenSync = "vrk_getNotchScreenSync";
        // Screen occurs twice in this name and in its disable counterpart. The doubled word is
        // part of both texts, so shortening it in one would break the match between them as well
        // as the name itself.
        static constexpr const char* enableScreenScreenshotMonitor =
            "vrk_enableScreenScreenshotMonitor";
        static constexpr const char* disableScreenScreenshotMonitor =
            "vrk_disableScreenScreenshotMonitor";
        static constexpr const char* getTotalDiskSpace = "vrk_getTotalDiskSpace";
        static constexpr const char* getAvailableDiskSpace = "vrk_getAvailableDiskSpace";
        static constexpr const char* openExternalApp = "vrk_openExternalApp";
    };
};

}  // namespace Zendri::SDK
