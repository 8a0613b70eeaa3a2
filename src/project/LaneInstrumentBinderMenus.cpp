/*
 * Shows the lane's instrument and effects menus and applies the answers to the band rig. Each menu
 * is asynchronous: the edit or choose method builds it and returns, and the result later reaches
 * the matching apply method, which changes the lane, refreshes its button and saves the rig.
 * Choosing an instrument also opens its window.
 */
#include "project/LaneInstrumentBinder.h"

#include "engine/Engine.h"
#include "engine/PluginManager.h"
#include "project/LaneSoundMenus.h"
#include "riffmill/ui/RiffmillNativePanel.h"

void LaneInstrumentBinder::showAtMouse (juce::PopupMenu menu, std::function<void (int)> take)
{
    menu.showMenuAsync (juce::PopupMenu::Options().withMousePosition(),
                        [alive = std::weak_ptr<bool> (alive), take = std::move (take)] (int result)
                        {
                            if (const auto stillAlive = alive.lock(); stillAlive != nullptr && *stillAlive)
                                take (result);
                        });
}

void LaneInstrumentBinder::chooseLaneInstrument (int lane)
{
    if (!juce::isPositiveAndBelow (lane, BandRig::numLanes))
        return;

    const auto instruments = lanemenus::knownPlugins (engine.getPluginManager().knownPluginList, true);
    // The callback holds its own copy of the list, so a result still indexes the entries the menu
    // showed if the known plugins change while it is open.
    showAtMouse (lanemenus::instrumentMenu (instruments),
                 [this, lane, instruments] (int result) { applyLaneInstrumentChoice (lane, instruments, result); });
}

void LaneInstrumentBinder::applyLaneInstrumentChoice (int lane, const juce::Array<juce::PluginDescription>& instruments,
                                                      int result)
{
    auto* panel = getPanel();

    // The panel may have closed while the menu was up, so it is checked again. The order matters:
    // chooseInstrument indexes the lanes, so the null and range tests must come first.
    if (panel == nullptr || !juce::isPositiveAndBelow (lane, BandRig::numLanes) ||
        !lanemenus::chooseInstrument (panel->getLibraryState().bandRig.lanes[lane], instruments, result))
        return;

    panel->refreshInstrumentButton (lane);
    panel->saveBandRig();
    // Opening closes the former window, whose sound is dropped if the lane now names another
    // plugin and stored if the same one was chosen again.
    openLaneInstrument (lane);
}

void LaneInstrumentBinder::editLaneEffects (int lane)
{
    auto* panel = getPanel();

    if (panel == nullptr || !juce::isPositiveAndBelow (lane, BandRig::numLanes))
        return;

    const auto effects = lanemenus::knownPlugins (engine.getPluginManager().knownPluginList, false);
    showAtMouse (lanemenus::effectsMenu (panel->getLibraryState().bandRig.lanes[lane], effects),
                 [this, lane, effects] (int result) { applyLaneEffectsChoice (lane, effects, result); });
}

void LaneInstrumentBinder::applyLaneEffectsChoice (int lane, const juce::Array<juce::PluginDescription>& effects,
                                                   int result)
{
    auto* panel = getPanel();

    if (panel == nullptr || !juce::isPositiveAndBelow (lane, BandRig::numLanes) ||
        !lanemenus::applyEffectsChoice (panel->getLibraryState().bandRig.lanes[lane], effects, result))
        return;

    panel->refreshInstrumentButton (lane);
    panel->saveBandRig();
}
