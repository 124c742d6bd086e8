// The HTTP layer against a real HTTPS server on loopback with a test CA made at test time.
#include "update/http_client.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "tests/support/https_server.h"

namespace velmora::http {
namespace {

using namespace std::chrono_literals;

// Keeps what a streamed GET handed over.
struct RecordingSink : BodySink {
    std::vector<std::pair<long, std::optional<std::string>>> replies;
    std::vector<std::size_t> pieces;
    std::string body;
    bool accept = true;

    bool reply(long status, const std::optional<std::string>& content_length) override {
        replies.emplace_back(status, content_length);
        return accept;
    }
    void piece(std::string_view bytes) override {
        pieces.push_back(bytes.size());
        body.append(bytes);
    }
};

std::string pattern(std::size_t n) {
    std::string out(n, '\0');
    for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<char>(((i % 251) * 7 + 3) % 251);
    return out;
}

class HttpClientTest : public ::testing::Test {
protected:
    testing::HttpsServer server;
    std::unique_ptr<HttpClient> client = make_http_client(server.ca_file());
};

// Which kind of error each failure is; "other" is HttpError and none of the three kinds.
enum class Kind { connection, timeout, other };

Kind kind_of(const std::function<void()>& request) {
    try {
        request();
    } catch (const ConnectionError&) {
        return Kind::connection;
    } catch (const TimeoutError&) {
        return Kind::timeout;
    } catch (const StatusError&) {
        ADD_FAILURE() << "no request raises an HTTP error status";
    } catch (const HttpError&) {
        return Kind::other;
    }
    ADD_FAILURE() << "the request did not fail";
    return Kind::other;
}

TEST(FormEncode, EncodesFieldsInOrderAsHtmlFormsDo) {
    EXPECT_EQ(form_encode({}), "");
    EXPECT_EQ(form_encode({{"action", "check"}, {"product_key", "Ab-_9"}, {"api_key", "x"}}),
              "action=check&product_key=Ab-_9&api_key=x");
    EXPECT_EQ(form_encode({{"k", "a+b/c=d&e f~.%\xC3\xA9"}}), "k=a%2Bb%2Fc%3Dd%26e+f~.%25%C3%A9");
    EXPECT_EQ(form_encode({{"a b", ""}, {"", "="}}), "a+b=&=%3D");
}

TEST_F(HttpClientTest, PostSendsTheFormAndGivesStatusAndBodyWhateverTheStatus) {
    server.set_reply("/api/update/", 500, "<html>oops</html>");
    const Reply reply = client->post_form(server.url("/api/update/"), {{"action", "check"}, {"k", "a&b c"}}, {});
    EXPECT_EQ(reply.status, 500);
    EXPECT_EQ(reply.body, "<html>oops</html>");

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0]["method"], "POST");
    EXPECT_EQ(requests[0]["path"], "/api/update/");
    EXPECT_EQ(requests[0]["body"], "action=check&k=a%26b+c");
    std::map<std::string, std::string> headers;
    for (const auto& h : requests[0]["headers"]) headers[h[0].get<std::string>()] = h[1].get<std::string>();
    EXPECT_EQ(headers["Content-Type"], "application/x-www-form-urlencoded");
    EXPECT_EQ(headers.count("User-Agent"), 0u);
}

TEST_F(HttpClientTest, PostDoesNotFollowRedirections) {
    const Reply reply = client->post_form(server.url("/redirect/0"), {{"a", "b"}}, {});
    EXPECT_EQ(reply.status, 302);
    EXPECT_EQ(server.requests().size(), 1u);
}

TEST_F(HttpClientTest, GetHandsTheLastReplyAndItsBodyInPiecesOfAtMost8192Bytes) {
    struct Case {
        std::string path;
        long status;
        std::optional<std::string> content_length;
        std::string body;
    };
    const Case cases[] = {
        {"/bytes/11", 200, "11", pattern(11)},
        {"/bytes/0", 200, "0", ""},
        {"/chunks/100000/30000", 200, "100000", pattern(100000)},
        {"/status/404", 404, "10", "status 404"},
        {"/status/204", 204, std::nullopt, ""},
        {"/status/206", 206, "10", "status 206"},
        {"/redirect/29", 200, "100", pattern(100)},  // 30 redirections
        {"/nolength/5000", 200, std::nullopt, pattern(5000)},
        {"/length/0/0", 200, "0", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        RecordingSink sink;
        client->get(server.url(c.path), sink);
        ASSERT_EQ(sink.replies.size(), 1u);
        EXPECT_EQ(sink.replies[0].first, c.status);
        EXPECT_EQ(sink.replies[0].second, c.content_length);
        EXPECT_TRUE(sink.body == c.body) << sink.body.size() << " bytes";
        EXPECT_TRUE(std::all_of(sink.pieces.begin(), sink.pieces.end(),
                                [](std::size_t n) { return n > 0 && n <= BodySink::piece_size; }));
    }
}

// The archive does not shrink when compressed: the GET asks for no encoding, so that no server
// can turn a small reply into a large file. The form POST takes compressed replies.
// The download names the identity coding, so that a server may not pick another; it sends no
// header beyond that and the two libcurl always sends. The form takes compressed replies.
TEST_F(HttpClientTest, GetAsksForTheIdentityCodingByNameWhilePostAcceptsCompression) {
    RecordingSink sink;
    client->get(server.url("/redirect/1"), sink);
    client->post_form(server.url("/bytes/1"), {{"a", "b"}}, {});
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 4u);
    for (std::size_t i = 0; i < 3; ++i) {  // the address and those it redirects to
        std::map<std::string, std::string> headers;
        for (const auto& h : requests[i]["headers"])
            headers[h[0].get<std::string>()] = h[1].get<std::string>();
        EXPECT_EQ(headers,
                  (std::map<std::string, std::string>{
                      {"Host", headers["Host"]}, {"Accept", "*/*"}, {"Accept-Encoding", "identity"}}))
            << requests[i]["path"];
    }
    std::map<std::string, std::string> post_headers;
    for (const auto& h : requests[3]["headers"])
        post_headers[h[0].get<std::string>()] = h[1].get<std::string>();
    EXPECT_NE(post_headers["Accept-Encoding"].find("gzip"), std::string::npos);
}

// The form's reply is collected whole, so its size is bounded, counted after decoding: a reply of
// a megabyte that unpacks to a gigabyte is refused as soon as it passes the bound.
TEST_F(HttpClientTest, PostReplyIsBoundedInDecodedBytes) {
    const std::size_t limit = HttpClient::max_reply_size;
    struct Case {
        std::string name;
        nlohmann::json reply;
        bool refused;
    };
    const Case cases[] = {
        {"at the bound", {{"body", "{}"}, {"pad", limit - 2}}, false},
        {"one byte over", {{"body", "{}"}, {"pad", limit - 1}}, true},
        {"compressed, at the bound", {{"body", "{}"}, {"pad", limit - 2}, {"encoding", "gzip"}}, false},
        {"compressed gigabyte", {{"body", "{}"}, {"pad", 1 << 30}, {"encoding", "gzip"}, {"framing", "chunked"}},
         true},
        {"gigabyte as a transfer coding", {{"body", "{}"}, {"pad", 1 << 30}, {"encoding", "transfer-gzip"}}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.set_reply("/api/update/", c.reply);
        if (c.refused) {
            EXPECT_EQ(kind_of([&] { client->post_form(server.url("/api/update/"), {{"a", "b"}}, {}); }), Kind::other);
        } else {
            const Reply reply = client->post_form(server.url("/api/update/"), {{"a", "b"}}, {});
            EXPECT_EQ(reply.body.size(), limit);
            EXPECT_EQ(reply.body.substr(0, 2), "{}");
        }
    }
}

// A body whose only end is the connection's end is complete only when the server said so with
// TLS's closing message; TCP's end alone is what a cut connection looks like.
TEST_F(HttpClientTest, BodyFramedByTheConnectionsEndNeedsTlsClosingMessage) {
    testing::write_file(server.folder() / "body.bin", pattern(70000));
    struct Case {
        std::string name;
        std::string framing;
        bool complete;
    };
    const Case cases[] = {
        {"closing message", "close", true},
        {"cut", "cut", false},
        {"chunked", "chunked", true},
        {"length", "length", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.set_reply("/body", {{"file", "body.bin"}, {"framing", c.framing}});
        RecordingSink sink;
        if (c.complete) {
            EXPECT_NO_THROW(client->get(server.url("/body"), sink));
            EXPECT_TRUE(sink.body == pattern(70000));
        } else {
            EXPECT_EQ(kind_of([&] { client->get(server.url("/body"), sink); }), Kind::other);
            EXPECT_EQ(sink.replies.size(), 1u);
        }
    }
    // The form's reply is held to the same rule.
    server.set_reply("/api/update/", {{"body", "{\"status\": \"OK\"}"}, {"framing", "cut"}});
    EXPECT_EQ(kind_of([&] { client->post_form(server.url("/api/update/"), {{"a", "b"}}, {}); }), Kind::other);
    server.set_reply("/api/update/", {{"body", "{\"status\": \"OK\"}"}, {"framing", "close"}});
    EXPECT_EQ(client->post_form(server.url("/api/update/"), {{"a", "b"}}, {}).body, "{\"status\": \"OK\"}");
}

TEST_F(HttpClientTest, SinkThatDeclinesTheReplyEndsTheTransferWithoutError) {
    RecordingSink sink;
    sink.accept = false;
    EXPECT_NO_THROW(client->get(server.url("/bytes/100000"), sink));
    EXPECT_EQ(sink.replies.size(), 1u);
    EXPECT_TRUE(sink.pieces.empty());
}

TEST_F(HttpClientTest, ErrorOfTheSinkPassesUnchanged) {
    struct Failing : RecordingSink {
        void piece(std::string_view) override { throw std::logic_error("disk full"); }
    } sink;
    EXPECT_THROW(client->get(server.url("/bytes/100"), sink), std::logic_error);
}

TEST_F(HttpClientTest, FailuresAreTheirKindsAndNothingButHttpsGoesOut) {
    struct Case {
        std::string name;
        std::string url;
        Kind kind;
        bool reply_seen;
    };
    const std::string refused = "https://127.0.0.1:" + std::to_string(server.port("refused")) + "/bytes/1";
    const Case cases[] = {
        {"refused", refused, Kind::connection, false},
        {"untrusted CA", server.url("/bytes/1", "impostor"), Kind::connection, false},
        {"certificate for another name", server.url("/bytes/1", "wrongname"), Kind::connection, false},
        {"plain http", "http://127.0.0.1:" + std::to_string(server.port("plain")) + "/bytes/1", Kind::other, false},
        {"no scheme", "127.0.0.1:" + std::to_string(server.port()) + "/bytes/1", Kind::other, false},
        {"file", "file:///etc/passwd", Kind::other, false},
        {"redirect to plain http", server.url("/redirect-to/plain/bytes/1"), Kind::other, false},
        {"31 redirections", server.url("/redirect/30"), Kind::other, false},
        {"body broken off", server.url("/break/5000"), Kind::other, true},
        {"Content-Length beyond the body", server.url("/length/200/100"), Kind::other, true},
        {"body framed by the connection's end, cut", server.url("/cut/5000"), Kind::other, true},
        {"content coding on the GET", server.url("/gzip/50000"), Kind::other, true},
        {"transfer coding on the GET", server.url("/transfer-coded"), Kind::other, true},
    };
    server.set_reply("/transfer-coded", {{"body", std::string(1000, 'a')}, {"encoding", "transfer-gzip"}});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingSink sink;
        EXPECT_EQ(kind_of([&] { client->get(c.url, sink); }), c.kind);
        EXPECT_EQ(!sink.replies.empty(), c.reply_seen);
    }
    // Nothing reached the plain port, neither directly nor through the redirection.
    for (const auto& request : server.requests()) EXPECT_NE(request["port"], "plain");
}

TEST_F(HttpClientTest, ServerCertificateFromAnotherCaIsRefused) {
    // The client trusts only the second CA; the server's certificate comes from the first.
    const auto untrusting = make_http_client(server.untrusted_ca_file());
    EXPECT_EQ(kind_of([&] { untrusting->post_form(server.url("/api/update/"), {{"a", "b"}}, {}); }), Kind::connection);
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(HttpClientTest, MissingCaFileIsNoConnectionFailure) {
    const auto lost = make_http_client(server.folder() / "no-such-ca.pem");
    EXPECT_EQ(kind_of([&] { lost->post_form(server.url("/api/update/"), {{"a", "b"}}, {}); }), Kind::other);
}

TEST_F(HttpClientTest, StalledReplyIsATimeoutWhenAReadLimitIsSet) {
    EXPECT_EQ(kind_of([&] { client->post_form(server.url("/stall-headers"), {{"a", "b"}}, {2s, 1s}); }),
              Kind::timeout);
    EXPECT_EQ(kind_of([&] { client->post_form(server.url("/stall/100"), {{"a", "b"}}, {2s, 1s}); }), Kind::timeout);
}

TEST_F(HttpClientTest, ErrorTextsNeverCarryTheForm) {
    const std::string secret = "Gt5Gv3zCAc_tYRYrJrSHn4kNdWOGPJJKce7h7Po1pAo";
    const std::string refused = "https://127.0.0.1:" + std::to_string(server.port("refused")) + "/";
    for (const auto& url : {refused, server.url("/", "impostor"), server.url("/stall-headers")}) {
        try {
            client->post_form(url, {{"api_key", secret}}, {2s, 1s});
            ADD_FAILURE() << url;
        } catch (const HttpError& e) {
            EXPECT_EQ(std::string(e.what()).find(secret), std::string::npos) << e.what();
        }
    }
}

}  // namespace
}  // namespace velmora::http
