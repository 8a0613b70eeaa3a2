/*
 * Joins the main window's panels, which hold no links to one another here, through callback slots.
 * The lambdas stored by fillSlots look up the edit or a panel at the moment they are called, so
 * one filling serves each edit opened later. Bind and release move a single edit in and out of the
 * panels and the objects that follow it. Release has to come before the next bind and before the
 * edit is destroyed, because the transport listener is tracked through one raw pointer.
 */
#include "project/EditBinder.h"

#include "app/Settings.h"
#include "engine/Engine.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/playback/AutomationRecordManager.h"
#include "engine/playback/TransportControl.h"
#include "platform/CallSlot.h"
#include "project/ChannelStripCommand.h"
#include "project/DockingRoot.h"
#include "project/MainWindowRules.h"
#include "project/ProjectManager.h"
#include "project/TimelineCommands.h"
#include "tracks/ClipDeclicker.h"
#include "tracks/TransportStopper.h"

// Only stores references, so the objects passed in must outlive the binder. Nothing is wired until
// fillSlots runs, and no edit is watched until bind.
EditBinder::EditBinder (engine::Engine& engineToUse, DockingRoot& root, ProjectManager& manager,
                        AudioRecorder& recorderToUse, zell::ClipDeclicker& declickerToUse,
                        zell::TransportStopper& stopper, TimelineCommands& commands,
                        juce::OwnedArray<juce::DocumentWindow>& windows)
    : engine (engineToUse)
    , dockingRoot (root)
    , projectManager (manager)
    , recorder (recorderToUse)
    , declicker (declickerToUse)
    , transportStopper (stopper)
    , timelineCommands (commands)
    , floatingWindows (windows)
{
}

// Uses the listened edit's transport, so that edit must still be alive here unless release has
// already reset the pointer. The filled slots keep capturing this binder and must not be called
// once it is gone.
EditBinder::~EditBinder()
{
    if (listenedEdit != nullptr)
        listenedEdit->getTransport().removeChangeListener (this);
}

// Each lambda captures this and goes back through dockingRoot or projectManager; the two local
// references serve only to assign the slots and are not captured.
void EditBinder::fillSlots()
{
    auto& transportBar = dockingRoot.getTransportBar();
    auto& timeline = dockingRoot.getTimeline();

    // Looping needs a loop region of some length; Punch is the edit's switch.
    transportBar.onLoopChanged = [this] (bool on)
    {
        if (auto* current = projectManager.getEdit())
        {
            auto& transport = current->getTransport();
            // A request that fails the length test switches looping off rather than leaving it as
            // it was: with a loop from 4.0 to 4.0 s the length is 0 and the result is false, while
            // 4.0 to 8.0 s lets it through.
            transport.setLooping (on && transport.getLoopRange().getLength() > 0.0001);
        }

        dockingRoot.getTimeline().repaint();
    };
    transportBar.onPunchChanged = [this] (bool on)
    {
        if (auto* current = projectManager.getEdit())
            current->getTransport().setPunchEnabled (on);
    };

    transportBar.onGoToPosition = [this] { dockingRoot.getTimeline().showGoToDialog(); };
    transportBar.onZoomToFit = [this] { dockingRoot.getTimeline().toggleZoomToFit(); };
    transportBar.onGoToEnd = [this]
    {
        // The playhead moves before the view scrolls. Without an edit only the scroll is
        // requested.
        if (auto* edit = projectManager.getEdit())
            edit->getTransport().setPosition (dockingRoot.getTimeline().getSongEndTime());

        dockingRoot.getTimeline().scrollToSongEnd();
    };
    transportBar.onShowChordTrack = [this] (bool on) { dockingRoot.getTimeline().setShowChordTrack (on); };
    // Needs both an edit in the timeline and a lane with some height, so it reports the lane as
    // hidden while no edit is bound.
    transportBar.isChordTrackShown = [this]
    { return dockingRoot.getTimeline().getEdit() != nullptr && dockingRoot.getTimeline().getChordLaneHeight() > 0; };
    transportBar.isGlobalWarpOn = [] { return zell::settings::getBool ("globalWarpAudio", false); };
    transportBar.onToggleGlobalWarp = [this]
    {
        // The new state is derived from the stored setting, not from a button, and is stored
        // before the timeline hears of it. Bind reads the same key, so an edit opened later
        // follows the last toggle.
        const auto on = !zell::settings::getBool ("globalWarpAudio", false);
        zell::settings::setBool ("globalWarpAudio", on);
        dockingRoot.getTimeline().setGlobalWarp (on);
    };

    timeline.onTracksChanged = [this]
    {
        auto* edit = dockingRoot.getTimeline().getEdit();

        if (edit == nullptr)
            return;

        // This is the edit the timeline already shows; passing it again is how the mixer is told
        // that the tracks have changed.
        dockingRoot.getMixerPanel().setEdit (edit);
        mainwindow::closeStripWindowsOfRemovedTracks (floatingWindows);
        auto& bar = dockingRoot.getTransportBar();
        // The button is ticked only when the edit has a chord track and its lane is showing. It is
        // set without notification so that updating the tick does not act like a click.
        bar.chordTrackButton.setToggleState (edit->getChordTrack() != nullptr &&
                                                 zell::askSlot (bar.isChordTrackShown, false),
                                             juce::dontSendNotification);
    };

    // One track selection: picked on the timeline's headers or on a mixer strip, shown in both.
    timeline.onSelectedTrackChanged = [this] (engine::AudioTrack* current)
    { handOverTrackSelection (current, dockingRoot.getTimeline().getSelectedTracks()); };
    // A strip click does not mark the strip directly. It goes to the timeline, whose
    // onSelectedTrackChanged passes the resulting selection back to the mixer through
    // handOverTrackSelection, so the timeline stays the one owner of the selection.
    dockingRoot.getMixerPanel().onStripClicked = [this] (engine::AudioTrack* track, juce::ModifierKeys modifiers)
    { dockingRoot.getTimeline().selectTrack (track, modifiers); };
    timeline.onShowTrackEffects = [this] (engine::AudioTrack& track, juce::Component* anchor)
    { dockingRoot.getMixerPanel().showFxRackForTrack (track, anchor); };

    // Every plugin window belongs to the browser, whoever asks for it.
    const auto openPlugin = [this] (engine::Plugin& plugin) { dockingRoot.getBrowserPanel().openPluginWindow (plugin); };
    timeline.onOpenPluginWindow = openPlugin;
    dockingRoot.getMixerPanel().onOpenPlugin = openPlugin;
    dockingRoot.getMasterPanel().onOpenPlugin = openPlugin;

    timeline.onClosePluginWindow = [this] (engine::Plugin& plugin)
    { dockingRoot.getBrowserPanel().closePluginWindow (plugin); };
    dockingRoot.getBrowserPanel().onFileDoubleClicked = [this] (const juce::File& file)
    { dockingRoot.getTimeline().importFile (file); };

    // Strip windows show plugins of the open edit, so they close with it (release). The timeline and the mixer
    // share one window per track.
    const auto openTrackStrip = [this] (engine::AudioTrack& track)
    {
        if (auto* owner = dockingRoot.getTopLevelComponent())
            mainwindow::openChannelStrip (floatingWindows, track.pluginList, &track, *owner);
    };
    dockingRoot.getMixerPanel().onOpenChannelStrip = openTrackStrip;
    // The timeline's slot also passes a component, which the strip window has no use for, so a
    // small wrapper drops it. The inner lambda is captured by value because the local ends with
    // this method.
    timeline.onOpenChannelStrip = [openTrackStrip] (engine::AudioTrack& track, juce::Component*)
    { openTrackStrip (track); };
    dockingRoot.getMasterPanel().onOpenMasterStrip = [this]
    {
        auto* edit = projectManager.getEdit();

        // The master's plugin list belongs to no track, hence the null in the track's place.
        if (auto* owner = dockingRoot.getTopLevelComponent(); edit != nullptr && owner != nullptr)
            mainwindow::openChannelStrip (floatingWindows, edit->getMasterPluginList(), nullptr, *owner);
    };

    timelineCommands.copySelectedClips = [this] { dockingRoot.getTimeline().copySelectedClips(); };
    timelineCommands.deleteSelectedClips = [this] { dockingRoot.getTimeline().deleteSelectedClips(); };
    timelineCommands.pasteClipsAt = [this] (double seconds) { dockingRoot.getTimeline().pasteClipsAt (seconds); };
    timelineCommands.duplicateSelectedClips = [this] { dockingRoot.getTimeline().duplicateSelectedClips(); };
    timelineCommands.splitSelectedClips = [this] { dockingRoot.getTimeline().splitSelectedClips(); };
    timelineCommands.glueSelectedClips = [this] { dockingRoot.getTimeline().glueSelectedClips(); };
    timelineCommands.deleteRegion = [this] { dockingRoot.getTimeline().deleteRegion(); };
    timelineCommands.rippleDeleteRegion = [this] { dockingRoot.getTimeline().rippleDeleteRegion(); };
    timelineCommands.hasMarkedRegion = [this] { return dockingRoot.getTimeline().hasTimeRegion(); };
    timelineCommands.jumpToMarker = [this] (bool next) { dockingRoot.getTimeline().jumpToMarker (next); };
    timelineCommands.toggleZoomToFit = [this] { dockingRoot.getTimeline().toggleZoomToFit(); };
    // The transport bar's MIDI export, filled in by ExportBinder, also ends up in this slot.
    timelineCommands.exportSongAsMidiFile = [this] { dockingRoot.getTimeline().exportSongAsMidiFile(); };
    timelineCommands.showInsertBarsDialog = [this] (double seconds)
    { dockingRoot.getTimeline().showInsertBarsDialog (seconds); };
    timelineCommands.runSectionCommand = [this] (int kind, double seconds)
    {
        // The kind comes in as a plain int, so values outside 0 to 3, such as -1 or 4, are dropped
        // before the cast to the enum.
        if (kind >= 0 && kind <= 3)
            dockingRoot.getTimeline().runSectionCommand ((TimelinePanel::SectionAction)kind, seconds);
    };
}

// Null is accepted: the setters then pass on "no edit", and the automation, warp and listener
// steps are skipped. The timeline must have the edit before setGlobalWarp is called on it. A
// previously bound edit has to be released first, since listenedEdit is overwritten here without
// removing the old listener.
void EditBinder::bind (engine::Edit* edit)
{
    if (edit != nullptr)
    {
        auto& automation = edit->getAutomationRecordManager();
        automation.setWritingAutomation (true);
        automation.setReadingAutomation (true);
    }

    dockingRoot.getTransportBar().setEdit (edit);
    dockingRoot.getTimeline().setEdit (edit);

    // Only a switched-on preference is applied: switched off it would take tempo following from the clips that
    // the user set to follow one by one.
    if (edit != nullptr && zell::settings::getBool ("globalWarpAudio", false))
        dockingRoot.getTimeline().setGlobalWarp (true);

    dockingRoot.getMixerPanel().setEdit (edit);
    dockingRoot.getMasterPanel().setEdit (edit);
    declicker.setEdit (edit);

    if (edit != nullptr)
    {
        // The edit is remembered so that release and the destructor unregister from this very
        // transport, without relying on what the project manager holds by then.
        edit->getTransport().addChangeListener (this);
        listenedEdit = edit;
    }

    transportStopper.setEdit (edit);
    recorder.setEdit (edit);
}

// The listener goes first, so that transport changes caused by the teardown no longer reach the
// timeline. Windows showing parts of the edit close next, and only then do the panels lose it.
// With nothing bound, the first block is skipped and the rest still runs.
void EditBinder::release()
{
    if (listenedEdit != nullptr)
    {
        listenedEdit->getTransport().removeChangeListener (this);
        listenedEdit = nullptr;
    }

    dockingRoot.getBrowserPanel().closeAllPluginWindows();
    // The browser and the keyboard got their track from handOverTrackSelection, not from bind, so
    // they are cleared separately; otherwise they would keep a pointer to a track of the closed
    // edit.
    dockingRoot.getBrowserPanel().selectedTrack = nullptr;
    floatingWindows.clear();
    dockingRoot.closeDockedPianoRoll();
    dockingRoot.getKeyboardPanel().setTargetTrack (nullptr);

    dockingRoot.getTransportBar().setEdit (nullptr);
    dockingRoot.getTimeline().setEdit (nullptr);
    dockingRoot.getMixerPanel().setEdit (nullptr);
    dockingRoot.getMasterPanel().setEdit (nullptr);
    declicker.setEdit (nullptr);
    transportStopper.setEdit (nullptr);
    recorder.setEdit (nullptr);
}

// Without an edit the engine's count-in and the metronome button are still updated.
void EditBinder::applyClickSetting (engine::Edit* edit)
{
    // The engine keeps the count-in; the click belongs to the edit.
    const auto clickOn = zell::settings::getBool ("clickOn", false);

    if (edit != nullptr)
        edit->getTransport().setClickEnabled (clickOn);

    // The count-in depends on the click switch as well as on the stored number of bars, which is
    // 1.0 when nothing has been stored.
    engine.setCountInMode (mainwindow::countInBarsFor (clickOn, zell::settings::getDouble ("countInBars", 1.0)));
    dockingRoot.getTransportBar().metronomeButton.setToggleState (clickOn, juce::dontSendNotification);
}

// The browser gets the current track too, as a plain field assignment. Only the mixer receives the
// whole selection; the others work with the single current track.
void EditBinder::handOverTrackSelection (engine::AudioTrack* current, const juce::Array<engine::AudioTrack*>& selected)
{
    recorder.setSelectedTrack (current);
    dockingRoot.getKeyboardPanel().setTargetTrack (current);
    dockingRoot.getBrowserPanel().selectedTrack = current;
    dockingRoot.getMixerPanel().setSelectedTracks (selected);
}

// A change message does not say what changed, and several changes may be merged into one call, so
// the edit and its recording state are read afresh here.
void EditBinder::changeListenerCallback (juce::ChangeBroadcaster*)
{
    const auto* edit = projectManager.getEdit();

    if (edit != nullptr && !edit->getTransport().isRecording())
        dockingRoot.getTimeline().refreshAsync();
}
