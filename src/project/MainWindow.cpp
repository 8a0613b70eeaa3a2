/*
 * Builds the main window, restores and saves its place on the screen, and guards every step that
 * would lose unsaved work. The constructor makes the panels, then the binders that connect them,
 * then fills the callbacks, and only after that creates the first project. Closing the window and
 * opening a handed-over project both go through confirmDiscardThen, which ends a running
 * recording, asks, saves if told to, and then runs the step it was given. Questions are answered
 * later on the message thread, so the callbacks that use the window hold a SafePointer and check
 * it first.
 */
#include "project/MainWindow.h"

#include "app/DataFolder.h"
#include "app/FallbackDropTarget.h"
#include "app/Settings.h"
#include "app/StartupLog.h"
#include "app/Toast.h"
#include "app/UpdateCheck.h"
#include "engine/model/AudioTrack.h"
#include "platform/WindowGeometry.h"
#include "engine/model/Edit.h"
#include "engine/playback/TransportControl.h"
#include "project/MainWindowRules.h"
#include "project/TurnedOffPlugins.h"
#include "riffmill/band/ControllerValues.h"
#include "riffmill/band/SongPreviewPlayer.h"
#include "riffmill/engine/ConductorEvents.h"
#include "riffmill/ui/FeatureAudioFiles.h"
#include "timeline/KeyChanges.h"

namespace
{
/** The system's boxes over the main window. */
class NativeQuestions : public MainWindow::Questions
{
public:
    void askToSaveChanges (juce::Component* over, const juce::String& message,
                           std::function<void (int)> onAnswer) override
    {
        // The box returns at once and reports 1 for Yes, 2 for No and 0 for Cancel, the numbers
        // confirmDiscardThen tests for.
        juce::NativeMessageBox::showYesNoCancelBox (juce::MessageBoxIconType::WarningIcon, "Unsaved changes", message,
                                                    over, juce::ModalCallbackFunction::create (std::move (onAnswer)));
    }

    void showProblem (juce::Component* over, const juce::String& title, const juce::String& message) override
    {
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, title, message, "OK", over);
    }

    void askExampleChoice (juce::Component* over, const juce::String& name, const juce::File& copy,
                           std::function<void (int)> onAnswer) override
    {
        auto* box = new juce::AlertWindow (
            "Example song: " + name,
            "You have opened this example before, so you have your own copy of it in\n" + copy.getFullPathName() +
                "\n\nOpen your copy (with any changes you saved), or start again from the original?",
            juce::MessageBoxIconType::QuestionIcon, over);
        // Return picks the choice that keeps the user's copy; "Start again", which replaces it,
        // has no key and needs a deliberate click.
        box->addButton ("Open my copy", 1, juce::KeyPress (juce::KeyPress::returnKey));
        box->addButton ("Start again", 2);
        box->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));
        // The last argument makes the modal manager delete the box when it is dismissed, which is
        // why a plain new without an owner is enough here.
        box->enterModalState (true, juce::ModalCallbackFunction::create (std::move (onAnswer)), true);
    }

    void askAboutTurnedOffPlugins (juce::Component* over, const juce::String& message, int count,
                                   std::function<void (bool)> onAnswer) override
    {
        auto* box = new juce::AlertWindow (count == 1 ? "Plugin turned off" : "Plugins turned off", message,
                                           juce::MessageBoxIconType::WarningIcon, over);
        // Return and Escape both give 0, so a key pressed by reflex leaves the plugins off;
        // turning them on takes the other button.
        box->addButton (count == 1 ? "Keep it off" : "Keep them off", 0, juce::KeyPress (juce::KeyPress::returnKey),
                        juce::KeyPress (juce::KeyPress::escapeKey));
        box->addButton ("Turn on again", 1);
        // Reduces the result to yes or no: only 1 turns the plugins on, and 0, whatever it came
        // from, counts as keeping them off.
        box->enterModalState (true,
                              juce::ModalCallbackFunction::create ([onAnswer = std::move (onAnswer)] (int result)
                                                                   { onAnswer (result == 1); }),
                              true);
    }

    void tellOf (const juce::String& title, const juce::String& message) override
    {
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::InfoIcon, title, message, "OK", nullptr);
    }

    void askWithButtons (juce::Component* over, const zell::ButtonQuestion& question,
                         std::function<void (int)> onAnswer) override
    {
        auto* box = new juce::AlertWindow (question.title, question.message, question.icon, over);

        // Only the button whose answer is the escape answer gets a key. The others get an empty
        // KeyPress, so Return is not bound to any of them here.
        for (const auto& [text, answer] : question.buttons)
            box->addButton (text, answer,
                            answer == question.escapeAnswer ? juce::KeyPress (juce::KeyPress::escapeKey)
                                                            : juce::KeyPress());

        box->enterModalState (true, juce::ModalCallbackFunction::create (std::move (onAnswer)), true);
    }
};

// How openFilesFromOutside waits for a modal window to go: 120 retries of 500 ms each make 60
// seconds.
constexpr int retryDelayMs = 500;
constexpr int maxRetries = 120;
} // namespace

// The order of the body matters. The binders take references to the docking root and the menu
// model takes the transport bar, so the panels come first; wireCallbacks calls into the binders,
// so it follows them; and newProject comes after the wiring, so that onEditLoaded is filled when
// the first edit arrives.
MainWindow::MainWindow (const juce::String& title, engine::Engine& engineToUse,
                        std::unique_ptr<ProjectManager::Dialogs> dialogs, std::unique_ptr<Questions> questionsToUse)
    : juce::DocumentWindow (title, juce::Colour (0xff1a1a1a), juce::DocumentWindow::allButtons, true)
    , engine (engineToUse)
    , projectManager (engineToUse, std::move (dialogs))
    , recorder (engineToUse)
    , transportStopper (engineToUse)
    , declicker (zell::settings::getBool ("edgeFades", true))
    , edgeFadesOn (declicker.isEnabled())
    , baseTitle (title)
    , questions (questionsToUse != nullptr ? std::move (questionsToUse) : std::make_unique<NativeQuestions>())
{
    setUsingNativeTitleBar (true);
    setResizable (true, true);
    setResizeLimits (1024, 600, 32000, 32000);
    zell::startupLog ("  main window: members (project manager, recorders) made");

    dockingRoot = std::make_unique<DockingRoot> (engine, recorder);
    // The window only shows the docking root; the unique_ptr keeps ownership, so the destructor
    // must detach the content before it deletes it.
    setContentNonOwned (dockingRoot.get(), false);
    zell::startupLog ("  main window: panels made");

    zell::Toast::host() = dockingRoot.get();

    menuBarModel = std::make_unique<ZellMenuBarModel> (dockingRoot->getTransportBar(), &timelineCommands);
    setMenuBar (menuBarModel.get());

    auto& transportBar = dockingRoot->getTransportBar();
    editBinder = std::make_unique<EditBinder> (engine, *dockingRoot, projectManager, recorder, declicker,
                                               transportStopper, timelineCommands, floatingWindows);
    recorderBinder = std::make_unique<RecorderBinder> (*this, *dockingRoot, projectManager, recorder, takesSinceSave);
    exportBinder =
        std::make_unique<ExportBinder> (transportBar, projectManager, timelineCommands, dockingRoot->getTimeline());
    // Saving from the Riffmill window goes through saveFromMenu like the menu's own Save, so the
    // song is stored in the edit first and a failure is shown in the same way.
    riffmillBinder = std::make_unique<RiffmillBinder> (engine, *this, transportBar, chordInput,
                                                       [this] (bool asNewFile) { saveFromMenu (asNewFile); },
                                                       [this] (const riffmill::Bed& bed)
                                                       { askHowToSendBand (bed); });

    wireCallbacks();
    zell::startupLog ("  main window: callbacks wired");

    riffmill::setFeatureAudioFolder (
        zell::dataFolder().getChildFile (riffmill::featureAudioFolderName).getFullPathName());

    projectManager.newProject();
    zell::startupLog ("  main window: new project made");

    applyViewSettings();
    showWindow();
    zell::startupLog ("  main window: shown");

    // The recovery question goes over the shown window; the autosave starts with it.
    juce::Component::SafePointer<MainWindow> self (this);
    // callAsync runs the lambda from the message loop, after the constructor has returned. The
    // window may be deleted before that, hence the SafePointer.
    juce::MessageManager::callAsync (
        [self]
        {
            if (self != nullptr)
                self->projectManager.checkForRecoveryThenStartAutosave (self.getComponent());
        });

    if (auto* app = juce::JUCEApplicationBase::getInstance())
        zell::updates::startupCheck (app->getApplicationVersion());

    // The meter comes back as it was left at the last exit; it opens over the shown window.
    if (zell::settings::getBool ("masterMeterOpen", false))
        juce::MessageManager::callAsync (
            [self]
            {
                if (self != nullptr)
                    self->showMasterMeter (true);
            });

    juce::Component::SafePointer<MainWindow> safeThis (this);
    juce::MessageManager::callAsync (
        [safeThis]
        {
            // The drop target is installed on the native window, which exists only while the
            // component has a peer; without one there is no handle to pass on.
            if (safeThis == nullptr || safeThis->getPeer() == nullptr)
                return;

            zell::installFallbackFileDropTarget (
                safeThis->getPeer()->getNativeHandle(),
                [safeThis] (const juce::StringArray& files, juce::Point<int> screenPosition, bool isDragOver)
                {
                    // The drop target keeps this function for later calls, so the window is
                    // checked on each call and not just once at installation.
                    if (safeThis == nullptr)
                        return false;

                    auto& timeline = safeThis->dockingRoot->getTimeline();

                    if (!timeline.isInterestedInFileDrag (files))
                        return false;

                    // A null source component means that the point is in screen coordinates; the
                    // timeline needs it relative to its own top left corner.
                    const auto local = timeline.getLocalPoint (nullptr, screenPosition);

                    if (!timeline.getLocalBounds().contains (local))
                        return false;

                    // The same function answers while files hover and when they are let go.
                    // Hovering only reports whether the timeline would take them; the files are
                    // added on the drop alone.
                    if (!isDragOver)
                        timeline.filesDropped (files, local.x, local.y);

                    return true;
                });
        });

    // True while the open edit plays or records, and false without an edit. The timer ticks every
    // 20000 ms, that is 20 seconds.
    keepAwake.predicate = [this]
    {
        const auto* edit = projectManager.getEdit();
        return edit != nullptr && (edit->getTransport().isPlaying() || edit->getTransport().isRecording());
    };
    keepAwake.startTimer (20000);
}

MainWindow::~MainWindow()
{
    // The predicate reads the project manager's edit, so the ticking ends before anything is taken
    // apart.
    keepAwake.stopTimer();

    // Toasts still fading and an update notice live on the docking root, which does not own them; they go first.
    zell::Toast::deleteAllLiveToasts();
    zell::updates::dismissNotice();

    // The meter goes first and on its own: its setting stays as it is, so the meter opens again at the next start.
    masterMeterWindow = nullptr;

    // The place is read while the window still has its content and menu. No display may match its
    // bounds, in which case an empty area is handed on.
    const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (getScreenBounds());
    zell::settings::saveWindowState (
        "main", mainwindow::windowStateToKeep (getWindowStateAsString(), isFullScreen(), getBounds(),
                                               display != nullptr ? display->userArea : juce::Rectangle<int>()));

    // The menu bar refers to the model and the window to the docking root, neither owning what it
    // shows, so each is detached before the object is deleted.
    setMenuBar (nullptr);
    menuBarModel = nullptr;
    clearContentComponent();
    dockingRoot = nullptr;

    // The edit binder stops watching the edit's transport as it goes.
    editBinder = nullptr;
}

void MainWindow::wireCallbacks()
{
    projectManager.onEditLoaded = [this] (engine::Edit* edit) { bindToEdit (edit); };
    projectManager.onUnsavedChanged = [this]
    {
        // Once the project counts as saved, the takes are part of it, and the next unsaved-changes
        // question must not list them as work that could be lost.
        if (!projectManager.isUnsaved())
            takesSinceSave.clear();

        updateTitle();
    };
    projectManager.onBeforeSave = [this] { storeStateBeforeSave(); };
    projectManager.onEditClosing = [this] { releaseEdit(); };

    if (zell::settings::getBool ("hoverHints", true))
        tooltipWindow = std::make_unique<juce::TooltipWindow> (nullptr);

    auto& transportBar = dockingRoot->getTransportBar();
    transportBar.onSave = [this] { saveFromMenu (false); };
    transportBar.onSaveAs = [this] { saveFromMenu (true); };
    transportBar.onQuit = [this] { closeButtonPressed(); };

    editBinder->fillSlots();
    wireRiffmill();
    riffmillBinder->fillSlots();
    recorderBinder->fillSlots();
    exportBinder->fillSlots();

    transportBar.getUiScale = [] { return zell::settings::uiScale(); };
    transportBar.onUiScale = [this] (float value)
    {
        // The limited value is both stored and applied: 2.0 becomes 1.75 and 0.8 becomes 1.0.
        const auto scale = juce::jlimit (1.0f, 1.75f, value);
        zell::settings::setDouble ("uiScale", scale);

        if (!juce::approximatelyEqual (juce::Desktop::getInstance().getGlobalScaleFactor(), scale))
            juce::Desktop::getInstance().setGlobalScaleFactor (scale);

        dockingRoot->resized();
        dockingRoot->repaint();
    };

    wireProjectCommands();
    wireViewCommands();
    wireMetronomeCommands();
    wireRecordingCommands();
    wireToolWindows();
    // Must stay last: it disables the controls whose slot is empty, so a slot filled after it
    // would belong to a control that is already disabled.
    offerWhatWorks();
}

// Brings the stored view settings to the panels. Snap and automation are each read once and given
// to both the timeline and its button, so that the two agree from the start.
void MainWindow::applyViewSettings()
{
    auto& timeline = dockingRoot->getTimeline();
    auto& transportBar = dockingRoot->getTransportBar();
    const auto snap = zell::settings::getBool ("gridSnap", false);
    const auto automation = zell::settings::getBool ("gridAutomation", false);
    timeline.setSnapToGrid (snap);
    timeline.setGridDivision (zell::settings::getDouble ("gridDivision", 1.0));
    timeline.setAutomationMode (automation);
    transportBar.setSnapButtonState (snap);
    transportBar.setAutomationButtonState (automation);

    // From here on a call is made only when the stored value differs from the default: tempo and
    // key tracks hidden, mixer shown.
    if (zell::settings::getBool ("showTempoTrack", false))
        timeline.setShowTempoTrack (true);

    if (zell::settings::getBool ("showKeyTrack", false))
        timeline.setShowKeyTrack (true);

    if (!zell::settings::getBool ("showMixer", true))
        dockingRoot->setMixerVisible (false);
}

void MainWindow::showWindow()
{
    const auto state = zell::settings::restoreWindowState ("main");

    // An empty state, or one the framework cannot restore, falls through to the first-start path
    // below.
    if (state.isNotEmpty() && restoreWindowStateFromString (state))
    {
        setVisible (true);
        return;
    }

    centreWithSize (1280, 768);
    setVisible (true);
    firstStartMaximiser.startTimer (10);
}

// Works in two phases told apart by maximised. First it looks every 10 ms until the window has
// settled and then maximises it; after that it looks every 100 ms for about 3 seconds and corrects
// an area that stays wrong. Without a peer there is nothing to watch and it stops.
void MainWindow::FirstStartMaximiser::timerCallback()
{
    ++ticks;
    auto* peer = window.getPeer();

    if (peer == nullptr)
    {
        stopTimer();
        return;
    }

    const auto& displays = juce::Desktop::getInstance().getDisplays();
    // The native bounds are in physical pixels and the peer's in logical ones, so they are
    // converted before any comparison. The result stays empty when the platform gives no bounds.
    const auto native = zell::platform::nativeWindowBounds (peer->getNativeHandle());
    const auto placed = native.has_value() ? std::optional (displays.physicalToLogical (*native)) : std::nullopt;

    if (!maximised)
    {
        // The framework maximises to the area it reads from the display server at that moment; read before the
        // window manager has placed the window at the size asked for, it is a stale size that the framework then
        // asks for again, racing the maximise, and the content could keep it inside a maximised window.
        const auto settled = placed.has_value() && placed->getWidth() == peer->getBounds().getWidth() &&
                             placed->getHeight() == peer->getBounds().getHeight();

        // Without native bounds settled is never true, so the limit decides: 300 ticks of 10 ms,
        // about 3 seconds, after which the window is maximised anyway.
        if (settled || ticks >= 300)
        {
            maximised = true;
            // The second phase counts its own ticks; with the old count kept, a first phase of 30
            // ticks or more would end it at its first look.
            ticks = 0;
            window.setFullScreen (true);
            startTimer (100);
        }

        return;
    }

    // Should the window manager's last word on the area still not reach the framework, the area it has held for
    // two looks is taken.
    if (placed.has_value() && *placed != peer->getBounds() && window.isFullScreen())
    {
        // A difference seen once may be a change still on its way. Only the same area found at two
        // looks in a row, 100 ms apart, is applied; a different one is remembered and has to be
        // seen again.
        if (lastMismatch == placed)
            peer->setBounds (*placed, true);

        lastMismatch = placed;
    }
    else
    {
        // A look that finds no difference breaks the row, so an older mismatch cannot count as the
        // first of two.
        lastMismatch.reset();
    }

    // 30 looks of 100 ms each end the watch after about 3 seconds.
    if (ticks >= 30)
        stopTimer();
}

void MainWindow::saveFromMenu (bool asNewFile)
{
    // The song has to be in the edit before the save starts, or the file would hold the song as it
    // was last stored.
    storeSketchInEdit();
    auto onDone = [safeThis = juce::Component::SafePointer<MainWindow> (this)] (bool written)
    {
        if (safeThis != nullptr && !written)
            safeThis->showSaveProblem();
    };

    if (asNewFile)
        projectManager.saveProjectAs (std::move (onDone));
    else
        projectManager.saveProject (std::move (onDone));
}

void MainWindow::showSaveProblem()
{
    // An empty reason means the user dismissed a chooser or declined to replace a file: nothing went wrong.
    if (const auto& reason = projectManager.getLastSaveError(); reason.isNotEmpty())
        questions->showProblem (this, "The project was not saved", reason);
}

void MainWindow::keepRecordingInProgress()
{
    // A take is work like any change: it becomes clips (and take tracks) now, before anything is saved or left.
    if (recorder.stopRecordingAndTidy())
        projectManager.markUnsaved();
}

// The continuation runs before this returns when nothing is unsaved, and otherwise later, from the
// answer or the finished save. Callers must not rely on either, and a continuation that uses the
// window has to check for itself that it still exists.
void MainWindow::confirmDiscardThen (std::function<void()> continuation)
{
    // Comes before the unsaved check, since a running take can be the only change: in a project
    // saved a moment ago it is what makes the question appear.
    keepRecordingInProgress();

    if (!projectManager.isUnsaved())
    {
        continuation();
        return;
    }

    juce::Component::SafePointer<MainWindow> safeThis (this);
    questions->askToSaveChanges (this, mainwindow::unsavedChangesMessage (takesSinceSave),
                                 [safeThis, continuation = std::move (continuation)] (int answer)
                                 {
                                     if (safeThis == nullptr)
                                         return;

                                     if (answer == 2)
                                     {
                                         // After a No, the note about the recordings given up goes
                                         // to the log as well as into a toast of 6000 ms, so it
                                         // can still be found once the toast has faded. It has to
                                         // be made while takesSinceSave still lists them.
                                         if (const auto note = mainwindow::takesGivenUpNote (safeThis->takesSinceSave);
                                             note.isNotEmpty())
                                         {
                                             juce::Logger::writeToLog (note);
                                             zell::Toast::showOnHost (note, 6000);
                                         }

                                         continuation();
                                         return;
                                     }

                                     // Only 1, Yes, goes on to save; Cancel ends here and the
                                     // continuation is dropped.
                                     if (answer != 1)
                                         return;

                                     safeThis->storeSketchInEdit();
                                     // The save reports back later, so the callback takes its own
                                     // copy of the continuation. It runs only if the file was
                                     // written; otherwise the project stays open and the reason is
                                     // shown.
                                     safeThis->projectManager.saveProject (
                                         [safeThis, continuation] (bool written)
                                         {
                                             if (safeThis == nullptr)
                                                 return;

                                             if (written)
                                                 continuation();
                                             else
                                                 safeThis->showSaveProblem();
                                         });
                                 });
}

void MainWindow::tellOfTurnedOffPlugins()
{
    auto* edit = projectManager.getEdit();

    if (edit == nullptr)
        return;

    const auto off = zell::findTurnedOffPlugins (*edit);

    if (off.empty())
        return;

    const auto message = zell::turnedOffPluginsMessage (off);
    // Line breaks become bars so that the whole message stays one entry in the log.
    juce::Logger::writeToLog ("Plugins turned off: " + message.replace ("\n", " | "));
    questions->askAboutTurnedOffPlugins (this, message, (int)off.size(),
                                         [safeThis = juce::Component::SafePointer<MainWindow> (this),
                                          editID = edit->editItemID] (bool turnOn)
                                         {
                                             if (safeThis == nullptr || !turnOn)
                                                 return;

                                             // Another project may have been opened while the box
                                             // was up, so the answer counts only if the edit's ID
                                             // is still the one asked about. The plugins are
                                             // searched for again rather than kept from before, as
                                             // the edit may have changed in the meantime.
                                             auto* current = safeThis->projectManager.getEdit();

                                             if (current != nullptr && current->editItemID == editID)
                                                 zell::turnPluginsOnAgain (*current,
                                                                           zell::findTurnedOffPlugins (*current));
                                         });
}

void MainWindow::closeAfterQuitSignal()
{
    // Ending the take first marks the project unsaved, which is what lets a take in an otherwise
    // saved project reach the recovery file.
    keepRecordingInProgress();

    if (projectManager.isUnsaved())
        projectManager.writeRecoveryFile();

    closeButtonPressed();
}

void MainWindow::closeButtonPressed()
{
    // The lambda captures nothing of the window, so it needs no SafePointer.
    confirmDiscardThen (
        []
        {
            if (auto* app = juce::JUCEApplicationBase::getInstance())
                app->systemRequestedQuit();
        });
}

void MainWindow::updateTitle()
{
    setName (mainwindow::titleFor (projectManager.getProjectFile(), projectManager.isUnsaved(), baseTitle));
}

engine::MPESourceID MainWindow::panicSourceID()
{
    // Made at the first call and the same from then on, so every panic message carries one source,
    // different from the other sources the engine numbers.
    static const auto id = engine::MidiMessageArray::createUniqueMPESourceID();
    return id;
}

void MainWindow::allNotesOff()
{
    // The band player and the held chord are dealt with before the edit is looked at, so they are
    // silenced even when no project is open.
    if (auto* player = riffmillBinder->getBandPlayer())
        player->panic();

    // Every key counts as up: the update names the chord anew, or clears it in Momentary mode.
    for (auto& note : chordInput.heldNotes)
        note.store (0);

    // Setting the counts to zero tells nobody; the update asked for here runs later on the message
    // thread and reads them then.
    chordInput.triggerAsyncUpdate();

    auto* edit = projectManager.getEdit();

    if (edit == nullptr)
        return;

    for (auto* track : edit->getAudioTracks())
    {
        for (int channel = 1; channel <= 16; ++channel)
        {
            // Controller 64 at 0 lifts the sustain pedal and controller 120 cuts all sound. JUCE
            // counts MIDI channels from 1 to 16, and each of them gets both messages, 32 for each
            // track.
            track->injectLiveMidiMessage (juce::MidiMessage::controllerEvent (channel, 64, 0), panicSourceID());
            track->injectLiveMidiMessage (juce::MidiMessage::controllerEvent (channel, 120, 0), panicSourceID());
        }
    }

    controllerValuesAt (*edit, edit->getTransport().getPosition());
}

void MainWindow::openFilesFromOutside (const juce::StringArray& paths, int attempt)
{
    // Retries come through here again with a higher attempt, so the paths are logged at the first
    // one only.
    if (attempt == 0)
        for (const auto& path : paths)
            juce::Logger::writeToLog ("Opening from outside: " + path);

    if (juce::ModalComponentManager::getInstance()->getNumModalComponents() > 0)
    {
        // Attempts 0 to 119 each plan another look 500 ms later; attempt 120 plans none, and the
        // files are not opened.
        if (attempt < maxRetries)
        {
            juce::Component::SafePointer<MainWindow> safeThis (this);
            juce::Timer::callAfterDelay (retryDelayMs,
                                         [safeThis, paths, attempt]
                                         {
                                             if (safeThis != nullptr)
                                                 safeThis->openFilesFromOutside (paths, attempt + 1);
                                         });
        }

        return;
    }

    const auto sorted = mainwindow::sortFilesFromOutside (paths);

    if (isMinimised())
        setMinimised (false);

    toFront (true);

    // With a project among the files, the media wait until it is open. A Cancel in the
    // unsaved-changes question therefore drops them too, instead of adding them to the project
    // that stays.
    if (sorted.project != juce::File())
    {
        juce::Component::SafePointer<MainWindow> safeThis (this);
        confirmDiscardThen (
            [safeThis, sorted]
            {
                if (safeThis != nullptr)
                    safeThis->openHandedOverProject (sorted.project, sorted.media);
            });
        return;
    }

    dropOnTimeline (sorted.media);
}

void MainWindow::openHandedOverProject (const juce::File& project, const juce::StringArray& media)
{
    // These windows show parts of the edit that is about to be replaced, so they close before the
    // new project is opened.
    closeWindowsOfEdit();
    const auto opened = projectManager.openProject (project);
    showOpenProblem (opened);

    // After a failure the media are left out, as they were meant for the project that did not
    // open.
    if (opened.failed())
        return;

    dropOnTimeline (media);
}

void MainWindow::dropOnTimeline (const juce::StringArray& files)
{
    // Files from outside have no mouse position, so they land at the timeline's top left corner,
    // unlike a drop, which uses the point where it was let go.
    if (!files.isEmpty())
        dockingRoot->getTimeline().filesDropped (files, 0, 0);
}
