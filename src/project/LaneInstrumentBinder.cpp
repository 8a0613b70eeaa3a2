/*
 * Opens, plays and closes the instrument window of one band lane at a time, copying the sound set
 * in it back into the lane. The panel's callbacks lead here; opening first closes the former
 * window, then looks the lane's plugin up in the known list and connects MIDI input to the new
 * window's player. Closing runs the other way: input is disconnected, the sound stored, the owner
 * activated and the window deleted. The panel is fetched afresh through getPanel on each call,
 * since it may be null by then.
 */
#include "project/LaneInstrumentBinder.h"

#include "app/WindowFunctions.h"
#include "engine/Engine.h"
#include "engine/PluginManager.h"
#include "riffmill/band/BandRig.h"
#include "riffmill/band/ChordInputListener.h"
#include "riffmill/band/LaneInstrumentState.h"
#include "riffmill/ui/LaneInstrumentWindow.h"
#include "riffmill/ui/RiffmillNativePanel.h"

LaneInstrumentBinder::LaneInstrumentBinder (engine::Engine& engineToUse, ChordInputListener& listener,
                                            std::function<RiffmillNativePanel*()> panel,
                                            std::function<juce::Component*()> riffmillWindow)
    : engine (engineToUse)
    , chordInput (listener)
    , getPanel (std::move (panel))
    , getRiffmillWindow (std::move (riffmillWindow))
{
}

// Clearing the flag first turns close requests still in the message queue into no-ops. The close
// itself calls getPanel, so what that function reads must still exist here.
LaneInstrumentBinder::~LaneInstrumentBinder()
{
    *alive = false;
    closeLaneInstrumentWindow();
}

void LaneInstrumentBinder::fillPanelSlots (RiffmillNativePanel& panel)
{
    panel.onShowLaneVst = [this] (int lane) { openLaneInstrument (lane); };
    panel.onChooseLaneVst = [this] (int lane) { chooseLaneInstrument (lane); };
    panel.onEditLaneEffects = [this] (int lane) { editLaneEffects (lane); };
}

void LaneInstrumentBinder::openLaneInstrument (int lane)
{
    auto* panel = getPanel();

    if (panel == nullptr || !juce::isPositiveAndBelow (lane, BandRig::numLanes))
        return;

    // Closing comes before the lane is read because it may write to this same lane: reopening lane
    // 2 while its window is open then starts from the sound just stored, not an older one.
    closeLaneInstrumentWindow();

    const auto& sound = panel->getLibraryState().bandRig.lanes[lane];

    if (sound.kind != BandLane::vstInstrumentKind || sound.pluginId.isEmpty())
        return;

    // The lane names its instrument only by the known list's identifier: band_rig.json never gives a path.
    const auto description = engine.getPluginManager().knownPluginList.getTypeForIdentifierString (sound.pluginId);

    if (description == nullptr)
    {
        juce::AlertWindow::showMessageBoxAsync (
            juce::MessageBoxIconType::WarningIcon, "Instrument not found",
            sound.pluginName + " isn't in Zellbox's plugin list any more. Scan your plugins again (Plugins tab in the "
                               "Browser), or choose another VST instrument for this lane.",
            "OK", panel);
        return;
    }

    window = std::make_unique<LaneInstrumentWindow> (engine, *description, lane, RiffmillNativePanel::laneNames()[lane],
                                                     sound.pluginState, sound.pluginProgram);

    if (auto* owner = getRiffmillWindow())
        zell::setOwnerWindow (*window, *owner);

    // Only the window whose button was pressed closes: another lane may have opened before the post arrives.
    window->onClose = [this, alive = std::weak_ptr<bool> (alive), opening = ++openings]
    {
        // The close is posted because it deletes the window, and with it the onClose function
        // still running. If opening 1 posts its close and opening 2 follows before delivery, 2
        // differs from 1 and the new window stays.
        juce::MessageManager::callAsync (
            [this, alive, opening]
            {
                if (const auto stillAlive = alive.lock(); stillAlive != nullptr && *stillAlive && openings == opening)
                    closeLaneInstrumentWindow();
            });
    };

    // Without an instance the window still shows, but no MIDI is sent to it.
    if (window->instrument != nullptr)
    {
        chordInput.openInputs();
        chordInput.setForwardTarget (&window->player.getMidiMessageCollector());
    }

    // Bringing the window to the front can take the focus itself, so the keyboard asks for it
    // afterwards.
    window->toFront (true);
    window->getContent().getKeyboard().grabKeyboardFocus();
}

void LaneInstrumentBinder::closeLaneInstrumentWindow()
{
    if (window == nullptr)
        return;

    // The forward target points into the window's player, so it has to be cleared before the
    // window is deleted. Storing the sound and activating the owner also need the window, which is
    // why the reset comes last.
    chordInput.setForwardTarget (nullptr);
    keepLaneInstrumentState();
    zell::activateOwnerWindow (*window);
    window = nullptr;
}

void LaneInstrumentBinder::keepLaneInstrumentState()
{
    auto* panel = getPanel();

    if (window == nullptr || window->instrument == nullptr || panel == nullptr)
        return;

    auto& lane = panel->getLibraryState().bandRig.lanes[window->laneIndex];

    // A lane switched to another instrument meanwhile keeps what it has now.
    if (lane.kind != BandLane::vstInstrumentKind || lane.pluginId != window->description.createIdentifierString())
        return;

    const auto sound = readSound (*window->instrument);
    lane.pluginState = sound.state;
    lane.pluginProgram = sound.program;
    panel->refreshInstrumentButton (window->laneIndex);
    panel->saveBandRig();
}
