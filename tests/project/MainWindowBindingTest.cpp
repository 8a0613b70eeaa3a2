/*
 * Opens a real main window over a headless engine and calls the transport bar's callback slots
 * directly, then looks at what changed in the edit or on the desktop. The fixture makes a new
 * engine and window for each test and runs the message loop briefly wherever work may have been
 * posted. One test follows the tempo window from opening to a change of project, one switches loop
 * and punch, and the last only asks whether each listed slot holds a function.
 */
#include "../app/UiTestSupport.h"
#include "../engine/EngineTestSupport.h"

#include "engine/playback/TransportControl.h"
#include "project/MainWindow.h"
#include "tracks/TempoMapPanel.h"

#include "../platform/X11TestDisplay.h"

namespace
{
// Members are built from top to bottom and destroyed in reverse, so JUCE is initialised before the
// engine exists and shut down after it has gone. The window comes last because it is given the
// engine.
struct MainWindowTransportSlots : public ::testing::Test
{
    void SetUp() override
    {
        UITEST_REQUIRE_DISPLAY();
        x11test::ignoreXErrorsLikeTheApplication();
        window = std::make_unique<MainWindow> ("Zellbox 1.0.11", engine);
        settle();
        // edit() dereferences this pointer without a check, so a failure here has to stop the test
        // before its body runs.
        ASSERT_NE (window->getProjectManager().getEdit(), nullptr);
    }

    // The window goes first, while the engine it was given still exists. The message loop then
    // delivers what was posted on the way, and the plugins waiting for deletion are deleted before
    // the engine itself is destroyed.
    void TearDown() override
    {
        window.reset();
        settle();
        engine.getPluginDeleter().deleteAllNow();
    }

    // Runs the message loop for 30 ms, so that asynchronous calls posted before it can arrive.
    static void settle() { juce::MessageManager::getInstance()->runDispatchLoopUntil (30); }

    // Returns every match, so a test can tell no window from one or from a duplicate. Hidden
    // windows are found too, since JUCE lists a top-level window for as long as it exists. The
    // pointers are not owned and dangle once a window is deleted.
    static std::vector<juce::DocumentWindow*> windowsNamed (const juce::String& name)
    {
        std::vector<juce::DocumentWindow*> found;

        for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows(); ++i)
            if (auto* w = dynamic_cast<juce::DocumentWindow*> (juce::TopLevelWindow::getTopLevelWindow (i)))
                if (w->getName() == name)
                    found.push_back (w);

        return found;
    }

    // Looked up on each call, so after newProject it gives the edit open then; don't keep the
    // reference across a change of project.
    engine::Edit& edit() { return *window->getProjectManager().getEdit(); }
    TransportBar& bar() { return window->getDockingRoot().getTransportBar(); }

    x11test::Connection x;
    juce::ScopedJuceInitialiser_GUI gui;
    engine::Engine engine{nullptr, nullptr, std::make_unique<engine::test::HeadlessBehaviour>()};
    std::unique_ptr<MainWindow> window;
};
} // namespace

TEST_F (MainWindowTransportSlots, TheTempoWindowOpensOnceWithTheSongsTempo)
{
    // Set before the window opens, so the slider can only show 97.5 if the panel read it from the
    // edit.
    edit().tempoSequence.getTempo (0)->setBpm (97.5);
    // Setting the tempo may leave an undo step of its own, which would make the canUndo check
    // below fail for the wrong reason.
    edit().getUndoManager().clearUndoHistory();
    bar().onTempoAndTimeSignature();
    settle();
    EXPECT_FALSE (edit().getUndoManager().canUndo()) << "opening the window changed the song";
    EXPECT_DOUBLE_EQ (edit().tempoSequence.getTempo (0)->getBpm(), 97.5);

    auto shown = windowsNamed ("Tempo & Time Signature");
    ASSERT_EQ (shown.size(), 1u);
    auto* panel = dynamic_cast<TempoMapPanel*> (shown[0]->getContentComponent());
    ASSERT_NE (panel, nullptr);
    EXPECT_EQ (panel->getWidth(), 470);
    EXPECT_EQ (panel->getHeight(), 400);
    EXPECT_DOUBLE_EQ (panel->bpmSlider.getValue(), 97.5);

    // Closing only hides it; asking again brings the same window back.
    shown[0]->closeButtonPressed();
    // The lists compared next hold pointers, so they are equal only if this call shows the same
    // window object and makes no second one.
    bar().onTempoAndTimeSignature();
    settle();
    EXPECT_EQ (windowsNamed ("Tempo & Time Signature"), shown);
    EXPECT_TRUE (shown[0]->isVisible());

    // It goes with the project.
    window->getProjectManager().newProject();
    // The pointers in shown may dangle from here on, so the check searches by name again.
    settle();
    EXPECT_TRUE (windowsNamed ("Tempo & Time Signature").empty());
}

TEST_F (MainWindowTransportSlots, LoopNeedsARegionAndPunchIsTheEditsSwitch)
{
    // The refused loop has to come before setLoopRange, because the same call succeeds once there
    // is a region. The reference stays good as this test never changes project.
    auto& transport = edit().getTransport();

    bar().onLoopChanged (true);
    EXPECT_FALSE (transport.isLooping()) << "no loop region yet";

    transport.setLoopRange ({1.0, 3.0});
    bar().onLoopChanged (true);
    EXPECT_TRUE (transport.isLooping());
    bar().onLoopChanged (false);
    EXPECT_FALSE (transport.isLooping());

    bar().onPunchChanged (true);
    EXPECT_TRUE (transport.isPunchEnabled());
    bar().onPunchChanged (false);
    EXPECT_FALSE (transport.isPunchEnabled());
}

// An empty slot is skipped without a word, so one the binders stop filling would only show as a dead control.
TEST_F (MainWindowTransportSlots, EverySlotTheWindowWiresIsFilled)
{
    // The macro fills name with the slot as written, such as b.onSave, and filled with whether it
    // holds a function at the moment the array is built.
    struct Slot
    {
        const char* name;
        bool filled;
    };
    // clang-format off
#define ZELL_SLOT(slot) Slot{#slot, static_cast<bool> (slot)}
    // clang-format on
    auto& b = bar();
    // These short names also appear in the failure text, since the macro turns its argument into a
    // string.
    auto& root = window->getDockingRoot();
    auto& timeline = root.getTimeline();
    auto& mixer = root.getMixerPanel();
    auto& recorder = window->getRecorder();
    auto& commands = window->getTimelineCommands();
    auto& manager = window->getProjectManager();
    // Slots are only converted to bool and never called, so quitting or exporting can be listed
    // without happening. The list is kept by hand: a slot added to a binder is checked only once
    // it is entered here.
    const Slot slots[] = {
        // The edit binder.
        ZELL_SLOT (b.onLoopChanged), ZELL_SLOT (b.onPunchChanged), ZELL_SLOT (b.onGoToPosition),
        ZELL_SLOT (b.onZoomToFit), ZELL_SLOT (b.onGoToEnd), ZELL_SLOT (b.onShowChordTrack),
        ZELL_SLOT (b.isChordTrackShown), ZELL_SLOT (b.isGlobalWarpOn), ZELL_SLOT (b.onToggleGlobalWarp),
        ZELL_SLOT (timeline.onTracksChanged), ZELL_SLOT (timeline.onSelectedTrackChanged),
        ZELL_SLOT (mixer.onStripClicked), ZELL_SLOT (commands.jumpToMarker), ZELL_SLOT (commands.toggleZoomToFit),
        // The Riffmill, recorder and export binders.
        ZELL_SLOT (b.onOpenRiffmill), ZELL_SLOT (b.onRecord), ZELL_SLOT (b.onStop), ZELL_SLOT (b.isMidiRecordReplace),
        ZELL_SLOT (b.onMidiRecordReplace), ZELL_SLOT (b.isKeyboardFollowingSelection),
        ZELL_SLOT (b.onToggleKeyboardFollowsSelection), ZELL_SLOT (b.onMonitorAllInputs),
        ZELL_SLOT (mixer.onArmChanged), ZELL_SLOT (mixer.isTrackArmed), ZELL_SLOT (mixer.onTracksReordered),
        ZELL_SLOT (recorder.onRecordingProcessed), ZELL_SLOT (recorder.onAudioTakesKept), ZELL_SLOT (b.onExportMix),
        ZELL_SLOT (b.onExportMidi),
        // The tool windows, and the plugin and strip windows of the timeline.
        ZELL_SLOT (b.onTempoAndTimeSignature), ZELL_SLOT (b.onShowAudioSettings), ZELL_SLOT (b.onShowNoSoundCheck),
        ZELL_SLOT (b.onShowMasterMeter), ZELL_SLOT (b.isMasterMeterShown), ZELL_SLOT (b.onShowMidiMonitor),
        ZELL_SLOT (b.onShowUserGuide), ZELL_SLOT (b.onCheckForUpdates), ZELL_SLOT (b.isUpdateCheckOn),
        ZELL_SLOT (b.onToggleUpdateCheck), ZELL_SLOT (b.onShowAbout), ZELL_SLOT (timeline.onClosePluginWindow),
        ZELL_SLOT (timeline.onOpenChannelStrip), ZELL_SLOT (timeline.onShowTrackEffects),
        ZELL_SLOT (timeline.onLoopRangeCleared),
        // The window's own.
        ZELL_SLOT (manager.onEditLoaded), ZELL_SLOT (manager.onUnsavedChanged), ZELL_SLOT (manager.onBeforeSave),
        ZELL_SLOT (manager.onEditClosing), ZELL_SLOT (b.onSave), ZELL_SLOT (b.onSaveAs), ZELL_SLOT (b.onQuit),
        ZELL_SLOT (b.getUiScale), ZELL_SLOT (b.onUiScale), ZELL_SLOT (b.onNewProject), ZELL_SLOT (b.onOpenProject),
        ZELL_SLOT (b.getRecentProjects), ZELL_SLOT (b.onOpenRecentProject), ZELL_SLOT (b.onRemoveRecentProject),
        ZELL_SLOT (b.onClearRecentProjects), ZELL_SLOT (b.getExampleSongs), ZELL_SLOT (b.onOpenExampleSong),
        ZELL_SLOT (b.onEditCommand), ZELL_SLOT (b.hasTurnedOffPlugins), ZELL_SLOT (b.onTapTempo),
        ZELL_SLOT (window->getChordInput().onNoteOnTime)};
#undef ZELL_SLOT

    // EXPECT rather than ASSERT, so one run names every empty slot.
    for (const auto& slot : slots)
        EXPECT_TRUE (slot.filled) << slot.name;
}
