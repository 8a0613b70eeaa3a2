#include "project/ZellMenuBarModel.h"

#include "app/Settings.h"
#include "platform/CallSlot.h"
#include "tracks/TransportBar.h"

namespace
{

bool near (double value, double target)
{
    return std::abs (value - target) <= 0.01;
}

constexpr int waveformFirstId = 40, uiScaleFirstId = 30, overdubId = 40, replaceId = 41, returnToStartId = 4;
} // namespace

ZellMenuBarModel::ZellMenuBarModel (TransportBar& bar)
    : transportBar (bar)
{
}

ZellMenuBarModel::~ZellMenuBarModel() = default;

juce::StringArray ZellMenuBarModel::getMenuBarNames()
{
    return {"File", "Edit", "View", "Preferences", "Song", "Help"};
}

juce::PopupMenu ZellMenuBarModel::getMenuForIndex (int topLevelMenuIndex, const juce::String&)
{
    juce::PopupMenu menu;

    switch (topLevelMenuIndex)
    {
    case fileMenu:
        return fileMenuItems();

    case editMenu:
        menu.addItem (1, "Undo   (Ctrl+Z)");
        menu.addItem (2, "Redo   (Ctrl+Y)");
        menu.addSeparator();
        menu.addItem (3, "Cut    (Ctrl+X)");
        menu.addItem (4, "Copy   (Ctrl+C)");
        menu.addItem (5, "Paste  (Ctrl+V)");
        menu.addItem (6, "Duplicate  (Ctrl+D)");
        menu.addItem (7, "Delete (Del)");
        menu.addSeparator();
        menu.addItem (8, "Split at playhead  (S)");
        menu.addItem (9, "Glue selected clips  (G)");
        menu.addSeparator();
        menu.addItem (10, "Delete region  (Alt-drag ruler, then Del)");
        menu.addItem (11, "Ripple delete region  (close the gap on tracks, chords + tempo)");
        menu.addItem (12, "Insert bars...  (blank bars; everything after moves later)");
        menu.addSeparator();
        menu.addItem (13, "Duplicate section  (a copy right after it)");
        menu.addItem (14, "Copy section to...");
        menu.addItem (15, "Move section to...");
        menu.addItem (16, "Delete section  (close the gap)");
        menu.addSeparator();
        menu.addItem (turnPluginsOnAgainId, "Turn plugins on again  (those that crashed or stopped Zellbox)",
                      zell::askSlot (transportBar.hasTurnedOffPlugins, false));
        menu.addSeparator();
        menu.addItem (99, "Tip: right-click a track or clip for more editing options", false);
        return menu;

    case viewMenu:
        return viewMenuItems();

    case preferencesMenu:
        return preferencesMenuItems();

    case songMenu:
        menu.addItem (2, "Tempo & time signature...");
        menu.addItem (1, "Riffmill...");
        return menu;

    case helpMenu:
        menu.addItem (1, "User guide...");
        menu.addItem (5, "Why is there no sound?...");
        menu.addItem (3, "Check for updates now");
        menu.addSeparator();
        menu.addItem (4, "About Zellbox...");
        return menu;

    default:
        return menu;
    }
}

juce::PopupMenu ZellMenuBarModel::fileMenuItems()
{
    recentProjects = zell::askSlot (transportBar.getRecentProjects, juce::StringArray());
    exampleSongs = zell::askSlot (transportBar.getExampleSongs, juce::StringArray());

    juce::PopupMenu recent;

    for (int i = 0; i < recentProjects.size(); ++i)
    {
        juce::PopupMenu entry;
        entry.addItem (firstRecentOpen + i, "Open");
        entry.addItem (firstRecentRemove + i, "Remove from list");
        recent.addSubMenu (juce::File (recentProjects[i]).getFileNameWithoutExtension(), entry);
    }

    if (!recentProjects.isEmpty())
    {
        recent.addSeparator();
        recent.addItem (clearRecentId, "Clear all recent");
    }

    juce::PopupMenu examples;

    for (int i = 0; i < exampleSongs.size(); ++i)
        examples.addItem (firstExample + i, exampleSongs[i]);

    juce::PopupMenu exports;
    exports.addItem (5, "Mix (audio: WAV / FLAC / OGG / MP3)...");
    exports.addItem (6, "Stems (one audio file per track)...");
    exports.addItem (8, "Song as MIDI file...");

    juce::PopupMenu menu;
    menu.addItem (1, "New");
    menu.addItem (2, "Open...");
    menu.addSubMenu ("Open Recent", recent, !recentProjects.isEmpty());
    menu.addSubMenu ("Open example song", examples, !exampleSongs.isEmpty());
    menu.addSeparator();
    menu.addItem (3, "Save  (Ctrl+S)");
    menu.addItem (4, "Save As...  (Ctrl+Shift+S)");
    menu.addSeparator();
    menu.addSubMenu ("Export", exports);
    menu.addSeparator();
    menu.addItem (7, "Exit");
    return menu;
}

juce::PopupMenu ZellMenuBarModel::viewMenuItems() const
{
    const auto& tb = transportBar;
    juce::PopupMenu menu;
    menu.addItem (1, "Browser", true, zell::askSlot (tb.isBrowserShown, false));
    menu.addItem (2, "Mixer", true, zell::askSlot (tb.isMixerShown, false));
    menu.addItem (3, "Keyboard", true, zell::askSlot (tb.isKeyboardShown, false));
    menu.addItem (4, "Tempo track", true, zell::askSlot (tb.isTempoTrackShown, false));
    menu.addItem (6, "Key track", true, zell::askSlot (tb.isKeyTrackShown, false));
    menu.addItem (5, "Chord track", true, zell::askSlot (tb.isChordTrackShown, false));
    menu.addSeparator();
    menu.addItem (12, "Floating master (meter, volume, mono check)", true,
                  zell::askSlot (tb.isMasterMeterShown, false));
    menu.addSeparator();
    menu.addItem (20, "Zoom to fit (show all)   F");

    const auto zoom = (double)zell::askSlot (tb.getWaveformZoom, 1.0f);
    juce::PopupMenu waveform;
    waveform.addItem (waveformFirstId, "Normal (true size)", true, near (zoom, 1.0));
    waveform.addItem (waveformFirstId + 1, "2x taller", true, near (zoom, 2.0));
    waveform.addItem (waveformFirstId + 2, "4x taller", true, near (zoom, 4.0));
    waveform.addItem (waveformFirstId + 3, "8x taller", true, near (zoom, 8.0));
    menu.addSubMenu ("Waveform size (display only)", waveform);
    menu.addSeparator();
    menu.addItem (10, "Float mixer", true, zell::askSlot (tb.isMixerFloating, false));
    menu.addItem (11, "Float keyboard", true, zell::askSlot (tb.isKeyboardFloating, false));
    return menu;
}

juce::PopupMenu ZellMenuBarModel::preferencesMenuItems() const
{
    const auto& tb = transportBar;
    juce::PopupMenu menu;
    menu.addItem (1, "Audio & input settings...");
    menu.addItem (3, "MIDI monitor (diagnostic)...");
    menu.addSeparator();

    const auto scale = (double)zell::askSlot (tb.getUiScale, 1.0f);
    juce::PopupMenu sizes;

    for (int k = 0; k < 4; ++k)
    {
        const auto percent = 100 + 25 * k;
        sizes.addItem (uiScaleFirstId + k, juce::String (percent) + "%", true, near (scale, percent / 100.0));
    }

    menu.addSubMenu ("UI size (accessibility)", sizes);
    menu.addSeparator();
    menu.addItem (returnToStartId, "On Stop, go back to where play started", true, tb.isReturningToStart());
    menu.addItem (5, "Warp audio to project tempo (all clips)", true, zell::askSlot (tb.isGlobalWarpOn, false));
    menu.addItem (6, "Short fades at cut edges (stops clicks)", true, zell::askSlot (tb.isEdgeFadesOn, false));
    menu.addItem (7, "Show hover hints", true, zell::askSlot (tb.isHoverHintsOn, false));
    menu.addItem (8, "Check for updates (once a week)", true, zell::askSlot (tb.isUpdateCheckOn, false));
    menu.addItem (9, "Selected track plays from your MIDI keyboard", true,
                  zell::askSlot (tb.isKeyboardFollowingSelection, false));
    menu.addSeparator();

    const auto replace = zell::askSlot (tb.isMidiRecordReplace, false);
    juce::PopupMenu midiMode;
    midiMode.addItem (overdubId, "Overdub - a new pass merges into the clip", true, !replace);
    midiMode.addItem (replaceId, "Replace - a new pass overwrites what was there", true, replace);
    menu.addSubMenu (juce::String ("MIDI recording: ") + (replace ? "Replace" : "Overdub"), midiMode);
    return menu;
}

void ZellMenuBarModel::menuItemSelected (int id, int topLevelMenuIndex)
{
    auto& tb = transportBar;

    switch (topLevelMenuIndex)
    {
    case fileMenu:
        fileItemSelected (id);
        break;

    case editMenu:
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

void ZellMenuBarModel::fileItemSelected (int id)
{
    auto& tb = transportBar;

    // The lists are those the menu was built with; an entry beyond them names nothing.
    const auto inList = [] (const juce::StringArray& list, int index) { return index >= 0 && index < list.size(); };

    if (id >= firstExample)
    {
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
        zell::callSlot (tb.onMidiRecordReplace, false);
        break;
    case replaceId:
        zell::callSlot (tb.onMidiRecordReplace, true);
        break;
    default:
        break;
    }
}
