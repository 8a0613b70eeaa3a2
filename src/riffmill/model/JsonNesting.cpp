/*
 * Measures bracket depth in one forward pass that remembers only the current depth, the deepest so
 * far and whether it is inside a string; the text is not checked for being well-formed JSON.
 */
#include "riffmill/model/JsonNesting.h"

namespace riffmill
{
int jsonNestingDepth (const juce::String& text, int limit)
{
    int depth = 0, deepest = 0;
    bool inString = false, escaped = false;

    for (auto p = text.getCharPointer(); !p.isEmpty(); ++p)
    {
        const auto c = *p;

        if (inString)
        {
            // A backslash shields just the next character: in "a\"]" the escaped quote does not
            // end the string, so the bracket after it stays uncounted.
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
        }
        else if (c == '"')
        {
            inString = true;
        }
        else if (c == '[' || c == '{')
        {
            deepest = juce::jmax (deepest, ++depth);

            if (deepest > limit)
                break;
        }
        else if (c == ']' || c == '}')
        {
            --depth;
        }
    }

    return deepest;
}
} // namespace riffmill
