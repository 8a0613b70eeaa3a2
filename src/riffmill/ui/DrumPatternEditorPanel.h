#pragma once

#include "app/HelpButton.h"
#include "riffmill/band/RecordedHit.h"
#include "riffmill/ui/DrumStepGrid.h"
#include "riffmill/ui/PatternEditorWindows.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <map>
#include <memory>
#include <vector>

/** The drum pattern editor: a one-bar groove on four main rows (Kick, Snare, Hi-hat, Ride) and the hand-percussion
    rows, started from a built-in or saved groove, drawn, played in from pads while it loops, or taken from the
    first bar of a MIDI file, then auditioned and saved. It touches no file of its own and no player: everything
    goes through its hooks, which the Riffmill panel fills; an unset hook does nothing. Message thread only. */
class DrumPatternEditorPanel : public riffmill::MidiFileDropPanel, public juce::Timer
{
public:
    using Steps = std::vector<int>;
    using Percussion = std::map<int, std::vector<int>>;

    DrumPatternEditorPanel();
    /** Stops its timers; a recording still running is turned off through onRecord. */
    ~DrumPatternEditorPanel() override;

    // The hooks. The seven lists always come in this order: kick, snare, hat, openHat, ride, sideStick, rideBell.
    std::function<void (const juce::String& name, const Steps& kick, const Steps& snare, const Steps& hat,
                        const Steps& openHat, const Steps& ride, const Steps& sideStick, const Steps& rideBell)>
        onSave;
    std::function<void (const juce::String& name)> onDelete;
    std::function<void()> onClose;
    std::function<juce::StringArray()> onListNames;
    std::function<bool (const juce::String& name, Steps& kick, Steps& snare, Steps& hat, Steps& openHat, Steps& ride,
                        Steps& sideStick, Steps& rideBell)>
        onLoad;
    std::function<void (const Steps& kick, const Steps& snare, const Steps& hat, const Steps& openHat,
                        const Steps& ride, const Steps& sideStick, const Steps& rideBell)>
        onPreview;
    std::function<void()> onStop;
    std::function<double()> onTempo;
    std::function<bool (const juce::String& name, Percussion& out)> onLoadPercussion;
    std::function<void (bool on)> onRecord;
    std::function<std::vector<RMRecordedHit>()> onTakeRecordedHits;
    std::function<void()> onLiveUpdate;

    /** A blank pattern: the Start from menu rebuilt, the status line empty, the next free name, both grids clear. */
    void startBlank();
    /** The song's meter for both grids and the Start from menu. */
    void setMeter (int beatsPerBar, bool compound);
    /** Refills the Start from menu for the meter, with the user's patterns after the presets; selects Blank. */
    void refreshStartFrom();
    /** Loads the Start from menu's choice into the grids. */
    void loadStartFrom();

    /** The percussion rows as General MIDI note to steps (notes without a step left out). */
    Percussion percussionSteps() const;
    /** Puts percussion steps into the percussion grid (cleared first); notes of no row are ignored. */
    void loadPercussion (const Percussion& steps);
    /** The main grid's seven lists, in hook order. */
    void readMainGrid (Steps& kick, Steps& snare, Steps& hat, Steps& openHat, Steps& ride, Steps& sideStick,
                       Steps& rideBell) const;

    /** "My beat", or "My beat 2", 3 ... when the user has that name; uniqueName does the same from any name. */
    juce::String nextFreeName() const;
    juce::String uniqueName (const juce::String& name) const;

    /** The loop restarted from its first step with the grid as it is now. */
    void startPreview();
    /** Play or Stop; Stop ends a recording first. */
    void togglePlay();
    /** Record or Stop rec; Record while stopped starts the loop first. */
    void toggleRecording();
    /** Save pattern and Delete. */
    void savePattern();
    void deletePattern();

    /** Import MIDI...'s chooser; a chosen file is imported at once. */
    void chooseMidiToImport();
    /** Imports a file one message-loop turn later, unless the panel has gone by then. */
    void importMidi (const juce::File& file);
    /** The first bar of a drum MIDI file into the grids, under a free name taken from the file. */
    void importMidiFile (const juce::File& file);

    /** The grid-change handler of both grids. */
    void gridChanged();

    /** The recording poll: takes the hits played since the last poll and places them. */
    void timerCallback() override;

    bool isPlaying() const noexcept { return playing; }
    bool isRecording() const noexcept { return recording; }
    double getLoopStart() const noexcept { return loopStart; }
    int getBeatsPerBar() const noexcept { return beatsPerBar; }
    bool isCompound() const noexcept { return compound; }

    DrumStepGrid& getMainGrid() noexcept { return mainGrid; }
    DrumStepGrid& getPercussionGrid() noexcept { return percussionGrid; }
    juce::TextEditor& getNameField() noexcept { return nameField; }
    juce::ComboBox& getStartFrom() noexcept { return startFrom; }
    juce::Label& getStatusLabel() noexcept { return statusLabel; }
    juce::TextButton& getPlayButton() noexcept { return playButton; }
    juce::TextButton& getRecordButton() noexcept { return recordButton; }
    juce::TextButton& getSaveButton() noexcept { return saveButton; }
    juce::TextButton& getDeleteButton() noexcept { return deleteButton; }
    juce::TextButton& getCloseButton() noexcept { return closeButton; }
    juce::TextButton& getImportButton() noexcept { return importButton; }
    const std::map<int, juce::String>& getStartFromNames() const noexcept { return startFromNames; }

    /** The high-resolution millisecond clock the loop start is taken on; tests put their own. */
    std::function<double()> clock = [] { return juce::Time::getMillisecondCounterHiRes(); };

    static constexpr int recordPollMs = 25;

    void resized() override;

protected:
    void midiFileDropped (const juce::File& file) override { importMidi (file); }

private:
    double tempo() const;
    juce::StringArray userNames() const;
    void setStatus (const juce::String& text);
    void stopPlaying();
    void putMainRows (const Steps& kick, const Steps& snare, const Steps& hat, const Steps& openHat, const Steps& ride,
                      const Steps& sideStick, const Steps& rideBell);

    int beatsPerBar = 4;
    bool compound = false;
    juce::Label nameLabel, startFromLabel, helpLabel, statusLabel;
    juce::TextEditor nameField;
    juce::ComboBox startFrom;
    std::map<int, juce::String> startFromNames;
    DrumStepGrid mainGrid, percussionGrid;
    juce::Label percussionLabel;
    bool playing = false, recording = false;
    double loopStart = 0.0;
    juce::TextButton importButton, playButton, recordButton, saveButton, closeButton, deleteButton;
    HelpButton helpButton{"pat-drums"};
    std::unique_ptr<juce::FileChooser> fileChooser;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DrumPatternEditorPanel)
};
