/*
 * Builds the window's drop-down menus from the panel's current state and turns a chosen item id
 * back into a call on the panel, its sketch session or one of its hooks. Building and choosing are
 * two separate steps linked by item ids alone, so the id arithmetic in a menu's builder and in its
 * handler must agree. Fixed choices are looked up in static lists by position. The sketch names
 * and progressions can differ between builds, so the builders keep a copy in members, and the
 * handlers read that copy to act on the entry the user saw.
 */
#include "riffmill/ui/RiffmillMenuBarModel.h"

#include "app/NotAvailable.h"
#include "app/UserGuide.h"
#include "platform/CallSlot.h"
#include "riffmill/engine/Progressions.h"
#include "riffmill/model/SketchFiles.h"
#include "riffmill/ui/HeaderRules.h"
#include "riffmill/ui/MelodyMakerRules.h"
#include "riffmill/ui/RiffmillNativePanel.h"
#include "riffmill/ui/SongFormRules.h"

#include <algorithm>

namespace
{
// The order must follow MenuIndex, since the position of a name is the index passed to
// getMenuForIndex() and menuItemSelected().
const juce::StringArray menuNames{"Sketch", "Edit", "Song", "Patterns", "Perform", "Help"};

/** Items of a submenu as (item id, text), in menu order. */
using Items = std::initializer_list<std::pair<int, const char*>>;

/** Adds an item that acts only once the command behind it is there; until then it is disabled and says so. */
void addOffered (juce::PopupMenu& menu, int id, const juce::String& text, bool there)
{
    menu.addItem (id, zell::offeredItemText (text, there), there);
}

/** The lane whose pattern editor each of the Patterns menu's editor items opens, by item id less 1. */
constexpr int editorLanes[] = {5, 1, 3, 2, 4}; // Drums, Bass, Guitar, Piano, Melody
} // namespace

// Paired by position with songStructureTexts(): the text is shown and the id is handed to the
// panel. With firstSongStructure at 200, item 201 shows the second text and sends "vcvcb". Add or
// move entries in both lists together.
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

// The position of a style is its item id less 20, so "fade" is item 23 and "classic" is item 24.
// The menu shows those two the other way round; reordering this list to match the menu would make
// the items set the wrong endings.
const juce::StringArray& RiffmillMenuBarModel::endingStyles()
{
    static const juce::StringArray styles{"none", "hold", "button", "fade", "classic"};
    return styles;
}

// The position of a style is its item id less 30, so "sticks" is item 30 and "none" is item 35,
// although the menu shows "none" first. At most ten styles fit before the ids reach the count-in
// volumes at 40.
const juce::StringArray& RiffmillMenuBarModel::introStyles()
{
    static const juce::StringArray styles{"sticks", "count", "tomRoll", "fill", "swell", "none"};
    return styles;
}

// Paired by position with helpTexts(); both hold eleven entries. An entry added to just one list
// would shift the later items to the wrong place in the guide or leave an item without an anchor.
const juce::StringArray& RiffmillMenuBarModel::helpAnchors()
{
    static const juce::StringArray anchors{"riffmill", "arranger-quickstart", "arranger", "patterns",
                                           "pat-drums", "pat-bass",  "pat-fills", "melody-maker",
                                           "real-parts", "song-mode", "set-list"};
    return anchors;
}

const juce::StringArray& RiffmillMenuBarModel::helpTexts()
{
    static const juce::StringArray texts{"Riffmill guide",
                                         "Arranger quick start (your first cover)",
                                         "The Arranger - play the band live",
                                         "Making your own patterns",
                                         "Drum patterns",
                                         "Bass, guitar and piano patterns",
                                         "Drum fills",
                                         "Melody Maker",
                                         "Feature Track and Pattern Blocks",
                                         "Song Mode (whole song, hands-free)",
                                         "Set list from MIDI files"};
    return texts;
}

// Keeps a reference to the panel, not a copy, so the panel must outlive this model.
RiffmillMenuBarModel::RiffmillMenuBarModel (RiffmillNativePanel& panelToUse)
    : panel (panelToUse)
{
}

RiffmillMenuBarModel::~RiffmillMenuBarModel() = default;

juce::StringArray RiffmillMenuBarModel::getMenuBarNames()
{
    return menuNames;
}

// The menu is chosen by index and the name is ignored. An index outside the bar gives an empty
// menu.
juce::PopupMenu RiffmillMenuBarModel::getMenuForIndex (int topLevelMenuIndex, const juce::String&)
{
    switch (topLevelMenuIndex)
    {
    case sketchMenuIndex:
        return sketchMenu();
    case editMenuIndex:
        return editMenu();
    case songMenuIndex:
        return songMenu();
    case patternsMenuIndex:
        return patternsMenu();
    case performMenuIndex:
        return performMenu();
    case helpMenuIndex:
        return helpMenu();
    default:
        return {};
    }
}

// Refreshes the stored sketch names before building, because sketchItemSelected() finds the chosen
// sketch by its position in them. The key combinations in the texts are just part of the labels;
// nothing here binds the keys.
juce::PopupMenu RiffmillMenuBarModel::sketchMenu()
{
    sketchNames = riffmill::listSketchNames();
    const auto& shown = panel.getState().sketchName;

    juce::PopupMenu open;

    // The ids run on from 100, so the third sketch is item 102. The sketch the panel is showing
    // gets the tick.
    for (int i = 0; i < sketchNames.size(); ++i)
        open.addItem (firstOpenItem + i, sketchNames[i], true, sketchNames[i] == shown);

    juce::PopupMenu menu;
    menu.addItem (saveProject, "Save project  (Ctrl+S)");
    menu.addItem (saveProjectAs, "Save project as...  (Ctrl+Shift+S)");
    menu.addSeparator();
    menu.addItem (newSketch, "New Sketch");
    menu.addItem (songStarter, "New song from Song starter...");
    // With no stored sketches the list would be empty, so the submenu is disabled, as Delete is
    // further down.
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

// Undo and Redo are enabled from the song's history at the moment the menu is built.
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

    // Kept in a member so that editItemSelected() can turn an item id back into the progression's
    // key. The ids from 100 to 199 leave room for 100 progressions; beyond that they would run
    // into the song structures at 200.
    progressionChoices = riffmill::progressionPresets();
    juce::PopupMenu progressions;

    for (int i = 0; i < (int)progressionChoices.size(); ++i)
        progressions.addItem (firstProgression + i, progressionChoices[(size_t)i].second);

    juce::PopupMenu forms;

    // These ids start at 200, and their offsets are the positions in songStructureIds().
    for (int i = 0; i < songStructureTexts().size(); ++i)
        forms.addItem (firstSongStructure + i, songStructureTexts()[i]);

    juce::PopupMenu templates;
    templates.addSubMenu ("Add progression", progressions);
    templates.addSubMenu ("Song structure", forms);
    menu.addSubMenu ("Templates", templates);
    menu.addSeparator();
    menu.addItem (lyricsPrompt, "Lyrics Prompt...");
    return menu;
}

// Ticks and "in use" texts are worked out while the menu is built. The text can change with the
// song but the item id does not, so songItemSelected() needs no knowledge of which wording was
// shown.
juce::PopupMenu RiffmillMenuBarModel::songMenu()
{
    juce::PopupMenu menu;
    // The tick is read from the panel's Sync Play button, the same state songItemSelected()
    // inverts, so the tick and the action agree.
    menu.addItem (syncPlay, "Sync Play - the band plays along with Zellbox", true,
                  panel.getSyncPlayButton().getToggleState());
    menu.addSeparator();
    const auto& song = panel.getState().song;
    const auto& songState = panel.getSongState();
    menu.addItem (fullVoicings, "Full chord voicings", true, song.arranger);

    juce::PopupMenu ending;
    // The tick follows the ending worked out by the rules for this song.
    const auto endingNow = riffmill::effectiveEnding (song);

    // Listed in display order, with ids that point into endingStyles(). For example, item 24 less
    // 20 is 4, which is "classic", and it is ticked when that equals the effective ending. The ids
    // are written out as numbers, so a change to firstEnding must be made here too.
    for (const auto& [id, text] : Items{{20, "None"},
                                        {21, "Hold (ring out)"},
                                        {22, "Button (short stinger)"},
                                        {24, "Classic (big-band tag)"},
                                        {23, "Fade out"}})
        ending.addItem (id, text, true, endingStyles()[id - firstEnding] == endingNow);

    juce::PopupMenu intro;

    // Works as the endings do, with ids that point into introStyles(): item 34 less 30 is 4, which
    // is "swell". The numbers must be changed along with firstIntro.
    for (const auto& [id, text] : Items{{35, "None (song has its own intro)"},
                                        {30, "Stick count (1-2-3-4)"},
                                        {31, "Count-in (1 & 2 & 1 2 3 4)"},
                                        {32, "Tom roll"},
                                        {34, "Cymbal swell"},
                                        {33, "Groove fill"}})
        intro.addItem (id, text, true, introStyles()[id - firstIntro] == songState.introStyle);

    juce::PopupMenu volume;
    // Turns the stored level into a position in the volume list, so the tick is found by comparing
    // positions and not levels.
    const auto ticked = riffmill::countInMenuIndex (songState.countInLevel);
    const char* const volumeTexts[] = {"Full", "Medium", "Soft", "Very soft"};

    // The ids are 40 to 43, and their offsets index countInMenuLevels in songItemSelected(). The
    // texts here must stay in the same order as those levels.
    for (int i = 0; i < (int)std::size (volumeTexts); ++i)
        volume.addItem (firstCountIn + i, volumeTexts[i], true, i == ticked);

    intro.addSeparator();
    intro.addSubMenu ("Count-in volume", volume);
    menu.addSubMenu ("Ending", ending);
    menu.addSubMenu ("Intro (count-in)", intro);
    menu.addSeparator();
    // A block counts as in use when it holds MIDI, so a list of blocks that are all empty still
    // gets the plain text.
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

// Asks the panel whether each lane editor can open, using the same lane lookup as
// patternsItemSelected(). The item id less 1 picks the lane: Drum patterns is item 1, so position
// 0 and lane 5, while Piano patterns is item 4, so position 3 and lane 2.
juce::PopupMenu RiffmillMenuBarModel::patternsMenu()
{
    // The editors open as the lane menus' edit items open them.
    const auto editor = [this] (int item)
    { return panel.canOpenLaneEditor (riffmill::laneEditItemIdOf (editorLanes[item - drumPatterns])); };
    // A std::function converts to true once it has a target, so this tells whether the panel's
    // dialog hook has been filled.
    const auto there = [] (const std::function<void()>& dialog) { return static_cast<bool> (dialog); };
    // Kept apart from the hook test, because the delete item's text depends on the hook alone
    // while its enabled state needs the hook and a saved style.
    const bool savedStyle = !panel.getLibraryState().user.styles.isEmpty();

    juce::PopupMenu menu;
    addOffered (menu, drumPatterns, "Drum patterns...", editor (drumPatterns));
    addOffered (menu, bassPatterns, "Bass patterns...", editor (bassPatterns));
    addOffered (menu, guitarPatterns, "Guitar patterns...", editor (guitarPatterns));
    addOffered (menu, pianoPatterns, "Piano patterns...", editor (pianoPatterns));
    addOffered (menu, melodyPhrases, "Melody phrases...", editor (melodyPhrases));
    menu.addSeparator();
    addOffered (menu, drumFills, "Drum fills...", true);
    menu.addSeparator();
    addOffered (menu, saveStyle, "Save current sound as Style...", there (panel.promptForStyleName));
    // Without a saved style there is nothing to delete, which the item's state says already.
    menu.addItem (deleteStyle, zell::offeredItemText ("Delete a saved Style...", there (panel.promptDeleteStyle)),
                  there (panel.promptDeleteStyle) && savedStyle);
    addOffered (menu, exportStyle, "Export a Style (a whole band sound) to share...", there (panel.promptExportStyle));
    addOffered (menu, importStyle, "Import a Style...", there (panel.promptImportStyle));
    menu.addSeparator();
    addOffered (menu, exportPatterns, "Export patterns (drums, bass, guitar, piano...) to share...",
                there (panel.promptExportPatterns));
    addOffered (menu, importPatterns, "Import patterns...", there (panel.promptImportPatterns));
    return menu;
}

// The hooks are tested when the menu is built, so one filled later shows up as enabled the next
// time the menu opens.
juce::PopupMenu RiffmillMenuBarModel::performMenu()
{
    // An item whose hook nobody filled yet has nothing behind it, so it is offered only once it is filled.
    const auto there = [] (const std::function<void()>& hook) { return static_cast<bool> (hook); };
    // One item both starts and stops the song, so its text names what a click will do now. While
    // the panel has no way to tell whether it is playing, it counts as stopped.
    const auto songText = zell::askSlot (panel.isSongModePlaying, false) ? "Stop Song" : "Play whole song (Song Mode)";

    juce::PopupMenu menu;
    addOffered (menu, songMode, songText, there (panel.onToggleSongMode));
    addOffered (menu, setList, "Set List...", false);
    addOffered (menu, performancePanel, "Performance Panel...", there (panel.onOpenPerform));
    menu.addSeparator();
    addOffered (menu, bandSoundFont, "Band SoundFont (better sounds)...", there (panel.onChooseBandSoundFont));
    addOffered (menu, padMapping, "Pad Mapping (MIDI-learn)...", there (panel.onOpenPadMapping));
    return menu;
}

juce::PopupMenu RiffmillMenuBarModel::helpMenu()
{
    juce::PopupMenu menu;

    // The separators fall before the fourth and eighth texts, "Making your own patterns" and
    // "Melody Maker". These positions are fixed numbers, so inserting a text earlier in the list
    // means moving them as well.
    for (int i = 0; i < helpTexts().size(); ++i)
    {
        if (i == 3 || i == 7)
            menu.addSeparator();

        // Ids start at 1 because a popup menu uses 0 for no choice. menuItemSelected() takes the 1
        // off again before it looks up the anchor.
        menu.addItem (i + 1, helpTexts()[i]);
    }

    return menu;
}

// Item ids are unique only within a menu: 1 is New Sketch in one, Undo in another and Full chord
// voicings in a third. The menu index must therefore be looked at before the id.
void RiffmillMenuBarModel::menuItemSelected (int menuItemID, int topLevelMenuIndex)
{
    switch (topLevelMenuIndex)
    {
    case sketchMenuIndex: sketchItemSelected (menuItemID); break;
    case editMenuIndex: editItemSelected (menuItemID); break;
    case songMenuIndex: songItemSelected (menuItemID); break;
    case patternsMenuIndex: patternsItemSelected (menuItemID); break;
    case performMenuIndex: performItemSelected (menuItemID); break;
    case helpMenuIndex:
        // An id of 0 becomes -1 and is rejected along with ids past the end, so the lookup stays
        // inside the list.
        if (juce::isPositiveAndBelow (menuItemID - 1, helpAnchors().size()))
            zell::openUserGuideAt (helpAnchors()[menuItemID - 1]);
        break;
    default: break;
    }
}

void RiffmillMenuBarModel::sketchItemSelected (int menuItemID)
{
    auto& session = panel.getSketchSession();

    // Ids from 100 on belong to the Open list and are dealt with first; the fixed commands use
    // lower ids. New commands must stay below 100 or they would be taken for sketches.
    if (menuItemID >= firstOpenItem)
    {
        // Only the names the menu showed when it was built.
        if (juce::isPositiveAndBelow (menuItemID - firstOpenItem, sketchNames.size()))
            session.cmdOpenSketch (sketchNames[menuItemID - firstOpenItem]);

        return;
    }

    // Project commands go to the panel's hooks, most sketch commands to the session, and the song
    // starter, sending and exports to the panel itself.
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
}

// The single commands are compared first and the two id ranges last. Item 102 is the third stored
// progression and hands over its key, not its label; item 202 is the third song structure, "aaba".
// An id that fits none of these does nothing.
void RiffmillMenuBarModel::editItemSelected (int menuItemID)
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
    else if (menuItemID >= firstProgression && menuItemID <= lastProgression)
    {
        // Only the progressions the menu showed when it was built.
        if (const auto index = (size_t)(menuItemID - firstProgression); index < progressionChoices.size())
            panel.addProgression (progressionChoices[index].first);
    }
    else if (juce::isPositiveAndBelow (menuItemID - firstSongStructure, songStructureIds().size()))
        panel.addSongStructure (songStructureIds()[menuItemID - firstSongStructure]);
}

// The ranges are told apart by subtracting a first id and checking the result against the list's
// size. Item 31 less 20 is 11, which is past the five endings, so it falls through to the intros,
// where 31 less 30 is 1, "count". A list that grew into the next range would take over that
// range's items.
void RiffmillMenuBarModel::songItemSelected (int menuItemID)
{
    // Sync Play and Full chord voicings are toggles, so the current state is read at the time of
    // the choice and its opposite is set.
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
}

void RiffmillMenuBarModel::patternsItemSelected (int menuItemID)
{
    // Items 1 to 5 open lane editors through the table. Drum fills is item 6, whose position 5 is
    // past the table's end, so it goes on to the switch.
    if (juce::isPositiveAndBelow (menuItemID - drumPatterns, (int)std::size (editorLanes)))
    {
        panel.openLaneEditor (riffmill::laneEditItemIdOf (editorLanes[menuItemID - drumPatterns]));
        return;
    }

    switch (menuItemID)
    {
    case drumFills: panel.openFillPatternEditor(); break;
    case saveStyle: zell::callSlot (panel.promptForStyleName); break;
    case deleteStyle:
        // The saved styles are looked at again here, so the dialog is not opened for an empty list
        // even if it was emptied after the menu was built.
        if (!panel.getLibraryState().user.styles.isEmpty())
            zell::callSlot (panel.promptDeleteStyle);
        break;
    case exportStyle: zell::callSlot (panel.promptExportStyle); break;
    case importStyle: zell::callSlot (panel.promptImportStyle); break;
    case exportPatterns: zell::callSlot (panel.promptExportPatterns); break;
    case importPatterns: zell::callSlot (panel.promptImportPatterns); break;
    default: break;
    }
}

// These items go through hooks that the panel's owner fills, the same ones performMenu() tests to
// decide what is enabled. Keep the two in step when adding an item.
void RiffmillMenuBarModel::performItemSelected (int menuItemID)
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
