#include "engine/plugins/ChorusPlugin.h"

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

ChorusPlugin::ChorusPlugin (const PluginCreationInfo& info)
    : Plugin (info)
{
    bindProperty (depthMs, IDs::depthMs, 3.0f);
    bindProperty (speedHz, IDs::speedHz, 1.0f);
    bindProperty (width, IDs::width, 0.5f);
    bindProperty (mixProportion, IDs::mixProportion, 0.5f);
}

ChorusPlugin::~ChorusPlugin()
{
    notifyListenersOfDeletion();
}

float ChorusPlugin::getDepthMs() const
{
    return clampProp (depthMs.get(), 0.1f, 10.0f, 3.0f);
}
float ChorusPlugin::getSpeedHz() const
{
    return clampProp (speedHz.get(), 0.05f, 10.0f, 1.0f);
}
float ChorusPlugin::getWidth() const
{
    return clampProp (width.get(), 0.0f, 1.0f, 0.5f);
}
float ChorusPlugin::getMixProportion() const
{
    return clampProp (mixProportion.get(), 0.0f, 1.0f, 0.5f);
}

void ChorusPlugin::setDepthMs (float v)
{
    if (isPartOfEdit() && std::isfinite (v))
        depthMs = juce::jlimit (0.1f, 10.0f, v);
}

void ChorusPlugin::setSpeedHz (float v)
{
    if (isPartOfEdit() && std::isfinite (v))
        speedHz = juce::jlimit (0.05f, 10.0f, v);
}

void ChorusPlugin::setWidth (float v)
{
    if (isPartOfEdit() && std::isfinite (v))
        width = juce::jlimit (0.0f, 1.0f, v);
}

void ChorusPlugin::setMixProportion (float v)
{
    if (isPartOfEdit() && std::isfinite (v))
        mixProportion = juce::jlimit (0.0f, 1.0f, v);
}

} // namespace engine
