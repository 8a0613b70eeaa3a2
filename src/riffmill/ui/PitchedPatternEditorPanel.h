#pragma once

#include "app/HelpButton.h"
#include "riffmill/ui/PitchedPatternEditorRules.h"
#include "riffmill/ui/PitchedStepGrids.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <map>

/** The frame the pitched pattern editors share around their grid: Name, Start from (presets for the song's meter,
    then the user's patterns), Play/Stop, Save pattern, Delete, Close, help, hint and status lines. The panel touches
    no file and no player: everything goes through hooks the Riffmill panel fills; an unset hook does nothing (an
    unset load finds nothing). Message thread only. */
class PitchedPatternEditorPanel : public juce::Component
{
public:
    ~PitchedPatternEditorPanel() override;

    std::function<void (const juce::String& name)> onDelete;
    std::function<void()> onClose;
    std::function<juce::StringArray()> onListNames;
    std::function<void()> onStop;

    /** Blank: the Start from menu rebuilt, the status line empty, the next free name, the grid clear. */
    virtual void startBlank();
    /** The song's meter: the grid's bar length (steps cut off stay empty) and the menu's presets. */
    void setMeter (int beatsPerBar, bool compound);
    /** Refills the Start from menu for the meter; selects Blank. */
    void refreshStartFrom();
    /** Loads the Start from menu's choice into the grid. */
    void loadStartFrom();
    /** The name itself when the user has none such, else the name with 2, 3 ... */
    juce::String uniqueName (const juce::String& base) const;

    void togglePlay();
    void savePattern();
    void deletePattern();
    /** Hands the grid's pattern to the preview hook. */
    virtual void sendPreview() = 0;

    void setStatus (const juce::String& text);

    bool isPlaying() const noexcept { return playing; }
    int getBeatsPerBar() const noexcept { return beatsPerBar; }
    bool isCompound() const noexcept { return compound; }
    const riffmill::PitchedEditorKind& getKind() const noexcept { return kind; }
    juce::TextEditor& getNameField() noexcept { return nameField; }
    /** The name field's text, trimmed at both ends. */
    juce::String currentName() const { return nameField.getText().trim(); }
    juce::ComboBox& getStartFrom() noexcept { return startFrom; }
    juce::Label& getStatusLabel() noexcept { return statusLabel; }
    juce::Label& getHintLabel() noexcept { return hintLabel; }
    juce::TextButton& getPlayButton() noexcept { return playButton; }
    juce::TextButton& getSaveButton() noexcept { return saveButton; }
    juce::TextButton& getDeleteButton() noexcept { return deleteButton; }
    juce::TextButton& getCloseButton() noexcept { return closeButton; }
    HelpButton& getHelpButton() noexcept { return helpButton; }
    const std::map<int, juce::String>& getStartFromNames() const noexcept { return startFromNames; }

    void resized() override;

protected:
    /** The grid is the derived editor's member, not built yet here: the editor calls attachGrid with the grid's
        change hook once it is, which also gives the panel its first size. */
    PitchedPatternEditorPanel (const riffmill::PitchedEditorKind& kind, juce::Component& grid);
    void attachGrid (std::function<void()>& gridChanged);
    /** Puts the frame's controls where the layout says. */
    void placeFrame (const riffmill::PitchedEditorLayout& layout);

    /** Every cell empty, repainted, no change told. */
    virtual void clearGrid() = 0;
    /** A new bar length (4..24 steps): cells beyond it emptied. */
    virtual void setGridSteps (int numSteps, bool compound) = 0;
    /** Why a save under this name is refused, or empty: by default a reserved name. */
    virtual juce::String refusalFor (const juce::String& name) const;

    /** Loads a named pattern into the grid (cleared first); false leaves the grid as it was. */
    virtual bool loadIntoGrid (const juce::String& name) = 0;
    /** Hands the grid's pattern to the save hook under this name. */
    virtual void saveGrid (const juce::String& name) = 0;
    /** After every Start from choice that is not Blank. */
    virtual void afterStartFrom (const juce::String&) {}

private:
    void initChrome();
    juce::StringArray userNames() const;

    const riffmill::PitchedEditorKind& kind;
    juce::Component& grid;
    int beatsPerBar = 4;
    bool compound = false;
    juce::Label nameLabel, startFromLabel, hintLabel, statusLabel;
    juce::TextEditor nameField;
    juce::ComboBox startFrom;
    std::map<int, juce::String> startFromNames;
    bool playing = false;
    juce::TextButton playButton, saveButton, closeButton, deleteButton;
    HelpButton helpButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PitchedPatternEditorPanel)
};

/** The frame around a one-row step grid (guitar, bass). */
class OneRowPatternEditorPanel : public PitchedPatternEditorPanel
{
public:
    PitchedStepGrid& getStepGrid() noexcept { return stepRow; }

protected:
    OneRowPatternEditorPanel (const riffmill::PitchedEditorKind& kind, PitchedStepGrid& grid);

    void clearGrid() override { stepRow.clear(); }
    void setGridSteps (int numSteps, bool isCompound) override { stepRow.setNumSteps (numSteps, isCompound); }

private:
    PitchedStepGrid& stepRow;
};

/** The guitar pattern editor: steps with one voice each (1 R, 2 5, 3..5 T1..T3, 6 strum, 7 palm mute). */
class GuitarPatternEditorPanel : public OneRowPatternEditorPanel
{
public:
    using List = juce::Array<int>;

    GuitarPatternEditorPanel();

    std::function<void (const juce::String& name, const List& steps, const List& voices)> onSave;
    std::function<bool (const juce::String& name, List& steps, List& voices)> onLoad;
    std::function<void (const List& steps, const List& voices)> onPreview;

    void sendPreview() override;
    GuitarStepGrid& getGrid() noexcept { return stepGrid; }

protected:
    bool loadIntoGrid (const juce::String& name) override;
    void saveGrid (const juce::String& name) override;

private:
    GuitarStepGrid stepGrid;
};

/** The bass pattern editor: steps with one chord degree each, stored as semitones above the root. */
class BassPatternEditorPanel : public OneRowPatternEditorPanel
{
public:
    using List = juce::Array<int>;

    /** The status after choosing "walk", whose last note follows the chord where a grid note does not. */
    static constexpr const char* walkText =
        "Walk changes its last note to the b7 on a minor chord; a grid note stays what you set (6 here) - "
        "right-click it to b7 for a minor-key walk.";

    BassPatternEditorPanel();

    std::function<void (const juce::String& name, const List& steps, const List& degs)> onSave;
    std::function<bool (const juce::String& name, List& steps, List& degs)> onLoad;
    std::function<void (const List& steps, const List& degs)> onPreview;

    void sendPreview() override;
    BassStepGrid& getGrid() noexcept { return stepGrid; }

protected:
    bool loadIntoGrid (const juce::String& name) override;
    void saveGrid (const juce::String& name) override;
    void afterStartFrom (const juce::String& name) override;

private:
    BassStepGrid stepGrid;
};
