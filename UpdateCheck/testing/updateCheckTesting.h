// What tests need beyond the four calls: the transfer limits, a stand-in for
// the browser, whether a check runs, and the version order.
#ifndef VANTOR_UPDATE_CHECK_TESTING_H
#define VANTOR_UPDATE_CHECK_TESTING_H

#include <wx/string.h>

#include <chrono>
#include <functional>
#include <string>

#include "updateCheck.h"

namespace vantor_update {

/// Longest a whole feed transfer may take (30 s unless changed).
void setTransferTimeout(std::chrono::milliseconds timeout);
/// Largest feed read, in bytes (1 MiB).
size_t maxFeedSize();
/// Replaces the browser that opens a download page; null restores it.
void setBrowser(std::function<bool(const wxString& url)> open);
/// True while a check is fetching or its outcome waits to be shown.
bool checkInProgress();
/// Negative, zero or positive as version a is older than, the same as or
/// newer than b ("1.10" > "1.9", "1.0" == "1.0.0", "1.0b1" < "1.0").
int compareVersions(const std::string& a, const std::string& b);
/// The program's own version, which the feed is compared with.
std::string ownVersion();

}  // namespace vantor_update

#endif  // VANTOR_UPDATE_CHECK_TESTING_H
