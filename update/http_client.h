#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/error.h"

namespace velmora::http {

// A request that failed for a reason none of the kinds below names: a body broken off, a bad
// content encoding, an address refused (not https), too many redirections, an unreadable CA file.
class HttpError : public Error {
public:
    using Error::Error;
};

// No connection could be made: name resolution, refusal, the TLS handshake, the certificate
// check, a proxy, or the time allowed for connecting.
class ConnectionError : public HttpError {
public:
    using HttpError::HttpError;
};

// The reply did not come within the time allowed for a wait for data.
class TimeoutError : public HttpError {
public:
    using HttpError::HttpError;
};

// The server answered with an HTTP error status. The requests below leave the status to their
// caller and never raise it; it is here so that callers tell all four kinds apart.
class StatusError : public HttpError {
public:
    using HttpError::HttpError;
};

// Form fields in their order; sent as application/x-www-form-urlencoded.
using Form = std::vector<std::pair<std::string, std::string>>;

// The body of a form: name=value pairs joined by "&", each percent-encoded as HTML forms are
// (letters, digits and "-._~" as they are, a blank as "+", every other byte as %XX).
std::string form_encode(const Form& form);

// Limits of one request; an absent limit waits for ever.
struct Timeouts {
    std::optional<std::chrono::milliseconds> connect;
    // The longest wait for data once connected.
    std::optional<std::chrono::milliseconds> read;
};

struct Reply {
    long status = 0;
    std::string body;
};

// Receives a streamed reply.
class BodySink {
public:
    virtual ~BodySink() = default;
    // The last reply's status and its Content-Length value (trimmed, unchecked), once its headers
    // are complete. Returning false ends the transfer there, which is no error.
    virtual bool reply(long status, const std::optional<std::string>& content_length) = 0;
    // The next piece of the body, decoded of any content encoding the request accepted (the GET
    // accepts only the identity); at most piece_size bytes.
    virtual void piece(std::string_view bytes) = 0;

    static constexpr std::size_t piece_size = 8192;
};

// HTTPS only, for the address and every redirection; the server's certificate is always checked
// against the CA file the client was made with. Every request has a connection of its own.
// Failures are thrown as the error kinds above; an error thrown by a sink passes unchanged. A body
// that only the connection's end frames (HTTP/1.x without Content-Length or chunks) counts as
// complete only when the server ended the connection with TLS's closing message; otherwise it
// may be cut off and the request fails with an HttpError.
class HttpClient {
public:
    virtual ~HttpClient() = default;
    // POSTs the form and gives the reply's status and body, whatever the status. The body is
    // taken decoded of any content encoding, up to max_reply_size bytes; a longer one fails the
    // request as an HttpError once it passes the bound.
    virtual Reply post_form(const std::string& url, const Form& form, const Timeouts& timeouts) = 0;
    // GETs the address without a time-out, following up to 30 redirections, and hands the last
    // reply to the sink. It asks for the identity coding by name (Accept-Encoding: identity); a reply
    // whose body comes encoded all the same (a content or transfer coding other than chunked) is
    // an HttpError once the sink has accepted the reply.
    virtual void get(const std::string& url, BodySink& sink) = 0;

    // Far above any reply of the service.
    static constexpr std::size_t max_reply_size = std::size_t{1} << 20;
};

// The client over libcurl and OpenSSL. Made once, on the main thread, before any request.
std::unique_ptr<HttpClient> make_http_client(std::filesystem::path ca_file);

}  // namespace velmora::http
