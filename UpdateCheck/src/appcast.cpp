/*
 * Reads an appcast into the newest release usable on Linux, and orders version strings.
 * ReadAppcast checks the nesting depth, parses the XML, then walks the channel's items, skips the
 * unusable ones and keeps the highest by compareVersions. The result carries either an error text
 * or a release, so callers must test the error before using the release.
 */
#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/xml/xml.h>

#include <cctype>
#include <vector>

#include "updateCheckInternal.h"
#include "updateCheckTesting.h"

namespace vantor_update {
namespace {

std::vector<std::string> VersionTokens(const std::string& version) {
    std::vector<std::string> tokens;
    size_t i = 0;
    while (i < version.size()) {
        const unsigned char c = version[i];
        // Runs of digits and runs of letters become tokens, and other characters only separate
        // them: 1.10-rc2 gives 1, 10, rc and 2.
        if (std::isdigit(c) || std::isalpha(c)) {
            const bool digits = std::isdigit(c);
            size_t end = i;
            while (end < version.size() && (digits ? std::isdigit(static_cast<unsigned char>(version[end]))
                                                   : std::isalpha(static_cast<unsigned char>(version[end]))))
                ++end;
            tokens.push_back(version.substr(i, end - i));
            i = end;
        } else {
            ++i;
        }
    }
    return tokens;
}

bool IsNumber(const std::string& token) {
    return !token.empty() && std::isdigit(static_cast<unsigned char>(token[0]));
}

/// Numbers of any length, without overflow.
int CompareNumbers(std::string a, std::string b) {
    // Leading zeros go first so that length can decide: 007 against 10 becomes 7 against 10, and
    // the shorter is smaller. A token of zeros becomes empty, so 0 equals 00.
    a.erase(0, std::min(a.find_first_not_of('0'), a.size()));
    b.erase(0, std::min(b.find_first_not_of('0'), b.size()));
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    // At equal length, the text order of digits is their numeric order.
    return a.compare(b) < 0 ? -1 : a.compare(b) > 0 ? 1 : 0;
}

wxString ChildText(const wxXmlNode* parent, const wxString& name) {
    // Searches direct children only, and the first match wins; a missing element and an empty one
    // both give an empty string.
    for (const wxXmlNode* child = parent->GetChildren(); child; child = child->GetNext()) {
        if (child->GetType() == wxXML_ELEMENT_NODE && child->GetName() == name)
            return child->GetNodeContent().Trim().Trim(false);
    }
    return wxString();
}

const wxXmlNode* Child(const wxXmlNode* parent, const wxString& name) {
    for (const wxXmlNode* child = parent->GetChildren(); child; child = child->GetNext()) {
        if (child->GetType() == wxXML_ELEMENT_NODE && child->GetName() == name)
            return child;
    }
    return nullptr;
}

std::string Utf8(const wxString& text) {
    return std::string(text.utf8_str());
}

/// Release notes are often HTML: keep their text and line breaks.
std::string NotesAsText(const wxString& notes) {
    wxString text;
    bool inTag = false;
    wxString tag;
    for (wxUniChar c : notes) {
        if (inTag) {
            if (c == '>') {
                inTag = false;
                // Cuts off attributes, so a paragraph or list tag with a class is still known by
                // its name, and "br /" counts as br.
                const wxString name = tag.Lower().BeforeFirst(' ');
                if (name == "br" || name == "br/" || name == "/p" || name == "/li" || name == "/h1" ||
                    name == "/h2" || name == "/h3" || name == "/ul" || name == "/div")
                    text += '\n';
                else if (name == "li")
                    text += "- ";
            } else {
                tag += c;
            }
        } else if (c == '<') {
            inTag = true;
            tag.clear();
        } else {
            text += c;
        }
    }
    const char* const entities[][2] = {{"&lt;", "<"},  {"&gt;", ">"},   {"&quot;", "\""},
                                       {"&#39;", "'"}, {"&nbsp;", " "}, {"&amp;", "&"}};
    // Decoded after the tags are gone, so an escaped angle bracket stays visible text and starts
    // no tag. The ampersand comes last in the table, or text that was escaped twice would be
    // decoded twice.
    for (const auto& entity : entities)
        text.Replace(entity[0], entity[1]);
    // One pass can leave new triples behind in a long run, so it repeats until none is found.
    while (text.Replace("\n\n\n", "\n\n")) {
    }
    return Utf8(text.Trim().Trim(false));
}

}  // namespace

int compareVersions(const std::string& a, const std::string& b) {
    const std::vector<std::string> left = VersionTokens(a);
    const std::vector<std::string> right = VersionTokens(b);
    for (size_t i = 0; i < std::max(left.size(), right.size()); ++i) {
        if (i >= left.size() || i >= right.size()) {
            // "1.0" equals "1.0.0"; a trailing letter marks a pre-release.
            const bool leftLonger = i < left.size();
            const std::string& extra = leftLonger ? left[i] : right[i];
            if (IsNumber(extra) && CompareNumbers(extra, "0") == 0)
                continue;
            // An extra number makes the longer version newer, as 1.0.1 over 1.0; extra letters
            // make it older, as 1.0rc1 under 1.0.
            const int longerIsNewer = IsNumber(extra) ? 1 : -1;
            return leftLonger ? longerIsNewer : -longerIsNewer;
        }
        const bool leftNumber = IsNumber(left[i]);
        const bool rightNumber = IsNumber(right[i]);
        int order = 0;
        // At the same place a number outranks letters, so 1.0.1 is newer than 1.0.rc1. Two letter
        // tokens compare as text, which puts beta before rc.
        if (leftNumber && rightNumber)
            order = CompareNumbers(left[i], right[i]);
        else if (leftNumber != rightNumber)
            order = leftNumber ? 1 : -1;
        else
            order = left[i] < right[i] ? -1 : left[i] > right[i] ? 1 : 0;
        if (order != 0)
            return order;
    }
    return 0;
}

FeedReading ReadAppcast(const std::string& document) {
    FeedReading reading;
    // Checked before the tree is built, so a document nested too deeply does not reach
    // wxXmlDocument.
    if (NestsDeeperThan(document, kMostFeedDepth)) {
        reading.error = "The update feed nests its elements more than " + std::to_string(kMostFeedDepth) +
                        " deep; it was not read.";
        return reading;
    }
    wxXmlDocument xml;
    {
        // The parser logs its complaints; the caller reports them instead.
        wxLogNull quiet;
        wxMemoryInputStream input(document.data(), document.size());
        if (document.empty() || !xml.Load(input)) {
            reading.error = "The update feed is not well-formed XML.";
            return reading;
        }
    }
    const wxXmlNode* root = xml.GetRoot();
    const wxXmlNode* channel = root && root->GetName() == "rss" ? Child(root, "channel") : nullptr;
    if (!channel) {
        reading.error = "The update feed is not an appcast (an RSS document).";
        return reading;
    }
    bool found = false;
    for (const wxXmlNode* item = channel->GetChildren(); item; item = item->GetNext()) {
        if (item->GetType() != wxXML_ELEMENT_NODE || item->GetName() != "item")
            continue;
        const wxXmlNode* enclosure = Child(item, "enclosure");
        if (!enclosure)
            continue;
        // An enclosure that names no system is accepted as well; one for another system is
        // skipped.
        const wxString os = enclosure->GetAttribute("sparkle:os");
        if (!os.empty() && os != "linux")
            continue;
        Release release;
        // The enclosure's attribute wins; the item's own element serves feeds that state the
        // version there.
        release.version =
            Utf8(enclosure->GetAttribute("sparkle:version", ChildText(item, "sparkle:version")));
        release.downloadUrl = Utf8(enclosure->GetAttribute("url").Trim().Trim(false));
        if (release.version.empty() || release.downloadUrl.empty())
            continue;
        release.displayVersion = Utf8(enclosure->GetAttribute("sparkle:shortVersionString",
                                                              ChildText(item, "sparkle:shortVersionString")));
        if (release.displayVersion.empty())
            release.displayVersion = release.version;
        release.title = Utf8(ChildText(item, "title"));
        release.notes = NotesAsText(ChildText(item, "description"));
        // The feed need not be sorted. Only a strictly newer version replaces the kept one, so
        // among equals the earlier item stays.
        if (!found || compareVersions(release.version, reading.newest.version) > 0)
            reading.newest = release;
        found = true;
    }
    if (!found)
        reading.error = "The update feed lists no release with a version and a download address.";
    return reading;
}

}  // namespace vantor_update
