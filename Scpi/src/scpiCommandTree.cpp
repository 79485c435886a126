/*
 * Keeps command patterns as a tree of mnemonics and finds the handler for a received header.
 * Register splits a pattern into segments, follows or grows the tree, and fills the command or
 * query slot of the last node. Find searches the same tree with backtracking, since an optional
 * node may be written or left out. Common commands hang from a root of their own, so they cannot
 * be confused with an ordinary header of the same name.
 */
#include "scpiCommandTree.h"

#include <optional>
#include <stdexcept>

struct ScpiCommandTree::Node {
    std::optional<ScpiMnemonic> mnemonic;  // empty at the roots
    bool optional = false;
    std::vector<std::unique_ptr<Node>> children;
    std::optional<ScpiCommand> command;
    std::optional<ScpiCommand> query;
};

// State of one lookup, shared by the whole recursion. `suffixes` is a stack that follows the
// current path; it is copied to `foundSuffixes` on success because the callers pop it on their way
// back.
struct ScpiCommandTree::Search {
    bool query = false;
    std::vector<int> suffixes;
    const ScpiCommand* found = nullptr;
    std::vector<int> foundSuffixes;
    bool otherForm = false;
};

namespace {

struct PatternSegment {
    std::string mnemonic;
    bool optional = false;
};

// "CHANnel#[:SCALe]" gives CHANnel#, required, and SCALe, optional. Brackets hold exactly one
// mnemonic, so "[:A:B]" is refused. An empty mnemonic, as in "A::B", passes here and is thrown out
// by the ScpiMnemonic constructor.
std::vector<PatternSegment> SplitPattern(const std::string& pattern) {
    std::vector<PatternSegment> segments;
    std::size_t at = 0;
    auto fail = [&pattern]() { throw std::invalid_argument("malformed SCPI pattern: " + pattern); };
    while (at < pattern.size()) {
        PatternSegment segment;
        if (pattern[at] == '[') {
            segment.optional = true;
            ++at;
        }
        if (at < pattern.size() && pattern[at] == ':') {
            ++at;
        }
        std::size_t end = pattern.find_first_of(":[]", at);
        if (end == std::string::npos) {
            end = pattern.size();
        }
        segment.mnemonic = pattern.substr(at, end - at);
        at = end;
        if (segment.optional) {
            if (at >= pattern.size() || pattern[at] != ']') {
                fail();
            }
            ++at;
        } else if (at < pattern.size() && pattern[at] == ']') {
            fail();
        }
        segments.push_back(segment);
    }
    if (segments.empty()) {
        fail();
    }
    return segments;
}

}  // namespace

ScpiCommandTree::ScpiCommandTree() : root_(std::make_unique<Node>()), common_(std::make_unique<Node>()) {}

ScpiCommandTree::~ScpiCommandTree() = default;

void ScpiCommandTree::Register(const std::string& pattern, ScpiArity arity, ScpiHandler handler) {
    std::string body = pattern;
    bool query = !body.empty() && body.back() == '?';
    if (query) {
        body.pop_back();
    }
    Node* node = root_.get();
    if (!body.empty() && body.front() == '*') {
        node = common_.get();
        body.erase(0, 1);
        if (body.find_first_of(":[]#") != std::string::npos) {
            throw std::invalid_argument("malformed SCPI common command: " + pattern);
        }
        // In capitals throughout, the short form equals the long one, so a common command has no
        // abbreviation.
        body = ScpiUpper(body);
    }
    for (const PatternSegment& segment : SplitPattern(body)) {
        ScpiMnemonic mnemonic(segment.mnemonic);
        Node* next = nullptr;
        for (auto& child : node->children) {
            // Optional and required nodes of the same name stay apart; sharing one would make the
            // mnemonic optional for patterns that require it.
            if (child->mnemonic->longForm() == mnemonic.longForm() && child->optional == segment.optional &&
                child->mnemonic->takesSuffix() == mnemonic.takesSuffix()) {
                next = child.get();
            }
        }
        if (!next) {
            node->children.push_back(std::make_unique<Node>());
            next = node->children.back().get();
            next->mnemonic = mnemonic;
            next->optional = segment.optional;
        }
        node = next;
    }
    std::optional<ScpiCommand>& slot = query ? node->query : node->command;
    // The command and the query of one pattern share a node but have a slot each, so only a repeat
    // of the same form is refused.
    if (slot) {
        throw std::invalid_argument("SCPI pattern registered twice: " + pattern);
    }
    slot = ScpiCommand{arity, std::move(handler)};
}

// `at` is the index of the next word to match. Children are tried in order of registration and the
// first full match wins. For "CHAN2" against "CHANnel#[:SCALe]", the first node takes the word and
// pushes 2, then SCALe is entered without using a word and its handler is found with suffixes {2}.
bool ScpiCommandTree::Descend(const Node& node, const std::vector<std::string>& words, std::size_t at,
                              Search* search) {
    if (at == words.size()) {
        const std::optional<ScpiCommand>& wanted = search->query ? node.query : node.command;
        if (wanted) {
            search->found = &*wanted;
            search->foundSuffixes = search->suffixes;
            return true;
        }
        // The search goes on from here, since an optional child may still hold the wanted form.
        if (node.query || node.command) {
            search->otherForm = true;
        }
    }
    for (const auto& child : node.children) {
        const bool takesSuffix = child->mnemonic->takesSuffix();
        int suffix = 1;
        if (at < words.size() && child->mnemonic->Matches(words[at], &suffix)) {
            if (takesSuffix) {
                search->suffixes.push_back(suffix);
            }
            bool found = Descend(*child, words, at + 1, search);
            if (takesSuffix) {
                search->suffixes.pop_back();
            }
            if (found) {
                return true;
            }
        }
        if (child->optional) {
            if (takesSuffix) {
                // A node left out counts as suffix 1, so the handler's suffix indexes are the same
                // whether or not the client wrote it.
                search->suffixes.push_back(1);
            }
            bool found = Descend(*child, words, at, search);
            if (takesSuffix) {
                search->suffixes.pop_back();
            }
            if (found) {
                return true;
            }
        }
    }
    return false;
}

ScpiCommandTree::Lookup ScpiCommandTree::Find(const ScpiProgramUnit& unit, const ScpiCommand** command,
                                              std::vector<int>* suffixes) const {
    Search search;
    search.query = unit.query;
    if (Descend(unit.common ? *common_ : *root_, unit.header, 0, &search)) {
        *command = search.found;
        *suffixes = search.foundSuffixes;
        return Lookup::Found;
    }
    // The outputs are left untouched here. The other form is reported only after the whole search
    // has failed.
    return search.otherForm ? Lookup::OtherFormOnly : Lookup::Undefined;
}
