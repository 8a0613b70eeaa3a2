#pragma once

#include "riffmill/engine/Progressions.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <map>

namespace zell
{
/** The values of the song starter's controls, as the boxes hold them (selected indexes and ids). */
struct StarterControls
{
    int styleIndex = 0;
    int feelIndex = 0;
    int keyIndex = 0;
    int modeId = 1;
    double tempo = 100.0;
    int timeId = 1;
    int introId = 3;
    int endingId = 1;
    juce::String form{"vcb"};
    std::map<juce::String, int> picks;
    bool colourful = false;
};

/** The engine's request for the controls' values: genre at the style index (below 0 counts as 0), the sharp key
    name at the key index (empty when out of range), meter, intro and ending by their ids. */
riffmill::StarterSpec starterSpecFrom (const juce::StringArray& genreKeys, const StarterControls& controls);

/** The Style box's text for a genre key: "R&B" for "rnb", otherwise the key with its first letter upper-cased. */
juce::String starterStyleText (const juce::String& genreKey);

/** The tempo the starter proposes for the request's genre and feel, inside the Tempo box's 40..240. */
int starterTempo (const riffmill::StarterSpec& starter);

/** The summary line for a request and the song built from it: its length at the tempo (0 or less counts as 1),
    the seconds rounded half to even, two more bars for the "hold" ending. */
juce::String starterSummary (const riffmill::StarterSpec& starter, const riffmill::Song& song);

/** A section's chords as the starter's row shows them: the chord names joined by two blanks, each shorter than
    0.95 bars (and longer than nothing) marked with "½". */
juce::String starterChordsText (const riffmill::Section& section);

/** The song's section that a role's row shows ("Verse" for the blues role), or nullptr. */
const riffmill::Section* starterSectionForRole (const riffmill::Song& song, const juce::String& role);

/** What a role's row says of its progression: its bars and "k/n", the tooltip, and whether "Try another" has
    another to go to. The pick counts round the progressions (at least one). */
struct StarterRowInfo
{
    juce::String info, tooltip;
    bool canStep = false;
};

StarterRowInfo starterRowInfo (int bars, int pick, int progressions);

/** The row's name for a role: "12-bar" for "Blues". */
juce::String starterRowName (const juce::String& role);

/** Where the starter panel's controls go at a size. */
struct StarterLayout
{
    std::array<juce::Rectangle<int>, 6> labels, boxes; ///< Style, Feel, Key, Mode, Tempo, Time
    juce::Rectangle<int> formLabel;
    std::array<juce::Rectangle<int>, 4> formButtons;
    juce::Rectangle<int> intro, ending, colourful, rows, note, summary, cancel, build;
};

StarterLayout starterLayout (int width, int height);

/** The height of each of n rows in a rows area of a height: at least 26 (34 with no rows), at most 34. */
int starterRowHeight (int areaHeight, int rowCount);

/** Builds a whole new song from a style, key, tempo, meter, form, intro, ending and chord colour, showing each
    role's chords (with "Try another") and the song's length while the user chooses. Message thread only. */
class SongStarterPanel : public juce::Component
{
public:
    /** One section role: its name, bar count and progression number, its chords and the "Try another" button. */
    class Row : public juce::Component
    {
    public:
        Row();

        void paint (juce::Graphics&) override;
        void resized() override;

        juce::Label nameLabel, infoLabel, chordsLabel;
        juce::TextButton nextButton;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Row)
    };

    /** Starts from the song's key (a name of the twelve sharp names, else C) and mode. */
    SongStarterPanel (const juce::String& key, const juce::String& mode);
    ~SongStarterPanel() override;

    /** Called by "Build song" with the request. */
    std::function<void (const riffmill::StarterSpec&)> onBuild;
    /** Called by "Cancel". */
    std::function<void()> onCancel;

    riffmill::StarterSpec buildSpec() const;

    /** Refills the Feel box for the chosen genre and clears the picks. */
    void styleChanged();
    /** Sets the tempo for the genre and feel, then refresh. */
    void applyStyleTempo();
    /** Rebuilds the rows and the summary. */
    void refresh();
    void layoutRows();
    void refreshSummary();

    void paint (juce::Graphics&) override;
    void resized() override;

    static constexpr int formRadioGroup = 4711;

    juce::ComboBox& getStyleBox() noexcept { return styleBox; }
    juce::ComboBox& getFeelBox() noexcept { return feelBox; }
    juce::ComboBox& getKeyBox() noexcept { return keyBox; }
    juce::ComboBox& getModeBox() noexcept { return modeBox; }
    juce::ComboBox& getTimeBox() noexcept { return timeBox; }
    juce::ComboBox& getIntroBox() noexcept { return introBox; }
    juce::ComboBox& getEndingBox() noexcept { return endingBox; }
    juce::Slider& getTempoBox() noexcept { return tempoBox; }
    juce::TextButton& getFormButton (int index) noexcept { return *formButtons[index]; }
    juce::TextButton& getBuildButton() noexcept { return buildButton; }
    juce::TextButton& getCancelButton() noexcept { return cancelButton; }
    juce::ToggleButton& getColourfulToggle() noexcept { return colourfulToggle; }
    juce::Label& getSummaryLabel() noexcept { return summaryLabel; }
    const juce::OwnedArray<Row>& getRows() const noexcept { return rows; }
    const juce::String& getFormKey() const noexcept { return formKey; }
    const std::map<juce::String, int>& getPicks() const noexcept { return picks; }

private:
    juce::StringArray genreKeys;
    juce::String formKey{"vcb"};
    std::map<juce::String, int> picks;

    juce::ComboBox styleBox, feelBox, keyBox, modeBox, timeBox, introBox, endingBox;
    juce::Slider tempoBox;
    juce::Label styleLabel, feelLabel, keyLabel, modeLabel, tempoLabel, timeLabel, formLabel, summaryLabel, noteLabel;
    juce::OwnedArray<juce::TextButton> formButtons;
    juce::Component rowsArea;
    juce::OwnedArray<Row> rows;
    juce::TextButton buildButton, cancelButton;
    juce::ToggleButton colourfulToggle;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SongStarterPanel)
};
} // namespace zell
