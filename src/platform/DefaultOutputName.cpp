#include "platform/DefaultOutputName.h"

namespace zell
{
namespace
{
std::function<juce::String()>& replacedSource()
{
    static std::function<juce::String()> source;
    return source;
}
} // namespace

juce::String windowsDefaultOutputName()
{
    if (const auto& source = replacedSource())
        return source();

    return {};
}

void platform::setDefaultOutputNameSource (std::function<juce::String()> source)
{
    replacedSource() = std::move (source);
}
} // namespace zell
