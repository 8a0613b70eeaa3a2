#pragma once

#include "riffmill/ui/HintTextEditor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The content of the "Paste Chords" window: a chord list or bar-line chord text goes into the chosen section, or,
    with the "Whole song" toggle on, headed blocks of chords become the whole song. What an import does is the
    owner's callback; the panel shows the text it returns. Message thread only.
*/
class PasteChordsPanel : public juce::Component
{
public:
    PasteChordsPanel();
    ~PasteChordsPanel() override;

    /** The section names offered by the chooser, in order. */
    std::function<juce::StringArray()> getSectionNames;

    /** Imports the text into the section of the chooser's index (-1 when nothing is chosen); returns the status. */
    std::function<juce::String (const juce::String& text, int sectionIndex)> onImportIntoSection;

    /** Imports the text as the whole song; returns the status. */
    std::function<juce::String (const juce::String& text)> onImportWholeSong;

    /** Refills the section chooser from getSectionNames and selects the item at the index selected before, held
        within the new items; sends no change message. */
    void refreshSections();

    /** What "Import" does: the whole-song import while the toggle is on, else the import into the chosen section;
        shows the returned text (nothing when the callback is missing). */
    void importChords();

    /** Turns the whole-song toggle on or off (the section chooser and its label follow). */
    void setWholeSong (bool wholeSong);

    void setChordText (const juce::String& text);
    juce::String getStatus() const;

    /** The colour of the "Import into section:" label: all but hidden while the whole-song toggle is on. */
    static juce::Colour sectionLabelColour (bool wholeSong);

    juce::ComboBox& getSectionChooser() noexcept { return sectionChooser; }
    juce::ToggleButton& getWholeSongToggle() noexcept { return wholeSongToggle; }
    juce::TextEditor& getEditor() noexcept { return editor; }
    juce::TextButton& getImportButton() noexcept { return importButton; }
    juce::Label& getSectionLabel() noexcept { return sectionLabel; }
    juce::Label& getHelpLabel() noexcept { return help; }
    juce::Label& getStatusLabel() noexcept { return status; }

    void paint (juce::Graphics& g) override;
    void resized() override;

    static constexpr const char* placeholderText =
        "Chord list - one chord per bar (space or comma):\nC  Am  F  G7        Dm7  G7  Cmaj7\n\n...or bar-line chord "
        "text ( | = bar,  / = beat ):\nC / / / | Am / / / | F / G / |\n\nWhole song? Tick the box above and label the "
        "blocks:\nIntro\n| A | A |\nVerse 1\n| A | D E | A |\nChorus\n| D | A | D E |\n\nRoots A-G with # or b (Bb, "
        "F#).  Qualities:\nm  7  maj7  m7  m6  dim/o  m7b5  aug/+  sus2  sus4  9  13";

    static constexpr const char* helpText =
        "Slash chords keep their bass (G/B = G with B in the bass). Two chords in a bar = two half-bars. Per-section "
        "import replaces that section; whole-song replaces all sections (one undo).";

private:
    void updateChooserEnablement();

    juce::Label sectionLabel;
    juce::ComboBox sectionChooser;
    juce::ToggleButton wholeSongToggle{"Whole song - make a section at each heading line"};
    HintTextEditor editor;
    juce::Label help;
    juce::TextButton importButton{"Import"};
    juce::Label status;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PasteChordsPanel)
};
