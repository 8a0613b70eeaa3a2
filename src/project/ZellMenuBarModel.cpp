/*
 * Builds the menu bar's menus from the transport bar's slots and sends each chosen item back to a
 * slot. Most items are enabled only while their slot is filled, and ticks are read from the bar's
 * queries each time a menu is built. An id has a meaning only together with its menu's index, so
 * the building method and the selecting method of a menu must agree on the numbers. The File menu
 * also stores the recent projects and example songs it was built with, and a later choice is
 * looked up in those lists. The timeline's commands only decide what is enabled; the choice itself
 * still goes through the bar.
 */
#include "project/ZellMenuBarModel.h"

#include "app/NotAvailable.h"
#include "app/Settings.h"
#include "platform/CallSlot.h"
#include "project/TimelineCommands.h"
#include "tracks/TransportBar.h"

namespace
{

// Compares with a tolerance because the zoom and scale arrive as floats. The choices lie at least
// 0.25 apart, so no two of them can be ticked for one value.
bool near (double value, double target)
{
    return std::abs (value - target) <= 0.01;
}

/** An item that works when its slot is filled; otherwise disabled, saying it is not available yet. */
void addOffered (juce::PopupMenu& menu, int id, const juce::String& text, bool filled, bool ticked = false)
{
    menu.addItem (id, zell::offeredItemText (text, filled), filled, ticked);
}

// waveformFirstId and overdubId share the value 40 without a clash, because one belongs to the
// View menu and the other to Preferences. Within one menu the ids must stay distinct: the waveform
// sizes take 40 to 43 and the UI sizes 30 to 33.
constexpr int waveformFirstId = 40, uiScaleFirstId = 30, overdubId = 40, replaceId = 41, returnToStartId = 4;
} // namespace

// Neither the bar nor the commands are owned here, so both must outlive the model. The commands
// may be null; items then depend on the bar's slots alone.
ZellMenuBarModel::ZellMenuBarModel (TransportBar& bar, const TimelineCommands* commands)
    : transportBar (bar)
    , timelineCommands (commands)
{
}

ZellMenuBarModel::~ZellMenuBarModel() = default;

juce::StringArray ZellMenuBarModel::getMenuBarNames()
{
    // A name's position is the index that JUCE passes to getMenuForIndex and menuItemSelected, so
    // this order has to agree with the menu constants used there.
    return {"File", "Edit", "View", "Preferences", "Song", "Help"};
}

juce::PopupMenu ZellMenuBarModel::getMenuForIndex (int topLevelMenuIndex, const juce::String&)
{
    switch (topLevelMenuIndex)
    {
    case fileMenu:
        return fileMenuItems();
    case editMenu:
        return editMenuItems();
    case viewMenu:
        return viewMenuItems();
    case preferencesMenu:
        return preferencesMenuItems();
    case songMenu:
        return songMenuItems();
    case helpMenu:
        return helpMenuItems();
    default:
        return {};
    }
}

juce::PopupMenu ZellMenuBarModel::editMenuItems() const
{
    // The whole Edit menu runs through this one slot; while it is empty, no item here can be
    // chosen.
    const auto edits = (bool)transportBar.onEditCommand;

    // Id 0 stands for a separator.
    static constexpr std::pair<int, const char*> items[] = {
        {1, "Undo   (Ctrl+Z)"},
        {2, "Redo   (Ctrl+Y)"},
        {0, nullptr},
        {3, "Cut    (Ctrl+X)"},
        {4, "Copy   (Ctrl+C)"},
        {5, "Paste  (Ctrl+V)"},
        {6, "Duplicate  (Ctrl+D)"},
        {7, "Delete (Del)"},
        {0, nullptr},
        {8, "Split at playhead  (S)"},
        {9, "Glue selected clips  (G)"},
        {0, nullptr},
        {10, "Delete region  (Alt-drag ruler, then Del)"},
        {11, "Ripple delete region  (close the gap on tracks, chords + tempo)"},
        {12, "Insert bars...  (blank bars; everything after moves later)"},
        {0, nullptr},
        {13, "Duplicate section  (a copy right after it)"},
        {14, "Copy section to..."},
        {15, "Move section to..."},
        {16, "Delete section  (close the gap)"},
    };

    juce::PopupMenu menu;

    // An item needs the bar's slot and, when there are timeline commands, the ones behind its id.
    // Cut (3), for example, needs both copy and delete. Undo and Redo (1 and 2) are not the
    // timeline's, so hasEditMenuCommand lets them through and the slot alone decides.
    for (const auto& [id, text] : items)
    {
        if (id == 0)
            menu.addSeparator();
        else
            addOffered (menu, id, text,
                        edits && (timelineCommands == nullptr || hasEditMenuCommand (*timelineCommands, id)));
    }

    menu.addSeparator();
    // Added directly instead of through addOffered: being disabled here can simply mean that no
    // plugin is turned off, so the text must not say that the command is unavailable.
    menu.addItem (turnPluginsOnAgainId, "Turn plugins on again  (those that crashed or stopped Zellbox)",
                  edits && zell::askSlot (transportBar.hasTurnedOffPlugins, false));
    menu.addSeparator();
    // A disabled item cannot be chosen, so id 99 needs no handling.
    menu.addItem (99, "Tip: right-click a track or clip for more editing options", false);
    return menu;
}

juce::PopupMenu ZellMenuBarModel::songMenuItems() const
{
    juce::PopupMenu menu;
    // The ids are those menuItemSelected tests, not positions; items can be moved, but renumbering
    // one means changing both places.
    addOffered (menu, 2, "Tempo & time signature...", (bool)transportBar.onTempoAndTimeSignature);
    addOffered (menu, 1, "Riffmill...", (bool)transportBar.onOpenRiffmill);
    return menu;
}

juce::PopupMenu ZellMenuBarModel::helpMenuItems() const
{
    const auto& tb = transportBar;
    juce::PopupMenu menu;
    addOffered (menu, 1, "User guide...", (bool)tb.onShowUserGuide);
    addOffered (menu, 5, "Why is there no sound?...", (bool)tb.onShowNoSoundCheck);
    addOffered (menu, 3, "Check for updates now", (bool)tb.onCheckForUpdates);
    menu.addSeparator();
    addOffered (menu, 4, "About Zellbox...", (bool)tb.onShowAbout);
    return menu;
}

juce::PopupMenu ZellMenuBarModel::fileMenuItems()
{
    const auto& tb = transportBar;
    // Kept as members so that the ids given out below still name the same entries when one is
    // chosen, even if the bar's lists have changed since.
    recentProjects = zell::askSlot (tb.getRecentProjects, juce::StringArray());
    exampleSongs = zell::askSlot (tb.getExampleSongs, juce::StringArray());

    juce::PopupMenu recent;

    for (int i = 0; i < recentProjects.size(); ++i)
    {
        juce::PopupMenu entry;
        // Each recent project takes two ids, one counted from firstRecentOpen and one from
        // firstRecentRemove, both with its index in the list. The list must stay shorter than the
        // gap between these bases, or the ids would run into the next range.
        addOffered (entry, firstRecentOpen + i, "Open", (bool)tb.onOpenRecentProject);
        addOffered (entry, firstRecentRemove + i, "Remove from list", (bool)tb.onRemoveRecentProject);
        // Only the file name is shown, so projects of the same name in different folders look
        // alike here; their ids still tell them apart.
        recent.addSubMenu (juce::File (recentProjects[i]).getFileNameWithoutExtension(), entry);
    }

    if (!recentProjects.isEmpty())
    {
        recent.addSeparator();
        addOffered (recent, clearRecentId, "Clear all recent", (bool)tb.onClearRecentProjects);
    }

    juce::PopupMenu examples;

    for (int i = 0; i < exampleSongs.size(); ++i)
        addOffered (examples, firstExample + i, exampleSongs[i], (bool)tb.onOpenExampleSong);

    // The MIDI export only runs the timeline's.
    const auto midiExport =
        tb.onExportMidi && (timelineCommands == nullptr || timelineCommands->exportSongAsMidiFile);

    juce::PopupMenu exports;
    addOffered (exports, 5, "Mix (audio: WAV / FLAC / OGG / MP3)...", (bool)tb.onExportMix);
    addOffered (exports, 6, "Stems (one audio file per track)...", (bool)tb.onExportStems);
    addOffered (exports, 8, "Song as MIDI file...", midiExport);

    juce::PopupMenu menu;
    addOffered (menu, 1, "New", (bool)tb.onNewProject);
    addOffered (menu, 2, "Open...", (bool)tb.onOpenProject);
    // With no entries the submenu stays visible but cannot be opened, as with the example songs.
    menu.addSubMenu ("Open Recent", recent, !recentProjects.isEmpty());
    menu.addSubMenu ("Open example song", examples, !exampleSongs.isEmpty());
    menu.addSeparator();
    addOffered (menu, 3, "Save  (Ctrl+S)", (bool)tb.onSave);
    addOffered (menu, 4, "Save As...  (Ctrl+Shift+S)", (bool)tb.onSaveAs);
    menu.addSeparator();
    menu.addSubMenu ("Export", exports);
    menu.addSeparator();
    addOffered (menu, 7, "Exit", (bool)tb.onQuit);
    return menu;
}

juce::PopupMenu ZellMenuBarModel::viewMenuItems() const
{
    const auto& tb = transportBar;
    juce::PopupMenu menu;
    // Each tick is asked for as the menu is built; a switch whose query is empty shows as off.
    addOffered (menu, 1, "Browser", (bool)tb.onShowBrowser, zell::askSlot (tb.isBrowserShown, false));
    addOffered (menu, 2, "Mixer", (bool)tb.onShowMixer, zell::askSlot (tb.isMixerShown, false));
    addOffered (menu, 3, "Keyboard", (bool)tb.onShowKeyboard, zell::askSlot (tb.isKeyboardShown, false));
    addOffered (menu, 4, "Tempo track", (bool)tb.onShowTempoTrack, zell::askSlot (tb.isTempoTrackShown, false));
    addOffered (menu, 6, "Key track", (bool)tb.onShowKeyTrack, zell::askSlot (tb.isKeyTrackShown, false));
    addOffered (menu, 5, "Chord track", (bool)tb.onShowChordTrack, zell::askSlot (tb.isChordTrackShown, false));
    menu.addSeparator();
    addOffered (menu, 12, "Floating master (meter, volume, mono check)", (bool)tb.onShowMasterMeter,
                zell::askSlot (tb.isMasterMeterShown, false));
    menu.addSeparator();
    addOffered (menu, 20, "Zoom to fit (show all)   F", (bool)tb.onZoomToFit);

    // Without a query the zoom counts as 1, which ticks "Normal". A zoom that is none of the four
    // sizes ticks nothing.
    const auto zoom = (double)zell::askSlot (tb.getWaveformZoom, 1.0f);
    const auto zooms = (bool)tb.onWaveformZoom;
    juce::PopupMenu waveform;
    // Each further id doubles the height; viewItemSelected works the factor out from the id's
    // offset, so the four must stay consecutive and in this order.
    addOffered (waveform, waveformFirstId, "Normal (true size)", zooms, near (zoom, 1.0));
    addOffered (waveform, waveformFirstId + 1, "2x taller", zooms, near (zoom, 2.0));
    addOffered (waveform, waveformFirstId + 2, "4x taller", zooms, near (zoom, 4.0));
    addOffered (waveform, waveformFirstId + 3, "8x taller", zooms, near (zoom, 8.0));
    menu.addSubMenu ("Waveform size (display only)", waveform);
    menu.addSeparator();
    addOffered (menu, 10, "Float mixer", (bool)tb.onFloatMixer, zell::askSlot (tb.isMixerFloating, false));
    addOffered (menu, 11, "Float keyboard", (bool)tb.onFloatKeyboard, zell::askSlot (tb.isKeyboardFloating, false));
    return menu;
}

juce::PopupMenu ZellMenuBarModel::preferencesMenuItems() const
{
    const auto& tb = transportBar;
    juce::PopupMenu menu;
    addOffered (menu, 1, "Audio & input settings...", (bool)tb.onShowAudioSettings);
    addOffered (menu, 3, "MIDI monitor (diagnostic)...", (bool)tb.onShowMidiMonitor);
    menu.addSeparator();

    const auto scale = (double)zell::askSlot (tb.getUiScale, 1.0f);
    juce::PopupMenu sizes;

    // Gives 100%, 125%, 150% and 175% the ids 30 to 33. preferencesItemSelected computes the scale
    // back from the id, so a change to the step or the first id must be made there too.
    for (int k = 0; k < 4; ++k)
    {
        const auto percent = 100 + 25 * k;
        addOffered (sizes, uiScaleFirstId + k, juce::String (percent) + "%", (bool)tb.onUiScale,
                    near (scale, percent / 100.0));
    }

    menu.addSubMenu ("UI size (accessibility)", sizes);
    menu.addSeparator();
    // Always enabled, since the bar keeps this setting itself and no slot has to be filled.
    menu.addItem (returnToStartId, "On Stop, go back to where play started", true, tb.isReturningToStart());
    addOffered (menu, 5, "Warp audio to project tempo (all clips)", (bool)tb.onToggleGlobalWarp,
                zell::askSlot (tb.isGlobalWarpOn, false));
    addOffered (menu, 6, "Short fades at cut edges (stops clicks)", (bool)tb.onToggleEdgeFades,
                zell::askSlot (tb.isEdgeFadesOn, false));
    addOffered (menu, 7, "Show hover hints", (bool)tb.onToggleHoverHints, zell::askSlot (tb.isHoverHintsOn, false));
    addOffered (menu, 8, "Check for updates (once a week)", (bool)tb.onToggleUpdateCheck,
                zell::askSlot (tb.isUpdateCheckOn, false));
    addOffered (menu, 9, "Selected track plays from your MIDI keyboard", (bool)tb.onToggleKeyboardFollowsSelection,
                zell::askSlot (tb.isKeyboardFollowingSelection, false));
    menu.addSeparator();

    // An empty query counts as Overdub. The two items are ticked from this one value, so exactly
    // one of them is ticked, and the submenu's title names the same mode.
    const auto replace = zell::askSlot (tb.isMidiRecordReplace, false);
    const auto modes = (bool)tb.onMidiRecordReplace;
    juce::PopupMenu midiMode;
    addOffered (midiMode, overdubId, "Overdub - a new pass merges into the clip", modes, !replace);
    addOffered (midiMode, replaceId, "Replace - a new pass overwrites what was there", modes, replace);
    menu.addSubMenu (juce::String ("MIDI recording: ") + (replace ? "Replace" : "Overdub"), midiMode);
    return menu;
}

// The menu's index has to be looked at first because ids repeat between menus: 1 is New in File,
// Undo in Edit and Riffmill in Song.
void ZellMenuBarModel::menuItemSelected (int id, int topLevelMenuIndex)
{
    auto& tb = transportBar;

    switch (topLevelMenuIndex)
    {
    case fileMenu:
        fileItemSelected (id);
        break;

    case editMenu:
        // The id is passed on unchanged, so the numbers in editMenuItems are also what the slot's
        // receiver gets. turnPluginsOnAgainId is the upper bound; a new edit command with a higher
        // id would be dropped here.
        if (id >= 1 && id <= turnPluginsOnAgainId)
            zell::callSlot (tb.onEditCommand, id);
        break;

    case viewMenu:
        viewItemSelected (id);
        break;

    case preferencesMenu:
        preferencesItemSelected (id);
        break;

    case songMenu:
        if (id == 2)
            zell::callSlot (tb.onTempoAndTimeSignature);
        else if (id == 1)
            zell::callSlot (tb.onOpenRiffmill);
        break;

    case helpMenu:
        // Ids not named here, including the guide's own id 1, open the user guide.
        if (id == 5)
            zell::callSlot (tb.onShowNoSoundCheck);
        else if (id == 3)
            zell::callSlot (tb.onCheckForUpdates);
        else if (id == 4)
            zell::callSlot (tb.onShowAbout);
        else
            zell::callSlot (tb.onShowUserGuide);
        break;

    default:
        break;
    }
}

// Tests the id ranges from the highest base down, each taking everything from its base upwards.
// This relies on firstExample lying above firstRecentRemove and that above firstRecentOpen; in
// another order a lower range would swallow the ids of a higher one. The fixed ids, clearRecentId
// among them, must lie below all three to reach the switch.
void ZellMenuBarModel::fileItemSelected (int id)
{
    auto& tb = transportBar;

    // The lists are those the menu was built with; an entry beyond them names nothing.
    const auto inList = [] (const juce::StringArray& list, int index) { return index >= 0 && index < list.size(); };

    if (id >= firstExample)
    {
        // An index outside the stored list is ignored, but the method still returns, so such an id
        // never falls through to another range.
        if (inList (exampleSongs, id - firstExample))
            zell::callSlot (tb.onOpenExampleSong, exampleSongs[id - firstExample]);
        return;
    }

    if (id >= firstRecentRemove)
    {
        if (inList (recentProjects, id - firstRecentRemove))
            zell::callSlot (tb.onRemoveRecentProject, recentProjects[id - firstRecentRemove]);
        return;
    }

    if (id >= firstRecentOpen)
    {
        if (inList (recentProjects, id - firstRecentOpen))
            zell::callSlot (tb.onOpenRecentProject, recentProjects[id - firstRecentOpen]);
        return;
    }

    switch (id)
    {
    case 1:
        zell::callSlot (tb.onNewProject);
        break;
    case 2:
        zell::callSlot (tb.onOpenProject);
        break;
    case 3:
        zell::callSlot (tb.onSave);
        break;
    case 4:
        zell::callSlot (tb.onSaveAs);
        break;
    case 5:
        zell::callSlot (tb.onExportMix);
        break;
    case 6:
        zell::callSlot (tb.onExportStems);
        break;
    case 7:
        zell::callSlot (tb.onQuit);
        break;
    case 8:
        zell::callSlot (tb.onExportMidi);
        break;
    case clearRecentId:
        zell::callSlot (tb.onClearRecentProjects);
        break;
    default:
        break;
    }
}

void ZellMenuBarModel::viewItemSelected (int id)
{
    auto& tb = transportBar;

    // A switch is set to the opposite of its tick; the opposite of an empty query is on.
    const auto flip = [] (const std::function<bool()>& query, const std::function<void (bool)>& action)
    { zell::callSlot (action, !zell::askSlot (query, false)); };

    if (id >= waveformFirstId && id < waveformFirstId + 4)
    {
        // The offset is the power of two: 40 gives 1, 41 gives 2, 42 gives 4 and 43 gives 8.
        zell::callSlot (tb.onWaveformZoom, (float)(1 << (id - waveformFirstId)));
        return;
    }

    switch (id)
    {
    case 1:
        flip (tb.isBrowserShown, tb.onShowBrowser);
        break;
    case 2:
        flip (tb.isMixerShown, tb.onShowMixer);
        break;
    case 3:
        flip (tb.isKeyboardShown, tb.onShowKeyboard);
        break;
    case 4:
        flip (tb.isTempoTrackShown, tb.onShowTempoTrack);
        break;
    case 6:
        flip (tb.isKeyTrackShown, tb.onShowKeyTrack);
        break;
    case 5:
    {
        // The bar's own chord track button has to follow the menu as well. It is set without a
        // notification so that its change does not trigger its own listeners, and the slot is
        // called here with the same value.
        const auto show = !zell::askSlot (tb.isChordTrackShown, false);
        tb.chordTrackButton.setToggleState (show, juce::dontSendNotification);
        zell::callSlot (tb.onShowChordTrack, show);
        break;
    }
    case 12:
        flip (tb.isMasterMeterShown, tb.onShowMasterMeter);
        break;
    case 20:
        zell::callSlot (tb.onZoomToFit);
        break;
    case 10:
        flip (tb.isMixerFloating, tb.onFloatMixer);
        break;
    case 11:
        flip (tb.isKeyboardFloating, tb.onFloatKeyboard);
        break;
    default:
        break;
    }
}

void ZellMenuBarModel::preferencesItemSelected (int id)
{
    auto& tb = transportBar;

    if (id >= uiScaleFirstId && id < uiScaleFirstId + 4)
    {
        // Turns the id back into the scale: 30 * 25 - 650 = 100 gives 1.0, and 33 gives 175, so
        // 1.75. The 650 is tied to a first id of 30 and must change with it.
        zell::callSlot (tb.onUiScale, (float)(id * 25 - 650) / 100.0f);
        return;
    }

    switch (id)
    {
    case 1:
        zell::callSlot (tb.onShowAudioSettings);
        break;
    case 3:
        zell::callSlot (tb.onShowMidiMonitor);
        break;
    case returnToStartId:
        tb.setReturnToStart (!tb.isReturningToStart());
        break;
    case 5:
        // The toggles from here to id 9 pass no value, unlike the View switches; the receiver has
        // to work out the new state itself.
        zell::callSlot (tb.onToggleGlobalWarp);
        break;
    case 6:
        zell::callSlot (tb.onToggleEdgeFades);
        break;
    case 7:
        zell::callSlot (tb.onToggleHoverHints);
        break;
    case 8:
        zell::callSlot (tb.onToggleUpdateCheck);
        break;
    case 9:
        zell::callSlot (tb.onToggleKeyboardFollowsSelection);
        break;
    case overdubId:
        // Passes the chosen mode instead of flipping, so choosing the ticked item again asks for
        // the mode already set.
        zell::callSlot (tb.onMidiRecordReplace, false);
        break;
    case replaceId:
        zell::callSlot (tb.onMidiRecordReplace, true);
        break;
    default:
        break;
    }
}
