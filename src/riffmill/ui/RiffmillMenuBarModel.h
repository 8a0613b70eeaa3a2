#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class RiffmillNativePanel;

/** The Riffmill window's menu bar: Sketch, Edit, Song, Perform (Patterns and Help join the bar with their items).
    Each menu is built anew when it opens, so its enabled and ticked states are read then; a choice acts on the
    panel. Message thread only. */
class RiffmillMenuBarModel : public juce::MenuBarModel
{
public:
    explicit RiffmillMenuBarModel (RiffmillNativePanel& panelToUse);
    ~RiffmillMenuBarModel() override;

    juce::StringArray getMenuBarNames() override;
    juce::PopupMenu getMenuForIndex (int topLevelMenuIndex, const juce::String& menuName) override;
    void menuItemSelected (int menuItemID, int topLevelMenuIndex) override;

    /** The sketch names under Sketch > Open when the Sketch menu was last built. */
    const juce::StringArray& getSketchNames() const noexcept { return sketchNames; }

    /** The ids of the items and the Open list's first id. */
    enum SketchItem
    {
        newSketch = 1,
        saveSketch = 2,
        saveSketchAs = 3,
        renameSketch = 4,
        deleteSketch = 5,
        sendToZellbox = 6,
        exportSongMidi = 7,
        openSongsFolder = 8,
        exportBiabChords = 9,
        saveProject = 10,
        saveProjectAs = 11,
        songStarter = 12,
        firstOpenItem = 100
    };

    enum EditItem
    {
        undo = 1,
        redo = 2,
        addSection = 3,
        pasteChords = 4,
        lyricsPrompt = 5,
        copyBiabChords = 6,
        firstSongStructure = 200
    };

    enum SongItem
    {
        fullVoicings = 1,
        transposeUp = 3,
        transposeDown = 4,
        featureTracks = 5,
        patternBlocks = 6,
        importChart = 7,
        melodyMaker = 8,
        firstEnding = 20,
        firstIntro = 30,
        firstCountIn = 40,
        syncPlay = 50
    };

    /** Edit > Templates > Song structure: the form ids, with the item ids firstSongStructure on, and the texts. */
    static const juce::StringArray& songStructureIds();
    static const juce::StringArray& songStructureTexts();

    /** Song > Ending: the styles by item id less firstEnding. */
    static const juce::StringArray& endingStyles();
    /** Song > Intro (count-in): the styles by item id less firstIntro. */
    static const juce::StringArray& introStyles();

    enum PerformItem
    {
        padMapping = 1,
        performancePanel = 2,
        songMode = 6,
        bandSoundFont = 7,
        setList = 8
    };

private:
    juce::PopupMenu sketchMenu();
    juce::PopupMenu editMenu();
    juce::PopupMenu songMenu();
    juce::PopupMenu performMenu();

    RiffmillNativePanel& panel;
    juce::StringArray sketchNames;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RiffmillMenuBarModel)
};
