#include "project/MainWindow.h"

#include "app/DataFolder.h"
#include "app/FileWork.h"
#include "app/Toast.h"
#include "engine/model/Edit.h"
#include "engine/playback/TransportControl.h"
#include "project/MainWindowRules.h"
#include "riffmill/model/Song.h"
#include "riffmill/model/SongJson.h"
#include "riffmill/ui/FeatureAudioFiles.h"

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

void MainWindow::setRiffmillSketchPanel (RiffmillSketchPanel* panel)
{
    sketchPanel = panel;
}

void MainWindow::bindToEdit (engine::Edit* edit)
{
    editBinder->bind (edit);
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
    editBinder->applyClickSetting (edit);
    showSketchOf (edit);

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

void MainWindow::showSketchOf (engine::Edit* edit)
{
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
        const auto shown =
            projectManager.getProjectFile() != juce::File() ? copyFeatureAudioOnOpen (sketchJson) : sketchJson;

        if (sketchPanel != nullptr)
            sketchPanel->loadSketchJson (shown);
        else
            pendingSketchJson = shown;

        sketchOwnerGeneration = sketchGeneration;
    }
    else if (wantsFresh)
    {
        if (sketchPanel != nullptr)
            sketchPanel->startFreshForProject();
        else
            pendingFreshSketch = true;
    }
    else
    {
        // The untitled project made at start-up adopts the song on screen.
        sketchOwnerGeneration = sketchGeneration;
    }
}

void MainWindow::releaseEdit()
{
    // A synced band reads the edit: it stops before the edit goes, and the band with it.
    stopLiveBand();

    if (riffmillBinder != nullptr)
        riffmillBinder->stopBand();

    tempoMapWindow = nullptr;
    editBinder->release();
}

// Before New or Open replaces the edit: its plugin and strip windows must not outlive it.
void MainWindow::closeWindowsOfEdit()
{
    dockingRoot->getBrowserPanel().closeAllPluginWindows();
    floatingWindows.clear();
}

void MainWindow::handOverTrackSelection (engine::AudioTrack* current, const juce::Array<engine::AudioTrack*>& selected)
{
    editBinder->handOverTrackSelection (current, selected);
}

void MainWindow::recordCommand()
{
    auto* edit = projectManager.getEdit();

    if (edit != nullptr && !edit->getTransport().isRecording())
    {
        // Stacked takes need a loop a take can be told apart in; a shorter one records straight on.
        auto& transport = edit->getTransport();
        const auto longEnough = mainwindow::loopsWhileRecording (loopOn, transport.getLoopRange().getLength());
        transport.setLooping (longEnough);

        if (loopOn && !longEnough)
            questions->tellOf ("Loop recording", "Drag a loop region of at least 2 seconds in the ruler to record "
                                                 "stacked takes.\n\nRecording now without looping.");
    }

    recorderBinder->recordCommand();
}

void MainWindow::storeStateBeforeSave()
{
    dockingRoot->getTimeline().saveViewState();

    if (sketchPanel == nullptr)
        return;

    sketchPanel->saveSketch();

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

    if (sketchPanel == nullptr || edit == nullptr || !sketchBelongsToEdit())
        return;

    // A value tree sends its change message only when the text differs.
    edit->state.setProperty (mainwindow::sketchKey, sketchPanel->sketchToJson(), nullptr);
}

juce::String MainWindow::copyFeatureAudioOnOpen (const juce::String& sketchJson)
{
    auto song = songFromJsonText (sketchJson);

    if (!song)
        return sketchJson;

    const auto dataFolder = zell::dataFolder();
    auto copies =
        mainwindow::featureCopiesForOpen (*song, projectManager.getProjectFile().getParentDirectory(), dataFolder);
    copyInto (copies, dataFolder.getChildFile (riffmill::featureAudioFolderName),
              "Opening - copying the song's Feature Track recordings");

    // A recording brought in beside another of its name is shown under the name it got.
    if (!mainwindow::renameCopiedFeatureAudio (*song, copies))
        return sketchJson;

    return mainwindow::sketchWithFeatureAudioNames (sketchJson, *song);
}

void MainWindow::copyFeatureAudioOnSave()
{
    const auto song = songFromJsonText (sketchPanel->sketchToJson());

    if (!song)
        return;

    const auto songFolder = projectManager.getProjectFile().getParentDirectory();
    auto copies = mainwindow::featureCopiesForSave (*song, songFolder);
    copyInto (copies, songFolder.getChildFile (riffmill::featureAudioFolderName),
              "Saving - copying the song's Feature Track recordings");

    // The project itself is saved: only the copies beside it are missing.
    if (const auto failed = mainwindow::failedCopyNames (copies); failed.isNotEmpty())
        zell::Toast::showOnHost ("These Feature Track recordings couldn't be copied beside the project: " + failed + ".",
                                 6000);
}
