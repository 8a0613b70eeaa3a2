/*
 * Answers with an empty name unless a replacement source is set.
 */
#include "platform/DefaultOutputName.h"

#include "platform/CallSlot.h"

namespace zell
{
namespace
{
std::function<juce::String()>& replacedSource()
{
    // Built on first use and without a lock, so setter and reader must share a thread.
    static std::function<juce::String()> source;
    return source;
}
} // namespace

juce::String windowsDefaultOutputName()
{
    return zell::askSlot (replacedSource(), juce::String());
}

void platform::setDefaultOutputNameSource (std::function<juce::String()> source)
{
    replacedSource() = std::move (source);
}
} // namespace zell
