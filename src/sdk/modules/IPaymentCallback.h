#pragma once

namespace Zendri::SDK {

// The store's listener given to ZendriPayment::init: the start's result, and
// the platform side asking for the game's business information (answered
// later through ZendriPayment::onBizInfoResponse).
class IPaymentCallback {
public:
    virtual ~IPaymentCallback() = default;
    virtual void OnInit(bool isSuccess) = 0;
    virtual void OnRequestBizInfo() = 0;
};

}  // namespace Zendri::SDK
