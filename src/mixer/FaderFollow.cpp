#include "mixer/FaderFollow.h"

#include "engine/plugins/VolumeAndPanPlugin.h"

namespace zell::mixer
{
bool isHeldByMouse (juce::Component& c)
{
    for (auto& source : juce::Desktop::getInstance().getMouseSources())
        if (source.isDragging() || source.getCurrentModifiers().isAnyMouseButtonDown())
            if (auto* under = source.getComponentUnderMouse();
                under != nullptr && (under == &c || c.isParentOf (under)))
                return true;

    return false;
}

bool followVolumePlugin (const engine::VolumeAndPanPlugin& volume, juce::Slider& fader, juce::Slider* pan)
{
    auto moved = false;

    if (!isHeldByMouse (fader))
    {
        const auto db = volume.getVolumeDb();

        if (std::abs (db - fader.getValue()) > 0.01)
        {
            fader.setValue (db, juce::dontSendNotification);
            moved = true;
        }
    }

    if (pan != nullptr && volume.panParam != nullptr && !isHeldByMouse (*pan))
    {
        const auto value = volume.panParam->getCurrentValue();

        if (std::abs (value - pan->getValue()) > 0.005)
            pan->setValue (value, juce::dontSendNotification);
    }

    return moved;
}
} // namespace zell::mixer
