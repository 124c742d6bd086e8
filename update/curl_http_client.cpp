// The one place that knows libcurl.
#include <curl/curl.h>
#include <openssl/ssl.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <exception>
#include <memory>
#include <mutex>
#include <string>

#include "update/http_client.h"

namespace velmora::http {
namespace {

using Easy = std::unique_ptr<CURL, decltype(&curl_easy_cleanup)>;
using HeaderList = std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)>;

constexpr long max_redirections = 30;

bool starts_with_nocase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) ==
                      std::tolower(static_cast<unsigned char>(b));
           });
}

std::string_view trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() &&
           (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n'))
        text.remove_suffix(1);
    return text;
}

bool equal_nocase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && starts_with_nocase(a, b);
}

// Whether any item of a comma-separated header value matches.
template <typename Matches>
bool any_item(std::string_view list, Matches matches) {
    while (true) {
        const auto comma = list.find(',');
        if (matches(trim(list.substr(0, comma)))) return true;
        if (comma == std::string_view::npos) return false;
        list.remove_prefix(comma + 1);
    }
}

// A header that came more than once counts as one list.
std::string append_field(const std::optional<std::string>& earlier, std::string_view value) {
    return earlier ? *earlier + "," + std::string(value) : std::string(value);
}

// What the callbacks of one transfer share with the code that runs it.
struct Transfer {
    BodySink* sink = nullptr;
    bool follows_redirections = false;

    // The header block being read.
    long status = 0;
    std::optional<std::string> content_length;
    bool has_location = false;
    bool http1 = false;  // HTTP/1.x, where a body may be framed by the connection's end alone
    std::optional<std::string> transfer_encoding;
    std::optional<std::string> content_encoding;
    // Encoded bodies are refused: the caller asked for none.
    bool refuses_encodings = false;
    // Set by OpenSSL's message callback when the server's TLS closing message arrived.
    bool close_notify = false;

    // The longest wait for data once connected, and when data last came.
    std::optional<std::chrono::steady_clock::duration> read_limit;
    std::optional<std::chrono::steady_clock::time_point> last_data;
    curl_off_t received = -1;
    curl_off_t sent = -1;
    bool timed_out = false;
    CURL* easy = nullptr;

    bool reply_started = false;  // a status line arrived
    bool announced = false;      // the last reply was handed to the sink
    bool stopped = false;        // the sink wanted no more
    std::exception_ptr error;    // thrown by the sink, thrown again after the transfer

    // Hands the last reply's headers to the sink; false ends the transfer.
    bool announce() {
        announced = true;
        try {
            if (!sink->reply(status, content_length)) stopped = true;
            // Checked once the sink has seen the status, so that an error status stays one.
            if (!stopped && refuses_encodings && encoded())
                throw HttpError(
                    "the HTTPS request failed: the reply encodes its body though no encoding was asked for");
        } catch (...) {
            error = std::current_exception();
        }
        return !stopped && !error;
    }

    bool chunked() const {
        return transfer_encoding && any_item(*transfer_encoding, [](std::string_view item) {
                   return equal_nocase(item, "chunked");
               });
    }

    // A coding other than chunked or identity in either header.
    bool encoded() const {
        const auto other_coding = [](const std::optional<std::string>& list, std::string_view allowed) {
            return list && any_item(*list, [&](std::string_view item) {
                       return !item.empty() && !equal_nocase(item, allowed) &&
                              !equal_nocase(item, "identity");
                   });
        };
        return other_coding(content_encoding, "identity") || other_coding(transfer_encoding, "chunked");
    }

    // A body whose only end is the connection's end: HTTP/1.x with neither a length nor chunks
    // (a transfer coding other than chunked makes libcurl ignore the length, too).
    bool framed_by_close() const {
        if (!http1 || (status >= 100 && status < 200) || status == 204 || status == 304) return false;
        if (chunked()) return false;
        return !content_length || transfer_encoding;
    }

    void data_arrived() { last_data = std::chrono::steady_clock::now(); }

    // Called about once a second while nothing moves; false ends the transfer as timed out.
    bool still_waiting(curl_off_t received_now, curl_off_t sent_now) {
        if (!read_limit) return true;
        const auto now = std::chrono::steady_clock::now();
        if (!last_data) {
            // The wait for data starts once the connection stands; connecting has its own limit.
            curl_off_t tls_done = 0;
            if (curl_easy_getinfo(easy, CURLINFO_APPCONNECT_TIME_T, &tls_done) == CURLE_OK && tls_done > 0)
                last_data = now;
            return true;
        }
        if (received_now != received || sent_now != sent) {
            received = received_now;
            sent = sent_now;
            last_data = now;
            return true;
        }
        if (now - *last_data <= *read_limit) return true;
        timed_out = true;
        return false;
    }

    // One header line, as libcurl hands them over: status line, fields, blank line.
    bool header_line(std::string_view line) {
        data_arrived();
        if (announced) return true;  // trailers of a chunked body
        if (starts_with_nocase(line, "HTTP/")) {
            reply_started = true;
            const auto blank = line.find(' ');
            status = blank == std::string_view::npos
                         ? 0
                         : std::atol(std::string(line.substr(blank + 1, 3)).c_str());
            http1 = starts_with_nocase(line, "HTTP/1.");
            content_length.reset();
            transfer_encoding.reset();
            content_encoding.reset();
            has_location = false;
            // Each reply of a redirection comes on a connection of its own.
            close_notify = false;
            return true;
        }
        if (trim(line).empty()) {
            if (status >= 100 && status < 200) return true;  // an interim reply; the real one follows
            // libcurl follows every 3xx reply that names a Location.
            if (follows_redirections && status >= 300 && status < 400 && has_location) return true;
            return announce();
        }
        const auto colon = line.find(':');
        if (colon == std::string_view::npos) return true;
        const auto name = trim(line.substr(0, colon));
        if (equal_nocase(name, "content-length"))
            content_length = std::string(trim(line.substr(colon + 1)));
        else if (equal_nocase(name, "location"))
            has_location = true;
        else if (equal_nocase(name, "transfer-encoding"))
            transfer_encoding = append_field(transfer_encoding, trim(line.substr(colon + 1)));
        else if (equal_nocase(name, "content-encoding"))
            content_encoding = append_field(content_encoding, trim(line.substr(colon + 1)));
        return true;
    }

    bool body_bytes(std::string_view bytes) {
        data_arrived();
        if (!announced && !announce()) return false;
        try {
            while (!bytes.empty()) {
                const auto size = std::min(bytes.size(), BodySink::piece_size);
                sink->piece(bytes.substr(0, size));
                bytes.remove_prefix(size);
            }
        } catch (...) {
            error = std::current_exception();
            return false;
        }
        return true;
    }
};

size_t on_header(char* buffer, size_t size, size_t count, void* user) {
    const size_t total = size * count;
    return static_cast<Transfer*>(user)->header_line(std::string_view(buffer, total)) ? total : 0;
}

size_t on_body(char* buffer, size_t size, size_t count, void* user) {
    const size_t total = size * count;
    return static_cast<Transfer*>(user)->body_bytes(std::string_view(buffer, total)) ? total : 0;
}

int on_progress(void* user, curl_off_t, curl_off_t received, curl_off_t, curl_off_t sent) {
    return static_cast<Transfer*>(user)->still_waiting(received, sent) ? 0 : 1;
}

// Notes the server's TLS closing message. libcurl 7.88 hands OpenSSL a connection whose end
// OpenSSL cannot tell from a clean one, so a body cut by the network reads as complete unless the
// closing message is looked for here.
void on_tls_message(int write_p, int, int content_type, const void* buf, size_t len, SSL*, void* arg) {
    const auto* bytes = static_cast<const unsigned char*>(buf);
    if (write_p == 0 && content_type == SSL3_RT_ALERT && len == 2 && bytes[1] == SSL_AD_CLOSE_NOTIFY)
        static_cast<Transfer*>(arg)->close_notify = true;
}

// libcurl makes an SSL_CTX for each connection and lets us add to it before the handshake.
CURLcode on_ssl_context(CURL*, void* ssl_ctx, void* user) {
    auto* context = static_cast<SSL_CTX*>(ssl_ctx);
    SSL_CTX_set_msg_callback(context, &on_tls_message);
    SSL_CTX_set_msg_callback_arg(context, user);
    return CURLE_OK;
}

// Collects a whole reply, for the form POST, up to max_reply_size decoded bytes.
class CollectingSink final : public BodySink {
public:
    explicit CollectingSink(Reply& reply) : reply_(reply) {}
    bool reply(long status, const std::optional<std::string>&) override {
        reply_.status = status;
        return true;
    }
    void piece(std::string_view bytes) override {
        constexpr std::size_t limit = HttpClient::max_reply_size;
        if (bytes.size() > limit - reply_.body.size())
            throw HttpError("the HTTPS request failed: the reply is larger than " + std::to_string(limit) +
                            " bytes");
        reply_.body.append(bytes);
    }

private:
    Reply& reply_;
};

bool connected(CURL* easy) {
    curl_off_t tls_done = 0;
    return curl_easy_getinfo(easy, CURLINFO_APPCONNECT_TIME_T, &tls_done) == CURLE_OK && tls_done > 0;
}

[[noreturn]] void throw_failure(CURLcode code, const char* detail, const Transfer& transfer, CURL* easy) {
    const std::string text =
        std::string("the HTTPS request failed: ") + (*detail != '\0' ? detail : curl_easy_strerror(code));
    switch (code) {
        case CURLE_COULDNT_RESOLVE_PROXY:
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_CONNECT:
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CIPHER:
        case CURLE_SSL_ISSUER_ERROR:
        case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
        case CURLE_SSL_INVALIDCERTSTATUS:
        case CURLE_USE_SSL_FAILED:
        case CURLE_PROXY:
            throw ConnectionError(text);
        case CURLE_OPERATION_TIMEDOUT:
            if (connected(easy)) throw TimeoutError(text);
            throw ConnectionError(text);
        case CURLE_SEND_ERROR:
        case CURLE_RECV_ERROR:
        case CURLE_GOT_NOTHING:
            // Broken before any reply came: the connection failed; after it: the body broke.
            if (!transfer.reply_started) throw ConnectionError(text);
            throw HttpError(text);
        default:
            throw HttpError(text);
    }
}

class CurlHttpClient final : public HttpClient {
public:
    explicit CurlHttpClient(std::filesystem::path ca_file) : ca_file_(std::move(ca_file)) {}

    Reply post_form(const std::string& url, const Form& form, const Timeouts& timeouts) override {
        Reply reply;
        CollectingSink sink(reply);
        const std::string body = form_encode(form);
        perform(url, sink, false, timeouts, &body);
        return reply;
    }

    void get(const std::string& url, BodySink& sink) override {
        perform(url, sink, true, Timeouts{}, nullptr);
    }

private:
    // The form POST collects a bounded reply, so it may take it compressed; the GET streams a
    // file that no encoding makes smaller, so it asks for the identity and refuses an encoded body.
    void perform(const std::string& url, BodySink& sink, bool follow, const Timeouts& timeouts,
                 const std::string* post_body) {
        // Only https, checked here as well, so that libcurl never guesses a scheme.
        if (!starts_with_nocase(url, "https://"))
            throw HttpError("the HTTPS request was refused: the address is not an https address");

        Easy easy(curl_easy_init(), &curl_easy_cleanup);
        if (!easy) throw HttpError("the HTTPS request could not be prepared");
        Transfer transfer;
        transfer.sink = &sink;
        transfer.follows_redirections = follow;
        transfer.refuses_encodings = post_body == nullptr;
        char detail[CURL_ERROR_SIZE] = "";
        HeaderList headers(nullptr, &curl_slist_free_all);
        const std::string ca = ca_file_.string();

        CURL* e = easy.get();
        // Never CURLOPT_VERBOSE: a transfer's trace would show the form with the credentials.
        bool ok = curl_easy_setopt(e, CURLOPT_URL, url.c_str()) == CURLE_OK &&
                  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "https") == CURLE_OK &&
                  curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "https") == CURLE_OK &&
                  curl_easy_setopt(e, CURLOPT_CAINFO, ca.c_str()) == CURLE_OK &&
                  curl_easy_setopt(e, CURLOPT_CAPATH, nullptr) == CURLE_OK &&
                  curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L) == CURLE_OK &&
                  curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L) == CURLE_OK &&
                  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L) == CURLE_OK &&
                  curl_easy_setopt(e, CURLOPT_FORBID_REUSE, 1L) == CURLE_OK &&
                  curl_easy_setopt(e, CURLOPT_ACCEPT_ENCODING, post_body ? "" : nullptr) == CURLE_OK &&
                  curl_easy_setopt(e, CURLOPT_SSL_CTX_FUNCTION, &on_ssl_context) == CURLE_OK &&
                  curl_easy_setopt(e, CURLOPT_SSL_CTX_DATA, &transfer) == CURLE_OK &&
                  curl_easy_setopt(e, CURLOPT_ERRORBUFFER, detail) == CURLE_OK &&
                  curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &on_header) == CURLE_OK &&
                  curl_easy_setopt(e, CURLOPT_HEADERDATA, &transfer) == CURLE_OK &&
                  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &on_body) == CURLE_OK &&
                  curl_easy_setopt(e, CURLOPT_WRITEDATA, &transfer) == CURLE_OK &&
                  curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, follow ? 1L : 0L) == CURLE_OK &&
                  curl_easy_setopt(e, CURLOPT_MAXREDIRS, max_redirections) == CURLE_OK &&
                  // Fewer, larger reads from the connection; the sink still gets pieces of 8192.
                  curl_easy_setopt(e, CURLOPT_BUFFERSIZE, 64L * 1024) == CURLE_OK;
        // Without a limit the connection may take as long as the system lets it.
        const long connect_ms = timeouts.connect ? static_cast<long>(timeouts.connect->count()) : LONG_MAX;
        ok = ok && curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, connect_ms) == CURLE_OK;
        if (timeouts.read) {
            // libcurl has no limit for one wait: its progress calls, about one a second when
            // nothing moves, watch the time since data last came.
            transfer.read_limit = *timeouts.read;
            transfer.easy = e;
            ok = ok && curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, &on_progress) == CURLE_OK &&
                 curl_easy_setopt(e, CURLOPT_XFERINFODATA, &transfer) == CURLE_OK &&
                 curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L) == CURLE_OK;
        }
        // The GET names the identity coding: without Accept-Encoding a server may pick any coding,
        // while with it an encoded body is the server's fault.
        headers.reset(curl_slist_append(nullptr, post_body ? "Content-Type: application/x-www-form-urlencoded"
                                                           : "Accept-Encoding: identity"));
        ok = ok && headers && curl_easy_setopt(e, CURLOPT_HTTPHEADER, headers.get()) == CURLE_OK;
        if (post_body) {
            ok = ok &&
                 curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE,
                                  static_cast<curl_off_t>(post_body->size())) == CURLE_OK &&
                 curl_easy_setopt(e, CURLOPT_COPYPOSTFIELDS, post_body->c_str()) == CURLE_OK;
        }
        if (!ok) throw HttpError("the HTTPS request could not be prepared");

        const CURLcode code = curl_easy_perform(e);
        if (transfer.error) std::rethrow_exception(transfer.error);
        if (transfer.stopped) return;
        if (transfer.timed_out)
            throw TimeoutError("the HTTPS request failed: no data came within the time allowed");
        if (code == CURLE_SSL_CACERT_BADFILE)
            throw HttpError("the HTTPS request failed: the CA file " + ca + " cannot be read");
        if (code != CURLE_OK) throw_failure(code, detail, transfer, e);
        if (!transfer.announced) throw HttpError("the HTTPS request failed: the server sent no reply");
        if (transfer.framed_by_close() && !transfer.close_notify)
            throw HttpError(
                "the HTTPS request failed: the reply, framed by the connection's end alone, ended without "
                "TLS's "
                "closing message and may be cut off");
    }

    std::filesystem::path ca_file_;
};

}  // namespace

std::unique_ptr<HttpClient> make_http_client(std::filesystem::path ca_file) {
    static std::once_flag once;
    static CURLcode init = CURLE_OK;
    std::call_once(once, [] { init = curl_global_init(CURL_GLOBAL_DEFAULT); });
    if (init != CURLE_OK) throw HttpError("libcurl could not be initialised");
    return std::make_unique<CurlHttpClient>(std::move(ca_file));
}

}  // namespace velmora::http
