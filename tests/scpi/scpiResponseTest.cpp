// Answers as a bench-scope client parses them.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <string>

#include "scpiResponse.h"

namespace {

TEST(ScpiResponse, NumbersInExponentFormIncludingTheReservedValues) {
    // 123456789 shows the rounding: six digits follow the point, so 1.23456789 becomes 1.234568.
    const std::pair<double, const char*> cases[] = {
        {1e-3, "1.000000E-03"},
        {-2.5, "-2.500000E+00"},
        {0.0, "0.000000E+00"},
        {123456789.0, "1.234568E+08"},
        {std::numeric_limits<double>::quiet_NaN(), "9.91E+37"},
        {std::numeric_limits<double>::infinity(), "9.9E+37"},
        {-std::numeric_limits<double>::infinity(), "-9.9E+37"},
    };
    for (const auto& [value, text] : cases) {
        EXPECT_EQ(FormatScpiNr3(value), text) << value;
    }
    EXPECT_EQ(FormatScpiNr3(1.0 / 3, 2), "3.33E-01");
}

TEST(ScpiResponse, NumbersIgnoreADecimalCommaLocale) {
    // Copied into a string because the next setlocale call may overwrite what the returned pointer
    // refers to.
    const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) {
        GTEST_SKIP() << "no de_DE.UTF-8 locale here";
    }
    const std::string answer = FormatScpiNr3(1.5);
    // The locale belongs to the whole process, so it goes back before the check.
    std::setlocale(LC_NUMERIC, previous.c_str());
    EXPECT_EQ(answer, "1.500000E+00");
}

TEST(ScpiResponse, StringsQuoteAndDoubleTheirQuotes) {
    EXPECT_EQ(FormatScpiString(""), "\"\"");
    EXPECT_EQ(FormatScpiString("a \"b\" c"), "\"a \"\"b\"\" c\"");
}

TEST(ScpiResponse, BlocksStateTheirLengthAndKeepEveryByte) {
    EXPECT_EQ(FormatScpiBlock(""), "#10");
    EXPECT_EQ(FormatScpiBlock("hello"), "#15hello");
    // 1034 bytes run through all 256 values four times, NUL and LF included.
    std::string bytes(1034, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<char>(i);
    }
    std::string block = FormatScpiBlock(bytes.data(), bytes.size());
    // The 4 counts the length digits after it, so the data starts at index 6.
    EXPECT_EQ(block.substr(0, 6), "#41034");
    EXPECT_EQ(block.substr(6), bytes);
    // A billion has ten digits, more than the single count digit can state. The null pointer
    // requires the refusal to come before any byte is read.
    EXPECT_THROW(FormatScpiBlock(nullptr, 1000000000), std::length_error);
}

}  // namespace
