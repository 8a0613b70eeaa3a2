#pragma once

#include "app/HelpButton.h"
#include "riffmill/engine/MelodyMaker.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The melody maker's controls: which section to write for, the style, busyness and range, and the takes. It keeps
    no melody of its own: everything it shows comes through its hooks, which the Riffmill panel fills, and an unset
    hook gives a harmless default. A section index is the Write-for box's id minus 2 (-1: the whole song). Message
    thread only. */
class MelodyMakerPanel : public juce::Component
{
public:
    MelodyMakerPanel();
    ~MelodyMakerPanel() override;

    std::function<juce::StringArray()> sectionNames;
    std::function<int()> currentSection;
    std::function<riffmill::MelodyOptions()> getOptions;
    std::function<void (riffmill::MelodyOptions)> setOptions;
    std::function<int (int sectionIndex)> takeOf;
    std::function<bool (int sectionIndex)> hasMelody;
    std::function<void (int sectionIndex, int take)> writeMelody;
    std::function<void (int sectionIndex)> clearMelody;
    std::function<juce::String()> infoText;

    /** Refills the Write-for box (keeping its choice, clamped) and the option boxes, then the take label and info. */
    void sync();
    void updateTakeLabel();
    bool hasMelodyHere() const;
    int currentTake() const;
    /** Writes the chosen section(s) at a take (at least 1), then sync. */
    void writeTake (int take);

    /** The section index the Write-for box names. */
    int sectionIndex() const;

    void paint (juce::Graphics&) override;
    void resized() override;

    juce::ComboBox& getWriteForBox() noexcept { return writeForBox; }
    juce::ComboBox& getStyleBox() noexcept { return styleBox; }
    juce::ComboBox& getBusyBox() noexcept { return busyBox; }
    juce::ComboBox& getRangeBox() noexcept { return rangeBox; }
    juce::TextButton& getWriteButton() noexcept { return writeButton; }
    juce::TextButton& getAnotherButton() noexcept { return anotherButton; }
    juce::TextButton& getPreviousButton() noexcept { return previousButton; }
    juce::TextButton& getClearButton() noexcept { return clearButton; }
    juce::Label& getTakeLabel() noexcept { return takeLabel; }
    juce::TextEditor& getInfoBox() noexcept { return infoBox; }

private:
    void optionChanged();

    juce::Label helpLabel, writeForLabel, styleLabel, busyLabel, rangeLabel, takeLabel;
    juce::ComboBox writeForBox, styleBox, busyBox, rangeBox;
    juce::TextButton writeButton, anotherButton, previousButton, clearButton;
    HelpButton helpButton{"melody-maker"};
    juce::TextEditor infoBox;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MelodyMakerPanel)
};
