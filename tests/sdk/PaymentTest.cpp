/*
 * Drives the store's Lua interface against a simulated platform SDK, and checks the JSON requests
 * that go out and what comes back to scripts. Run executes Lua, and the simulator answers either
 * by a rule set beforehand with AddAnswer or by a callback the test sends by hand. Frames then
 * moves the engine on before results are read from Calls, Received or a Lua table. Answers come
 * back under a numbered key or, for product lists, under a session number. Tests that swap the Lua
 * environment set HostState::CurrentEnv and reset it at their end.
 */
#include <string>
#include <vector>

#include "sdk/StoreFixture.h"
#include "sdk/bridge/NativeAgentManager.h"
#include "sdk/modules/EventCallback.h"
#include "sdk/modules/ParamTableObject.h"
#include "sdk/modules/ZendriPayment.h"

using namespace Zendri::SDK;
using Platform::SdkSimulator;

namespace {

// The fields of a fresh pay info in the order they are sent, without the outer braces so that both
// requests can embed them. Requests are compared as whole strings, so the order and the choice
// between null and 0 both count.
constexpr const char* kNewPayInfo =
    R"("productId":null,"productQuantity":0,"paidAmount":null,"paidCurrency":null,"goodsId":0,)"
    R"("goodsQuantity":0,"goodsCurrency":null,"goodsDetail":null,"goodsAmount":null,)"
    R"("orderCreated":0,"gameOrderSn":null,"gameUid":null,"serverId":0,"zoneId":0,"roleId":0,)"
    R"("level":0,"vipLevel":0,"pushId":0,"payChannel":0,"extensionInfo":null,"bizInfo":null)";

class PaymentTest : public StoreTest {};

TEST_F(PaymentTest, NewPayInfoIsSentWithNullTextsAndZeroNumbers) {
    // Neither call has a callback, so the purchase holds nothing open and the subscribe right
    // after it still goes out. With callbacks the second call is refused, as
    // SecondPurchaseWhileOneWaitsIsRefusedAtOnce shows.
    Run("Host.Zendri.SDK.ZendriPayment.purchase(Host.Zendri.SDK.ZDRPayInfo(), nil)");
    Run("Host.Zendri.SDK.ZendriPayment.subscribe(Host.Zendri.SDK.ZDRPayInfo(), nil)");
    EXPECT_EQ(
        RequestTexts(),
        (std::vector<std::string>{
            std::string(
                R"({"method_class":"ZendriPayment","method_name":"vrk_purchase","method_params":{)") +
                kNewPayInfo + "}}",
            std::string(
                R"({"method_class":"ZendriPayment","method_name":"vrk_subscribe","method_params":{)") +
                kNewPayInfo + "}}"}));
}

TEST_F(PaymentTest, CreatePayInfoFillsTheOrderFields) {
    // In order, the arguments land in productId, gameOrderSn, orderCreated, serverId, gameUid,
    // goodsId, the amounts, goodsDetail, payChannel and bizInfo. The price "4.99" fills both
    // paidAmount and goodsAmount. The quantities of 1, the USD currencies and the empty
    // extensionInfo come from CreatePayInfo itself, and fields such as zoneId keep their 0.
    // orderCreated is past 32 bits and must arrive whole.
    Run(R"(
        info = Host.IAPMgr.CreatePayInfo("p1", "sn9", 1700000000123, 7, "u5", 42, "4.99", "gems", 2, "b")
        Host.Zendri.SDK.ZendriPayment.purchase(info, nil)
    )");
    EXPECT_EQ(
        OnlyRequest("ZendriPayment", "vrk_purchase"),
        R"({"method_class":"ZendriPayment","method_name":"vrk_purchase","method_params":{"productId":"p1","productQuantity":1,"paidAmount":"4.99","paidCurrency":"USD","goodsId":42,"goodsQuantity":1,"goodsCurrency":"USD","goodsDetail":"gems","goodsAmount":"4.99","orderCreated":1700000000123,"gameOrderSn":"sn9","gameUid":"u5","serverId":7,"zoneId":0,"roleId":0,"level":0,"vipLevel":0,"pushId":0,"payChannel":2,"extensionInfo":"","bizInfo":"b"}})");
    // USD10 is the currency, the quantity 1 and the push id 0 run together, not an amount of ten.
    // It shows that scripts can read the fields back.
    EXPECT_EQ(Eval<std::string>(
                  "return info.PaidCurrency .. info.GoodsQuantity .. tostring(info.PushId)"),
              "USD10");
}

// answer is the JSON sent back by the simulator; state and message are what the task should return
// once it is parsed.
struct AnswerCase {
    const char* answer;
    int32_t state;
    const char* message;
};

class PurchaseAnswerTest : public StoreTest, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(PurchaseAnswerTest, AnswerBecomesTheTaskOutput) {
    // Set before the purchase starts, so that the simulator has the answer ready when the request
    // comes.
    SdkSimulator::AddAnswer("ZendriPayment", "vrk_purchase",
                            SdkSimulator::KeyAnswer(1202, GetParam().answer));
    Run(R"(
        Host.IAPMgr.Instance:TabPurchase(Host.Zendri.SDK.ZDRPayInfo()):_OnLuaStart(NewTask())
    )");
    Frames(2);
    // A recorded table lists its keys in alphabetical order and shows text without quotes, so an
    // empty message reads as "message=,state=1000".
    EXPECT_EQ(Calls(),
              std::vector<std::string>{"return {message=" + std::string(GetParam().message) +
                                       ",state=" + std::to_string(GetParam().state) + "}"});
}

// 42 and 1000 pass through as plain numbers, but 70000 comes back as 200 with the message Parse
// Error. A missing state reads as 0 and a missing message as empty text.
INSTANTIATE_TEST_SUITE_P(States, PurchaseAnswerTest,
                         ::testing::Values(AnswerCase{R"({"state":2,"message":"x"})", 2, "x"},
                                           AnswerCase{R"({"state":1000})", 1000, ""},
                                           AnswerCase{R"({"state":70000})", 200, "Parse Error"},
                                           AnswerCase{R"({"state":42})", 42, ""},
                                           AnswerCase{R"({"message":"ok"})", 0, "ok"}));

TEST_F(PaymentTest, PurchaseLogsTheStateNameOrNumber) {
    // State 2 is logged by its name, UserCancel, followed by the message from the answer.
    SdkSimulator::AddAnswer("ZendriPayment", "vrk_purchase",
                            SdkSimulator::KeyAnswer(1202, R"({"state":2,"message":"x"})"));
    Run("Host.IAPMgr.Instance:TabPurchase(Host.Zendri.SDK.ZDRPayInfo()):_OnLuaStart(NewTask())");
    Frames(2);
    EXPECT_TRUE(Logged("[IAP] UserCancel x"));
}

TEST_F(PaymentTest, SecondPurchaseWhileOneWaitsIsRefusedAtOnce) {
    // Purchase and subscribe share one waiting slot. The second call sends no request and gets its
    // refusal at once through its own callback: "b3a purchase is already in progress" is tag b,
    // state 3 and then the message.
    Run(R"(
        got = {}
        Host.Zendri.SDK.ZendriPayment.purchase(Host.Zendri.SDK.ZDRPayInfo(), function(s, m) got[#got + 1] = "a" .. s .. m end)
        Host.Zendri.SDK.ZendriPayment.subscribe(Host.Zendri.SDK.ZDRPayInfo(), function(s, m) got[#got + 1] = "b" .. s .. m end)
    )");
    EXPECT_EQ(RequestTexts().size(), 1u);
    EXPECT_EQ(env_.GetGlobal<std::vector<std::string>>("got"),
              std::vector<std::string>{"b3a purchase is already in progress"});
    // The answer goes to the first caller and frees the slot. The refused caller is not called
    // again.
    SdkSimulator::SendNativeCallback(1202, R"({"state":0,"message":"done"})");
    Frames(2);
    EXPECT_EQ(env_.GetGlobal<std::vector<std::string>>("got"),
              (std::vector<std::string>{"b3a purchase is already in progress", "a0done"}));
    // The key is free again.
    Run("Host.Zendri.SDK.ZendriPayment.purchase(Host.Zendri.SDK.ZDRPayInfo(), nil)");
    EXPECT_EQ(RequestTexts().size(), 2u);
}

TEST_F(PaymentTest, InitTwiceAccumulatesListeners) {
    // A second init does not replace the first listener: each call sends its own request and adds
    // one more. A single 1200 answer then reaches a before b, in the order they were added, and
    // the 1204 request for business info does the same.
    Run(R"(
        got = {}
        local function listener(tag)
            return Host.IAPInitCallBack(function(ok) got[#got + 1] = tag .. tostring(ok) end,
                                        function() got[#got + 1] = tag .. "biz" end)
        end
        Host.Zendri.SDK.ZendriPayment.init(2, listener("a"))
        Host.Zendri.SDK.ZendriPayment.init(2, listener("b"))
    )");
    EXPECT_EQ(
        RequestTexts(),
        (std::vector<std::string>(
            2,
            R"({"method_class":"ZendriPayment","method_name":"vrk_initPayment","method_params":{"payChannel":2}})")));
    SdkSimulator::SendNativeCallback(1200, R"({"isSuccess":true})");
    SdkSimulator::SendNativeCallback(1204, "{}");
    Frames(2);
    EXPECT_EQ(env_.GetGlobal<std::vector<std::string>>("got"),
              (std::vector<std::string>{"atrue", "btrue", "abiz", "bbiz"}));
}

TEST_F(PaymentTest, ProductListRequestsAndTheEmptyListShortCut) {
    // An empty list calls back straight away with false and no products, and a list without a
    // callback sends nothing. nil differs from empty: it goes out as productIds null. Four calls
    // therefore leave two requests, numbered as sessions 0 and 1, and one callback.
    Run(R"(
        got = {}
        local function keep(ok, list) got[#got + 1] = tostring(ok) .. #list end
        Host.Zendri.SDK.ZendriPayment.requestProductList({}, keep)
        Host.Zendri.SDK.ZendriPayment.requestProductList({"a"}, nil)
        Host.Zendri.SDK.ZendriPayment.requestProductList(nil, keep)
        Host.Zendri.SDK.ZendriPayment.requestSubscribeProductList({"s1", "s2"}, keep)
    )");
    EXPECT_EQ(env_.GetGlobal<std::vector<std::string>>("got"), std::vector<std::string>{"false0"});
    EXPECT_EQ(
        RequestTexts(),
        (std::vector<std::string>{
            R"({"methodName":"vrk_requestProductList","className":"ZendriPayment","args":{"productIds":null},"registerType":0,"session":0})",
            R"({"methodName":"vrk_requestSubscribeProductList","className":"ZendriPayment","args":{"productIds":["s1","s2"]},"registerType":0,"session":1})"}));
}

TEST_F(PaymentTest, ProductTableKeyedByIdKeepsTheLaterDuplicate) {
    // Products are JSON texts inside the JSON answer, hence the extra escaping. p1 occurs twice
    // and the later entry replaces the earlier one whole: price 9 and title B, with the first
    // one's USD not carried over. Fields that an entry lacks come out as empty text.
    SdkSimulator::AddAnswer(
        "ZendriPayment", "vrk_requestProductList",
        SdkSimulator::SessionAnswer(
            R"({"isSuccess":true,"products":["{\"productId\":\"p1\",\"price\":\"1\",\"currency\":\"USD\",\"title\":\"A\",\"displayPrice\":\"$1\"}","{\"productId\":\"p2\",\"price\":\"2\"}","{\"productId\":\"p1\",\"price\":\"9\",\"title\":\"B\"}"]})"));
    // x is a named key and not part of the list, so the request carries p1 and p2 alone.
    Run(R"(Host.IAPMgr.Instance:TabRequestProductList({"p1", "p2", x = "no"}):_OnLuaStart(NewTask()))");
    EXPECT_EQ(
        OnlyRequest("ZendriPayment", "vrk_requestProductList"),
        R"({"methodName":"vrk_requestProductList","className":"ZendriPayment","args":{"productIds":["p1","p2"]},"registerType":0,"session":0})");
    Frames(2);
    EXPECT_EQ(
        Calls(),
        std::vector<std::string>{
            "return "
            "{isSuccess=true,products={p1={Currency=,DisplayPrice=,Price=9,ProductId=p1,Title=B},"
            "p2={Currency=,DisplayPrice=,Price=2,ProductId=p2,Title=}}}"});
}

TEST_F(PaymentTest, EmptyProductListTaskEndsDuringItsStart) {
    // There is no Frames call here, because the task must finish inside _OnLuaStart: an empty list
    // sends no request that could bring an answer later.
    Run(R"(Host.IAPMgr.Instance:TabRequestProductList({}):_OnLuaStart(NewTask()))");
    EXPECT_EQ(Calls(), std::vector<std::string>{"return {isSuccess=false,products={}}"});
    EXPECT_TRUE(RequestTexts().empty());
}

TEST_F(PaymentTest, BrokenProductListLeavesTheTaskRunning) {
    // The product is a JSON object where a text holding JSON is expected. The task then gets no
    // result at all, not even the isSuccess=false that an empty list gives.
    SdkSimulator::AddAnswer(
        "ZendriPayment", "vrk_requestProductList",
        SdkSimulator::SessionAnswer(R"({"isSuccess":true,"products":[{"productId":"p"}]})"));
    Run(R"(Host.IAPMgr.Instance:TabRequestProductList({"p"}):_OnLuaStart(NewTask()))");
    Frames(2);
    EXPECT_TRUE(Calls().empty());
}

TEST_F(PaymentTest, StoreStartOnceThenTrueWithoutRequest) {
    SdkSimulator::AddAnswer("ZendriPayment", "vrk_initPayment",
                            SdkSimulator::KeyAnswer(1200, R"({"isSuccess":true})"));
    Run("Host.IAPMgr.Instance:TabInitialize(2):_OnLuaStart(NewTask())");
    EXPECT_TRUE(Logged("[IAP] init start"));
    EXPECT_TRUE(Logged("[IAP] init end"));
    Frames(2);
    EXPECT_TRUE(IAPMgr::HasInitialized);
    // HasInitialized is set by now, so this start returns true during the call itself, with no
    // request and no further frame.
    Run("Host.IAPMgr.Instance:TabInitialize(2):_OnLuaStart(NewTask())");
    EXPECT_EQ(Calls(), (std::vector<std::string>{"return true", "return true"}));
    EXPECT_EQ(RequestTexts().size(), 1u);
}

TEST_F(PaymentTest, BusinessInfoGoesThroughTheCurrentScriptGlobal) {
    // The global function is defined after both starts and still found, because it is looked up
    // when the request comes. Scripts can therefore replace or remove it later, as the loop below
    // does.
    Run(R"(
        Host.IAPMgr.Instance:TabInitialize(2):_OnLuaStart(NewTask())
        Host.IAPMgr.Instance:TabInitialize(2):_OnLuaStart(NewTask())
        function iapMgr_on_request_bizinfo() return bizTable end
    )");
    // bizTable has to be a ParamTableObject: the loop below shows that an ordinary Lua table with
    // the same content is sent as null.
    env_.SetGlobal("bizTable", std::make_shared<ParamTableObject>(ParamTable{{"zone", "eu"}}));
    // Drops the requests of the two starts, so that the comparison sees the business info answers
    // alone.
    SdkSimulator::ClearRequests();
    SdkSimulator::SendNativeCallback(1204, "{}");
    Frames(2);
    // Two start calls, two listeners: each request answers twice.
    EXPECT_EQ(
        RequestTexts(),
        (std::vector<std::string>(
            2,
            R"({"method_class":"ZendriPayment","method_name":"vrk_onBizInfoResponse","method_params":{"bizInfo":{"zone":"eu"}}})")));
    // A plain script table, another value, no global: null.
    for (const char* global :
         {"function iapMgr_on_request_bizinfo() return { zone = 'eu' } end",
          "function iapMgr_on_request_bizinfo() return 5 end", "iapMgr_on_request_bizinfo = nil"}) {
        SdkSimulator::ClearRequests();
        Run(global);
        SdkSimulator::SendNativeCallback(1204, "{}");
        Frames(2);
        EXPECT_EQ(
            RequestTexts(),
            (std::vector<std::string>(
                2,
                R"({"method_class":"ZendriPayment","method_name":"vrk_onBizInfoResponse","method_params":{"bizInfo":null}})")))
            << global;
    }
}

TEST_F(PaymentTest, BusinessInfoServesTheNextEnvironmentAfterARestart) {
    // This start leaves two things behind: a callback for its answer under 1200, which belongs to
    // the task and ends with its environment, and a business info listener under 1204, which
    // outlives it. One start means one listener, so one request is expected below, not two.
    Run("Host.IAPMgr.Instance:TabInitialize(2):_OnLuaStart(NewTask())");
    Lua::Env next;
    next.Register(RegisterCoreBindings);
    next.Register(RegisterSdkBindings);
    next.SetGlobal("bizTable", std::make_shared<ParamTableObject>(ParamTable{{"next", true}}));
    next.DoString("function iapMgr_on_request_bizinfo() return bizTable end");
    // The new environment is already current when the old one is disposed, and the 1204 request
    // then finds its function in next.
    HostState::CurrentEnv = &next;
    env_.Dispose();
    SdkSimulator::ClearRequests();
    SdkSimulator::SendNativeCallback(1200, R"({"isSuccess":true})");
    SdkSimulator::SendNativeCallback(1204, "{}");
    Frames(2);
    EXPECT_EQ(
        RequestTexts(),
        std::vector<std::string>{
            R"({"method_class":"ZendriPayment","method_name":"vrk_onBizInfoResponse","method_params":{"bizInfo":{"next":true}}})"});
    // The start answer's record ended with the task's environment.
    EXPECT_FALSE(IAPMgr::HasInitialized);
    // Nothing may stay registered under 1200, or a callback tied to the disposed environment would
    // still be there for the next start answer.
    EXPECT_EQ(NativeAgentManager::Instance().CallbackCount(1200), 0u);
    // next is a local and dies with this test, so the global pointer must be reset before it goes.
    HostState::CurrentEnv = nullptr;
}

TEST_F(PaymentTest, InstanceIsTheLiveComponent) {
    IAPMgr* live = IAPMgr::Instance.Get();
    ASSERT_NE(live, nullptr);
    EXPECT_TRUE(Eval<bool>("return Host.IAPMgr.Instance ~= nil"));
    // The object is gone as soon as this returns, with no Frames call needed, and Instance must
    // then give null instead of a stale pointer. live must not be used from here on.
    Orvel::Object::DestroyImmediate(live->gameObject());
    EXPECT_EQ(IAPMgr::Instance.Get(), nullptr);
}

TEST_F(PaymentTest, SubscriptionStatusListReadsItsKinds) {
    // Status entries are JSON texts inside the list, as products are. expiresTime is past 32 bits
    // and must come through without loss.
    const ParamTable good{
        {"isSuccess", true},
        {"statusList", ParamList{R"({"name":"vip","status":true,"expiresTime":1700000000000})"}}};
    bool ok = false;
    std::vector<ZDRSubscriptionStatus> list;
    ZendriPayment::SubscriptionStatusCompletionParse(&good, ok, list);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_TRUE(ok);
    EXPECT_EQ(list[0].Name, "vip");
    EXPECT_TRUE(list[0].Status);
    EXPECT_EQ(list[0].ExpiresTime, 1700000000000);
    // This parse is strict about kinds: the text "yes" in place of a flag throws, and so does a
    // statusList that is not a list.
    const ParamTable wrong{
        {"statusList", ParamList{R"({"name":"vip","status":"yes","expiresTime":1})"}}};
    EXPECT_THROW(ZendriPayment::SubscriptionStatusCompletionParse(&wrong, ok, list),
                 std::runtime_error);
    const ParamTable notList{{"statusList", "x"}};
    EXPECT_THROW(ZendriPayment::SubscriptionStatusCompletionParse(&notList, ok, list),
                 std::runtime_error);
}

// answer is the JSON sent under key 4002, and message is the entry the Lua receiver should record,
// with the message number before the colon.
struct PaybackCase {
    const char* answer;
    const char* message;  // "" for none
};

class PaybackTest : public StoreTest, public ::testing::WithParamInterface<PaybackCase> {};

TEST_P(PaybackTest, StatusAnswersBecomeMessage33) {
    // Registering also asks for the current status, so a request is expected before any answer has
    // been sent.
    Run("Host.IAPMgr.RegisterPayBackCallBack()");
    EXPECT_EQ(OnlyRequest("ZendriEvent", "vrk_queryPaybackStatus"),
              R"({"method_class":"ZendriEvent","method_name":"vrk_queryPaybackStatus"})");
    SdkSimulator::SendNativeCallback(4002, GetParam().answer);
    Frames(2);
    // Empty text stands for no message at all, so it must become an empty list and not a list with
    // one blank entry.
    const std::string expected = GetParam().message;
    EXPECT_EQ(Received(),
              expected.empty() ? std::vector<std::string>{} : std::vector<std::string>{expected});
}

// Another rtncode, or an rspdata that is not a table, yields no message. A failed answer gets
// through with isSuccess alone, but one marked successful whose status is the number 1 is dropped.
INSTANTIATE_TEST_SUITE_P(
    Answers, PaybackTest,
    ::testing::Values(
        PaybackCase{
            R"({"rtncode":"current_status","rspdata":{"isSuccess":true,"status":true,"closeable":false,"isPopup":true}})",
            "33:{closeable=false,isPopup=true,isSuccess=true,status=true}"},
        PaybackCase{R"({"rtncode":"current_status","rspdata":{"isSuccess":false}})",
                    "33:{isSuccess=false}"},
        PaybackCase{R"({"rtncode":"other","rspdata":{"isSuccess":false}})", ""},
        PaybackCase{R"({"rtncode":"current_status","rspdata":"broken"})", ""},
        PaybackCase{R"({"rtncode":"current_status","rspdata":{"isSuccess":true,"status":1}})",
                    ""}));

TEST_F(PaymentTest, PaybackHandlersEndWithTheirEnvironment) {
    // Two registrations are made in the old environment, so that handlers surviving its disposal
    // could show up beside the single message expected at the end.
    Run("Host.IAPMgr.RegisterPayBackCallBack()");
    Run("Host.IAPMgr.RegisterPayBackCallBack()");
    Lua::Env next;
    next.Register(RegisterCoreBindings);
    next.Register(RegisterSdkBindings);
    // received is a Lua global and belongs to one environment, so the new one needs receivers of
    // its own.
    next.DoString(kMessageReceivers);
    HostState::CurrentEnv = &next;
    SingletonPool::PurgeAllInstances();
    env_.Dispose();
    // Registered after the old environment is gone, so the one message expected below has to come
    // from this handler.
    next.DoString("Host.IAPMgr.RegisterPayBackCallBack()");
    SdkSimulator::SendNativeCallback(
        4002, R"({"rtncode":"current_status","rspdata":{"isSuccess":false}})");
    Frames(2);
    EXPECT_EQ(next.GetGlobal<std::vector<std::string>>("received"),
              std::vector<std::string>{"33:{isSuccess=false}"});
    HostState::CurrentEnv = nullptr;
}

TEST_F(PaymentTest, OperationsRequestsAndListeners) {
    // Empty text and nil both become zoneId "0", so the first two requests are the same. All eight
    // calls send a request, including the QueryPaybackStatus without a callback.
    Run(R"(
        got = {}
        Host.ZendriEvent.ShowRedeemCodeView("")
        Host.ZendriEvent.ShowRedeemCodeView(nil)
        Host.ZendriEvent.ShowRedeemCodeView("12")
        Host.ZendriEvent.ShowVipRewardView("3")
        Host.ZendriEvent.QueryBindRewardStatus(function(s) got[#got + 1] = "A" .. s end)
        Host.ZendriEvent.QueryBindRewardStatus(function(s) got[#got + 1] = "B" .. s end)
        Host.ZendriPayback.QueryPaybackStatus(function(t) got[#got + 1] = "P" .. t.rtncode end)
        Host.ZendriPayback.QueryPaybackStatus()
    )");
    const auto texts = RequestTexts();
    // ASSERT, because the lines below index into texts.
    ASSERT_EQ(texts.size(), 8u);
    EXPECT_EQ(
        texts[0],
        R"({"method_class":"ZendriEvent","method_name":"vrk_showRedeemCodeView","method_params":{"zoneId":"0"}})");
    EXPECT_EQ(texts[1], texts[0]);
    EXPECT_EQ(
        texts[2],
        R"({"method_class":"ZendriEvent","method_name":"vrk_showRedeemCodeView","method_params":{"zoneId":"12"}})");
    EXPECT_EQ(
        texts[3],
        R"({"method_class":"ZendriEvent","method_name":"vrk_showVipRewardView","method_params":{"vipLevel":"3"}})");
    EXPECT_EQ(texts[4],
              R"({"method_class":"ZendriEvent","method_name":"vrk_queryBindRewardStatus"})");
    // One answer reaches both bind listeners, and as {} holds no state each of them gets 0, giving
    // A0 and B0. The payback callback receives the answer as a table, so "Pr" is its tag and the
    // rtncode r.
    SdkSimulator::SendNativeCallback(EventCallback::BindRewardStatusCallback, "{}");
    SdkSimulator::SendNativeCallback(EventCallback::QueryPaybackStatusCallBack,
                                     R"({"rtncode":"r"})");
    Frames(2);
    EXPECT_EQ(env_.GetGlobal<std::vector<std::string>>("got"),
              (std::vector<std::string>{"A0", "B0", "Pr"}));
    Run("Host.ZendriPayback.UnregisterPaybackCallback()");
    EXPECT_EQ(RequestTexts().back(),
              R"({"method_class":"ZendriEvent","method_name":"vrk_unregisterPaybackCallback"})");
    // The same answer as before, sent again after the unregister, must find no listener, so got
    // stays at three entries.
    SdkSimulator::SendNativeCallback(EventCallback::QueryPaybackStatusCallBack,
                                     R"({"rtncode":"r"})");
    Frames(2);
    EXPECT_EQ(env_.GetGlobal<std::vector<std::string>>("got").size(), 3u);
}

}  // namespace
