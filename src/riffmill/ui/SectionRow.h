#pragma once

#include "riffmill/ui/ChordButton.h"
#include "riffmill/ui/RiffmillNativePanel.h"
#include "riffmill/ui/SectionRowLayout.h"

/** The grip a section row is dragged by; it hands its mouse events to the row. Message thread only. */
class RiffmillNativePanel::DragHandle : public juce::Component, public juce::SettableTooltipClient
{
public:
    DragHandle() = default;

    std::function<void (const juce::MouseEvent&)> onMouseDown, onMouseDrag, onMouseUp;

    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DragHandle)
};

/** One section of the song as a row of the panel's section area. The row owns its copy of the section and every
    control writes into it; the panel gathers the rows' sections in row order when it needs the song. A MIDI file
    dropped on the row becomes the section's drum groove. Message thread only. */
class RiffmillNativePanel::SectionRow : public juce::Component, public juce::FileDragAndDropTarget
{
public:
    SectionRow (RiffmillNativePanel& owner, riffmill::Section sectionToShow);
    ~SectionRow() override;

    /** The row's height at a width; with place set, the controls go where the layout puts them. */
    int layoutRow (int width, bool place);

    void setBarInfo (int startBar, int bars);
    void updatePatternsButton();
    /** Opens the section's own patterns in a call-out at the Patterns button. */
    void showPatternsCallOut();
    void commitTempo();
    void showMeter();

    /** Remakes the chord buttons from the section's chords and wires their click, menu, drag and fill drop; lights
        the playing chord when it is in this row. */
    void rebuildChords();

    /** Lights the chord at that index as the playing one and unlights the others (-1: none lit). */
    void highlightChord (int chordIndex);

    riffmill::Section section;

    //==============================================================================
    void mouseDown (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;
    void paintOverChildren (juce::Graphics& g) override;
    void resized() override;

    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void fileDragEnter (const juce::StringArray& files, int x, int y) override;
    void fileDragExit (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    RiffmillNativePanel& panel;
    juce::Label barLabel;
    juce::TextEditor nameEditor;
    juce::Label timesLabel;
    juce::ComboBox repeatsBox;
    juce::Label tempoLabel;
    juce::TextEditor tempoEditor;
    juce::ComboBox meterBox;
    juce::TextButton muteButton{"Mute"}, patternsButton{"Patterns"}, duplicateButton{"Duplicate"},
        removeButton{"Remove"}, addChordButton{"+ Chord"};
    DragHandle dragHandle;
    juce::OwnedArray<ChordButton> chordButtons;
    int chordDropIndex = -1;
    bool fileHover = false;

    static constexpr juce::uint32 faceArgb = 0xff31353f, currentFaceArgb = 0xff434750, ownPatternsArgb = 0xff12866f;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SectionRow)
};
