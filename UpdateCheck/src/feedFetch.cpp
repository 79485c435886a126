/*
 * Downloads the update feed into memory with libcurl, after checking that its address is one feeds
 * may come from. FetchFeed drives a single transfer on the caller's multi handle until it ends or
 * abort is set, and turns the result into either a body or one error text. Collect gathers the
 * bytes and enforces the size cap. The call blocks, so it belongs on a worker thread; another
 * thread ends it early by setting abort and then waking the multi handle.
 */
#include <arpa/inet.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>

#include "updateCheckInternal.h"

namespace vantor_update {
namespace {

struct UrlParts {
    std::string scheme;
    std::string host;
};

bool SplitUrl(const std::string& url, UrlParts* parts) {
    std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> handle(curl_url(), curl_url_cleanup);
    // The flag lets unfamiliar schemes parse, so RefusalOf can report them as refused and not as
    // malformed.
    if (!handle ||
        curl_url_set(handle.get(), CURLUPART_URL, url.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK)
        return false;
    char* scheme = nullptr;
    if (curl_url_get(handle.get(), CURLUPART_SCHEME, &scheme, 0) != CURLUE_OK)
        return false;
    parts->scheme = scheme;
    curl_free(scheme);
    std::transform(parts->scheme.begin(), parts->scheme.end(), parts->scheme.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    char* host = nullptr;
    // A missing host is no failure: file addresses may have none, and the host then stays empty.
    if (curl_url_get(handle.get(), CURLUPART_HOST, &host, 0) == CURLUE_OK) {
        parts->host = host;
        curl_free(host);
    }
    return true;
}

/// Only a numeric loopback address or the name localhost: a name that merely
/// starts with "127." (127.attacker.example) can point anywhere.
bool IsLoopback(const std::string& host) {
    if (host == "localhost")
        return true;
    in_addr v4{};
    if (inet_pton(AF_INET, host.c_str(), &v4) == 1)
        return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6{};
    // The URL parser keeps the brackets around an IPv6 host, but inet_pton does not accept them.
    return host.size() > 2 && host.front() == '[' && host.back() == ']' &&
           inet_pton(AF_INET6, host.substr(1, host.size() - 2).c_str(), &v6) == 1 &&
           std::memcmp(&v6, &in6addr_loopback, sizeof(v6)) == 0;
}

/// HTTPS anywhere; plain HTTP and local files only for feeds on this machine.
std::string RefusalOf(const std::string& url) {
    UrlParts parts;
    if (!SplitUrl(url, &parts))
        return "The update feed address \"" + url + "\" is not a valid address.";
    if (parts.scheme == "https")
        return "";
    if (parts.scheme == "http" && IsLoopback(parts.host))
        return "";
    if (parts.scheme == "file" && (parts.host.empty() || parts.host == "localhost"))
        return "";
    return "The update feed address \"" + url + "\" is refused: feeds are read over https only.";
}

struct Sink {
    std::string body;
    size_t cap;
    bool tooLarge = false;
};

size_t Collect(char* data, size_t size, size_t count, void* user) {
    Sink* sink = static_cast<Sink*>(user);
    const size_t bytes = size * count;
    // With a cap of 1024 and 1000 bytes held, 24 more fit and 25 do not. The flag is needed
    // because curl itself reports just a write error.
    if (sink->body.size() + bytes > sink->cap) {
        sink->tooLarge = true;
        return CURL_WRITEFUNC_ERROR;
    }
    sink->body.append(data, bytes);
    return bytes;
}

}  // namespace

bool IsWebAddress(const std::string& url) {
    UrlParts parts;
    return SplitUrl(url, &parts) && (parts.scheme == "http" || parts.scheme == "https") &&
           !parts.host.empty();
}

Fetched FetchFeed(const std::string& url, CURLM* multi, const std::atomic<bool>& abort,
                  std::chrono::milliseconds timeout, size_t cap) {
    Fetched fetched;
    fetched.error = RefusalOf(url);
    if (!fetched.error.empty())
        return fetched;

    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> easy(curl_easy_init(), curl_easy_cleanup);
    if (!easy) {
        fetched.error = "Could not start the transfer of the update feed.";
        return fetched;
    }
    Sink sink{std::string(), cap};
    char curlError[CURL_ERROR_SIZE] = "";
    CURL* e = easy.get();
    curl_easy_setopt(e, CURLOPT_URL, url.c_str());
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "https,http,file");
    // RefusalOf sees only the first address; this keeps redirects on https, even those from a
    // local http feed.
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, static_cast<long>(timeout.count()));
    // At most ten seconds of the total go to connecting: 30000 gives 10000, while 5000 stays 5000.
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS,
                     static_cast<long>(std::min<long long>(timeout.count(), 10000)));
    // Acts on a size known in advance; Collect counts the bytes that really arrive.
    curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(cap));
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, Collect);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &sink);
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, curlError);
    // Keeps libcurl from using signals for its timeouts, which does not suit a worker thread.
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_ACCEPT_ENCODING, "");
    // Lets cleanup leave a name lookup behind instead of waiting for it.
    curl_easy_setopt(e, CURLOPT_QUICK_EXIT, 1L);

    if (curl_multi_add_handle(multi, e) != CURLM_OK) {
        fetched.error = "Could not start the transfer of the update feed.";
        return fetched;
    }
    int running = 1;
    while (running > 0 && !abort) {
        if (curl_multi_perform(multi, &running) != CURLM_OK)
            break;
        // Sleeps until there is traffic, a wakeup or one second has passed, then abort is looked
        // at again.
        if (running > 0)
            curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
    }
    // Stays in place when no completion message arrives, so a loop left early counts as a failure.
    CURLcode result = CURLE_ABORTED_BY_CALLBACK;
    int pending = 0;
    while (CURLMsg* message = curl_multi_info_read(multi, &pending)) {
        if (message->msg == CURLMSG_DONE && message->easy_handle == e)
            result = message->data.result;
    }
    // Stays 0 for a file feed, which has no HTTP status and must not fail the 200 to 299 test
    // below.
    long status = 0;
    curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &status);
    // Done after reading the messages, since removal drops those of this handle, and before the
    // easy handle is freed.
    curl_multi_remove_handle(multi, e);

    if (abort) {
        fetched.error = "The check was stopped.";
    } else if (sink.tooLarge || result == CURLE_FILESIZE_EXCEEDED) {
        fetched.error =
            "The update feed is larger than " + std::to_string(cap / 1024) + " KiB; it was not read.";
    } else if (result == CURLE_OPERATION_TIMEDOUT) {
        fetched.error = "The update server did not answer in time.";
    } else if (result != CURLE_OK) {
        fetched.error = std::string("Could not fetch the update feed: ") +
                        (curlError[0] ? curlError : curl_easy_strerror(result)) + ".";
    } else if (status != 0 && (status < 200 || status > 299)) {
        fetched.error = "The update server answered with HTTP status " + std::to_string(status) + ".";
    } else {
        fetched.body = std::move(sink.body);
    }
    return fetched;
}

}  // namespace vantor_update
