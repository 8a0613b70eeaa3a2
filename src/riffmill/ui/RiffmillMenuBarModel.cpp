#include "riffmill/ui/RiffmillMenuBarModel.h"

#include "app/NotAvailable.h"
#include "platform/CallSlot.h"
#include "riffmill/model/SketchFiles.h"
#include "riffmill/ui/MelodyMakerRules.h"
#include "riffmill/ui/RiffmillNativePanel.h"
#include "riffmill/ui/SongFormRules.h"

#include <algorithm>

namespace
{
const juce::StringArray menuNames{"Sketch", "Edit", "Song", "Perform"};

/** Items of a submenu as (item id, text), in menu order. */
using Items = std::initializer_list<std::pair<int, const char*>>;
} // namespace

const juce::StringArray& RiffmillMenuBarModel::songStructureIds()
{
    static const juce::StringArray ids{"verse-chorus", "vcvcb", "aaba"};
    return ids;
}

const juce::StringArray& RiffmillMenuBarModel::songStructureTexts()
{
    static const juce::StringArray texts{"Verse - Chorus", "Verse - Chorus - Verse - Chorus - Bridge", "A - A - B - A"};
    return texts;
}

const juce::StringArray& RiffmillMenuBarModel::endingStyles()
{
    static const juce::StringArray styles{"none", "hold", "button", "fade", "classic"};
    return styles;
}

const juce::StringArray& RiffmillMenuBarModel::introStyles()
{
    static const juce::StringArray styles{"sticks", "count", "tomRoll", "fill", "swell", "none"};
    return styles;
}

RiffmillMenuBarModel::RiffmillMenuBarModel (RiffmillNativePanel& panelToUse)
    : panel (panelToUse)
{
}

RiffmillMenuBarModel::~RiffmillMenuBarModel() = default;

juce::StringArray RiffmillMenuBarModel::getMenuBarNames()
{
    return menuNames;
}

juce::PopupMenu RiffmillMenuBarModel::getMenuForIndex (int topLevelMenuIndex, const juce::String&)
{
    switch (topLevelMenuIndex)
    {
    case 0:
        return sketchMenu();
    case 1:
        return editMenu();
    case 2:
        return songMenu();
    case 3:
        return performMenu();
    default:
        return {};
    }
}

juce::PopupMenu RiffmillMenuBarModel::sketchMenu()
{
    sketchNames = riffmill::listSketchNames();
    const auto& shown = panel.getState().sketchName;

    juce::PopupMenu open;

    for (int i = 0; i < sketchNames.size(); ++i)
        open.addItem (firstOpenItem + i, sketchNames[i], true, sketchNames[i] == shown);

    juce::PopupMenu menu;
    menu.addItem (saveProject, "Save project  (Ctrl+S)");
    menu.addItem (saveProjectAs, "Save project as...  (Ctrl+Shift+S)");
    menu.addSeparator();
    menu.addItem (newSketch, "New Sketch");
    menu.addItem (songStarter, "New song from Song starter...");
    menu.addSubMenu ("Open", open, !sketchNames.isEmpty());
    menu.addSeparator();
    menu.addItem (saveSketch, "Save sketch");
    menu.addItem (saveSketchAs, "Save sketch as...");
    menu.addItem (renameSketch, "Rename...");
    menu.addItem (deleteSketch, "Delete...", !sketchNames.isEmpty());
    menu.addItem (openSongsFolder, "Open Songs Folder...");
    menu.addSeparator();
    menu.addItem (sendToZellbox, "Send to Zellbox");
    menu.addItem (exportSongMidi, "Export as MIDI file (.mid)...");
    menu.addItem (exportBiabChords, "Export chords for Band-in-a-Box (.mid)...");
    return menu;
}

juce::PopupMenu RiffmillMenuBarModel::editMenu()
{
    const auto& history = panel.getSongState().history;

    juce::PopupMenu menu;
    menu.addItem (undo, "Undo   (Ctrl+Z)", history.canUndo());
    menu.addItem (redo, "Redo   (Ctrl+Y)", history.canRedo());
    menu.addSeparator();
    menu.addItem (addSection, "Add Section");
    menu.addItem (pasteChords, "Paste Chords...");
    menu.addItem (copyBiabChords, "Copy chords for Band-in-a-Box");

    juce::PopupMenu forms;

    for (int i = 0; i < songStructureTexts().size(); ++i)
        forms.addItem (firstSongStructure + i, songStructureTexts()[i]);

    juce::PopupMenu templates;
    templates.addSubMenu (zell::offeredItemText ("Add progression", false), {}, false);
    templates.addSubMenu ("Song structure", forms);
    menu.addSubMenu ("Templates", templates);
    menu.addSeparator();
    menu.addItem (lyricsPrompt, "Lyrics Prompt...");
    return menu;
}

juce::PopupMenu RiffmillMenuBarModel::songMenu()
{
    juce::PopupMenu menu;
    menu.addItem (syncPlay, "Sync Play - the band plays along with Zellbox", true,
                  panel.getSyncPlayButton().getToggleState());
    menu.addSeparator();
    const auto& song = panel.getState().song;
    const auto& songState = panel.getSongState();
    menu.addItem (fullVoicings, "Full chord voicings", true, song.arranger);

    juce::PopupMenu ending;
    const auto endingNow = riffmill::effectiveEnding (song);

    for (const auto& [id, text] : Items{{20, "None"},
                                        {21, "Hold (ring out)"},
                                        {22, "Button (short stinger)"},
                                        {24, "Classic (big-band tag)"},
                                        {23, "Fade out"}})
        ending.addItem (id, text, true, endingStyles()[id - firstEnding] == endingNow);

    juce::PopupMenu intro;

    for (const auto& [id, text] : Items{{35, "None (song has its own intro)"},
                                        {30, "Stick count (1-2-3-4)"},
                                        {31, "Count-in (1 & 2 & 1 2 3 4)"},
                                        {32, "Tom roll"},
                                        {34, "Cymbal swell"},
                                        {33, "Groove fill"}})
        intro.addItem (id, text, true, introStyles()[id - firstIntro] == songState.introStyle);

    juce::PopupMenu volume;
    const auto ticked = riffmill::countInMenuIndex (songState.countInLevel);
    const char* const volumeTexts[] = {"Full", "Medium", "Soft", "Very soft"};

    for (int i = 0; i < (int)std::size (volumeTexts); ++i)
        volume.addItem (firstCountIn + i, volumeTexts[i], true, i == ticked);

    intro.addSeparator();
    intro.addSubMenu ("Count-in volume", volume);
    menu.addSubMenu ("Ending", ending);
    menu.addSubMenu ("Intro (count-in)", intro);
    menu.addSeparator();
    const auto blocksInUse =
        std::any_of (song.patternBlocks.begin(), song.patternBlocks.end(), [] (const auto& b) { return !b.midi.isEmpty(); });
    menu.addItem (featureTracks, song.hasFeatureTracks() ? "Feature Tracks (in use)..." : "Feature Tracks...");
    menu.addItem (patternBlocks, blocksInUse ? "Pattern Blocks (in use)..." : "Pattern Blocks...");
    menu.addItem (melodyMaker, riffmill::melodyWritten (panel.songAsShown(), -1) ? "Melody Maker (melody written)..."
                                                                               : "Melody Maker...");
    menu.addItem (importChart, "Import Chart (chords over lyrics)...");
    menu.addSeparator();
    menu.addItem (transposeUp, "Transpose up a semitone");
    menu.addItem (transposeDown, "Transpose down a semitone");
    return menu;
}

juce::PopupMenu RiffmillMenuBarModel::performMenu()
{
    // An item whose hook nobody filled yet has nothing behind it, so it is offered only once it is filled.
    const auto offer = [] (const std::function<void()>& hook) { return static_cast<bool> (hook); };
    const auto songText = zell::askSlot (panel.isSongModePlaying, false) ? "Stop Song" : "Play whole song (Song Mode)";

    juce::PopupMenu menu;
    menu.addItem (songMode, zell::offeredItemText (songText, offer (panel.onToggleSongMode)),
                  offer (panel.onToggleSongMode));
    menu.addItem (setList, zell::offeredItemText ("Set List...", false), false);
    menu.addItem (performancePanel, zell::offeredItemText ("Performance Panel...", offer (panel.onOpenPerform)),
                  offer (panel.onOpenPerform));
    menu.addSeparator();
    menu.addItem (bandSoundFont,
                  zell::offeredItemText ("Band SoundFont (better sounds)...", offer (panel.onChooseBandSoundFont)),
                  offer (panel.onChooseBandSoundFont));
    menu.addItem (padMapping, zell::offeredItemText ("Pad Mapping (MIDI-learn)...", offer (panel.onOpenPadMapping)),
                  offer (panel.onOpenPadMapping));
    return menu;
}

void RiffmillMenuBarModel::menuItemSelected (int menuItemID, int topLevelMenuIndex)
{
    auto& session = panel.getSketchSession();

    if (topLevelMenuIndex == 0)
    {
        if (menuItemID >= firstOpenItem)
        {
            // Only the names the menu showed when it was built.
            if (juce::isPositiveAndBelow (menuItemID - firstOpenItem, sketchNames.size()))
                session.cmdOpenSketch (sketchNames[menuItemID - firstOpenItem]);

            return;
        }

        switch (menuItemID)
        {
        case saveProject: zell::callSlot (panel.onSaveProject); break;
        case saveProjectAs: zell::callSlot (panel.onSaveProjectAs); break;
        case newSketch: session.cmdNewSketch(); break;
        case songStarter: panel.cmdSongStarter(); break;
        case saveSketch: session.cmdSaveSketch(); break;
        case saveSketchAs: session.cmdSaveSketchAs(); break;
        case renameSketch: session.cmdRenameSketch(); break;
        case deleteSketch: session.confirmDeleteSketch(); break;
        case openSongsFolder: session.cmdOpenSongsFolder(); break;
        case sendToZellbox: panel.sendWholeSong(); break;
        case exportSongMidi: panel.exportSongAsMidi(); break;
        case exportBiabChords: panel.exportChordsForBiab(); break;
        default: break;
        }

        return;
    }

    if (topLevelMenuIndex == 1)
    {
        if (menuItemID == undo)
            panel.undo();
        else if (menuItemID == redo)
            panel.redo();
        else if (menuItemID == pasteChords)
            panel.openPasteChords();
        else if (menuItemID == lyricsPrompt)
            panel.openLyricsPrompt();
        else if (menuItemID == addSection)
            panel.cmdAddSection();
        else if (menuItemID == copyBiabChords)
            panel.copyChordsForBiab();
        else if (juce::isPositiveAndBelow (menuItemID - firstSongStructure, songStructureIds().size()))
            panel.addSongStructure (songStructureIds()[menuItemID - firstSongStructure]);

        return;
    }

    if (topLevelMenuIndex == 2)
    {
        if (menuItemID == syncPlay)
            panel.setSyncPlay (!panel.getSyncPlayButton().getToggleState());
        else if (menuItemID == transposeUp)
            panel.shiftKeyBox (1);
        else if (menuItemID == transposeDown)
            panel.shiftKeyBox (-1);
        else if (menuItemID == melodyMaker)
            panel.openMelodyMaker();
        else if (menuItemID == featureTracks)
            panel.openFeatureTrack (-1);
        else if (menuItemID == patternBlocks)
            panel.openPatternBlocks();
        else if (menuItemID == importChart)
            panel.openSongChart();
        else if (menuItemID == fullVoicings)
            panel.setFullVoicings (!panel.getState().song.arranger);
        else if (juce::isPositiveAndBelow (menuItemID - firstEnding, endingStyles().size()))
            panel.setEndingStyle (endingStyles()[menuItemID - firstEnding], true);
        else if (juce::isPositiveAndBelow (menuItemID - firstIntro, introStyles().size()))
            panel.setIntroStyle (introStyles()[menuItemID - firstIntro]);
        else if (juce::isPositiveAndBelow (menuItemID - firstCountIn, (int)std::size (riffmill::countInMenuLevels)))
            panel.setCountInLevel (riffmill::countInMenuLevels[menuItemID - firstCountIn]);

        return;
    }

    if (topLevelMenuIndex == 3)
    {
        switch (menuItemID)
        {
        case songMode: zell::callSlot (panel.onToggleSongMode); break;
        case performancePanel: zell::callSlot (panel.onOpenPerform); break;
        case bandSoundFont: zell::callSlot (panel.onChooseBandSoundFont); break;
        case padMapping: zell::callSlot (panel.onOpenPadMapping); break;
        default: break;
        }
    }
}
