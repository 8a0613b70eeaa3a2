#include "engine/plugins/DelayPlugin.h"

#include "engine/Identifiers.h"

namespace engine
{

DelayPlugin::DelayPlugin (const PluginCreationInfo& info)
    : Plugin (info)
{
    bindProperty (lengthMs, IDs::length, 150);
    bindProperty (feedbackValue, IDs::feedback, -6.0f);
    bindProperty (mixValue, IDs::mix, 0.3f);
    feedbackParam = addParam ("feedback", "Feedback", {-30.0f, 0.0f}, -6.0f, &feedbackValue);
    mixParam = addParam ("mix proportion", "Mix proportion", {0.0f, 1.0f}, 0.3f, &mixValue);
}

DelayPlugin::~DelayPlugin()
{
    notifyListenersOfDeletion();
}

int DelayPlugin::getLengthMs() const
{
    return juce::jlimit (1, 2000, lengthMs.get());
}

void DelayPlugin::setLengthMs (int ms)
{
    if (isPartOfEdit())
        lengthMs = juce::jlimit (1, 2000, ms);
}

} // namespace engine
