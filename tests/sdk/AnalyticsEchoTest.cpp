/*
 * Checks that events reported through Utils or ZendriEventReport also leave a log line with their
 * name. Install puts the echo in place after the bridge has been reset; EventName finds the name
 * in a request's JSON text, and the second test calls it directly with texts of many shapes.
 */
#include "sdk/core/AnalyticsEcho.h"

#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "sdk/BridgeFixture.h"
#include "sdk/SdkRequests.h"
#include "sdk/core/Utils.h"
#include "sdk/core/ZendriEventReport.h"

using namespace Zendri::SDK;

namespace {

class AnalyticsEchoTest : public BridgeTest {
protected:
    void SetUp() override {
        BridgeTest::SetUp();
        AnalyticsEcho::Install();
    }
    std::vector<std::string> Echoed() const {
        return Lines(Orvel::LogType::Log, "analytics event ");
    }
};

// The names scripts report, of any length and any characters, each echoed
// whole in one line; the parameters' own "eventName" is not the event's.
TEST_F(AnalyticsEchoTest, EchoesTheNameOfEveryReportedEvent) {
    const std::string longName(50000, 'e');
    Utils::ReportEvent("10113012");
    Utils::ReportEvent(longName, ParamTable{{"k", "v"}});
    ZendriEventReport::ZDRReportEvent("say \"hi\" \\ 金币", ParamTable{{"eventName", "inner"}});
    Utils::ReportEvent("");
    EXPECT_EQ(Echoed(),
              (std::vector<std::string>{"analytics event 10113012", "analytics event " + longName,
                                        "analytics event say \"hi\" \\ 金币", "analytics event "}));
    // The echo does not stand in for the report: all four requests still reach the platform side.
    EXPECT_EQ(RequestTexts("ZendriEventReport", "vrk_ZDRReportEvent").size(), 4u);
}

// Only a string directly under the method_params object counts as the name, and text that is cut
// short yields nothing.
TEST_F(AnalyticsEchoTest, ReadsTheNameOnlyWhereARequestHoldsOne) {
    struct Case {
        const char* text;
        std::optional<std::string> name;
    };
    const Case cases[] = {
        {R"({"method_class":"ZendriEventReport","method_params":{"eventName":"a\u00e9\"b"}})",
         "a\xC3\xA9\"b"},
        {R"({ "method_params" : { "parameters" : {"eventName":"x"}, "eventName" : "y" } })", "y"},
        {R"({"method_params":{"parameters":{"eventName":"inner"}}})", std::nullopt},
        {R"({"eventName":"top"})", std::nullopt},
        {R"({"method_params":{"eventName":12}})", std::nullopt},
        {R"({"method_params":"eventName"})", std::nullopt},
        {R"({"method_params":{"eventName":"cut)", std::nullopt},
        {R"(["eventName","x"])", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(AnalyticsEcho::EventName(c.text), c.name) << c.text;

    // The name stands before the 100000 nested brackets, yet the whole text has to be readable, so
    // the result is still empty.
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    EXPECT_EQ(AnalyticsEcho::EventName(R"({"method_params":{"eventName":"n","parameters":)" + deep +
                                       "}}"),
              std::nullopt)
        << "nesting beyond the reader's bound reads as nothing";
}

}  // namespace
