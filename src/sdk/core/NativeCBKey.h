/*
 * Groups the int32_t callback keys into nested structs that serve purely as scopes, since their
 * constructors are deleted. Each struct's keys start at a multiple of 100 and run on without gaps,
 * and no number occurs twice across the structs. A key is a plain integer once passed on, so the
 * compiler cannot tell one module's key from another's; uniqueness rests on these blocks staying
 * apart.
 */
#pragma once
#include <cstdint>

namespace Zendri::SDK {

// The keys on which answers of the callback-key transport arrive, one class
// per module. The platform side knows them by number; the names, spellings
// included, only help the reader.
struct NativeCBKey {
    // Neither this struct nor the nested ones can be constructed; the keys are used by qualified
    // name, such as NativeCBKey::Share::ResultCallback, which is 600.
    NativeCBKey() = delete;

    struct ZENDRISDK {
        ZENDRISDK() = delete;

        static constexpr int32_t UpdateRoleCallback = 100;
        static constexpr int32_t InitCallback = 101;
        static constexpr int32_t InitThirdSDKCallback = 102;
    };

    // The longest block, 200 to 210. A further key would take 211, and the block can grow up to
    // 299 before it meets Community at 300.
    struct Account {
        Account() = delete;

        static constexpr int32_t setAccountCallback = 200;
        static constexpr int32_t isLoginGameCenterCallback = 201;
        static constexpr int32_t unlockGameCenterAchievementCallback = 202;
        static constexpr int32_t GoogleLoginCallback = 203;
        static constexpr int32_t GoogleBindCallback = 204;
        static constexpr int32_t client_loginWithPlatform = 205;
        static constexpr int32_t client_bindWithPlatform = 206;
        static constexpr int32_t client_vistorRegister = 207;
        static constexpr int32_t client_vistorLogin = 208;
        static constexpr int32_t getSafePasswordStatusCallback = 209;
        static constexpr int32_t checkSafePasswordCallback = 210;
    };

    struct Community {
        Community() = delete;

        static constexpr int32_t RegisterUnreadMessageCallback = 300;
        static constexpr int32_t GetUnreadMessageCallback = 301;
    };

    // Both key names also occur in Community with other numbers: GetUnreadMessageCallback is 401
    // here and 301 there, so the qualifying struct decides which answer is awaited.
    struct FAQ {
        FAQ() = delete;

        static constexpr int32_t RegisterUnreadMessageCallback = 400;
        static constexpr int32_t GetUnreadMessageCallback = 401;
    };

    struct Permission {
        Permission() = delete;

        static constexpr int32_t PermissionCallback = 500;
        static constexpr int32_t AccessForAudioCallback = 501;
        static constexpr int32_t AccessForAlbumCallback = 502;
        static constexpr int32_t AccessForVideoCallback = 503;
        static constexpr int32_t AccessForNotificationCallback = 504;
        static constexpr int32_t OpenSystemSettingCallback = 505;
    };

    struct Share {
        Share() = delete;

        static constexpr int32_t ResultCallback = 600;
    };

    // Numbers follow the order of declaration, not the subject: the set and get keys for the event
    // notice message are 700 and 705. Sorting the lines by name is harmless as long as each keeps
    // its number.
    struct Support {
        Support() = delete;

        static constexpr int32_t setEventNoticeUnreadMessageCallback = 700;
        static constexpr int32_t setGameSupportCallback = 701;
        static constexpr int32_t registerReachabilityStatusChangeListener = 702;
        static constexpr int32_t registerQuestionnaireDataUpdateListener = 703;
        static constexpr int32_t getQuestionnaireDataCallback = 704;
        static constexpr int32_t getEventNoticeUnreadMessageCallback = 705;
        static constexpr int32_t showQuestionNaireAndClosedCallback = 706;
        static constexpr int32_t commonRequestCallback = 707;
    };

    struct Terms {
        Terms() = delete;

        static constexpr int32_t actionCallback = 800;
        static constexpr int32_t showTermsPrivacyAgreementPageCallback = 801;
    };

    // The blocks are not contiguous: Terms starts at 800 and this one at 1100, so a block's number
    // cannot be worked out from its position in the list.
    struct Push {
        Push() = delete;

        static constexpr int32_t DidReceiveMessageCallback = 1100;
        static constexpr int32_t DidGetPushSwitchCallback = 1101;
        // Code must use this spelling, as with getAdvertisingStrategyCallabck below; renaming
        // either one changes no number but breaks every use of the name.
        static constexpr int32_t DidSetPushSwitchCalback = 1102;
        static constexpr int32_t DidPushSwitchFailureCallback = 1103;
    };

    struct Payment {
        Payment() = delete;

        static constexpr int32_t OnInit = 1200;
        static constexpr int32_t getProductListCompletionCallback = 1201;
        static constexpr int32_t purchaseCompletionCallback = 1202;
        static constexpr int32_t getSubscriptionStatusCompletionCallback = 1203;
        static constexpr int32_t requestBizInfoCallback = 1204;
    };

    struct EventReport {
        EventReport() = delete;

        static constexpr int32_t getAdvertisingStrategyCallabck = 1800;
    };

    // The notch and app review entries have separate keys for their two outcomes, 1900 with 1901
    // and 1903 with 1904, so a caller interested in both outcomes has to handle two keys.
    struct Tool {
        Tool() = delete;

        static constexpr int32_t onNotchCompletedCallback = 1900;
        static constexpr int32_t onNotchErrorCallback = 1901;
        static constexpr int32_t onScreenShotedCallback = 1902;
        static constexpr int32_t onAppReviewCompletedSuccess = 1903;
        static constexpr int32_t onAppReviewCompletedFailure = 1904;
        static constexpr int32_t onOpenExternalAppCallback = 1905;
        static constexpr int32_t onGetUsedMemoryForAppCallback = 1906;
    };
};

}  // namespace Zendri::SDK
