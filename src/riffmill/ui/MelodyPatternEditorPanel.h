#pragma once

#include "riffmill/ui/MelodyGrid.h"
#include "riffmill/ui/PitchedPatternEditorPanel.h"

/** The melody phrase editor: the pitched frame around the note grid, with the phrase's Length (2, 4 or 8 bars),
    its resolution (8ths or 16ths) and Suggest, which seeds the grid from the song's chords. It has no meter of its
    own: the song's reaches the grid through MelodyGrid::setLayout. */
class MelodyPatternEditorPanel : public PitchedPatternEditorPanel
{
public:
    /** The status after Suggest filled the grid. */
    static constexpr const char* seededText = "Seeded from the chords - now make it yours.";
    static constexpr const char* noNotesText = "Place at least one note.";

    MelodyPatternEditorPanel();

    std::function<void (const juce::String& name, const riffmill::UserMelodyPattern& phrase)> onSave;
    std::function<bool (const juce::String& name, riffmill::UserMelodyPattern& phrase)> onLoad;
    std::function<void (const riffmill::UserMelodyPattern& phrase)> onPreview;
    std::function<bool (int bars, int stepsPerBeat, riffmill::UserMelodyPattern& out)> onSuggest;

    /** The phrase the grid holds, without a name. */
    riffmill::UserMelodyPattern currentPattern() const;
    void sendPreview() override;
    /** Suggest: the grid from onSuggest, or the reason there is none. */
    void suggest();
    /** The boxes' choice into the grid's layout; no preview. */
    void applyLengthAndResolution();
    /** The boxes to the grid's layout, without notification (a length other than 2, 4 or 8 keeps its item). */
    void syncLengthBoxes();

    MelodyGrid& getGrid() noexcept { return notesGrid; }
    juce::ComboBox& getLengthBox() noexcept { return lengthBox; }
    juce::ComboBox& getResolutionBox() noexcept { return resolutionBox; }
    juce::TextButton& getSuggestButton() noexcept { return suggestButton; }
    juce::Label& getLengthLabel() noexcept { return lengthLabel; }

    void resized() override;

protected:
    void clearGrid() override { notesGrid.clearNotes(); }
    void setGridSteps (int, bool) override {}
    juce::String refusalFor (const juce::String& name) const override;
    bool loadIntoGrid (const juce::String& name) override;
    void saveGrid (const juce::String& name) override;

private:
    MelodyGrid notesGrid;
    juce::Label lengthLabel;
    juce::ComboBox lengthBox, resolutionBox;
    juce::TextButton suggestButton;
};
