/*
 * Checks that the window's menus, buttons and keys do what they offer, in three settings. The
 * first builds the window with its default dialogs and compares whether callback slots are filled
 * with what their controls say. The second switches view and preference settings through the menus
 * and the bar, then reads them back from the timeline, the engine and the settings file. The third
 * records on a device driven by the test, to check loop takes and the MIDI record mode. Settings
 * outlive a window, so the fixtures clear the keys they use around each test.
 */
#include "MainWindowTestSupport.h"
#include "RecordingWindowSupport.h"

#include "MenuTestSupport.h"
#include "app/Toast.h"
#include "engine/devices/VirtualMidiInputDevice.h"
#include "engine/model/Clip.h"
#include "engine/model/MidiClip.h"
#include "project/TimelineCommands.h"
#include "tracks/TransportBar.h"

#include <map>
#include <set>

// The X headers the window tests use name an event KeyPress.
#undef KeyPress

using namespace mainwindowtest;

namespace
{
/** What a control offers: whether it is there, enabled, and says it is not available yet. */
struct Offer
{
    juce::String what;
    // The defaults describe a control that was not found, so an Offer made from a name alone fails
    // its row.
    bool found = false, enabled = false, saysNotAvailable = false;
};

Offer ofButton (const juce::String& what, juce::Button& button)
{
    // The caller already holds the button, so found is true. The tooltip must match the whole
    // text; a longer hint that merely contains it does not count.
    return {what, true, button.isEnabled(), button.getTooltip() == "Not available yet"};
}

Offer ofItem (const juce::String& what, const juce::PopupMenu& menu, int id)
{
    // The iterator also goes down into submenus. Entries that open a submenu are passed over, so
    // an id they carry cannot stand in for a real command, and the first match wins.
    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
        if (const auto& item = it.getItem(); item.itemID == id && item.subMenu == nullptr)
            return {what + " \"" + item.text + "\"", true, item.isEnabled, item.text.endsWith (" (not available yet)")};

    // Not found: the remaining fields keep their defaults, and the id goes into the name so that
    // the failing trace says which item was looked for.
    return {what + " " + juce::String (id)};
}

/** A slot, whether it is filled (and so is what it calls), and the controls that reach it. A stateful control may be
    disabled for a reason of the moment even when its slot is filled. */
struct SlotRow
{
    juce::String name;
    bool ready;
    // A slot can have several controls, and each is checked on its own. With an empty list,
    // expectControlsFollow has nothing to compare and the row just records the slot.
    std::vector<Offer> controls;
    bool stateful = false;
};

// Holds both directions of the rule: a filled slot needs an enabled control, and an empty one
// needs a control that is disabled and says so. An empty slot with a merely greyed item fails,
// because saysNotAvailable is false.
void expectControlsFollow (const std::vector<SlotRow>& rows)
{
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name.toStdString());

        for (const auto& control : row.controls)
        {
            SCOPED_TRACE (control.what.toStdString());
            EXPECT_TRUE (control.found);

            // The failure is already noted, and the other fields are only defaults, so comparing
            // them would add misleading messages.
            if (!control.found)
                continue;

            // stateful loosens only this branch. Edit item 17, for example, may be greyed while
            // hasTurnedOffPlugins is filled, but if that slot were empty the item would still have
            // to say it is not available.
            if (row.ready)
                EXPECT_TRUE (control.enabled || row.stateful) << "a filled slot whose control is disabled";
            else
                EXPECT_TRUE (!control.enabled && control.saysNotAvailable)
                    << "an empty slot whose control does not say it is not available yet";
        }
    }
}

/** The window the application makes, on a one-track project opened as from the command line. */
struct ProductionWindow : public ::testing::Test
{
    void SetUp() override
    {
        UITEST_REQUIRE_DISPLAY();
        x11test::ignoreXErrorsLikeTheApplication();
        // Removed before the window is made, so that a recovery file left by an earlier run plays
        // no part in the start.
        ProjectManager::recoveryFile().deleteFile();
        folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                     .getNonexistentChildFile ("zellbox-production-window", {}, false);
        ASSERT_TRUE (folder.getChildFile ("Song").createDirectory());
        project = folder.getChildFile ("Song/Song.zellbox");
        // The smallest project the tests need: one track. The header checks rely on there being
        // exactly one.
        ASSERT_TRUE (project.replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<EDIT appVersion=\"0.1.0\">"
                                              "<TRACK id=\"1001\" name=\"Guitar\"/></EDIT>\n"));

        window = std::make_unique<MainWindow> ("Zellbox 1.0.11", engine);
        window->openFilesFromOutside ({project.getFullPathName()}, 0);
        settle();
        // If the project did not open, the table below would be checked against some other edit,
        // so the test stops here.
        ASSERT_EQ (window->getProjectManager().getProjectFile(), project);
    }

    void TearDown() override
    {
        // The window goes first, then the loop runs the work it left behind, and then the plugins
        // waiting for deletion are deleted while the engine still exists.
        window.reset();
        settle();
        engine.getPluginDeleter().deleteAllNow();
        folder.deleteRecursively();
    }

    static void settle() { juce::MessageManager::getInstance()->runDispatchLoopUntil (50); }

    /** Whether a toast shown for a key says its command is not available yet; the toasts go after looking. */
    static bool toastSaysNotAvailable()
    {
        auto says = false;

        for (auto* toast : zell::Toast::liveToasts())
            says = says || toast->getText().endsWith ("not available yet.");

        // Clearing after the look keeps one key's toast from being counted for the next key.
        zell::Toast::deleteAllLiveToasts();
        return says;
    }

    // Members are destroyed in reverse order, so the engine goes before JUCE's GUI set-up, and the
    // display connection goes last. Keep the order when adding members.
    x11test::Connection x;
    juce::ScopedJuceInitialiser_GUI gui;
    engine::Engine engine{nullptr, nullptr, std::make_unique<engine::test::HeadlessBehaviour>()};
    std::unique_ptr<MainWindow> window;
    juce::File folder, project;
};
} // namespace

// Nothing here fills a slot: every slot of the transport bar, every item of the six menus, every timeline command
// with its Edit item and key, and every header callback with its button is filled, or its control is disabled and
// says it is not available yet.
TEST_F (ProductionWindow, EveryControlWorksOrSaysItIsNotAvailableYet)
{
    auto& root = window->getDockingRoot();
    auto& b = root.getTransportBar();
    auto& model = window->getMenuBarModel();
    auto& commands = window->getTimelineCommands();
    auto& timeline = root.getTimeline();

    // The menus are built once, from the state SetUp left. The offers in the rows below are read
    // from these copies, not from the menus as they may be later.
    const auto file = model.getMenuForIndex (ZellMenuBarModel::fileMenu, {});
    const auto editMenu = model.getMenuForIndex (ZellMenuBarModel::editMenu, {});
    const auto view = model.getMenuForIndex (ZellMenuBarModel::viewMenu, {});
    const auto prefs = model.getMenuForIndex (ZellMenuBarModel::preferencesMenu, {});
    const auto song = model.getMenuForIndex (ZellMenuBarModel::songMenu, {});
    const auto help = model.getMenuForIndex (ZellMenuBarModel::helpMenu, {});
    const auto countIn = b.makeCountInMenu();
    const auto grid = b.makeGridMenu();
    const auto automation = b.makeAutomationMenu();
    const auto item = [] (const char* where, const juce::PopupMenu& menu, int id) { return ofItem (where, menu, id); };
    const auto button = [] (const char* what, juce::Button& control) { return ofButton (what, control); };

    // Every item of the six menus stands in the table below.
    std::map<juce::String, std::set<int>> covered;
    // Listing an id only marks the item as known; comparing slot with control is the work of the
    // rows. A new menu item needs its id here, or the walk below reports it.
    const auto cover = [&] (const juce::String& menu, std::initializer_list<int> ids)
    { covered[menu].insert (ids.begin(), ids.end()); };
    cover ("File", {1, 2, 3, 4, 5, 6, 7, 8, 19, 20, 40});
    cover ("Edit", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 99});
    cover ("View", {1, 2, 3, 4, 5, 6, 10, 11, 12, 20, 40, 41, 42, 43});
    cover ("Preferences", {1, 3, 4, 5, 6, 7, 8, 9, 30, 31, 32, 33, 40, 41});
    cover ("Song", {1, 2});
    cover ("Help", {1, 3, 4, 5});

    const std::pair<const char*, const juce::PopupMenu*> menus[] = {{"File", &file}, {"Edit", &editMenu},
                                                                      {"View", &view}, {"Preferences", &prefs},
                                                                      {"Song", &song}, {"Help", &help}};

    // The walk goes from menu to list and not back, so an id that appears only in some states may
    // be listed while absent. Id 0 and submenu entries are skipped, and File ids from
    // firstRecentOpen up are let through because their number depends on the recent projects.
    for (const auto& [name, menu] : menus)
        for (juce::PopupMenu::MenuItemIterator it (*menu, true); it.next();)
            if (const auto& entry = it.getItem(); entry.itemID != 0 && entry.subMenu == nullptr)
                EXPECT_TRUE (covered[name].count (entry.itemID) > 0 ||
                             (juce::String (name) == "File" && (entry.itemID >= ZellMenuBarModel::firstRecentOpen)))
                    << name << " " << entry.itemID << " " << entry.text << " is in no row";

    // The two rows that use these ids need a File menu that lists a recent project, since an item
    // that is not found fails its row.
    const auto recentId = ZellMenuBarModel::firstRecentOpen, removeId = ZellMenuBarModel::firstRecentRemove;
    // An Edit item needs two links: the bar's onEditCommand to carry the choice, and a timeline
    // command behind the id. If either is missing the item counts as unavailable.
    const auto editItem = [&] (int id) { return (bool)b.onEditCommand && hasEditMenuCommand (commands, id); };

    // clang-format off
#define ZELL_SLOT(slot) juce::String (#slot), (bool)b.slot
    // clang-format on
    const std::vector<SlotRow> bar = {
        {ZELL_SLOT (onNewProject), {item ("File", file, 1)}},
        {ZELL_SLOT (onOpenProject), {item ("File", file, 2)}},
        {ZELL_SLOT (getRecentProjects), {}},
        {ZELL_SLOT (onOpenRecentProject), {item ("File", file, recentId)}},
        {ZELL_SLOT (getExampleSongs), {}},
        {ZELL_SLOT (onOpenExampleSong), {}},
        {ZELL_SLOT (onRemoveRecentProject), {item ("File", file, removeId)}},
        {ZELL_SLOT (onClearRecentProjects), {item ("File", file, ZellMenuBarModel::clearRecentId)}},
        {ZELL_SLOT (onSave), {item ("File", file, 3)}},
        {ZELL_SLOT (onSaveAs), {item ("File", file, 4)}},
        {ZELL_SLOT (onExportMix), {item ("File", file, 5)}},
        {ZELL_SLOT (onExportStems), {item ("File", file, 6)}},
        {"onExportMidi, exportSongAsMidiFile", b.onExportMidi && commands.exportSongAsMidiFile, {item ("File", file, 8)}},
        {ZELL_SLOT (onQuit), {item ("File", file, 7)}},
        {ZELL_SLOT (onEditCommand), {item ("Edit", editMenu, 1), item ("Edit", editMenu, 2)}},
        {ZELL_SLOT (hasTurnedOffPlugins), {item ("Edit", editMenu, 17)}, true},
        {ZELL_SLOT (onTempoAndTimeSignature), {item ("Song", song, 2)}},
        {ZELL_SLOT (onZoomToFit), {item ("View", view, 20)}},
        {ZELL_SLOT (onCountInChanged), {item ("Count-in", countIn, 1), item ("Count-in", countIn, 2), item ("Count-in", countIn, 3)}},
        {ZELL_SLOT (onAddClickTrack), {item ("Count-in", countIn, 10)}},
        {ZELL_SLOT (onShowAudioSettings), {item ("Preferences", prefs, 1)}},
        {ZELL_SLOT (onShowUserGuide), {item ("Help", help, 1)}},
        {ZELL_SLOT (onCheckForUpdates), {item ("Help", help, 3)}},
        {ZELL_SLOT (onShowAbout), {item ("Help", help, 4)}},
        {ZELL_SLOT (onShowNoSoundCheck), {item ("Help", help, 5)}},
        {ZELL_SLOT (onShowMasterMeter), {item ("View", view, 12)}},
        {ZELL_SLOT (isMasterMeterShown), b.isMasterMeterShown ? std::vector<Offer>{} : std::vector<Offer>{item ("View", view, 12)}},
        {ZELL_SLOT (getWaveformZoom), {item ("View", view, 40)}},
        {ZELL_SLOT (onWaveformZoom), {item ("View", view, 40), item ("View", view, 41), item ("View", view, 42), item ("View", view, 43)}},
        {ZELL_SLOT (isUpdateCheckOn), b.isUpdateCheckOn ? std::vector<Offer>{} : std::vector<Offer>{item ("Preferences", prefs, 8)}},
        {ZELL_SLOT (isKeyboardFollowingSelection), {item ("Preferences", prefs, 9)}},
        {ZELL_SLOT (onToggleKeyboardFollowsSelection), {item ("Preferences", prefs, 9)}},
        {ZELL_SLOT (onToggleUpdateCheck), {item ("Preferences", prefs, 8)}},
        {ZELL_SLOT (onUiScale), {item ("Preferences", prefs, 30), item ("Preferences", prefs, 33)}},
        {ZELL_SLOT (getUiScale), {item ("Preferences", prefs, 30)}},
        {ZELL_SLOT (onShowMidiMonitor), {item ("Preferences", prefs, 3)}},
        {ZELL_SLOT (onShowTempoTrack), {item ("View", view, 4)}},
        {ZELL_SLOT (isTempoTrackShown), {item ("View", view, 4)}},
        {ZELL_SLOT (onShowKeyTrack), {item ("View", view, 6)}},
        {ZELL_SLOT (isKeyTrackShown), {item ("View", view, 6)}},
        {ZELL_SLOT (onOpenRiffmill), {item ("Song", song, 1), button ("Riffmill", b.riffmillButton)}},
        {ZELL_SLOT (onAddTrack), {button ("+ Track", b.addTrackButton)}},
        {ZELL_SLOT (onShowChordTrack), {item ("View", view, 5), button ("chord track", b.chordTrackButton)}},
        {ZELL_SLOT (isChordTrackShown), {item ("View", view, 5)}},
        {ZELL_SLOT (onRecord), {button ("Record", b.recordButton)}},
        {ZELL_SLOT (onRecordMenu), {}},
        {ZELL_SLOT (isMidiRecordReplace), {item ("Preferences", prefs, 40)}},
        {ZELL_SLOT (onMidiRecordReplace), {item ("Preferences", prefs, 40), item ("Preferences", prefs, 41)}},
        {ZELL_SLOT (isGlobalWarpOn), {item ("Preferences", prefs, 5)}},
        {ZELL_SLOT (onToggleGlobalWarp), {item ("Preferences", prefs, 5)}},
        {ZELL_SLOT (isEdgeFadesOn), b.isEdgeFadesOn ? std::vector<Offer>{} : std::vector<Offer>{item ("Preferences", prefs, 6)}},
        {ZELL_SLOT (onToggleEdgeFades), {item ("Preferences", prefs, 6)}},
        {ZELL_SLOT (isHoverHintsOn), {item ("Preferences", prefs, 7)}},
        {ZELL_SLOT (onToggleHoverHints), {item ("Preferences", prefs, 7)}},
        {ZELL_SLOT (onStop), {}},
        {ZELL_SLOT (onRewound), {}},
        {ZELL_SLOT (onGoToEnd), {button ("go to end", b.toEndButton)}},
        {ZELL_SLOT (onGoToPosition), {}},
        {ZELL_SLOT (onMonitorAllInputs), {}},
        {ZELL_SLOT (onSnapChanged), {button ("Snap", b.snapButton)}},
        {ZELL_SLOT (onGridChanged), {item ("Grid", grid, 1), item ("Grid", grid, 2), item ("Grid", grid, 3)}},
        {ZELL_SLOT (getGridBeats), {item ("Grid", grid, 1)}},
        {ZELL_SLOT (onAutomationEditChanged), {item ("Automation", automation, 1), button ("Automation", b.automationButton)}},
        {ZELL_SLOT (onAutomationLanesShowPan), {item ("Automation", automation, 3), item ("Automation", automation, 4)}},
        {ZELL_SLOT (onAutomationDrawChanged), {item ("Automation", automation, 2)}},
        {"onTapTempo, tapTempo", b.onTapTempo && commands.tapTempo, {button ("Tap", b.tapButton)}},
        {ZELL_SLOT (onMetronomeChanged), {button ("Metronome", b.metronomeButton)}},
        {ZELL_SLOT (onLoopChanged), {button ("Loop", b.loopButton)}},
        {ZELL_SLOT (onPunchChanged), {button ("Punch", b.punchButton)}},
        {ZELL_SLOT (onShowBrowser), {item ("View", view, 1)}},
        {ZELL_SLOT (onShowMixer), {item ("View", view, 2)}},
        {ZELL_SLOT (onFloatMixer), {item ("View", view, 10)}},
        {ZELL_SLOT (onShowKeyboard), {item ("View", view, 3)}},
        {ZELL_SLOT (onFloatKeyboard), {item ("View", view, 11)}},
        {ZELL_SLOT (isBrowserShown), {item ("View", view, 1)}},
        {ZELL_SLOT (isMixerShown), {item ("View", view, 2)}},
        {ZELL_SLOT (isKeyboardShown), {item ("View", view, 3)}},
        {ZELL_SLOT (isMixerFloating), {item ("View", view, 10)}},
        {ZELL_SLOT (isKeyboardFloating), {item ("View", view, 11)}},
    };
#undef ZELL_SLOT
    // The number is kept by hand. A slot added to the bar needs a row above and a higher count
    // here.
    EXPECT_EQ (bar.size(), 79u) << "every slot of TransportBar.h";
    // Three rows, such as the one for isUpdateCheckOn, list their menu item only when the slot is
    // empty. The same item also stands in the row of the slot that acts on it, so the filled case
    // is checked there.
    expectControlsFollow (bar);

    // The view, grid, automation and tool-window slots are all filled.
    for (const auto& row : bar)
        if (row.name.startsWith ("onShow") || row.name.startsWith ("onFloat") || row.name.contains ("Grid") ||
            row.name.startsWith ("onAutomation") ||
            row.name.contains ("Update") || row.name == "onTempoAndTimeSignature" || row.name == "isMasterMeterShown")
            EXPECT_TRUE (row.ready) << row.name;

    EXPECT_EQ (b.counter.getTooltip(), "Double-click to jump to a bar or time");
    EXPECT_FALSE (b.addTrackButton.getTooltip().containsIgnoreCase ("right-click")) << "no timeline menu yet";

    // Every timeline command with its Edit item and key.
    const auto key = [&] (int code, int modifiers = 0)
    {
        // Toasts raised before the key was pressed must not be taken for its answer.
        zell::Toast::deleteAllLiveToasts();
        // The key goes straight to the window's handler, so the test does not depend on which
        // window has the keyboard focus.
        window->keyPressed (juce::KeyPress (code, juce::ModifierKeys (modifiers), 0));
        return toastSaysNotAvailable();
    };
    constexpr int ctrl = juce::ModifierKeys::ctrlModifier;

    struct CommandRow
    {
        const char* name;
        bool filled;
        // An id may stand in several rows. Item 3 is in both the copy and the delete row, so it
        // must be disabled when either command is empty.
        std::vector<int> editItems;
        // A key code of 0 means that the command has no key checked here.
        int keyCode = 0, modifiers = 0;
    };

    const CommandRow commandRows[] = {
        {"copySelectedClips", (bool)commands.copySelectedClips, {3, 4}, 'c', ctrl},
        {"deleteSelectedClips", (bool)commands.deleteSelectedClips, {3, 7}, juce::KeyPress::deleteKey},
        {"pasteClipsAt", (bool)commands.pasteClipsAt, {5}, 'v', ctrl},
        {"duplicateSelectedClips", (bool)commands.duplicateSelectedClips, {6}, 'd', ctrl},
        {"splitSelectedClips", (bool)commands.splitSelectedClips, {8}},
        {"glueSelectedClips", (bool)commands.glueSelectedClips, {9}},
        {"deleteRegion", (bool)commands.deleteRegion, {10}},
        {"rippleDeleteRegion", (bool)commands.rippleDeleteRegion, {11}},
        {"showInsertBarsDialog", (bool)commands.showInsertBarsDialog, {12}},
        {"runSectionCommand", (bool)commands.runSectionCommand, {13, 14, 15, 16}},
        {"tapTempo", (bool)commands.tapTempo, {}, 't'},
        {"jumpToMarker", (bool)commands.jumpToMarker, {}, juce::KeyPress::rightKey},
        {"toggleZoomToFit", (bool)commands.toggleZoomToFit, {}, 'f'},
        {"exportSongAsMidiFile", (bool)commands.exportSongAsMidiFile, {}},
        {"hasMarkedRegion", (bool)commands.hasMarkedRegion, {}},
    };

    for (const auto& row : commandRows)
    {
        SCOPED_TRACE (row.name);

        for (const auto id : row.editItems)
        {
            const auto offer = ofItem ("Edit", editMenu, id);
            // The menu must agree with hasEditMenuCommand both ways: enabled exactly when the id
            // has a command, and marked as not available exactly when it has none.
            EXPECT_EQ (offer.enabled, editItem (id)) << offer.what;
            EXPECT_EQ (offer.saysNotAvailable, !editItem (id)) << offer.what;

            // Checks the command itself as well, so the item cannot stay enabled if
            // hasEditMenuCommand wrongly reported an empty command as present.
            if (!row.filled)
                EXPECT_FALSE (offer.enabled) << offer.what;
        }

        // The toast has to appear exactly when the command is empty: a filled command that still
        // raises it fails just like an empty one that stays silent.
        if (row.keyCode != 0)
            EXPECT_EQ (key (row.keyCode, row.modifiers), !row.filled) << "the key's toast";
    }

    // Every header callback with its button; mute and solo act on the track themselves.
    ASSERT_EQ (timeline.getTrackHeaders().size(), 1);
    auto& h = *timeline.getTrackHeaders()[0];
    // Mute and solo are entered as true because there is no slot to look at; their buttons must
    // simply be enabled. FX counts as ready only when both the header's and the timeline's
    // callback are filled.
    const std::vector<SlotRow> header = {
        {"onArmChanged", (bool)h.onArmChanged, {ofButton ("R", h.armButton)}},
        {"onEffectsClicked, onShowTrackEffects", h.onEffectsClicked && timeline.onShowTrackEffects,
         {ofButton ("FX", h.effectsButton)}},
        {"onMonitorChanged", (bool)h.onMonitorChanged, {ofButton ("Mon", h.monitorButton)}},
        {"onInputClicked", (bool)h.onInputClicked, {ofButton ("In", h.inputButton)}},
        {"onToggleTakeLanes", (bool)h.onToggleTakeLanes, {ofButton ("takes", h.takesButton)}},
        {"onMuteChanged", true, {ofButton ("M", h.muteButton)}},
        {"onSoloChanged", true, {ofButton ("S", h.soloButton)}},
        {"getSelectedTrackCount", (bool)h.getSelectedTrackCount, {}},
        {"onColourChosen", (bool)h.onColourChosen, {}},
        {"getInputLevelMeasurer", (bool)h.getInputLevelMeasurer, {}},
        {"onWheelScroll", (bool)h.onWheelScroll, {}},
        {"onWheelResize", (bool)h.onWheelResize, {}},
        {"onSelect", (bool)h.onSelect, {}},
        {"isArmed", (bool)h.isArmed, {}},
        {"onDeleteTrack", (bool)h.onDeleteTrack, {}},
        {"onToggleFreeze", (bool)h.onToggleFreeze, {}},
        {"onBounceTrack", (bool)h.onBounceTrack, {}},
        {"onDuplicateTrack", (bool)h.onDuplicateTrack, {}},
        {"onFollowTempoAll", (bool)h.onFollowTempoAll, {}},
        {"onInsertTrackBelow", (bool)h.onInsertTrackBelow, {}},
        {"onInsertAudioFile", (bool)h.onInsertAudioFile, {}},
        {"onAutomate", (bool)h.onAutomate, {}},
        {"onReorderDrag", (bool)h.onReorderDrag, {}},
        {"onReorderDrop", (bool)h.onReorderDrop, {}},
        {"onHeightChanged", (bool)h.onHeightChanged, {}},
    };
    expectControlsFollow (header);
    EXPECT_TRUE (h.effectsButton.isEnabled()) << "the header's FX button shows the track's rack";

    // The name's hints promise only what works: there is no header menu to delete from yet.
    const auto nameHint = h.nameLabel.getTooltip();
    EXPECT_FALSE (nameHint.containsIgnoreCase ("right-click")) << nameHint;
    // The hint may speak of reordering only when both halves of the drag are filled; with just one
    // of them, the word must be absent.
    EXPECT_EQ (nameHint.contains ("reorder"), h.onReorderDrag && h.onReorderDrop) << nameHint;
}

namespace
{
/** The fixture's window with the view settings it changes put back to their defaults around each test. */
struct ViewCommandsFixture : public MainWindowFixture
{
    // A setting that a test in this fixture changes belongs in this list, or its value leaks into
    // the tests that follow.
    static constexpr const char* keys[] = {"gridDivision", "gridSnap",    "gridAutomation", "showTempoTrack",
                                           "showKeyTrack", "hoverHints",  "showMixer",      "waveformZoom",
                                           "clickOn",      "countInBars", "midiRecordReplace", "edgeFades"};

    void SetUp() override
    {
        // Must come before the base SetUp, which makes the window: the window takes its starting
        // state from these settings.
        clearKeys();
        MainWindowFixture::SetUp();
    }

    void TearDown() override
    {
        // The window is destroyed first, so nothing it stores while closing can undo the clearing
        // that follows.
        MainWindowFixture::TearDown();
        clearKeys();
        // The zoom is also held in a variable that outlives the window, so clearing the stored key
        // alone would leave the last zoom in force.
        zell::settings::waveformZoom() = 1.0f;
    }

    /** A key set to an empty text reads as its default, but for switches that default to on. */
    static void clearKeys()
    {
        for (const auto* key : keys)
            zell::settings::setString (key, {});

        zell::settings::setBool ("hoverHints", true);
        zell::settings::setBool ("showMixer", true);
        zell::settings::setBool ("edgeFades", true);
    }

    TransportBar& bar() { return window->getDockingRoot().getTransportBar(); }
    TimelinePanel& timeline() { return window->getDockingRoot().getTimeline(); }
    // Takes the menu first and the item second, the reverse of menuItemSelected, so that the calls
    // read like a path through the menus.
    void choose (int menu, int id) { window->getMenuBarModel().menuItemSelected (id, menu); }

    static bool takesClicks (const juce::Component& component)
    {
        bool self = false, children = false;
        // JUCE reports the component and its children separately; only the component's own flag
        // matters here.
        component.getInterceptsMouseClicks (self, children);
        return self;
    }

    /** The toasts' texts, oldest first; the toasts go after looking. */
    static juce::StringArray toasts()
    {
        juce::StringArray texts;

        for (auto* toast : zell::Toast::liveToasts())
            texts.add (toast->getText());

        // Taking the texts also empties the list, so tests call this once without using the result
        // to drop earlier toasts before the one they check.
        zell::Toast::deleteAllLiveToasts();
        return texts;
    }
};
} // namespace

// "countInBars" is stored by the Metronome's menu and applied only while the click is on, in whole bars up to two.
TEST_F (ViewCommandsFixture, TheCountInFollowsTheMetronome)
{
    struct Case
    {
        const char* name;
        // Written straight to the settings, so it can hold values the menu does not offer, such as
        // 1.7 or 5.
        double stored;
        int menuChoice; // 0: none; else the menu's result (1 None, 2 one bar, 3 two bars) while the click is off
        bool clickOn;
        // What the engine must hold at the end of the case, in whole bars from 0 to 2.
        int countIn;
    };

    // A fraction is dropped, so 1.7 gives 1, and anything above the top is held to it, so 5 gives
    // 2. A menu result is one more than its bars: 3 stores two bars and 1 stores none.
    const Case cases[] = {
        {"1.7 stored is one bar", 1.7, 0, true, 1},
        {"5 stored is two bars", 5.0, 0, true, 2},
        {"the click off sets none", 2.0, 0, false, 0},
        {"chosen while off waits for the switch-on", 0.0, 3, true, 2},
        {"None chosen while off", 2.0, 1, true, 0},
    };

    auto& metronome = bar().metronomeButton;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        zell::settings::setDouble ("countInBars", c.stored);

        // The button keeps its state from the case before, so it is switched off here first. The
        // count-in is worked out at the switch-on, and each case needs a real one.
        if (metronome.getToggleState())
        {
            metronome.triggerClick();
            settle();
        }

        EXPECT_FALSE (edit().getTransport().isClickEnabled());
        // With the click off the engine has no count-in, whatever is stored: the first case has
        // 1.7 in the settings here and still reads 0.
        EXPECT_EQ (engine.getCountInMode(), 0);

        if (c.menuChoice != 0)
        {
            bar().countInMenuResult (c.menuChoice);
            EXPECT_EQ (engine.getCountInMode(), 0) << "kept only in the settings while the click is off";
        }

        if (c.clickOn)
        {
            metronome.triggerClick();
            settle();
        }

        EXPECT_EQ (edit().getTransport().isClickEnabled(), c.clickOn);
        EXPECT_EQ (engine.getCountInMode(), c.countIn);
        // In the case that leaves the click off, the 0 in the file was written by the switch-off
        // at the top of the loop, as the case before had left it on.
        EXPECT_EQ (storedSettings ({"clickOn"})[0], juce::String ("clickOn=") + (c.clickOn ? "1" : "0"));
    }

    // With the click on, a choice applies at once.
    bar().countInMenuResult (2);
    // The last case left the click on with no count-in, so the one bar can only come from this
    // choice.
    EXPECT_EQ (engine.getCountInMode(), 1);
}

// The view switches land in the timeline and the docking root and are stored in the settings a user reads
// back; the grid is stored as chosen and held to what the timeline draws, also after a restart.
TEST_F (ViewCommandsFixture, ViewAndPreferenceSwitchesAreAppliedAndStored)
{
    // The grid: 8 applies as 4 and is stored as 8, so the next start applies 4 again.
    bar().onGridChanged (8.0);
    EXPECT_DOUBLE_EQ (timeline().getGridDivision(), 4.0);
    // The bar reports the grid in force, 4, not the 8 that was asked for and stored.
    EXPECT_DOUBLE_EQ (bar().getGridBeats(), 4.0);
    // Moves the grid off 4, so that the next request for 8 has to apply the limit again and cannot
    // pass on a leftover value.
    bar().gridMenuResult (2);
    EXPECT_DOUBLE_EQ (timeline().getGridDivision(), 0.5);
    bar().onGridChanged (8.0);
    bar().snapButton.triggerClick();
    settle();
    EXPECT_TRUE (timeline().isSnapToGrid());

    // A lane asked for in the state it is in is still written.
    ASSERT_FALSE (timeline().isTempoTrackShown());
    // The lane is already hidden, so nothing changes on screen. The stored showTempoTrack=0
    // checked below shows that the request was written all the same, since a cleared key would
    // read back empty.
    bar().onShowTempoTrack (false);
    choose (ZellMenuBarModel::viewMenu, 6);
    EXPECT_TRUE (timeline().isKeyTrackShown());

    choose (ZellMenuBarModel::viewMenu, 43);
    EXPECT_FLOAT_EQ (zell::settings::waveformZoom(), 8.0f);
    EXPECT_FLOAT_EQ (bar().getWaveformZoom(), 8.0f);

    // Hover hints start on; off, on, off again, each said in a toast.
    toasts();
    ASSERT_TRUE (window->areHoverHintsOn());

    // The item is a toggle, so each entry is the state expected after one more choice. Ending on
    // off leaves a value other than the default for the restart to bring back.
    for (const auto on : {false, true, false})
    {
        choose (ZellMenuBarModel::preferencesMenu, 7);
        EXPECT_EQ (window->areHoverHintsOn(), on);
        EXPECT_EQ (toasts(), juce::StringArray (on ? "Hover hints: ON" : "Hover hints: OFF - turn them back on in Preferences."));
    }

    // The mixer hidden and then floated shows no window; shown again it comes back floating.
    auto& root = window->getDockingRoot();
    // The mixer starts shown, so this choice hides it. The float that follows must then be
    // remembered without opening a window.
    choose (ZellMenuBarModel::viewMenu, 2);
    choose (ZellMenuBarModel::viewMenu, 10);
    EXPECT_TRUE (root.mixerFloating);
    EXPECT_FALSE (root.getMixerPanel().isShowing());
    choose (ZellMenuBarModel::viewMenu, 2);
    EXPECT_TRUE (root.getMixerPanel().isShowing());
    // Its top-level component differs from the main window only while the panel sits in a window
    // of its own, which tells floating from docked.
    EXPECT_NE (root.getMixerPanel().getTopLevelComponent(), window.get()) << "in the floating window";
    choose (ZellMenuBarModel::viewMenu, 10);
    EXPECT_EQ (root.getMixerPanel().getTopLevelComponent(), window.get()) << "docked again";

    // Read before the restart, so the file shows what the switches stored. The grid is 8.0, not
    // the applied 4, and showMixer is 1 because the mixer was hidden and then shown again.
    EXPECT_EQ (storedSettings ({"gridDivision", "gridSnap", "showTempoTrack", "showKeyTrack", "waveformZoom",
                                "hoverHints", "showMixer"}),
               juce::StringArray ({"gridDivision=8.0", "gridSnap=1", "showTempoTrack=0", "showKeyTrack=1",
                                   "waveformZoom=8.0", "hoverHints=0", "showMixer=1"}));

    // Replaces the window as a restart would, so the checks below see only what came from the
    // settings. The local root refers to the old window's docking root and must not be used from
    // here on.
    makeWindow();
    EXPECT_DOUBLE_EQ (timeline().getGridDivision(), 4.0);
    EXPECT_TRUE (timeline().isKeyTrackShown());
    EXPECT_FALSE (window->areHoverHintsOn());
}

// Short fades at cut edges: off takes the automatic fades away, on lays them again, each said in a toast and stored,
// and the fades, written outside undo, still make the project unsaved.
TEST_F (ViewCommandsFixture, ShortFadesAtCutEdgesSwitchTheAutomaticFades)
{
    const auto sine = root.getChildFile ("sine.wav");
    // Two seconds of a steady tone, longer than the clip made from it, so the clip can begin and
    // end inside the sound.
    ASSERT_TRUE (engine::test::PlaybackFixture::runSox (
        {"-n", "-r", "44100", "-c", "1", sine.getFullPathName(), "synth", "2", "sine", "440"}));
    auto track = edit().insertNewAudioTrack ({});
    // With an offset of 0.5, the one-second clip covers 0.5 to 1.5 s of the file, so both of its
    // edges cut into the tone.
    auto clip = track->insertWaveClip ("sine", sine.getFullPathName(), {{0.0, 1.0}, 0.5});
    // Reads the clip's state each time it is called; a clip without the property counts as having
    // no fade.
    const auto fadeIn = [&] { return (double)clip->state.getProperty (engine::IDs::fadeIn, 0.0); };

    // The fade is laid some time after the clip goes in, so this waits for up to 100 turns of 30
    // ms, about 3 seconds.
    for (int i = 0; i < 100 && fadeIn() == 0.0; ++i)
        settle();

    EXPECT_DOUBLE_EQ (fadeIn(), 0.004) << "on by default";
    EXPECT_TRUE (bar().isEdgeFadesOn());
    toasts();

    for (const auto on : {false, true})
    {
        SCOPED_TRACE (on ? "on" : "off");
        // Saving first clears the unsaved mark, so the check at the end of the pass can only be
        // met by what the switch does. Each pass gets its own file name.
        saveAs (on ? "fades-on" : "fades-off");
        ASSERT_FALSE (manager().isUnsaved());
        choose (ZellMenuBarModel::preferencesMenu, 6);
        EXPECT_EQ (bar().isEdgeFadesOn(), on);
        EXPECT_DOUBLE_EQ (fadeIn(), on ? 0.004 : 0.0);
        // The automatic fade carries a mark of its own in the clip's state. It has to go with the
        // fade and come back with it, not just the length.
        EXPECT_EQ (clip->state.hasProperty ("zellAutoFadeIn"), on);
        EXPECT_EQ (toasts(), juce::StringArray (on ? "Short fades at cut edges: ON - cuts in this project now have a 4 ms fade."
                                                   : "Short fades at cut edges: OFF - the automatic fades were removed."));
        EXPECT_EQ (storedSettings ({"edgeFades"})[0], juce::String ("edgeFades=") + (on ? "1" : "0"));
        EXPECT_TRUE (manager().isUnsaved());
    }
}

// Automation editing stored as on lets clicks through the clips from the start; the menu turns it off again, and a
// timeline that switched it itself shows in the bar.
TEST_F (ViewCommandsFixture, AutomationEditingStartsAsStoredAndTurnsOff)
{
    zell::settings::setBool ("gridAutomation", true);
    // The window from SetUp was built with the setting cleared; a new one is needed to see the
    // stored value taken up at the start.
    makeWindow();
    edit().insertNewAudioTrack ({})->insertMIDIClip ({0.0, 2.0});
    // Builds the components at once, so the new clip has one to look at without waiting for the
    // message loop.
    timeline().rebuildComponents();
    ASSERT_EQ (timeline().getClipComponents().size(), 1);
    EXPECT_TRUE (timeline().isAutomationMode());
    // A clip that does not intercept clicks lets them through to what lies beneath it, which is
    // what automation editing needs.
    EXPECT_FALSE (takesClicks (*timeline().getClipComponents()[0]));
    EXPECT_TRUE (bar().automationButton.getToggleState());

    bar().automationMenuResult (1);
    EXPECT_FALSE (timeline().isAutomationMode());
    EXPECT_TRUE (takesClicks (*timeline().getClipComponents()[0]));
    EXPECT_EQ (storedSettings ({"gridAutomation"})[0], "gridAutomation=0");

    bar().automationMenuResult (4);
    EXPECT_TRUE (timeline().isAutomationShowingPan());

    // Runs the callback as if the timeline had switched itself: editing on, and volume rather than
    // pan. The bar showed pan just before, so its "Vol" text proves that it follows the second
    // argument.
    timeline().onAutomationModeChanged (true, false);
    EXPECT_TRUE (bar().automationButton.getToggleState());
    EXPECT_EQ (bar().volButton.getButtonText(), "Vol");
    EXPECT_TRUE (bar().automationButton.getTooltip().contains ("editing ON")) << bar().automationButton.getTooltip();
    EXPECT_EQ (storedSettings ({"gridAutomation"})[0], "gridAutomation=1");

    // "+ Track" adds one audio track after the last; rewinding scrolls to just before the start.
    const auto before = edit().getAudioTracks().size();
    bar().addTrackButton.triggerClick();
    settle();
    EXPECT_EQ (edit().getAudioTracks().size(), before + 1);
    // Moves the view away from the start first, so the scroll position of -10 must come from the
    // rewind.
    timeline().setView (100.0, 500.0, 100, 0.0);
    bar().rewindToStart();
    EXPECT_DOUBLE_EQ (timeline().getScrollX(), -10.0);
}

namespace
{
/** The window recording on the Null device in manual mode, its inputs fed a 440 Hz sine, Vox armed. */
struct LoopRecordingFixture : public RecordingWindowFixture
{
    void SetUp() override
    {
        UITEST_REQUIRE_DISPLAY();
        // The base fixture starts the engine here, but the window waits for openWindow() below, so
        // that the setting and the keyboards are in place first.
        startWithoutEdit();
        zell::settings::setString ("midiRecordReplace", {});

        // Both keyboards are made before the window opens, so it meets them as existing inputs.
        // The engine's device manager keeps them; the fixture holds plain pointers.
        keysA = &engine.getDeviceManager().createVirtualMidiInput ("Keys A");
        keysB = &engine.getDeviceManager().createVirtualMidiInput ("Keys B");
        openWindow();

        device->setInputGenerator (
            [] (float* const* channels, int numChannels, int numSamples, juce::int64 position)
            {
                for (int i = 0; i < numSamples; ++i)
                {
                    // The phase comes from the running position plus the index within the block,
                    // so the tone goes on without a jump from one block to the next.
                    const auto value =
                        0.5f * (float)std::sin (juce::MathConstants<double>::twoPi * 440.0 * (double)(position + i) / rate);

                    for (int ch = 0; ch < numChannels; ++ch)
                        channels[ch][i] = value;
                }
            });
    }

    void TearDown() override
    {
        RecordingWindowFixture::TearDown();
        zell::settings::setString ("midiRecordReplace", {});
    }

    static bool settleUntil (const std::function<bool()>& condition)
    {
        for (int i = 0; i < 200 && !condition(); ++i)
            settle();

        // Asks once more after the last turn, so a condition met during the final settle still
        // counts.
        return condition();
    }

    TransportBar& bar() { return window->getDockingRoot().getTransportBar(); }

    /** A fresh project with an armed Vox track and the playback context that records it. */
    engine::AudioTrack& freshArmedVox()
    {
        window->getProjectManager().newProject();
        settle();
        auto vox = projectEdit().insertNewAudioTrack ({});
        vox->setName ("Vox");
        // The context must exist before it is fetched on the next line, and Vox is armed only once
        // it is there.
        projectEdit().getTransport().ensureContextAllocated();
        // A new project brings a new edit, so the context kept from the one before is replaced
        // here, before blocks are run.
        context = projectEdit().getCurrentPlaybackContext();
        // Warnings are collected by title instead of opening a box; the recording test prints them
        // if the transport does not start.
        window->getRecorder().showWarning = [this] (const juce::String& title, const juce::String&)
        { refusals.add (title); };
        window->getRecorder().setTrackArmed (*vox, true);
        return *vox;
    }

    juce::StringArray modesOfTheKeyboards() const
    {
        juce::StringArray modes;

        // The text names both flags, so the expected lists also rule out the wrong one: a keyboard
        // with both set would read "Keys A replaces merges".
        for (auto* keys : {keysA, keysB})
            modes.add (keys->getName() + (keys->isReplacingExistingClips() ? " replaces" : "") +
                       (keys->isMergingRecordings() ? " merges" : ""));

        return modes;
    }

    engine::VirtualMidiInputDevice *keysA = nullptr, *keysB = nullptr;
};
} // namespace

// With Loop on, a loop of 2.0 s records a take per pass; 1.99 s says why it does not loop and records straight on.
TEST_F (LoopRecordingFixture, ALoopOfTwoSecondsRecordsATakePerPass)
{
    struct Case
    {
        double loopLength;
        bool looped;
        // A takes count of 0 stands for a clip without takes, while clips counts the wave clips on
        // the track.
        int clips, takes;
    };

    for (const auto& c : {Case{2.0, true, 1, 3}, Case{1.99, false, 1, 0}})
    {
        SCOPED_TRACE (c.loopLength);
        auto& vox = freshArmedVox();
        // The questions object belongs to the window, which serves both cases, so a notice from
        // one must not be left for the next.
        questions->notices.clear();
        auto& transport = projectEdit().getTransport();
        transport.setLoopRange ({1.0, 1.0 + c.loopLength});
        // Starting at the loop's own start makes each pass a full one, so three passes give three
        // takes.
        transport.setPosition (1.0);

        // The button may still be on from the case before, and toggling it again would switch the
        // loop off.
        if (!bar().loopButton.getToggleState())
            bar().toggleLoop();

        bar().onRecord();
        ASSERT_TRUE (transport.isRecording()) << refusals.joinIntoString (", ");
        // For 1.99 s the button is on, yet the transport must not loop: the length decides, and
        // the limit lies exactly at 2.0.
        EXPECT_EQ (transport.isLooping(), c.looped);
        EXPECT_EQ (questions->notices,
                   c.looped ? juce::StringArray()
                            : juce::StringArray ("Loop recording: Drag a loop region of at least 2 seconds in the "
                                                 "ruler to record stacked takes.\n\nRecording now without looping."));

        // Runs three loop lengths, rounded up to whole blocks: 6 s for the loop of 2.0 s and 5.97
        // s for the one of 1.99 s.
        runBlocks ((int)std::ceil (3.0 * c.loopLength * rate / blockSize));
        bar().onStop();
        // The recorded clip may reach the track only after the stop, through the message loop, so
        // its arrival is waited for.
        ASSERT_TRUE (settleUntil ([&] { return !vox.getClips().isEmpty(); }));

        const auto clips = getWaveClips (vox);
        ASSERT_EQ ((int)clips.size(), c.clips);
        EXPECT_EQ (clips[0]->hasAnyTakes() ? clips[0]->getTakeDescriptions().size() : 0, c.takes);
        const auto length = clips[0]->getPosition().time.getLength();
        // A looped recording is as long as one pass, 2.0 s, with the passes stacked as takes; the
        // other runs on to 5.97 s. The 0.02 s leaves room for rounding to whole blocks.
        EXPECT_NEAR (length, c.looped ? c.loopLength : 3.0 * c.loopLength, 0.02);
    }
}

// Record's right-click menu switches overdub and replace on both keyboards and in the settings; a dismissed menu
// changes nothing.
TEST_F (LoopRecordingFixture, TheRecordMenuSetsTheMidiRecordMode)
{
    // MenuLines writes each item as its id and text, with [x] for a tick. The key was cleared in
    // SetUp, so the tick on Overdub shows that it is the default.
    const auto menu = MenuLines::of (window->makeMidiRecordModeMenu());
    EXPECT_EQ (menu.joinIntoString ("|"), "0 MIDI record mode|1 Overdub (merge into the clip) [x]|"
                                          "2 Replace (overwrite the region)");

    struct Case
    {
        int result;
        const char* stored;
        juce::StringArray modes;
    };

    // The order matters, as each case starts from the mode the one before left. The 0 of a
    // dismissed menu is tried after both modes, and 7, an id the menu does not have, must be
    // ignored in the same way.
    const Case cases[] = {
        {2, "midiRecordReplace=1", {"Keys A replaces", "Keys B replaces"}},
        {0, "midiRecordReplace=1", {"Keys A replaces", "Keys B replaces"}},
        {1, "midiRecordReplace=0", {"Keys A merges", "Keys B merges"}},
        {0, "midiRecordReplace=0", {"Keys A merges", "Keys B merges"}},
        {7, "midiRecordReplace=0", {"Keys A merges", "Keys B merges"}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.result);
        window->midiRecordModeMenuResult (c.result);
        EXPECT_EQ (storedSettings ({"midiRecordReplace"})[0], c.stored);
        // Checked apart from the file: the choice has to reach both keyboards, not just the
        // settings.
        EXPECT_EQ (modesOfTheKeyboards(), c.modes);
    }

    // Dismissed before anything was chosen, the key is not written.
    zell::settings::setString ("midiRecordReplace", {});
    window->midiRecordModeMenuResult (0);
    // The key was emptied just before, so any write would show as 0 or 1; an empty value means
    // that the default stays in force without being stored.
    EXPECT_EQ (storedSettings ({"midiRecordReplace"})[0], "midiRecordReplace=");
}
