/*
 * Sends real HTTP requests to a server on the local machine and checks the outcome, body, headers
 * and files. The fixture registers routes that behave well or badly on purpose: slow, endless, cut
 * short, looping. A request is set up, sent once and moved on by engine frames, and Finish runs
 * those frames until the operation is done. Failures are told apart by kind: no usable response,
 * an HTTP error status, or an answer that could not be stored.
 */
#include "engine/WebRequest.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "engine/EngineFixture.h"
#include "files/ScratchDir.h"
#include "engine/HttpTestServer.h"
#include "engine/WebForm.h"
#include "engine/WebRequestManager.h"

namespace {

using Orvel::WebFileMode;
using Orvel::WebRequest;
using Orvel::WebRequestResult;
using namespace std::chrono_literals;

// Shared by the routes and the expectations. The patterned content shows up bytes that are
// missing, repeated or out of place, which a uniform body would hide.
const std::string kBody = Pattern(300'000);

// A port that was free a moment ago: nobody listens there.
int FreePort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // The port stays 0 here, which asks the system to pick a free one; getsockname then reads
    // which it was.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    // The socket address holds the port in network byte order.
    return ntohs(address.sin_port);
}

// Gives each test its own server and scratch folder. The helpers below send requests and read or
// write files in that folder.
class WebRequestTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // The counter separates tests within a process and the process id separates runs at the
        // same time, so no two share a folder.
        static std::atomic<int> counter{0};
        dir_ = std::filesystem::temp_directory_path() /
               ("webrequest-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        std::filesystem::create_directories(dir_);
        Serve();
    }
    void TearDown() override {
        // The engine goes first, so that a download still running is ended before its folder is
        // removed.
        EngineTest::TearDown();
        // With an error code, a failed removal does not throw out of the tear-down.
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }

    void Serve() {
        auto& s = http.server();
        s.Get("/body", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(kBody, "application/octet-stream");
            res.set_header("X-Answer", "42");
        });
        s.Get("/status/(\\d+)", [](const httplib::Request& req, httplib::Response& res) {
            res.status = std::stoi(req.matches[1]);
            // A 204 response has no body, so none is set.
            if (res.status != 204)
                res.set_content("page " + std::string(req.matches[1]), "text/plain");
        });
        s.Get("/echo-header", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(req.get_header_value("X-Token"), "text/plain");
        });
        // The answer is the received content type, a bar and the body, which lets one comparison
        // check both.
        s.Post("/echo", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(req.get_header_value("Content-Type") + "|" + req.body, "text/plain");
        });
        s.Post("/form", [](const httplib::Request& req, httplib::Response& res) {
            std::string out;
            // Each part is written with its name, file name, type and bytes, so a test sees what
            // the server parsed and not what the client meant to send.
            for (const auto& [name, file] : req.files)
                out +=
                    name + "[" + file.filename + "|" + file.content_type + "|" + file.content + "]";
            for (const auto& [name, value] : req.params) out += name + "=" + value + ";";
            res.set_content(out, "text/plain");
        });
        s.Get("/slow", [this](const httplib::Request&, httplib::Response& res) {
            // Longer than the one-second time-out used in the tests, which gives them time to end
            // the request first.
            http.Sleep(3s);
            res.set_content("late", "text/plain");
        });
        s.Get("/loop",
              [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/loop"); });
        s.Get("/moved",
              [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/body"); });
        s.Get("/to-file", [](const httplib::Request&, httplib::Response& res) {
            res.set_redirect("file:///etc/hostname");
        });
        // Promises the whole body, sends half of it and hangs up.
        s.Get("/cut", [](const httplib::Request&, httplib::Response& res) {
            res.set_content_provider(kBody.size(), "application/octet-stream",
                                     [](size_t offset, size_t length, httplib::DataSink& sink) {
                                         // With 4096 bytes a step, the offset passes 150,000 after
                                         // 37 steps, so 151,552 of the announced 300,000 bytes are
                                         // sent. Returning false then breaks off the response.
                                         if (offset >= kBody.size() / 2) return false;
                                         sink.write(kBody.data() + offset,
                                                    std::min<size_t>(length, 4096));
                                         return true;
                                     });
        });
        s.Get("/range", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(kBody, "application/octet-stream");  // the server cuts the range
            // With a Range header the status is left unset, and httplib picks 206 itself.
            if (!req.has_header("Range")) res.status = 200;
        });
        s.Get("/bytes/(\\d+)", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(Pattern(std::stoul(req.matches[1])), "application/octet-stream");
        });
        // No length announced, and no end.
        s.Get("/endless", [](const httplib::Request&, httplib::Response& res) {
            res.set_chunked_content_provider(
                "application/octet-stream", [](size_t offset, httplib::DataSink& sink) {
                    // The offset keeps growing, so the remainder keeps the 100-byte read within
                    // the first 1,099 bytes of the body. Once the client has hung up the write
                    // fails, and returning that result ends the stream.
                    return sink.write(kBody.data() + offset % 1000, 100);
                });
        });
        // Announces a terabyte, sends a few bytes and hangs up.
        s.Get("/claims", [](const httplib::Request&, httplib::Response& res) {
            res.set_content_provider(uint64_t{1} << 40, "application/octet-stream",
                                     [](size_t offset, size_t, httplib::DataSink& sink) {
                                         // The first call writes 10 bytes; the second comes with
                                         // offset 10 and returns false, which drops the
                                         // connection.
                                         return offset == 0 && sink.write(kBody.data(), 10);
                                     });
        });
        s.Get("/no-range", [](const httplib::Request& req, httplib::Response& res) {
            // httplib has parsed the ranges by now and would cut the body by them after the
            // handler. Emptying the list makes it send the whole body as an ordinary answer.
            const_cast<httplib::Request&>(req).ranges.clear();  // a server that ignores Range
            res.set_content(kBody, "application/octet-stream");
        });
    }

    // Sends the request and runs frames until it is done.
    void Finish(const std::shared_ptr<WebRequest>& request) {
        auto operation = request->SendWebRequest();
        // A failed ASSERT only leaves this helper; the calling test goes on with the request as it
        // stands.
        ASSERT_TRUE(RunFramesUntil([&] { return operation.isDone(); }));
        ASSERT_TRUE(request->isDone());
    }
    std::string File(const std::string& name) const { return (dir_ / name).string(); }
    static std::string Read(const std::string& path) { return ScratchDir::Read(path); }
    static void Write(const std::string& path, const std::string& bytes) {
        // The stream is a temporary, so the file is flushed and closed by the end of the statement
        // and the request can use it at once. Existing content is replaced.
        std::ofstream(path, std::ios::binary) << bytes;
    }

    HttpTestServer http;
    std::filesystem::path dir_;
};

TEST_F(WebRequestTest, GetKeepsBodyHeadersAndStatus) {
    auto request = WebRequest::Get(http.Url("/body"));
    Finish(request);
    EXPECT_EQ(request->result(), WebRequestResult::Success);
    EXPECT_EQ(request->error(), "");
    EXPECT_EQ(request->responseCode(), 200);
    EXPECT_EQ(request->text(), kBody);
    EXPECT_EQ(request->downloadedBytes(), kBody.size());
    // The server sent "X-Answer"; header names are looked up without regard to case.
    EXPECT_EQ(request->GetResponseHeader("x-answer"), "42");
    EXPECT_EQ(request->GetResponseHeader("Content-Length"), std::to_string(kBody.size()));
    // A header that is absent gives no value, which keeps it distinct from one that is present but
    // empty.
    EXPECT_EQ(request->GetResponseHeader("X-Missing"), std::nullopt);
}

TEST_F(WebRequestTest, ResultFollowsStatusAndErrorPagesStayReadable) {
    struct Case {
        int status;
        WebRequestResult result;
        // For an error status this is the response's status line; the page that came with it stays
        // in text().
        const char* error;
    };
    const Case cases[] = {
        {200, WebRequestResult::Success, ""},
        {204, WebRequestResult::Success, ""},
        {404, WebRequestResult::ProtocolError, "HTTP/1.1 404 Not Found"},
        {500, WebRequestResult::ProtocolError, "HTTP/1.1 500 Internal Server Error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        auto request = WebRequest::Get(http.Url("/status/" + std::to_string(c.status)));
        Finish(request);
        EXPECT_EQ(request->result(), c.result);
        EXPECT_EQ(request->error(), c.error);
        EXPECT_EQ(request->responseCode(), c.status);
        EXPECT_EQ(request->text(), c.status == 204 ? "" : "page " + std::to_string(c.status));
    }
}

TEST_F(WebRequestTest, ResultNames) {
    EXPECT_STREQ(Orvel::WebRequestResultName(WebRequestResult::InProgress), "InProgress");
    EXPECT_STREQ(Orvel::WebRequestResultName(WebRequestResult::Success), "Success");
    EXPECT_STREQ(Orvel::WebRequestResultName(WebRequestResult::ConnectionError), "ConnectionError");
    EXPECT_STREQ(Orvel::WebRequestResultName(WebRequestResult::ProtocolError), "ProtocolError");
    EXPECT_STREQ(Orvel::WebRequestResultName(WebRequestResult::DataProcessingError),
                 "DataProcessingError");
}

TEST_F(WebRequestTest, PostSendsBodyWithItsContentType) {
    auto request = WebRequest::Post(http.Url("/echo"), "{\"a\":1}", "application/json");
    Finish(request);
    EXPECT_EQ(request->result(), WebRequestResult::Success);
    EXPECT_EQ(request->text(), "application/json|{\"a\":1}");

    // A request header of the same name wins over the upload's content type.
    auto overridden = WebRequest::Post(http.Url("/echo"), "x", "application/json");
    overridden->SetRequestHeader("Content-Type", "text/csv");
    Finish(overridden);
    EXPECT_EQ(overridden->text(), "text/csv|x");
}

TEST_F(WebRequestTest, MultipartFormCarriesFilePartsAndFields) {
    Orvel::WebForm form;
    // The zero byte checks that the data is handled by length and not as a C string. The empty
    // file name still makes a file part.
    form.AddBinaryData("body", {'P', 'N', 'G', 0, 1}, "", "image/png");
    form.AddField("uid", "7");
    auto request = WebRequest::Post(http.Url("/form"), form);
    // The boundary is part of the header, and the server needs it to split the body.
    EXPECT_EQ(request->GetRequestHeader("Content-Type"),
              "multipart/form-data; boundary=" + form.boundary());
    Finish(request);
    // The expected text contains a zero byte, so its length is given: 5 for "body[", then 1, 9, 1,
    // 3 and 2 make 21. Without it the string would end at that byte.
    EXPECT_EQ(request->result(), WebRequestResult::Success);
    // httplib lists the text fields of a multipart body among its files.
    EXPECT_EQ(request->text(),
              std::string("body[|image/png|PNG\0\1", 21) + "]uid[|text/plain; charset=utf-8|7]");
}

TEST_F(WebRequestTest, FieldOnlyFormIsUrlEncoded) {
    Orvel::WebForm form;
    form.AddField("name", "a b&c=d");
    form.AddField("city", "北京");
    // A form without binary parts takes the shorter encoding: a space becomes a plus sign, & and =
    // are escaped so that they do not split the fields, and other text is escaped as UTF-8 bytes.
    EXPECT_EQ(form.data(), "name=a+b%26c%3Dd&city=%E5%8C%97%E4%BA%AC");
    auto request = WebRequest::Post(http.Url("/form"), form);
    Finish(request);
    // Sent as name then city, but httplib keeps parameters sorted by key, so city is listed first.
    EXPECT_EQ(request->text(), "city=北京;name=a b&c=d;");
}

TEST_F(WebRequestTest, FormNamesCannotWriteHeadersOfTheirOwn) {
    Orvel::WebForm form;
    form.AddBinaryData("a\"\r\nX-Evil: 1", {'x'}, "f\"\r\n.png", "image/png");
    const std::string body = form.data();
    // Quotes and line breaks in names are percent-encoded, so the text stays inside the quoted
    // value and cannot start a header line.
    EXPECT_EQ(body.find("\r\nX-Evil"), std::string::npos);
    EXPECT_NE(body.find("name=\"a%22%0D%0AX-Evil: 1\"; filename=\"f%22%0D%0A.png\""),
              std::string::npos);
}

TEST_F(WebRequestTest, FormBoundaryNeverAppearsInItsParts) {
    Orvel::WebForm form;
    const std::string first = form.boundary();
    form.AddBinaryData("a", {'x'});
    // The value is the closing marker of the current boundary, so the form has to choose another
    // one. A boundary read before the last part was added may therefore be out of date.
    form.AddField("b", "--" + first + "--");
    EXPECT_NE(form.boundary(), first);
    // The closing marker is two dashes, the boundary, two dashes and a line break, the boundary's
    // length plus 6. Finding it first at that distance from the end shows that it occurs nowhere
    // earlier.
    EXPECT_EQ(form.data().find("--" + form.boundary() + "--"),
              form.data().size() - form.boundary().size() - 6);
}

TEST_F(WebRequestTest, HeadReadsHeadersWithoutBody) {
    auto request = WebRequest::Head(http.Url("/body"));
    Finish(request);
    EXPECT_EQ(request->result(), WebRequestResult::Success);
    // The length describes the body a GET would bring, so it is 300,000 although nothing is
    // downloaded.
    EXPECT_EQ(request->GetResponseHeader("Content-Length"), std::to_string(kBody.size()));
    EXPECT_EQ(request->downloadedBytes(), 0u);
}

TEST_F(WebRequestTest, RequestHeadersAreSentAndLineBreaksRefused) {
    auto request = WebRequest::Get(http.Url("/echo-header"));
    request->SetRequestHeader("X-Token", "first");
    request->SetRequestHeader("x-token", "second");  // replaces: names ignore case
    Finish(request);
    EXPECT_EQ(request->text(), "second");

    // An empty name, a colon, a space or a line break would change how the header line is read,
    // and so would a line break or zero byte in the value. The last entry gives its length to keep
    // the zero byte.
    const std::pair<std::string, std::string> bad[] = {
        {"", "v"},         {"X-A:B", "v"},       {"X A", "v"},
        {"X-A\r\nB", "v"}, {"X-A", "v\r\nB: c"}, {"X-A", std::string("v\0w", 3)},
    };
    auto other = WebRequest::Get(http.Url("/echo-header"));
    for (const auto& [name, value] : bad)
        EXPECT_THROW(other->SetRequestHeader(name, value), std::invalid_argument) << name;
}

TEST_F(WebRequestTest, SetUpEndsWithTheSend) {
    auto request = WebRequest::Get(http.Url("/body"));
    request->SendWebRequest();
    // A request object stands for one transfer: once sent, neither a second send nor a change to
    // its settings is accepted, even though no frame has run yet.
    EXPECT_THROW(request->SendWebRequest(), std::logic_error);
    EXPECT_THROW(request->SetRequestHeader("X-A", "b"), std::logic_error);
    EXPECT_THROW(request->SetTimeout(3), std::logic_error);
    EXPECT_THROW(request->DownloadToFile(File("x"), WebFileMode::Replace), std::logic_error);
}

TEST_F(WebRequestTest, TimeOutEndsAnUnansweredRequest) {
    auto request = WebRequest::Get(http.Url("/slow"));
    // One second against a route that sleeps for three, so the limit is reached while no answer
    // has come.
    request->SetTimeout(1);
    Finish(request);
    EXPECT_EQ(request->result(), WebRequestResult::ConnectionError);
    EXPECT_EQ(request->error(), "Request timeout");
}

TEST_F(WebRequestTest, AbortEndsTheRequestAtOnce) {
    auto request = WebRequest::Get(http.Url("/slow"));
    auto operation = request->SendWebRequest();
    // Gives the transfer time to get under way, so that the abort meets a running request.
    Frames(2);
    request->Abort();
    // No frame runs between the abort and this check: the state is final when Abort returns.
    EXPECT_TRUE(request->isDone());
    EXPECT_TRUE(operation.isDone());
    EXPECT_EQ(request->result(), WebRequestResult::ConnectionError);
    EXPECT_EQ(request->error(), "Request aborted");
    request->Abort();  // nothing more
    EXPECT_EQ(request->error(), "Request aborted");
}

// These have in common that no complete response was obtained, whether the address, the scheme,
// the redirects or the connection was at fault. Even a 200 status, as for the cut body, does not
// make it a success.
TEST_F(WebRequestTest, TransportFailuresAreConnectionErrors) {
    const std::string refused = "http://127.0.0.1:" + std::to_string(FreePort()) + "/";
    const std::string urls[] = {
        refused,
        http.Url("/loop"),        // redirects for ever
        http.Url("/to-file"),     // a redirect out of http
        "file:///etc/hostname",   // not http at all
        http.Url("/cut"),         // hangs up half-way
        "http://bad host name/",  // no such address
    };
    for (const std::string& url : urls) {
        SCOPED_TRACE(url);
        auto request = WebRequest::Get(url);
        Finish(request);
        EXPECT_EQ(request->result(), WebRequestResult::ConnectionError);
        EXPECT_FALSE(request->error().empty());
    }
}

TEST_F(WebRequestTest, RedirectAnswersWithTheLastResponseOnly) {
    auto request = WebRequest::Get(http.Url("/moved"));
    Finish(request);
    EXPECT_EQ(request->result(), WebRequestResult::Success);
    EXPECT_EQ(request->text(), kBody);
    // Location belonged to the redirect itself. Headers of earlier responses are dropped, so a
    // lookup cannot mix two answers.
    EXPECT_EQ(request->GetResponseHeader("Location"), std::nullopt);
    EXPECT_EQ(request->GetResponseHeader("X-Answer"), "42");
}

TEST_F(WebRequestTest, FileDownloadReplacesAppendsOrResumes) {
    struct Case {
        const char* name;
        const char* path;
        WebFileMode mode;
        // Empty means that no Range header is sent. The test sets the header itself; the mode
        // decides what happens to the file.
        std::string range;
        std::string expected;
        // True when a resume got the whole body from the start and the file had to be begun again.
        bool restarted;
    };
    // The old file is a true beginning of the body, so resuming at byte 1000 must give the body
    // exactly. Appending the whole body gives 301,000 bytes instead, which is also what an ignored
    // range would leave without a restart.
    const std::string old = kBody.substr(0, 1000);
    const Case cases[] = {
        {"replace", "/body", WebFileMode::Replace, "", kBody, false},
        {"append", "/body", WebFileMode::Append, "", old + kBody, false},
        {"resume", "/range", WebFileMode::Resume, "bytes=1000-", kBody, false},
        {"resume ignored", "/no-range", WebFileMode::Resume, "bytes=1000-", kBody, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = File(c.name);
        Write(file, old);
        auto request = WebRequest::Get(http.Url(c.path));
        request->DownloadToFile(file, c.mode);
        if (!c.range.empty()) request->SetRequestHeader("Range", c.range);
        Finish(request);
        EXPECT_EQ(request->result(), WebRequestResult::Success);
        // The bytes went to the file and are not kept in memory as well.
        EXPECT_TRUE(request->data().empty());
        EXPECT_EQ(request->fileRestarted(), c.restarted);
        // Compared as a bool so that a failure prints the size and not hundreds of thousands of
        // bytes.
        EXPECT_TRUE(Read(file) == c.expected) << "size " << Read(file).size();
    }
}

TEST_F(WebRequestTest, FileDownloadMakesItsFolders) {
    // Neither "a" nor "a/b" exists when the request is sent.
    const std::string file = File("a/b/c.bin");
    auto request = WebRequest::Get(http.Url("/body"));
    request->DownloadToFile(file, WebFileMode::Replace);
    Finish(request);
    EXPECT_EQ(request->result(), WebRequestResult::Success);
    EXPECT_TRUE(Read(file) == kBody);
}

TEST_F(WebRequestTest, ErrorPageNeverReachesTheFile) {
    const std::string file = File("part");
    Write(file, "kept");
    auto request = WebRequest::Get(http.Url("/status/500"));
    request->DownloadToFile(file, WebFileMode::Resume);
    Finish(request);
    EXPECT_EQ(request->result(), WebRequestResult::ProtocolError);
    // The status decides before the body is written, so a partial file can still be resumed after
    // a server error.
    EXPECT_EQ(Read(file), "kept");
}

TEST_F(WebRequestTest, FailedFreshDownloadLeavesNoOlderFile) {
    // A resume from the file's size then starts from 0, instead of appending
    // to bytes of some other file.
    const std::string refused = "http://127.0.0.1:" + std::to_string(FreePort()) + "/";
    // An error status, a refused connection, endless redirects and an abort: different ways to end
    // without having stored anything.
    const std::string urls[] = {http.Url("/status/500"), refused, http.Url("/loop"),
                                http.Url("/slow")};
    for (const std::string& url : urls) {
        SCOPED_TRACE(url);
        const std::string file = File("fresh");
        Write(file, "an older file");
        auto request = WebRequest::Get(url);
        request->DownloadToFile(file, WebFileMode::Replace);
        // Left alone, the slow route would answer in the end, so this case is aborted while it
        // waits.
        if (url.ends_with("/slow")) {
            request->SendWebRequest();
            Frames(2);
            request->Abort();
        } else {
            Finish(request);
        }
        EXPECT_NE(request->result(), WebRequestResult::Success);
        // Replace gives up the old content once the request is sent, even if nothing comes to take
        // its place.
        EXPECT_FALSE(std::filesystem::exists(file));
    }
}

TEST_F(WebRequestTest, OnlyASentReplaceDownloadRemovesWhatIsThere) {
    const std::string file = File("kept");
    Write(file, "kept");
    for (WebFileMode mode : {WebFileMode::Append, WebFileMode::Resume}) {
        auto request = WebRequest::Get(http.Url("/status/500"));
        request->DownloadToFile(file, mode);
        Finish(request);
        EXPECT_EQ(request->result(), WebRequestResult::ProtocolError);
    }
    auto unsent = WebRequest::Get(http.Url("/body"));
    unsent->DownloadToFile(file, WebFileMode::Replace);
    // Replace has been chosen, but the request goes away unsent, so the file must still be there.
    unsent.reset();
    EXPECT_EQ(Read(file), "kept");

    const std::string folder = File("folder");
    std::filesystem::create_directories(folder);
    auto request = WebRequest::Get(http.Url("/status/500"));
    request->DownloadToFile(folder, WebFileMode::Replace);
    Finish(request);
    // Replace clears away a file, not a folder that happens to have the same path.
    EXPECT_TRUE(std::filesystem::is_directory(folder));
}

TEST_F(WebRequestTest, CutDownloadKeepsWhatArrivedAndFails) {
    const std::string file = File("cut");
    auto request = WebRequest::Get(http.Url("/cut"));
    request->DownloadToFile(file, WebFileMode::Replace);
    Finish(request);
    EXPECT_EQ(request->result(), WebRequestResult::ConnectionError);
    const std::string got = Read(file);
    // The part that arrived is kept, and its size matches the reported count, so a later request
    // can resume from the file's size.
    EXPECT_LT(got.size(), kBody.size());
    EXPECT_EQ(got.size(), request->downloadedBytes());
    EXPECT_TRUE(got == kBody.substr(0, got.size()));
}

TEST_F(WebRequestTest, UnwritableFileIsADataProcessingError) {
    const std::string blocker = File("blocker");
    Write(blocker, "a file where a folder should be");
    auto request = WebRequest::Get(http.Url("/body"));
    // A path below a regular file cannot be created, whatever the permissions. The server answers
    // normally, so the failure is one of storing the data, and the message names the file.
    request->DownloadToFile(blocker + "/inside.bin", WebFileMode::Replace);
    Finish(request);
    EXPECT_EQ(request->result(), WebRequestResult::DataProcessingError);
    EXPECT_NE(request->error().find("inside.bin"), std::string::npos);
}

TEST_F(WebRequestTest, AnswerInMemoryIsBoundedButAFileIsNot) {
    auto& manager = Orvel::WebRequestManager::Current();
    // The default is 256 MiB, 268,435,456 bytes; the test lowers it to 1000 to reach the limit
    // with small bodies.
    EXPECT_EQ(manager.maxBodyInMemory(), uint64_t{256} << 20);
    manager.SetMaxBodyInMemory(1000);
    const std::string tooLarge =
        "The answer is larger than the 1000 bytes a request keeps in memory";
    struct Case {
        const char* path;
        WebRequestResult result;
        std::string error;
    };
    // The limit itself is allowed: 1000 bytes pass and 1001 do not. "/endless" announces no
    // length, so the received bytes have to be counted; "/claims" announces 2^40 bytes but sends
    // 10, so there the announced length has to be judged.
    const Case cases[] = {
        {"/bytes/1000", WebRequestResult::Success, ""},
        {"/bytes/1001", WebRequestResult::DataProcessingError, tooLarge},
        {"/endless", WebRequestResult::DataProcessingError, tooLarge},
        {"/claims", WebRequestResult::DataProcessingError, tooLarge},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        auto request = WebRequest::Get(http.Url(c.path));
        Finish(request);
        EXPECT_EQ(request->result(), c.result);
        EXPECT_EQ(request->error(), c.error);
        if (c.result == WebRequestResult::Success) {
            EXPECT_TRUE(request->text() == Pattern(1000));
        } else {
            EXPECT_EQ(request->data().capacity(), 0u);  // what it held is freed
        }
    }

    const std::string file = File("unbounded.bin");
    auto download = WebRequest::Get(http.Url("/body"));
    download->DownloadToFile(file, WebFileMode::Replace);
    Finish(download);
    EXPECT_EQ(download->result(), WebRequestResult::Success);
    // 300,000 bytes pass the lowered limit of 1000, because a download to a file is not held in
    // memory.
    EXPECT_TRUE(Read(file) == kBody);
}

TEST_F(WebRequestTest, LargeBodySpansFramesAndArrivesWhole) {
    // Far more than one frame's share of a loopback link: the transfer is
    // paused and resumed across frames, and no byte may be lost or repeated.
    const std::string big = Pattern(size_t{64} << 20);
    // The handler refers to the local string, so the transfer has to be finished before the test
    // returns.
    http.server().Get("/big", [&big](const httplib::Request&, httplib::Response& res) {
        res.set_content_provider(big.size(), "application/octet-stream",
                                 [&big](size_t offset, size_t length, httplib::DataSink& sink) {
                                     return sink.write(big.data() + offset,
                                                       std::min<size_t>(length, 1 << 20));
                                 });
    });
    const std::string file = File("big.bin");
    auto request = WebRequest::Get(http.Url("/big"));
    request->DownloadToFile(file, WebFileMode::Replace);
    auto operation = request->SendWebRequest();
    int frames = 0;
    ASSERT_TRUE(RunFramesUntil([&] {
        // The condition is checked as frames pass, so the count shows that the transfer took
        // several of them.
        ++frames;
        return operation.isDone();
    }));
    EXPECT_EQ(request->result(), WebRequestResult::Success);
    EXPECT_GT(frames, 3);
    // Equality over the full 64 MiB catches a lost or repeated piece as well as a wrong length.
    EXPECT_TRUE(Read(file) == big);
}

TEST_F(WebRequestTest, ResetAbortsWhatStillRuns) {
    auto request = WebRequest::Get(http.Url("/slow"));
    auto operation = request->SendWebRequest();
    Frames(2);
    Orvel::Engine::Reset();
    // The operation handle outlives the reset and reads as done, so code polling it does not wait
    // for ever.
    EXPECT_TRUE(operation.isDone());
    EXPECT_EQ(request->error(), "Request aborted");
    // Disposing of a request that the reset has already ended must still be possible.
    request->Dispose();
}

TEST_F(WebRequestTest, DroppingARunningRequestStopsIt) {
    auto request = WebRequest::Get(http.Url("/slow"));
    auto operation = request->SendWebRequest();
    Frames(2);
    // This was the last owner: the operation handle does not keep the request alive, but it can
    // still be read and reports done.
    request.reset();
    EXPECT_TRUE(operation.isDone());
    Frames(2);  // nothing left to pump
}

}  // namespace
