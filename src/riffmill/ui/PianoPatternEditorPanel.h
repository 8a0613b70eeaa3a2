#pragma once

#include "riffmill/ui/PianoHandsGrid.h"
#include "riffmill/ui/PitchedPatternEditorPanel.h"

/** The piano pattern editor: the pitched frame around the two-hand grid, with the left hand's voicing and
    "Roll chords". It stores the two-hand lists only; the older one-hand steps are left empty. */
class PianoPatternEditorPanel : public PitchedPatternEditorPanel
{
public:
    PianoPatternEditorPanel();

    std::function<void (const juce::String& name, const riffmill::UserPianoPattern& pattern)> onSave;
    std::function<bool (const juce::String& name, riffmill::UserPianoPattern& pattern)> onLoad;
    std::function<void (const riffmill::UserPianoPattern& pattern)> onPreview;

    /** The frame's blank start, and the voicing back to close with Roll chords off. */
    void startBlank() override;
    /** The pattern as the grid and controls hold it, under the name field's trimmed text. */
    riffmill::UserPianoPattern currentPattern() const;
    void sendPreview() override;

    PianoHandsGrid& getGrid() noexcept { return hands; }
    juce::ComboBox& getVoicingBox() noexcept { return voicingBox; }
    juce::ToggleButton& getRollButton() noexcept { return rollButton; }
    juce::Label& getHandLabel() noexcept { return handLabel; }

    void resized() override;

protected:
    void clearGrid() override { hands.clearCells(); }
    void setGridSteps (int numSteps, bool isCompound) override { hands.setNumSteps (numSteps, isCompound); }
    juce::String refusalFor (const juce::String& name) const override;
    bool loadIntoGrid (const juce::String& name) override;
    void saveGrid (const juce::String& name) override;

private:
    PianoHandsGrid hands;
    juce::Label handLabel;
    juce::ComboBox voicingBox;
    juce::ToggleButton rollButton;
};
