#include "project/MainWindow.h"

#include "app/DataFolder.h"
#include "app/FileWork.h"
#include "app/PanelWindow.h"
#include "app/Settings.h"
#include "app/WindowFunctions.h"
#include "engine/model/Edit.h"
#include "engine/playback/AutomationRecordManager.h"
#include "engine/playback/TransportControl.h"
#include "project/MainWindowRules.h"
#include "project/MixExportCommand.h"
#include "riffmill/model/Song.h"
#include "riffmill/model/SongJson.h"
#include "riffmill/ui/RiffmillWindow.h"
#include "tracks/TempoMapPanel.h"

namespace
{
/** The song of a sketch's JSON text, or none when it does not parse as one. */
std::optional<riffmill::Song> songFromJsonText (const juce::String& json)
{
    riffmill::Song song;

    if (!riffmill::songFromVar (riffmill::parseSongJsonText (json), song))
        return std::nullopt;

    return song;
}

/** Makes the folder the copies go to and copies; a folder that cannot be made copies nothing. */
void copyInto (std::vector<zell::FileCopy>& copies, const juce::File& folder, const juce::String& title)
{
    if (copies.empty() || !folder.createDirectory())
        return;

    zell::copyFilesWithProgress (copies, title);
}
} // namespace

void MainWindow::bindRiffmill()
{
    dockingRoot->getTransportBar().onOpenRiffmill = [this] { openRiffmill(); };
}

void MainWindow::openRiffmill()
{
    if (riffmill != nullptr)
    {
        riffmill->setVisible (true);
        riffmill->toFront (true);
        return;
    }

    // A closed window still waiting for its deletion goes first, so its sketch is saved before the new panel reads it.
    closedRiffmill = nullptr;

    // The band's player first: its synthesisers load before the window shows.
    if (bandPlayer == nullptr)
    {
        bandPlayer = std::make_unique<SongPreviewPlayer> (engine);
        bandPlayer->ensureStarted();
    }

    auto window = std::make_unique<RiffmillWindow>();
    zell::setOwnerWindow (*window, *this);
    window->onClose = [this] (RiffmillWindow*) { closeRiffmill(); };

    auto& panel = window->getPanel();
    panel.onSaveProject = [this] { saveFromMenu (false); };
    panel.onSaveProjectAs = [this] { saveFromMenu (true); };

    bandPlayer->setMasterGain ((float)juce::jlimit (0.0, 1.0, zell::settings::getDouble ("rmMasterGain", 0.75)));
    // The player goes before the window when the main window closes: the hooks look for it each time.
    // The preview loops at the band's own length, not at whole bars of its first tempo, which a section of another
    // tempo would leave: the playhead and a band queued for the next pass count on that length.
    panel.onPlayBandMidi = [this] (const juce::MemoryBlock& midi)
    {
        if (bandPlayer != nullptr)
            bandPlayer->playLoop (midi, 0.0);
    };
    panel.onStopAllPlayback = [this]
    {
        if (bandPlayer != nullptr)
        {
            bandPlayer->stopSynced();
            bandPlayer->stopBand();
        }
    };
    panel.isBandPlaying = [this] { return bandPlayer != nullptr && bandPlayer->isPlaying(); };
    panel.onLaneMute = [this] (int channel, bool muted)
    {
        if (bandPlayer != nullptr)
            bandPlayer->setChannelMuted (channel, muted);
    };
    panel.onLaneLevel = [this] (int channel, int level)
    {
        if (bandPlayer != nullptr)
            bandPlayer->setChannelVolume (channel, level);
    };
    panel.onSetBandLooping = [this] (bool looping)
    {
        if (bandPlayer != nullptr)
            bandPlayer->setLooping (looping);
    };
    panel.onQueueBandMidi = [this] (const juce::MemoryBlock& midi)
    {
        if (bandPlayer != nullptr)
            bandPlayer->queueLoop (midi);
    };
    // Same timing, new notes: the playing band takes them over at its next bar line without stopping.
    panel.onSwapSongMidi = [this] (const juce::MemoryBlock& midi, const std::vector<double>& barTimes)
    {
        if (bandPlayer != nullptr)
            bandPlayer->replaceAtBoundary (midi, barTimes);
    };

    riffmill = std::move (window);
    riffmill->toFront (true);
}

void MainWindow::closeRiffmill()
{
    // The window's own close callback is still running: it is hidden now and deleted once that has returned.
    closedRiffmill = std::move (riffmill);

    if (closedRiffmill == nullptr)
        return;

    if (bandPlayer != nullptr)
    {
        bandPlayer->stopSynced();
        bandPlayer->stopBand();
    }

    closedRiffmill->setVisible (false);
    toFront (true);

    juce::MessageManager::callAsync (
        [safeThis = juce::Component::SafePointer<MainWindow> (this)]
        {
            if (safeThis != nullptr)
                safeThis->closedRiffmill = nullptr;
        });
}

void MainWindow::setRiffmillSketchPanel (RiffmillSketchPanel* panel)
{
    riffmillWindow = panel;
}

void MainWindow::bindToEdit (engine::Edit* edit)
{
    if (edit != nullptr)
    {
        auto& automation = edit->getAutomationRecordManager();
        automation.setWritingAutomation (true);
        automation.setReadingAutomation (true);
    }

    dockingRoot->getTransportBar().setEdit (edit);
    auto& transportBar = dockingRoot->getTransportBar();

    // Looping needs a loop region of some length; Punch is the edit's switch.
    transportBar.onLoopChanged = [this] (bool on)
    {
        if (auto* current = projectManager.getEdit())
        {
            auto& transport = current->getTransport();
            transport.setLooping (on && transport.getLoopRange().getLength() > 0.0001);
        }

        dockingRoot->getTimeline().repaint();
    };
    transportBar.onPunchChanged = [this] (bool on)
    {
        if (auto* current = projectManager.getEdit())
            current->getTransport().setPunchEnabled (on);
    };
    transportBar.onTempoAndTimeSignature = [this]
    {
        static const juce::String title ("Tempo & Time Signature");
        auto* current = projectManager.getEdit();

        if (current == nullptr)
            return;

        // The window goes with the edit's other windows when the edit is released.
        for (auto* window : floatingWindows)
            if (window->getName() == title)
            {
                window->setVisible (true);
                window->toFront (true);
                return;
            }

        auto panel = std::make_unique<TempoMapPanel> (engine);
        panel->setTempoSequence (&current->tempoSequence);
        floatingWindows.add (new PanelWindow (title, panel.release(), 470, 400));
    };
    dockingRoot->getTimeline().setEdit (edit);

    // Only a switched-on preference is applied: switched off it would take tempo following from the clips that
    // the user set to follow one by one.
    if (edit != nullptr && zell::settings::getBool ("globalWarpAudio", false))
        dockingRoot->getTimeline().setGlobalWarp (true);

    bindExportMix();
    dockingRoot->getMixerPanel().setEdit (edit);
    dockingRoot->getMasterPanel().setEdit (edit);
    declicker.setEdit (edit);

    if (edit != nullptr)
    {
        edit->getTransport().addChangeListener (this);
        listenedEdit = edit;
    }

    transportStopper.setEdit (edit);
    recorder.setEdit (edit);
    takesSinceSave.clear();

    // The edit's plugins load from messages posted while it was built, so this one comes after them.
    juce::MessageManager::callAsync (
        [safeThis = juce::Component::SafePointer<MainWindow> (this)]
        {
            if (safeThis != nullptr)
                safeThis->tellOfTurnedOffPlugins();
        });

    if (edit != nullptr)
        recorder.applyInputSettings();

    updateTitle();

    // The engine keeps the count-in; the click belongs to the edit.
    const auto clickOn = zell::settings::getBool ("clickOn", false);

    if (edit != nullptr)
        edit->getTransport().setClickEnabled (clickOn);

    engine.setCountInMode (mainwindow::countInBarsFor (clickOn, zell::settings::getDouble ("countInBars", 1.0)));
    dockingRoot->getTransportBar().metronomeButton.setToggleState (clickOn, juce::dontSendNotification);

    // A song still shown from an earlier project must never be written into this one.
    pendingSketchJson.clear();
    pendingFreshSketch = false;
    ++sketchGeneration;
    sketchOwnerGeneration = -1;
    const bool wantsFresh = projectManager.getProjectFile() != juce::File() || wantsFreshSketch;
    wantsFreshSketch = false;

    const auto sketchJson =
        edit != nullptr ? edit->state.getProperty (mainwindow::sketchKey).toString() : juce::String();

    if (sketchJson.isNotEmpty())
    {
        if (projectManager.getProjectFile() != juce::File())
            copyFeatureAudioOnOpen (sketchJson);

        if (riffmillWindow != nullptr)
            riffmillWindow->loadSketchJson (sketchJson);
        else
            pendingSketchJson = sketchJson;

        sketchOwnerGeneration = sketchGeneration;
    }
    else if (wantsFresh)
    {
        if (riffmillWindow != nullptr)
            riffmillWindow->startFreshForProject();
        else
            pendingFreshSketch = true;
    }
    else
    {
        // The untitled project made at start-up adopts the song on screen.
        sketchOwnerGeneration = sketchGeneration;
    }

    juce::Component::SafePointer<MainWindow> safeThis (this);
    juce::MessageManager::callAsync (
        [safeThis]
        {
            if (safeThis == nullptr || safeThis->dockingRoot == nullptr)
                return;

            if (dynamic_cast<juce::TextEditor*> (juce::Component::getCurrentlyFocusedComponent()) == nullptr &&
                safeThis->dockingRoot->getTimeline().isShowing())
                safeThis->dockingRoot->getTimeline().grabKeyboardFocus();
        });
}

void MainWindow::bindExportMix()
{
    auto& transportBar = dockingRoot->getTransportBar();

    if (transportBar.onExportMix)
        return;

    // The command lives as long as the slot that holds it, the window's own transport bar.
    MixExportCommand::Hooks hooks;
    hooks.getEdit = [this] { return projectManager.getEdit(); };
    hooks.getSelection = [] { return std::optional<engine::TimeRange>(); };
    hooks.getMenuTarget = [this] { return static_cast<juce::Component*> (&dockingRoot->getTransportBar()); };
    hooks.showMenuAgain = [this]
    {
        if (auto& showMenu = dockingRoot->getTransportBar().onExportMix)
            showMenu();
    };
    auto command = std::make_shared<MixExportCommand> (std::move (hooks));
    transportBar.onExportMix = [command] { command->showMenu(); };
}

void MainWindow::releaseEdit()
{
    syncPlayOn = false;
    liveChordsOn = false;
    liveBandRunning = false;
    chordFollowWatcher.detach();
    chordInput.stopListening();
    recorder.setMidiMonitoringMuted (false);

    if (listenedEdit != nullptr)
    {
        listenedEdit->getTransport().removeChangeListener (this);
        listenedEdit = nullptr;
    }

    dockingRoot->getBrowserPanel().closeAllPluginWindows();
    floatingWindows.clear();
    dockingRoot->closeDockedPianoRoll();
    dockingRoot->getKeyboardPanel().setTargetTrack (nullptr);

    dockingRoot->getTransportBar().setEdit (nullptr);
    dockingRoot->getTimeline().setEdit (nullptr);
    dockingRoot->getMixerPanel().setEdit (nullptr);
    dockingRoot->getMasterPanel().setEdit (nullptr);
    declicker.setEdit (nullptr);
    transportStopper.setEdit (nullptr);
    recorder.setEdit (nullptr);
}

void MainWindow::wireRecorder()
{
    auto& transportBar = dockingRoot->getTransportBar();
    transportBar.onRecord = [this] { recordCommand(); };
    transportBar.onStop = [this] { recorder.stopRecording (false); };
    transportBar.isMidiRecordReplace = [this] { return recorder.isMidiRecordReplace(); };
    transportBar.onMidiRecordReplace = [this] (bool replace) { recorder.setMidiRecordReplace (replace); };
    transportBar.isKeyboardFollowingSelection = [this] { return recorder.isKeyboardFollowingSelection(); };
    transportBar.onToggleKeyboardFollowsSelection = [this]
    { recorder.setKeyboardFollowsSelection (!recorder.isKeyboardFollowingSelection()); };
    transportBar.onMonitorAllInputs = [this] (bool on) { recorder.setMonitorAllInputs (on); };
    recorder.onRecordingProcessed = [this] { dockingRoot->getTimeline().refreshAsync(); };
    recorder.onAudioTakesKept = [this] (const juce::Array<juce::File>& files) { takesSinceSave.addArray (files); };

    auto& mixer = dockingRoot->getMixerPanel();
    mixer.onArmChanged = [this] (engine::AudioTrack& track, bool armed) { recorder.setTrackArmed (track, armed); };
    mixer.isTrackArmed = [this] (engine::AudioTrack& track)
    { return recorder.getArmedTrackIds().contains (track.itemID.toString()); };
    mixer.onTracksReordered = [this]
    {
        dockingRoot->getTimeline().refreshAsync();

        // The strips are remade once the change has settled, never inside the strip's own mouse handler.
        juce::Component::SafePointer<MainWindow> safeThis (this);
        juce::MessageManager::callAsync (
            [safeThis]
            {
                if (safeThis != nullptr && safeThis->projectManager.getEdit() != nullptr)
                    safeThis->dockingRoot->getMixerPanel().setEdit (safeThis->projectManager.getEdit());
            });
    };
}

void MainWindow::handOverTrackSelection (engine::AudioTrack* current, const juce::Array<engine::AudioTrack*>& selected)
{
    recorder.setSelectedTrack (current);
    dockingRoot->getKeyboardPanel().setTargetTrack (current);
    dockingRoot->getMixerPanel().setSelectedTracks (selected);
}

void MainWindow::recordCommand()
{
    const auto* edit = projectManager.getEdit();

    if (edit != nullptr && edit->getTransport().isRecording())
        recorder.stopRecording (true);
    else
        recorder.startRecording();
}

void MainWindow::storeStateBeforeSave()
{
    dockingRoot->getTimeline().saveViewState();

    if (riffmillWindow == nullptr)
        return;

    riffmillWindow->saveSketch();

    if (sketchBelongsToEdit() && projectManager.getEdit() != nullptr)
    {
        storeSketchInEdit();

        if (projectManager.getProjectFile() != juce::File())
            copyFeatureAudioOnSave();
    }
}

void MainWindow::storeSketchInEdit()
{
    auto* edit = projectManager.getEdit();

    if (riffmillWindow == nullptr || edit == nullptr || !sketchBelongsToEdit())
        return;

    // A value tree sends its change message only when the text differs.
    edit->state.setProperty (mainwindow::sketchKey, riffmillWindow->sketchToJson(), nullptr);
}

void MainWindow::copyFeatureAudioOnOpen (const juce::String& sketchJson)
{
    const auto song = songFromJsonText (sketchJson);

    if (!song)
        return;

    const auto dataFolder = zell::dataFolder();
    auto copies =
        mainwindow::featureCopiesForOpen (*song, projectManager.getProjectFile().getParentDirectory(), dataFolder);
    copyInto (copies, dataFolder.getChildFile (mainwindow::featureAudioFolderName),
              "Opening - copying the song's Feature Track recordings");
}

void MainWindow::copyFeatureAudioOnSave()
{
    const auto song = songFromJsonText (riffmillWindow->sketchToJson());

    if (!song)
        return;

    const auto songFolder = projectManager.getProjectFile().getParentDirectory();
    auto copies = mainwindow::featureCopiesForSave (*song, songFolder);
    copyInto (copies, songFolder.getChildFile (mainwindow::featureAudioFolderName),
              "Saving - copying the song's Feature Track recordings");
}
