/*
 * Joins the transport bar, the keyboard and the MIDI tap input to the window's commands, and
 * carries out the change from one project to another. Shortcuts and Edit menu ids largely end in
 * the same timelineCommands slots. A change of project asks about unsaved work first, then closes
 * the windows that belong to the old edit, and only then lets projectManager replace it. Steps
 * that wait for an answer hold a safe pointer, since the window may be gone when the answer comes.
 */
#include "project/MainWindow.h"

#include "app/NotAvailable.h"
#include "engine/model/Edit.h"
#include "engine/playback/TransportControl.h"
#include "platform/CallSlot.h"
#include "project/ExampleSongs.h"
#include "project/MainWindowRules.h"
#include "project/RecentProjects.h"
#include "project/TurnedOffPlugins.h"

void MainWindow::wireProjectCommands()
{
    auto& transportBar = dockingRoot->getTransportBar();
    transportBar.onNewProject = [this] { newProjectCommand(); };
    transportBar.onOpenProject = [this] { openProjectCommand(); };
    transportBar.getRecentProjects = [] { return zell::recentProjects(); };
    transportBar.onOpenRecentProject = [this] (const juce::String& path) { openRecentProject (path); };
    transportBar.onRemoveRecentProject = [] (const juce::String& path) { zell::removeRecentProject (path); };
    transportBar.onClearRecentProjects = [] { zell::clearRecentProjects(); };
    // Reads examplesSource at each call rather than now, so a folder set later through
    // setExampleFolders is the one listed.
    transportBar.getExampleSongs = [this] { return zell::listExampleSongs (examplesSource); };
    transportBar.onOpenExampleSong = [this] (const juce::String& name) { openExampleSong (name); };
    transportBar.onEditCommand = [this] (int id) { editCommand (id); };
    transportBar.hasTurnedOffPlugins = [this]
    {
        auto* edit = projectManager.getEdit();
        return edit != nullptr && !zell::findTurnedOffPlugins (*edit).empty();
    };
    // The number is how many seconds ago the tap happened. A click is handled at once and passes
    // 0, while a MIDI note has first waited for the message thread.
    transportBar.onTapTempo = [this] { zell::callSlot (timelineCommands.tapTempo, 0.0); };

    // Called on the MIDI thread: only posts. The safe pointer is made here, on the message thread.
    chordInput.onNoteOnTime = [safeThis = juce::Component::SafePointer<MainWindow> (this)] (double noteOnMs)
    {
        juce::MessageManager::callAsync (
            [safeThis, noteOnMs]
            {
                if (safeThis == nullptr || safeThis->dockingRoot == nullptr)
                    return;

                // Takes the wait in the message queue out of the tap's timing. A note stamped 5000
                // ms and handled at 5030 ms counts as 0.03 seconds ago. The stamp must come from
                // this same millisecond counter.
                const auto secondsAgo = (juce::Time::getMillisecondCounterHiRes() - noteOnMs) / 1000.0;
                zell::callSlot (safeThis->timelineCommands.tapTempo, secondsAgo);
            });
    };

    examplesSource = zell::examplesFolder();
    exampleCopies = zell::exampleCopiesFolder();
}

// Replaces the default folders that wireProjectCommands sets, so it must be called after it, or
// the defaults overwrite these.
void MainWindow::setExampleFolders (const juce::File& examples, const juce::File& copies)
{
    examplesSource = examples;
    exampleCopies = copies;
}

// Returns false only when the key is no shortcut, which lets JUCE offer it elsewhere. A recognised
// key counts as used even when its command is missing or has nothing to act on.
bool MainWindow::keyPressed (const juce::KeyPress& key)
{
    auto& transportBar = dockingRoot->getTransportBar();
    auto& timeline = dockingRoot->getTimeline();
    auto* edit = projectManager.getEdit();
    const auto regionMarked = zell::askSlot (timelineCommands.hasMarkedRegion, false);

    // A key whose command is not built yet says so instead of doing nothing.
    const auto run = [] (const auto& slot, const juce::String& command, auto&&... args)
    {
        if (!slot)
            zell::sayNotAvailableYet (command);
        else
            zell::callSlot (slot, std::forward<decltype (args)> (args)...);
    };

    switch (mainwindow::shortcutFor (key, edit != nullptr, regionMarked))
    {
    case mainwindow::Shortcut::none:
        return false;
    case mainwindow::Shortcut::save:
        run (transportBar.onSave, "Save");
        break;
    case mainwindow::Shortcut::saveAs:
        run (transportBar.onSaveAs, "Save As");
        break;
    case mainwindow::Shortcut::togglePlayback:
        transportBar.togglePlayback();
        break;
    case mainwindow::Shortcut::toggleLoop:
        transportBar.toggleLoop();
        break;
    case mainwindow::Shortcut::record:
        run (transportBar.onRecord, "Record");
        break;
    case mainwindow::Shortcut::tapTempo:
        run (timelineCommands.tapTempo, "Tap tempo (T)", 0.0);
        break;
    case mainwindow::Shortcut::goToEnd:
        run (transportBar.onGoToEnd, "Go to the end");
        break;
    case mainwindow::Shortcut::rewindToStart:
        transportBar.rewindToStart();
        break;
    case mainwindow::Shortcut::previousMarker:
        run (timelineCommands.jumpToMarker, "Previous marker", false);
        break;
    case mainwindow::Shortcut::nextMarker:
        run (timelineCommands.jumpToMarker, "Next marker", true);
        break;
    case mainwindow::Shortcut::copy:
        run (timelineCommands.copySelectedClips, "Copy (Ctrl+C)");
        break;
    case mainwindow::Shortcut::paste:
        // Pastes at the transport position of the edit the timeline shows. With none shown, the
        // key is used up and nothing happens.
        if (auto* viewed = timeline.getEdit())
            run (timelineCommands.pasteClipsAt, "Paste (Ctrl+V)", viewed->getTransport().getPosition());
        break;
    case mainwindow::Shortcut::duplicate:
        run (timelineCommands.duplicateSelectedClips, "Duplicate (Ctrl+D)");
        break;
    case mainwindow::Shortcut::undo:
        undoOrRedo (false);
        break;
    case mainwindow::Shortcut::redo:
        undoOrRedo (true);
        break;
    case mainwindow::Shortcut::rippleDeleteRegion:
        run (timelineCommands.rippleDeleteRegion, "Ripple delete");
        break;
    case mainwindow::Shortcut::deleteClips:
        run (timelineCommands.deleteSelectedClips, "Delete (Del)");
        break;
    case mainwindow::Shortcut::zoomToFit:
        run (timelineCommands.toggleZoomToFit, "Zoom to fit (F)");
        break;
    }

    return true;
}

// Both the shortcuts and the Edit menu come through here. Whether the undo manager had a step to
// take is not looked at: the panels are refreshed either way.
void MainWindow::undoOrRedo (bool redo)
{
    auto* edit = projectManager.getEdit();

    if (edit == nullptr)
        return;

    if (redo)
        edit->getUndoManager().redo();
    else
        edit->getUndoManager().undo();

    // Undo may have brought back or taken away tracks and clips that the panels show.
    dockingRoot->getTimeline().refreshAsync();
    dockingRoot->getMixerPanel().setEdit (edit);
}

// The ids are fixed numbers that the menu has to send exactly as listed here; an id not listed
// does nothing.
void MainWindow::editCommand (int id)
{
    const auto& commands = timelineCommands;

    switch (id)
    {
    case 1:
        undoOrRedo (false);
        break;
    case 2:
        undoOrRedo (true);
        break;
    case 3:
        // Cut is a copy followed by a delete. The copy must come first, as the delete takes away
        // the clips it reads.
        zell::callSlot (commands.copySelectedClips);
        zell::callSlot (commands.deleteSelectedClips);
        break;
    case 4:
        zell::callSlot (commands.copySelectedClips);
        break;
    case 5:
        if (auto* edit = projectManager.getEdit())
            zell::callSlot (commands.pasteClipsAt, edit->getTransport().getPosition());
        break;
    case 6:
        zell::callSlot (commands.duplicateSelectedClips);
        break;
    case 7:
        zell::callSlot (commands.deleteSelectedClips);
        break;
    case 8:
        zell::callSlot (commands.splitSelectedClips);
        break;
    case 9:
        zell::callSlot (commands.glueSelectedClips);
        break;
    case 10:
        zell::callSlot (commands.deleteRegion);
        break;
    case 11:
        zell::callSlot (commands.rippleDeleteRegion);
        break;
    case 12:
        zell::callSlot (commands.showInsertBarsDialog, -1.0);
        break;
    case 13:
        // Ids 13 to 16 pass the section commands 2, 0, 1 and 3. That is no plain offset, so the
        // number can't be worked out from the id.
        zell::callSlot (commands.runSectionCommand, 2, -1.0);
        break;
    case 14:
        zell::callSlot (commands.runSectionCommand, 0, -1.0);
        break;
    case 15:
        zell::callSlot (commands.runSectionCommand, 1, -1.0);
        break;
    case 16:
        zell::callSlot (commands.runSectionCommand, 3, -1.0);
        break;
    case ZellMenuBarModel::turnPluginsOnAgainId:
        // The list is built afresh at the click, by the same search that hasTurnedOffPlugins uses,
        // so it fits the edit open at that moment.
        if (auto* edit = projectManager.getEdit())
            zell::turnPluginsOnAgain (*edit, zell::findTurnedOffPlugins (*edit));
        break;
    default:
        break;
    }
}

// The old edit is let go in steps before newProject replaces it: the transport stops while the
// edit still exists, its windows close, and the timeline, mixer and transport stopper are given no
// edit, so that none of them is left pointing at the old one.
void MainWindow::newProjectCommand()
{
    confirmDiscardThen (
        [safeThis = juce::Component::SafePointer<MainWindow> (this)]
        {
            if (safeThis == nullptr)
                return;

            auto& self = *safeThis;

            if (auto* edit = self.projectManager.getEdit())
                edit->getTransport().stop (false, false, true);

            self.closeWindowsOfEdit();
            self.dockingRoot->getTimeline().setEdit (nullptr);
            self.dockingRoot->getMixerPanel().setEdit (nullptr);
            self.transportStopper.setEdit (nullptr);
            // Must be set before the new edit is bound. An untitled project otherwise adopts the
            // song on screen, and showSketchOf clears the flag again once it has read it.
            self.wantsFreshSketch = true;
            self.projectManager.newProject();
        });
}

void MainWindow::openProjectCommand()
{
    confirmDiscardThen (
        [safeThis = juce::Component::SafePointer<MainWindow> (this)]
        {
            if (safeThis == nullptr)
                return;

            safeThis->closeWindowsOfEdit();
            safeThis->projectManager.openProjectWithDialog (
                [safeThis] (const juce::Result& opened)
                {
                    // The dialog's result can come long after the check above, so the window is
                    // checked a second time.
                    if (safeThis != nullptr)
                        safeThis->showOpenProblem (opened);
                });
        });
}

void MainWindow::openRecentProject (const juce::String& path)
{
    // The path is captured as a copy, because the caller's string may be gone by the time the user
    // has answered.
    confirmDiscardThen (
        [safeThis = juce::Component::SafePointer<MainWindow> (this), path]
        {
            if (safeThis != nullptr)
                safeThis->openProjectFile (juce::File (path));
        });
}

// Asks nothing about unsaved work, so a caller must already have gone through confirmDiscardThen.
// The windows close first because opening may replace the edit they show.
void MainWindow::openProjectFile (const juce::File& project)
{
    closeWindowsOfEdit();
    showOpenProblem (projectManager.openProject (project));
}

// Does nothing for a result that succeeded, so callers can pass on each result without testing it.
void MainWindow::showOpenProblem (const juce::Result& opened)
{
    if (opened.failed())
        questions->showProblem (this, "The project could not be opened",
                                opened.getErrorMessage() +
                                    "\n\nCheck that the file is a whole Zellbox project that you may read, or "
                                    "open another one.");
}

void MainWindow::exampleProblem (const juce::String& message)
{
    questions->showProblem (this, "Example song", message);
}

// The user works on a copy in the copies folder, under the same name, and the example itself is
// only read from. The first opening makes that copy; later ones ask whether to go on with it or
// start over.
void MainWindow::openExampleSong (const juce::String& name)
{
    const auto source = examplesSource.getChildFile (name);
    const auto copy = exampleCopies.getChildFile (name);

    // The test is for a project file, not for the folder, so a copy folder without a project in it
    // is treated as not copied yet.
    if (!zell::findProjectFileIn (copy).existsAsFile())
    {
        // Unsaved work is asked about before anything is copied, and once.
        confirmDiscardThen (
            [safeThis = juce::Component::SafePointer<MainWindow> (this), source, copy]
            {
                if (safeThis == nullptr)
                    return;

                if (zell::copyExample (source, copy))
                    safeThis->openExampleProject (copy);
                else
                    safeThis->exampleProblem ("Could not copy the example to " + copy.getFullPathName());
            });

        return;
    }

    questions->askExampleChoice (this, name, copy,
                                 [safeThis = juce::Component::SafePointer<MainWindow> (this), source, copy] (int result)
                                 {
                                     if (safeThis != nullptr)
                                         safeThis->handleExampleChoice (result, source, copy);
                                 });
}

// Result 1 opens the copy as it stands, 2 replaces it with a fresh one, and anything else leaves
// everything alone.
void MainWindow::handleExampleChoice (int result, const juce::File& source, const juce::File& copy)
{
    if (result == 1)
    {
        openExampleCopy (copy);
        return;
    }

    if (result != 2)
        return;

    // The copy is deleted only once unsaved work is saved or given up, and never under the edit that has it open;
    // the fresh copy then opens without a second question.
    confirmDiscardThen (
        [safeThis = juce::Component::SafePointer<MainWindow> (this), source, copy]
        {
            if (safeThis == nullptr)
                return;

            auto& self = *safeThis;

            // Holds for a project file at any depth below the copy's folder. An untitled project
            // has no file and so never matches.
            if (self.projectManager.getProjectFile().isAChildOf (copy))
            {
                self.closeWindowsOfEdit();
                self.projectManager.newProject();
            }

            // Copying starts only if the whole folder could be deleted, so a fresh example is not
            // mixed with files left from the old copy. A failure of either step ends in the same
            // message.
            if (copy.deleteRecursively() && zell::copyExample (source, copy))
                self.openExampleProject (copy);
            else
                self.exampleProblem ("Could not replace your copy in " + copy.getFullPathName() +
                                     " - is the song open, or a file from it in use?");
        });
}

// Asks about unsaved work here because openExampleProject does not; the replace path has already
// asked and calls that one directly.
void MainWindow::openExampleCopy (const juce::File& copy)
{
    confirmDiscardThen (
        [safeThis = juce::Component::SafePointer<MainWindow> (this), copy]
        {
            if (safeThis != nullptr)
                safeThis->openExampleProject (copy);
        });
}

// Looks for the project file before anything is closed. When there is none, the message is shown
// and the open project keeps its windows.
void MainWindow::openExampleProject (const juce::File& copy)
{
    const auto project = zell::findProjectFileIn (copy);

    if (!project.existsAsFile())
    {
        exampleProblem ("Could not find the song in " + copy.getFullPathName());
        return;
    }

    openProjectFile (project);
}
