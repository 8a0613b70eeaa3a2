#include "project/LaneInstrumentBinder.h"

#include "engine/Engine.h"
#include "engine/PluginManager.h"
#include "project/LaneSoundMenus.h"
#include "riffmill/ui/RiffmillNativePanel.h"

void LaneInstrumentBinder::chooseLaneInstrument (int lane)
{
    if (!juce::isPositiveAndBelow (lane, BandRig::numLanes))
        return;

    const auto instruments = lanemenus::knownPlugins (engine.getPluginManager().knownPluginList, true);
    lanemenus::instrumentMenu (instruments)
        .showMenuAsync (juce::PopupMenu::Options().withMousePosition(),
                        [this, alive = std::weak_ptr<bool> (alive), lane, instruments] (int result)
                        {
                            if (const auto stillAlive = alive.lock(); stillAlive != nullptr && *stillAlive)
                                applyLaneInstrumentChoice (lane, instruments, result);
                        });
}

void LaneInstrumentBinder::applyLaneInstrumentChoice (int lane, const juce::Array<juce::PluginDescription>& instruments,
                                                      int result)
{
    auto* panel = getPanel();

    if (panel == nullptr || !juce::isPositiveAndBelow (lane, BandRig::numLanes) ||
        !lanemenus::chooseInstrument (panel->getLibraryState().bandRig.lanes[lane], instruments, result))
        return;

    panel->refreshInstrumentButton (lane);
    panel->saveBandRig();
    openLaneInstrument (lane);
}

void LaneInstrumentBinder::editLaneEffects (int lane)
{
    auto* panel = getPanel();

    if (panel == nullptr || !juce::isPositiveAndBelow (lane, BandRig::numLanes))
        return;

    const auto effects = lanemenus::knownPlugins (engine.getPluginManager().knownPluginList, false);
    lanemenus::effectsMenu (panel->getLibraryState().bandRig.lanes[lane], effects)
        .showMenuAsync (juce::PopupMenu::Options().withMousePosition(),
                        [this, alive = std::weak_ptr<bool> (alive), lane, effects] (int result)
                        {
                            if (const auto stillAlive = alive.lock(); stillAlive != nullptr && *stillAlive)
                                applyLaneEffectsChoice (lane, effects, result);
                        });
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
