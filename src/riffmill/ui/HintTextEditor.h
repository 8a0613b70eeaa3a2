#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A text editor whose grey hint text keeps its line breaks: the framework's editor draws its hint on one line,
    which would run an example chart together. Message thread only. */
class HintTextEditor : public juce::TextEditor
{
public:
    HintTextEditor() = default;

    /** Shows text in colour while the editor is empty and has no keyboard focus (see setTextToShowWhenEmpty). */
    void setHint (const juce::String& text, juce::Colour colour);

    void paintOverChildren (juce::Graphics& g) override;

private:
    juce::Colour hintColour;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HintTextEditor)
};
