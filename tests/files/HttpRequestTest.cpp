#include "files/net/HttpRequest.h"

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/EngineFixture.h"
#include "engine/GameObject.h"
#include "engine/HttpTestServer.h"
#include "engine/Scene.h"
#include "engine/SceneManager.h"
#include "engine/WebForm.h"
#include "engine/WebRequestManager.h"
#include "files/net/Encoding.h"
#include "files/net/Utf8EncodingProvider.h"

namespace {

using namespace std::chrono_literals;

// One callback as it arrived: "<kind> <result> <text>".
using Calls = std::vector<std::string>;

class HttpRequestTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        auto& s = http.server();
        s.Get("/text", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("hello", "text/plain");
        });
        s.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
            res.status = 404;
            res.set_content("no such page", "text/plain");
        });
        s.Get("/gated", [this](const httplib::Request&, httplib::Response& res) {
            http.WaitForGate();
            res.set_content("at last", "text/plain");
        });
        s.Get("/slow", [this](const httplib::Request&, httplib::Response& res) {
            http.Sleep(3s);
            res.set_content("late", "text/plain");
        });
        s.Post("/echo", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(req.get_header_value("Content-Type") + "|" + req.body, "text/plain");
        });
        s.Post("/fail", [](const httplib::Request&, httplib::Response& res) {
            res.status = 500;
            res.set_content("broken", "text/plain");
        });
        s.Post("/gated", [this](const httplib::Request&, httplib::Response& res) {
            http.WaitForGate();
            res.set_content("at last", "text/plain");
        });
    }

    IHttpRequest::GetCallback RecordGet() {
        return [this](int32_t result, const std::string& text, const std::vector<uint8_t>& bytes) {
            calls.push_back("get " + std::to_string(result) + " " + text);
            EXPECT_EQ(std::string(bytes.begin(), bytes.end()), text);
        };
    }
    IHttpRequest::PostCallback RecordPost() {
        return [this](int32_t result, const std::string& text) {
            calls.push_back("post " + std::to_string(result) + " " + text);
        };
    }
    bool RunUntilCalls(size_t count) {
        return RunFramesUntil([&] { return calls.size() >= count; });
    }
    bool Logged(const std::string& line, Orvel::LogType type) const {
        for (const auto& entry : log.entries())
            if (entry.message == line && entry.type == type) return true;
        return false;
    }
    bool LoggedAnything(const std::string& part) const {
        for (const auto& entry : log.entries())
            if (entry.message.find(part) != std::string::npos) return true;
        return false;
    }

    HttpTestServer http;
    Calls calls;
};

TEST_F(HttpRequestTest, IdsCountUpAndCallbacksCarryTheAnswers) {
    IHttpRequest* client = HttpRequest::Instance();
    const int32_t get = client->Get(http.Url("/text"), 0, RecordGet());
    const int32_t post =
        client->Post(http.Url("/echo"), "名字=1", "text/plain; charset=utf-8", 0, RecordPost());
    Orvel::WebForm form;
    form.AddBinaryData("body", {'z', 'i', 'p'}, "", "application/zip");
    const int32_t formPost = client->PostFormData(http.Url("/echo"), form, 0, RecordPost());
    EXPECT_EQ(get, 1);
    EXPECT_EQ(post, 2);
    EXPECT_EQ(formPost, 3);
    ASSERT_TRUE(RunUntilCalls(3));
    Frames(3);
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_NE(std::find(calls.begin(), calls.end(), "get 1 hello"), calls.end());
    EXPECT_NE(std::find(calls.begin(), calls.end(), "post 1 text/plain; charset=utf-8|名字=1"),
              calls.end());
    // The form's own content type, with its boundary, is what the server sees.
    const std::string multipart = "post 1 multipart/form-data; boundary=" + form.boundary() + "|";
    EXPECT_EQ(std::count_if(calls.begin(), calls.end(),
                            [&](const std::string& c) { return c.starts_with(multipart); }),
              1);
}

TEST_F(HttpRequestTest, CallbacksComeInTheOrderRequestsFinish) {
    IHttpRequest* client = HttpRequest::Instance();
    client->Get(http.Url("/gated"), 0, RecordGet());
    client->Get(http.Url("/text"), 0, [&](int32_t result, const std::string& text, const auto&) {
        calls.push_back("get " + std::to_string(result) + " " + text);
        http.OpenGate();
    });
    ASSERT_TRUE(RunUntilCalls(2));
    EXPECT_EQ(calls, (Calls{"get 1 hello", "get 1 at last"}));
}

TEST_F(HttpRequestTest, StoppedRequestNeverCallsBack) {
    IHttpRequest* client = HttpRequest::Instance();
    const std::string url = http.Url("/slow");
    const int32_t stopped = client->Get(url, 0, RecordGet());
    client->Stop(stopped);  // in the same frame
    const int32_t post = client->Post(http.Url("/gated"), "x", "text/plain", 0, RecordPost());
    Frames(3);
    client->Stop(post);
    client->Get(http.Url("/text"), 0, RecordGet());
    ASSERT_TRUE(RunUntilCalls(1));
    Frames(5);
    EXPECT_EQ(calls, (Calls{"get 1 hello"}));
    EXPECT_TRUE(Logged("HttpRequest get(" + url + ") aborted", Orvel::LogType::Log));
    EXPECT_TRUE(Logged("HttpRequest pos(" + http.Url("/gated") +
                           ") failed, id:2, status: ConnectionError, error : Request aborted",
                       Orvel::LogType::Warning));
}

TEST_F(HttpRequestTest, StopOfUnknownOrFinishedIdDoesNothing) {
    IHttpRequest* client = HttpRequest::Instance();
    client->Stop(42);
    const int32_t id = client->Get(http.Url("/text"), 0, RecordGet());
    ASSERT_TRUE(RunUntilCalls(1));
    client->Stop(id);
    client->Stop(id);
    Frames(3);
    EXPECT_EQ(calls, (Calls{"get 1 hello"}));
    EXPECT_FALSE(LoggedAnything("aborted"));
}

TEST_F(HttpRequestTest, FailuresCallBackWithTheirResultCodeAndAreLogged) {
    IHttpRequest* client = HttpRequest::Instance();
    const std::string missing = http.Url("/missing");
    const std::string slow = http.Url("/slow");
    const std::string fail = http.Url("/fail");
    client->Get(missing, 0, RecordGet());
    ASSERT_TRUE(RunUntilCalls(1));
    client->Get(slow, 1, RecordGet());
    ASSERT_TRUE(RunUntilCalls(2));
    client->Post(fail, "x", "text/plain", 0, RecordPost());
    ASSERT_TRUE(RunUntilCalls(3));
    EXPECT_EQ(calls, (Calls{"get 3 no such page", "get 2 ", "post 3 broken"}));
    EXPECT_TRUE(Logged("HttpRequest get(" + missing +
                           ") failed, id:1, status: ProtocolError, error : HTTP/1.1 404 Not Found",
                       Orvel::LogType::Log));
    EXPECT_TRUE(Logged("HttpRequest get(" + slow +
                           ") failed, id:2, status: ConnectionError, error : Request timeout",
                       Orvel::LogType::Log));
    EXPECT_TRUE(Logged("HttpRequest pos(" + fail +
                           ") failed, id:3, status: ProtocolError, error : HTTP/1.1 500 Internal "
                           "Server Error",
                       Orvel::LogType::Warning));
}

TEST_F(HttpRequestTest, AnswerPastTheMemoryBoundFailsTheGet) {
    Orvel::WebRequestManager::Current().SetMaxBodyInMemory(4);
    IHttpRequest* client = HttpRequest::Instance();
    const std::string url = http.Url("/text");  // "hello": one byte too many
    client->Get(url, 0, RecordGet());
    ASSERT_TRUE(RunUntilCalls(1));
    EXPECT_EQ(calls, (Calls{"get 4 "}));
    EXPECT_TRUE(Logged("HttpRequest get(" + url +
                           ") failed, id:1, status: DataProcessingError, error : The answer is "
                           "larger than the 4 bytes a request keeps in memory",
                       Orvel::LogType::Log));
}

TEST_F(HttpRequestTest, SuccessfulPostIsLoggedWithItsAnswer) {
    IHttpRequest* client = HttpRequest::Instance();
    const std::string url = http.Url("/echo");
    client->Post(url, "ping", "text/plain", 0, RecordPost());
    ASSERT_TRUE(RunUntilCalls(1));
    EXPECT_TRUE(Logged(
        "HttpRequest pos(" + url + ") succeed, id:1, isValid:True, reciveText:" + "text/plain|ping",
        Orvel::LogType::Log));
}

TEST_F(HttpRequestTest, CredentialsOfTheAddressStayOutOfTheLog) {
    IHttpRequest* client = HttpRequest::Instance();
    const std::string url =
        "http://player:s3cret@127.0.0.1:" + std::to_string(http.port()) + "/missing?a=b@c";
    client->Get(url, 0, RecordGet());
    ASSERT_TRUE(RunUntilCalls(1));
    EXPECT_FALSE(LoggedAnything("s3cret"));
    EXPECT_FALSE(LoggedAnything("player"));
    EXPECT_TRUE(LoggedAnything("HttpRequest get(http://***@127.0.0.1:" +
                               std::to_string(http.port()) + "/missing?a=b@c) failed, id:1"));
}

TEST_F(HttpRequestTest, FailingCallbackEndsOnlyItsOwnRequest) {
    IHttpRequest* client = HttpRequest::Instance();
    const int32_t id = client->Get(http.Url("/text"), 0, [&](int32_t, const auto&, const auto&) {
        calls.push_back("threw");
        throw std::runtime_error("boom");
    });
    ASSERT_TRUE(RunUntilCalls(1));
    EXPECT_TRUE(log.HasError("boom"));
    client->Stop(id);  // the id is gone already
    client->Get(http.Url("/text"), 0, RecordGet());
    ASSERT_TRUE(RunUntilCalls(2));
    EXPECT_EQ(calls.back(), "get 1 hello");
}

TEST_F(HttpRequestTest, ClientLivesOnAPersistentObjectAndStartsOverAfterIt) {
    IHttpRequest* client = HttpRequest::Instance();
    EXPECT_EQ(HttpRequest::Instance(), client);
    auto* component = dynamic_cast<HttpRequest*>(client);
    ASSERT_NE(component, nullptr);
    Orvel::GameObject* root = component->gameObject();
    EXPECT_EQ(root->GetName(), "HttpRequestRoot");
    EXPECT_EQ(root->scene(), &Orvel::SceneManager::GetPersistentScene());

    client->Get(http.Url("/gated"), 0, RecordGet());
    EXPECT_EQ(client->Get(http.Url("/gated"), 0, RecordGet()), 2);
    Frames(2);
    Orvel::Object::Destroy(root);
    Frames(1);
    http.OpenGate();
    Frames(20);
    EXPECT_TRUE(calls.empty());

    IHttpRequest* next = HttpRequest::Instance();
    EXPECT_EQ(next->Get(http.Url("/text"), 0, RecordGet()), 1);
    ASSERT_TRUE(RunUntilCalls(1));
    EXPECT_EQ(calls, (Calls{"get 1 hello"}));
}

TEST(Utf8EncodingProviderTest, KnowsExactlyTheNameUtf8) {
    const Utf8EncodingProvider provider;
    EXPECT_EQ(provider.GetEncoding("utf8"), &Text::Encoding::UTF8());
    EXPECT_EQ(provider.GetEncoding("UTF8"), nullptr);
    EXPECT_EQ(provider.GetEncoding("utf-8"), nullptr);
    EXPECT_EQ(provider.GetEncoding(65001), nullptr);
    EXPECT_EQ(provider.GetEncoding(0), nullptr);
}

TEST(Utf8EncodingProviderTest, RegisteredProviderMakesTheRuntimeKnowUtf8) {
    EXPECT_EQ(Text::Encoding::GetEncoding("UTF-8"), &Text::Encoding::UTF8());
    EXPECT_EQ(Text::Encoding::GetEncoding(65001), &Text::Encoding::UTF8());
    EXPECT_EQ(Text::Encoding::GetEncoding("latin-9"), nullptr);
    Utf8EncodingProvider::Register();
    EXPECT_EQ(Text::Encoding::GetEncoding("utf8"), &Text::Encoding::UTF8());
    EXPECT_EQ(Text::Encoding::GetEncoding("Utf8"), nullptr);
}

}  // namespace
