/*
 * Copies an identifier into a new string in one pass, letting the character before each capital
 * decide whether a space goes in.
 */
#include "app/PrettifyName.h"

namespace zell
{
juce::String prettifyName (const juce::String& identifier)
{
    juce::String result;
    result.preallocateBytes (identifier.getNumBytesAsUTF8() + 16);

    juce::juce_wchar previous = 0;
    bool first = true;

    for (auto p = identifier.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();

        if (first)
            result << juce::String::charToString (juce::CharacterFunctions::toUpperCase (c));
        else
        {
            // Each capital in a run gets its own space: "myDSPUnit" gives "My D S P Unit".
            if (juce::CharacterFunctions::isUpperCase (c) && previous != ' ')
                result << ' ';

            result << juce::String::charToString (c);
        }

        previous = c;
        first = false;
    }

    return result;
}
} // namespace zell
