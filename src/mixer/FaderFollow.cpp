/*
 * Carries engine state to the mixer's controls by polling, so the caller has to repeat the calls
 * to see later changes. Slider values come from the volume plugin, and a slider under a pressed
 * mouse is left alone so the user's drag isn't overwritten. The meter client moves between
 * measurers as playback contexts come and go.
 */
#include "mixer/FaderFollow.h"

#include "engine/model/Edit.h"
#include "engine/playback/EditPlaybackContext.h"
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
    // Reports the fader alone: when just the pan slider moved, the result is still false.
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
bool MasterLevelSource::follow (engine::Edit* edit)
{
    auto* context = edit != nullptr ? edit->getCurrentPlaybackContext() : nullptr;
    auto* current = context != nullptr ? &context->masterLevels : nullptr;

    // A rebuilt playback context brings a new measurer; the old one may be gone already.
    if (current != measurer.get())
    {
        // The weak reference reads null once its measurer is deleted, so a new one at the same
        // address still counts as a change. Detaching must come before the assignment, which
        // overwrites the pointer needed to remove the client.
        detach();
        measurer = current;

        if (current != nullptr)
            current->addClient (client);
    }

    return current != nullptr;
}

void MasterLevelSource::detach()
{
    if (auto* old = measurer.get())
        old->removeClient (client);

    measurer = nullptr;
}
} // namespace zell::mixer
