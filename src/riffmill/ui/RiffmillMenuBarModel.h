#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <utility>
#include <vector>

class RiffmillNativePanel;

/** The Riffmill window's menu bar: Sketch, Edit, Song, Patterns, Perform and Help. Each menu is built anew when it
    opens, so its enabled and ticked states are read then; a choice acts on the panel. An item whose command or hook
    is not there yet is disabled, so no item of the bar does nothing. Message thread only. */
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

    /** The progressions under Edit > Templates > Add progression as (key, label) when the Edit menu was last built. */
    const std::vector<std::pair<juce::String, juce::String>>& getProgressionChoices() const noexcept
    {
        return progressionChoices;
    }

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
        firstProgression = 100,
        lastProgression = 199,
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

    enum PatternsItem
    {
        drumPatterns = 1,
        bassPatterns = 2,
        guitarPatterns = 3,
        pianoPatterns = 4,
        melodyPhrases = 5,
        drumFills = 6,
        saveStyle = 10,
        deleteStyle = 11,
        exportStyle = 12,
        importStyle = 13,
        exportPatterns = 14,
        importPatterns = 15
    };

    enum PerformItem
    {
        padMapping = 1,
        performancePanel = 2,
        songMode = 6,
        bandSoundFont = 7,
        setList = 8
    };

    /** Help: the guide's anchors, item id 1 on, and the item texts. */
    static const juce::StringArray& helpAnchors();
    static const juce::StringArray& helpTexts();

    /** The bar's menus by index. */
    enum MenuIndex
    {
        sketchMenuIndex = 0,
        editMenuIndex = 1,
        songMenuIndex = 2,
        patternsMenuIndex = 3,
        performMenuIndex = 4,
        helpMenuIndex = 5
    };

private:
    juce::PopupMenu sketchMenu();
    juce::PopupMenu editMenu();
    juce::PopupMenu songMenu();
    juce::PopupMenu patternsMenu();
    juce::PopupMenu performMenu();
    juce::PopupMenu helpMenu();

    void sketchItemSelected (int menuItemID);
    void editItemSelected (int menuItemID);
    void songItemSelected (int menuItemID);
    void patternsItemSelected (int menuItemID);
    void performItemSelected (int menuItemID);

    RiffmillNativePanel& panel;
    juce::StringArray sketchNames;
    std::vector<std::pair<juce::String, juce::String>> progressionChoices;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RiffmillMenuBarModel)
};
