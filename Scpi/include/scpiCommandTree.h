// The commands a program answers to, registered as patterns
// (":CHANnel#:SCALe", ":TIMebase[:MAIN]:SCALe?", "*IDN?") with a handler
// each, and found again from a received header.
#ifndef VANTOR_SCPI_COMMAND_TREE_H
#define VANTOR_SCPI_COMMAND_TREE_H

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "scpiCall.h"
#include "scpiMnemonic.h"
#include "scpiProgramMessage.h"

using ScpiHandler = std::function<void(ScpiCall&)>;

/// How many arguments a command takes; the session refuses others with
/// -109 or -108 before the handler runs.
struct ScpiArity {
    std::size_t fewest = 0;
    std::size_t most = 0;
    static ScpiArity None() { return {0, 0}; }
    static ScpiArity Exactly(std::size_t count) { return {count, count}; }
    static ScpiArity Between(std::size_t fewest, std::size_t most) { return {fewest, most}; }
};

struct ScpiCommand {
    ScpiArity arity;
    ScpiHandler handler;
};

class ScpiCommandTree {
public:
    ScpiCommandTree();
    ~ScpiCommandTree();
    ScpiCommandTree(const ScpiCommandTree&) = delete;
    ScpiCommandTree& operator=(const ScpiCommandTree&) = delete;

    /// Adds a command, or with a final '?' a query. `[:NODE]` is a node a
    /// client may leave out, `#` a numeric suffix. Throws
    /// std::invalid_argument on a malformed pattern or one already there.
    void Register(const std::string& pattern, ScpiArity arity, ScpiHandler handler);

    enum class Lookup { Found, Undefined, OtherFormOnly };

    /// Finds the command a received unit names: fills `command` and the
    /// header's suffixes on Found. OtherFormOnly: the header exists, but only
    /// as a query (or only as a command).
    Lookup Find(const ScpiProgramUnit& unit, const ScpiCommand** command, std::vector<int>* suffixes) const;

private:
    struct Node;
    struct Search;
    static bool Descend(const Node& node, const std::vector<std::string>& words, std::size_t at,
                        Search* search);

    std::unique_ptr<Node> root_;
    std::unique_ptr<Node> common_;
};

#endif  // VANTOR_SCPI_COMMAND_TREE_H
