#pragma once

#include "app/HelpButton.h"
#include "riffmill/patterns/FillBarReader.h"
#include "riffmill/ui/DrumStepGrid.h"
#include "riffmill/ui/PatternEditorWindows.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <vector>

/** The drum fill editor: one bar of 16 sixteenths on five rows (snare, three toms, crash), kept whole or cut to its
    last beats, started blank, from a built-in or saved fill or from a drum MIDI file, auditioned and saved. The
    band plays its groove up to the fill's first hit. It touches no file but the drop log and no player:
    everything goes through its hooks, which the Riffmill panel fills; an unset hook does nothing. Message thread
    only. */
class FillPatternEditorPanel : public riffmill::MidiFileDropPanel
{
public:
    using Steps = std::vector<int>;

    FillPatternEditorPanel();
    ~FillPatternEditorPanel() override;

    // The hooks. The seven lists always come in this order: snare, tomHi, tomMid, tomLo, crash, sideStick,
    // crashBell; this editor sends the last two empty.
    std::function<void (const juce::String& name, const Steps& snare, const Steps& tomHi, const Steps& tomMid,
                        const Steps& tomLo, const Steps& crash, const Steps& sideStick, const Steps& crashBell)>
        onSave;
    std::function<void (const juce::String& name)> onDelete;
    std::function<void()> onClose;
    std::function<juce::StringArray()> onListNames;
    std::function<bool (const juce::String& name, Steps& snare, Steps& tomHi, Steps& tomMid, Steps& tomLo,
                        Steps& crash, Steps& sideStick, Steps& crashBell)>
        onLoad;
    std::function<void (const Steps& snare, const Steps& tomHi, const Steps& tomMid, const Steps& tomLo,
                        const Steps& crash, const Steps& sideStick, const Steps& crashBell)>
        onPreview;
    std::function<void()> onStop;
    std::function<double()> onTempo;

    /** A new blank fill: Start from rebuilt, the status line empty, the next free name, the grid and its whole-fill
        copy clear, "Whole fill" chosen. */
    void startBlank();
    /** Refills Start from: Blank, the presets, then the user's fills; selects Blank. */
    void refreshStartFrom();
    /** Loads the Start from choice; Blank clears only the grid, so "Whole fill" still brings back the copy. */
    void loadStartFrom();
    /** Applies the Length box to the whole-fill copy. */
    void applyLength();

    /** The grid-change handler: a user's edit becomes the whole fill. */
    void gridChanged();

    void togglePlay();
    void saveFill();
    void deleteFill();

    /** Import MIDI...'s chooser; a chosen file is imported at once. */
    void chooseMidiToImport();
    /** The bar of fill of a drum MIDI file into the grid, under a free name taken from the file. */
    void importMidi (const juce::File& file);
    /** Logs the drop, then imports one message-loop turn later unless the panel has gone by then. */
    void importMidiLater (const juce::File& file);

    /** The five rows as the grid holds them. */
    std::array<riffmill::StepList, riffmill::fillRowCount> gridRows() const;

    bool isPlaying() const noexcept { return playing; }
    const std::array<Steps, riffmill::fillRowCount>& getWholeFill() const noexcept { return wholeFill; }

    DrumStepGrid& getGrid() noexcept { return grid; }
    juce::TextEditor& getNameField() noexcept { return nameField; }
    juce::ComboBox& getStartFrom() noexcept { return startFrom; }
    juce::ComboBox& getLengthBox() noexcept { return lengthBox; }
    juce::Label& getStatusLabel() noexcept { return statusLabel; }
    juce::TextButton& getPlayButton() noexcept { return playButton; }
    juce::TextButton& getSaveButton() noexcept { return saveButton; }
    juce::TextButton& getDeleteButton() noexcept { return deleteButton; }
    juce::TextButton& getCloseButton() noexcept { return closeButton; }
    juce::TextButton& getImportButton() noexcept { return importButton; }
    const std::map<int, juce::String>& getStartFromNames() const noexcept { return startFromNames; }

    void resized() override;

protected:
    void midiFileDropped (const juce::File& file) override { importMidiLater (file); }

private:
    juce::StringArray userNames() const;
    void setStatus (const juce::String& text);
    void startPreview();
    void stopPlaying();
    void putRows (const std::array<Steps, riffmill::fillRowCount>& rows);
    void takeWholeFill();

    juce::Label nameLabel, startFromLabel, hintLabel, statusLabel;
    juce::TextEditor nameField;
    juce::ComboBox startFrom;
    std::map<int, juce::String> startFromNames;
    DrumStepGrid grid;
    juce::TextButton importButton, playButton, saveButton, closeButton, deleteButton;
    juce::Label lengthLabel;
    juce::ComboBox lengthBox;
    std::array<Steps, riffmill::fillRowCount> wholeFill;
    bool applyingLength = false;
    HelpButton helpButton{"pat-fills"};
    std::unique_ptr<juce::FileChooser> fileChooser;
    bool playing = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FillPatternEditorPanel)
};
