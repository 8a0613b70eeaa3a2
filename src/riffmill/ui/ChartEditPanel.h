#pragma once

#include "riffmill/ui/HintTextEditor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The content of the "Song Chart" window: an editor for a whole-song chart (chords on the line above the words) and
    the buttons that import it into the song or clear it. What an import does is the owner's callback; the panel
    shows the text the callback returns. Message thread only.
*/
class ChartEditPanel : public juce::Component
{
public:
    ChartEditPanel();
    ~ChartEditPanel() override;

    /** Receives the editor's whole text on "Import into song" and returns the status text to show. */
    std::function<juce::String (const juce::String&)> onImport;

    /** Fills the editor (the Riffmill panel puts the song's chart text in when it opens the window). */
    void setChartText (const juce::String& text);
    juce::String getChartText() const;

    /** Whether the editor holds text other than what was last put in or imported (an empty editor holds
        none): a new filling would lose it. */
    bool holdsUnimportedText() const;

    /** Shows a text in the status label. */
    void setStatus (const juce::String& text);
    juce::String getStatus() const;

    /** What "Import into song" does: calls onImport with the text and shows what it returns (nothing without a
        callback). */
    void importChart();

    /** What "Clear" does: empties the editor and its undo history. */
    void clearChart();

    juce::TextEditor& getEditor() noexcept { return editor; }
    juce::TextButton& getImportButton() noexcept { return importButton; }
    juce::TextButton& getClearButton() noexcept { return clearButton; }
    juce::Label& getInstructionLabel() noexcept { return instructions; }
    juce::Label& getStatusLabel() noexcept { return status; }

    void paint (juce::Graphics& g) override;
    void resized() override;

    static constexpr const char* instructionText =
        "Paste a whole-song chart - chords on the line ABOVE the words (Ultimate Guitar / ChordBook style). Import "
        "turns it into the song's sections: the band plays the chords and the Perform Chart scrolls the lyrics with "
        "the chords over the words, following the song. Put each section name (Verse, Chorus, Bridge...) on its own "
        "line. Replaces the current song's sections.";

    static constexpr const char* placeholderText =
        "Verse 1\nC              G              Am\nPaste or type the words on this line\nF              C             "
        " "
        "G\nand the chords sit on the line above\n\nChorus\nF         C         G\nHere comes the chorus";

private:
    juce::Label instructions;
    HintTextEditor editor;
    juce::TextButton importButton{"Import into song"};
    juce::TextButton clearButton{"Clear"};
    juce::Label status;
    juce::String lastGivenText;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChartEditPanel)
};
