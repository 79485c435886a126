// The parts of the update check: reading the feed and fetching it.
#ifndef VANTOR_UPDATE_CHECK_INTERNAL_H
#define VANTOR_UPDATE_CHECK_INTERNAL_H

#include <curl/curl.h>

#include <atomic>
#include <chrono>
#include <string>

namespace vantor_update {

/// One release listed in the feed.
struct Release {
    std::string version;         ///< compared with the program's own
    std::string displayVersion;  ///< shown to the user
    std::string title;
    std::string notes;  ///< plain text
    std::string downloadUrl;
};

/// The newest release of a feed, or why there is none.
struct FeedReading {
    std::string error;  ///< empty when `newest` holds a release
    Release newest;
};

/// The deepest a feed's elements may nest: an appcast needs a handful of
/// levels, and the XML tree frees its nodes recursively.
constexpr int kMostFeedDepth = 64;

/// Whether any element of `document` lies more than `limit` elements deep,
/// counted while streaming, before any tree is built (entities expanded as the
/// tree's parser would).
bool NestsDeeperThan(const std::string& document, int limit);

/// Reads an appcast (RSS 2.0 whose items carry an enclosure with a version).
FeedReading ReadAppcast(const std::string& document);

/// The feed's bytes, or why they could not be had.
struct Fetched {
    std::string error;  ///< empty on success
    std::string body;
};

/// Fetches `url` through `multi`, giving up after `timeout`, past `cap`
/// bytes, or as soon as `abort` is set and the handle woken.
Fetched FetchFeed(const std::string& url, CURLM* multi, const std::atomic<bool>& abort,
                  std::chrono::milliseconds timeout, size_t cap);

/// http or https with a host: the only addresses handed to the browser.
bool IsWebAddress(const std::string& url);

}  // namespace vantor_update

#endif  // VANTOR_UPDATE_CHECK_INTERNAL_H
