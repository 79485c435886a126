/*
 * Supplies the text for an error code and the exception that carries a code and its detail up from
 * the parser and the argument accessors. A code without an entry of its own gets the text of its
 * class, so every code has one. The exception's what() is that text alone; the detail stays
 * separate.
 */
#include "scpiError.h"

#include <map>

std::string ScpiErrorText(int code) {
    static const std::map<int, const char*> kTexts = {
        {0, "No error"},
        {-100, "Command error"},
        {-101, "Invalid character"},
        {-102, "Syntax error"},
        {-103, "Invalid separator"},
        {-104, "Data type error"},
        {-108, "Parameter not allowed"},
        {-109, "Missing parameter"},
        {-112, "Program mnemonic too long"},
        {-113, "Undefined header"},
        {-114, "Header suffix out of range"},
        {-120, "Numeric data error"},
        {-123, "Exponent too large"},
        {-131, "Invalid suffix"},
        {-144, "Character data too long"},
        {-151, "Invalid string data"},
        {-200, "Execution error"},
        {-221, "Settings conflict"},
        {-222, "Data out of range"},
        {-223, "Too much data"},
        {-224, "Illegal parameter value"},
        {-240, "Hardware error"},
        {-241, "Hardware missing"},
        {-300, "Device-specific error"},
        {-350, "Queue overflow"},
        {-400, "Query error"},
    };
    auto found = kTexts.find(code);
    if (found != kTexts.end()) {
        return found->second;
    }
    // The classes go by hundreds: -199 is still a command error and -200 an execution error. So
    // -115, which has no entry, gives "Command error", and a code outside these ranges counts as
    // device-specific.
    if (code <= -100 && code > -200) {
        return "Command error";
    }
    if (code <= -200 && code > -300) {
        return "Execution error";
    }
    if (code <= -400 && code > -500) {
        return "Query error";
    }
    return "Device-specific error";
}

ScpiError::ScpiError(int code, const std::string& detail)
    : std::runtime_error(ScpiErrorText(code)), code_(code), detail_(detail) {}
