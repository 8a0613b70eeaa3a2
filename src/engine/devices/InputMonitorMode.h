#pragma once

#include <juce_core/juce_core.h>

namespace engine
{

/** Whether an input is heard through the tracks it feeds. */
enum class MonitorMode
{
    on,
    off
};

inline juce::String toString (MonitorMode mode)
{
    return mode == MonitorMode::on ? "on" : "off";
}

inline MonitorMode monitorModeFromString (const juce::String& text)
{
    return text == "on" ? MonitorMode::on : MonitorMode::off;
}

} // namespace engine
