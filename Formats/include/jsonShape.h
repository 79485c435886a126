// A look at the shape of outside JSON before any tree is built from it: the
// parser takes any depth, but printing or walking a tree recurses, and it
// keeps the last of two values given one key without a word.
#ifndef VANTOR_JSON_SHAPE_H
#define VANTOR_JSON_SHAPE_H

#include <cstddef>
#include <string>

/// Why `text` may not be parsed into a tree: an object or array nested more
/// than `deepest` levels, or an object that names a key twice; each as
/// "line 3, column 7: …". Empty when neither is found. Text that is not
/// JSON is left for the parser to name.
std::string JsonShapeFault(const std::string& text, std::size_t deepest);

#endif  // VANTOR_JSON_SHAPE_H
