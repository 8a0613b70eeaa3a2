#include "riffmill/model/JsonNesting.h"

#include <gtest/gtest.h>

namespace
{
TEST (JsonNesting, CountsOnlyBracketsOutsideStrings)
{
    struct Case
    {
        const char* text;
        int limit, depth;
    };

    const Case cases[] = {
        {"", 8, 0},
        {"42", 8, 0},
        {R"({"a": [1, {"b": []}]})", 8, 4},
        {R"({"a": "[[[{{{"})", 8, 1},           // brackets in a string
        {R"({"a": "\"[[[", "b": [[]]})", 8, 3}, // an escaped quote does not end the string
        {R"({"a": "\\", "b": [[]]})", 8, 3},    // an escaped backslash does not escape the quote after it
        {"[[[[[[[[[[]]]]]]]]]]", 3, 4},         // counting stops just past the limit
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        EXPECT_EQ (riffmill::jsonNestingDepth (juce::String::fromUTF8 (c.text), c.limit), c.depth);
    }
}
} // namespace
