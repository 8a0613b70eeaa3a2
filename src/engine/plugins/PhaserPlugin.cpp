#include "engine/plugins/PhaserPlugin.h"

#include "engine/Identifiers.h"

namespace engine
{

namespace
{
float clampProp (float value, float low, float high, float fallback)
{
    return std::isfinite (value) ? juce::jlimit (low, high, value) : fallback;
}
} // namespace

PhaserPlugin::PhaserPlugin (const PluginCreationInfo& info)
    : Plugin (info)
{
    bindProperty (depth, IDs::depth, 5.0f);
    bindProperty (rate, IDs::rate, 0.5f);
    bindProperty (feedback, IDs::feedback, 0.5f);
}

PhaserPlugin::~PhaserPlugin()
{
    notifyListenersOfDeletion();
}

float PhaserPlugin::getDepth() const
{
    return clampProp (depth.get(), 1.0f, 10.0f, 5.0f);
}
float PhaserPlugin::getRate() const
{
    return clampProp (rate.get(), 0.05f, 5.0f, 0.5f);
}
float PhaserPlugin::getFeedback() const
{
    return clampProp (feedback.get(), 0.0f, 0.95f, 0.5f);
}

void PhaserPlugin::setDepth (float v)
{
    if (isPartOfEdit() && std::isfinite (v))
        depth = juce::jlimit (1.0f, 10.0f, v);
}

void PhaserPlugin::setRate (float v)
{
    if (isPartOfEdit() && std::isfinite (v))
        rate = juce::jlimit (0.05f, 5.0f, v);
}

void PhaserPlugin::setFeedback (float v)
{
    if (isPartOfEdit() && std::isfinite (v))
        feedback = juce::jlimit (0.0f, 0.95f, v);
}

} // namespace engine
