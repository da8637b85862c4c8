// The integer reading shared by the data exchange and the up-down.
#include "platform/window/dataexchange.h"

#include <QString>
#include <gtest/gtest.h>

#include <climits>

namespace {

// One text with its expected outcome; the value is not looked at when ok is false.
struct ParseCase
{
    const char* text;
    bool ok;
    int value;
};

// Numbers out of range succeed with the nearest limit, whereas malformed text fails; a caller
// can't tell a clamped value from one typed in full.
const ParseCase kParseCases[] = {
    {"0", true, 0},
    {"42", true, 42},
    {"+42", true, 42},
    {"-42", true, -42},
    {"  42", true, 42},
    {"42\t ", true, 42},
    {"\t-0\t", true, 0},
    {"0042", true, 42},
    {"2147483647", true, INT_MAX},
    {"-2147483648", true, INT_MIN},
    {"2147483648", true, INT_MAX}, // beyond: the nearest limit
    {"-2147483649", true, INT_MIN},
    {"99999999999999999999999", true, INT_MAX},
    {"-99999999999999999999999", true, INT_MIN},
    {"", false, 0},
    {"   ", false, 0},
    {"+", false, 0},
    {"-", false, 0},
    {"+-1", false, 0},
    {"- 1", false, 0},
    {"1 2", false, 0},
    {"12ab", false, 0},
    {"ab12", false, 0},
    {"1,000", false, 0},
    {"1.5", false, 0},
    {"0x10", false, 0},
    {"1e3", false, 0},
    {"\n1", false, 0},      // only spaces and tabs count as blanks
    {"\xd9\xa1", false, 0}, // a non-ASCII digit
};

TEST(AfxTextToInt, ReadsWholeDecimalNumbersOnly)
{
    for (const ParseCase& c : kParseCases) {
        // A value no case expects, so a failed read that wrote 0 would be noticed.
        int value = 12345;
        // Decoding as UTF-8 matters for the last case: its two bytes become one character that
        // Unicode classes as a decimal digit, and it still has to be refused.
        const bool ok = AfxTextToInt(QString::fromUtf8(c.text), value);
        EXPECT_EQ(ok, c.ok) << '"' << c.text << '"';
        if (c.ok)
            EXPECT_EQ(value, c.value) << '"' << c.text << '"';
        else
            EXPECT_EQ(value, 12345) << "untouched on failure: " << c.text;
    }
}

} // namespace
