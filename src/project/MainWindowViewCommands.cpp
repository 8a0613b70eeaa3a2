/*
 * Fills the callback slots of the transport bar and the timeline, so that a control acts on the
 * view, the transport, the recorder or the engine, and many choices are also written to the
 * settings. Slots that ask for a state read it from its owner at each call, which keeps the bar in
 * step with changes made elsewhere. Order matters in two places: the loop slot must already hold
 * its transport handler when wireRecordingCommands wraps it, and offerWhatWorks judges the
 * commands as they are when it runs.
 */
#include "project/MainWindow.h"

#include "app/NotAvailable.h"
#include "app/Settings.h"
#include "app/Toast.h"
#include "engine/Engine.h"
#include "engine/model/Edit.h"
#include "engine/playback/TransportControl.h"
#include "platform/CallSlot.h"
#include "project/MainWindowRules.h"

void MainWindow::wireViewCommands()
{
    // The lambdas below keep references to the bar, the docking root and the timeline, so these
    // must live for as long as the slots can be called.
    auto& bar = dockingRoot->getTransportBar();
    auto& root = *dockingRoot;
    auto& timeline = dockingRoot->getTimeline();

    // Zoom, track height and vertical scroll are handed back as they stand, so a rewind changes
    // only the start of the view, to -10.0.
    bar.onRewound = [&timeline]
    { timeline.setView (timeline.getPixelsPerSecond(), -10.0, timeline.getDefaultTrackHeight(), timeline.getScrollY()); };

    // Panes: the docking root holds their state; only the mixer's is kept between runs.
    bar.onShowBrowser = [&root] (bool show) { root.setBrowserVisible (show); };
    bar.isBrowserShown = [&root] { return root.browserShown; };
    bar.onShowMixer = [&root] (bool show)
    {
        root.setMixerVisible (show);
        zell::settings::setBool ("showMixer", show);
    };
    bar.isMixerShown = [&root] { return root.mixerShown; };
    bar.onShowKeyboard = [&root] (bool show) { root.setKeyboardVisible (show); };
    bar.isKeyboardShown = [&root] { return root.keyboardShown; };
    bar.onFloatMixer = [&root] (bool shouldFloat) { root.setMixerFloating (shouldFloat); };
    bar.isMixerFloating = [&root] { return root.mixerFloating; };
    bar.onFloatKeyboard = [&root] (bool shouldFloat) { root.setKeyboardFloating (shouldFloat); };
    bar.isKeyboardFloating = [&root] { return root.keyboardFloating; };

    // The lanes are written even when they already show as asked.
    bar.onShowTempoTrack = [&timeline] (bool show)
    {
        timeline.setShowTempoTrack (show);
        zell::settings::setBool ("showTempoTrack", show);
    };
    bar.isTempoTrackShown = [&timeline] { return timeline.isTempoTrackShown(); };
    bar.onShowKeyTrack = [&timeline] (bool show)
    {
        timeline.setShowKeyTrack (show);
        zell::settings::setBool ("showKeyTrack", show);
    };
    bar.isKeyTrackShown = [&timeline] { return timeline.isKeyTrackShown(); };

    bar.onAddTrack = [&timeline] { timeline.addTracks (1, {}); };

    bar.getWaveformZoom = [] { return zell::settings::waveformZoom(); };
    bar.onWaveformZoom = [&timeline] (float zoom)
    {
        // This is a reference to the shared value, so the assignment below changes what
        // getWaveformZoom returns from then on.
        auto& shared = zell::settings::waveformZoom();
        // A zoom of 12 is held to 8 and 0.2 is raised to 1; NaN and infinity fall back to 1, since
        // limiting alone would not deal with NaN.
        shared = std::isfinite (zoom) ? juce::jlimit (1.0f, 8.0f, zoom) : 1.0f;
        // The limited value is stored, not the one asked for.
        zell::settings::setDouble ("waveformZoom", shared);
        timeline.repaint();

        for (auto* clip : timeline.getClipComponents())
            clip->repaint();
    };

    // The grid division is stored as chosen; the timeline holds it to what it can draw.
    bar.onSnapChanged = [&timeline] (bool on)
    {
        timeline.setSnapToGrid (on);
        zell::settings::setBool ("gridSnap", on);
    };
    bar.onGridChanged = [&timeline] (double beats)
    {
        timeline.setGridDivision (beats);
        zell::settings::setDouble ("gridDivision", beats);
    };
    // The answer comes from the timeline, not the settings, so it is the division in use even
    // where that differs from the stored one.
    bar.getGridBeats = [&timeline] { return timeline.getGridDivision(); };

    bar.onAutomationEditChanged = [&timeline] (bool on)
    {
        timeline.setAutomationMode (on);
        zell::settings::setBool ("gridAutomation", on);
    };
    // Neither the volume or pan choice nor the draw mode is written to the settings here, unlike
    // the automation mode itself.
    bar.onAutomationLanesShowPan = [&timeline] (bool pan) { timeline.setAutomationShowsPan (pan); };
    bar.onAutomationDrawChanged = [&timeline] (bool on) { timeline.setAutomationDraw (on); };

    // A track asked the timeline for its automation: the bar shows what the timeline switched to.
    timeline.onAutomationModeChanged = [&bar] (bool on, bool pan)
    {
        bar.setAutomationButtonState (on);
        const juce::String lane (pan ? "Pan" : "Vol");

        // The label is compared first so that the bar is repainted only when it really changes.
        if (bar.volButton.getButtonText() != lane)
        {
            bar.volButton.setButtonText (lane);
            bar.repaint();
        }

        bar.updateAutomationTooltip();
        // This switch did not come through onAutomationEditChanged, so the same setting has to be
        // written here too.
        zell::settings::setBool ("gridAutomation", on);
    };

    bar.isHoverHintsOn = [this] { return areHoverHintsOn(); };
    bar.onToggleHoverHints = [this] { toggleHoverHints(); };

    bar.isEdgeFadesOn = [this] { return edgeFadesOn; };
    bar.onToggleEdgeFades = [this] { toggleEdgeFades(); };
}

void MainWindow::toggleEdgeFades()
{
    // The flag is flipped first; the setting, the declicker and the message all read the new value
    // and so agree.
    edgeFadesOn = !edgeFadesOn;
    zell::settings::setBool ("edgeFades", edgeFadesOn);
    declicker.setEnabled (edgeFadesOn);
    zell::Toast::showOnHost (edgeFadesOn ? "Short fades at cut edges: ON - cuts in this project now have a 4 ms fade."
                                         : "Short fades at cut edges: OFF - the automatic fades were removed.",
                             2200);
}

void MainWindow::toggleHoverHints()
{
    // JUCE shows tooltips only while a TooltipWindow exists, so creating or deleting it is the
    // switch itself.
    if (tooltipWindow != nullptr)
        tooltipWindow = nullptr;
    else
        tooltipWindow = std::make_unique<juce::TooltipWindow> (nullptr);

    // Asked after the change, so the new state is what gets stored and announced.
    const auto on = areHoverHintsOn();
    zell::settings::setBool ("hoverHints", on);
    zell::Toast::showOnHost (on ? "Hover hints: ON" : "Hover hints: OFF - turn them back on in Preferences.", 2200);
}

void MainWindow::wireMetronomeCommands()
{
    auto& bar = dockingRoot->getTransportBar();

    bar.onMetronomeChanged = [this] (bool on)
    {
        // Stored even with no edit open; the transport and the engine are set only when there is
        // one.
        zell::settings::setBool ("clickOn", on);

        if (auto* edit = projectManager.getEdit())
        {
            edit->getTransport().setClickEnabled (on);
            // Switching the click off also sets the count-in to 0. Switching it on brings back the
            // stored number of bars, or 1 if none was stored: a setting of 2.0 gives two bars.
            engine.setCountInMode (mainwindow::countInBarsFor (on, zell::settings::getDouble ("countInBars", 1.0)));
        }
    };

    // The bar stored the choice; with the click off it waits for the next switch-on.
    bar.onCountInChanged = [this] (int bars)
    {
        // The count is held to 0 to 2, so 5 becomes 2. The running click is asked for, not the
        // "clickOn" setting.
        if (auto* edit = projectManager.getEdit(); edit != nullptr && edit->getTransport().isClickEnabled())
            engine.setCountInMode (juce::jlimit (0, 2, bars));
    };

    bar.onAddClickTrack = [this] { dockingRoot->getTimeline().addClickTrack(); };
}

void MainWindow::wireRecordingCommands()
{
    auto& bar = dockingRoot->getTransportBar();
    auto& timeline = dockingRoot->getTimeline();

    bar.onRecord = [this] { recordCommand(); };
    bar.onRecordMenu = [this]
    {
        // The menu returns at once and answers later, when the window may be gone; hence the safe
        // pointer in place of a captured this.
        makeMidiRecordModeMenu().showMenuAsync (
            juce::PopupMenu::Options().withTargetComponent (&dockingRoot->getTransportBar().recordButton),
            [safeThis = juce::Component::SafePointer<MainWindow> (this)] (int result)
            {
                if (safeThis != nullptr)
                    safeThis->midiRecordModeMenuResult (result);
            });
    };

    // The edit binder switches the transport's looping; the window remembers the button for loop recording.
    bar.onLoopChanged = [this, switchLooping = std::move (bar.onLoopChanged)] (bool on)
    {
        // The handler that was in the slot has been moved into this lambda and is called after the
        // flag is set. Running this method twice would wrap the wrapper, and a handler assigned to
        // the slot later would leave loopOn out of date.
        loopOn = on;
        zell::callSlot (switchLooping, on);
    };
    timeline.onLoopRangeCleared = [this]
    {
        auto& transportBar = dockingRoot->getTransportBar();
        // The button is changed silently and the slot is called by hand below, so loopOn and the
        // transport are switched off once, not twice.
        transportBar.loopButton.setToggleState (false, juce::dontSendNotification);
        zell::callSlot (transportBar.onLoopChanged, false);
    };
}

juce::PopupMenu MainWindow::makeMidiRecordModeMenu() const
{
    // Read each time the menu is built, so the tick shows the recorder's present mode. The item
    // numbers 1 and 2 must match those in midiRecordModeMenuResult.
    const auto replace = recorder.isMidiRecordReplace();
    juce::PopupMenu menu;
    menu.addSectionHeader ("MIDI record mode");
    menu.addItem (1, "Overdub (merge into the clip)", true, !replace);
    menu.addItem (2, "Replace (overwrite the region)", true, replace);
    return menu;
}

void MainWindow::midiRecordModeMenuResult (int result)
{
    // Closing the menu without a choice gives 0, which leaves the mode alone.
    if (result == 1 || result == 2)
        recorder.setMidiRecordReplace (result == 2);
}

void MainWindow::offerWhatWorks()
{
    auto& bar = dockingRoot->getTransportBar();
    // Call this after the slots and timeline commands are set: a command assigned later does not
    // change what was offered until this runs again.
    bar.followSlots();

    // Tap only hands its taps to the timeline's tempo map.
    zell::offerButton (bar.tapButton, (bool)timelineCommands.tapTempo);
    // The draw button is offered without a condition, while the tap button depends on its command
    // being set.
    zell::offerButton (bar.drawButton, true);
}
