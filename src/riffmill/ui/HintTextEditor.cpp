/*
 * Draws a hint line by line over an empty, unfocused text editor.
 */
#include "riffmill/ui/HintTextEditor.h"

#include <cmath>

void HintTextEditor::setHint (const juce::String& text, juce::Colour colour)
{
    // Kept here too, because paintOverChildren draws the hint itself.
    hintColour = colour;
    setTextToShowWhenEmpty (text, colour);
}

void HintTextEditor::paintOverChildren (juce::Graphics& g)
{
    const auto hint = getTextToShowWhenEmpty();

    if (hint.isNotEmpty() && !hasKeyboardFocus (false) && getTotalNumChars() == 0)
    {
        const auto font = getFont();
        g.setColour (hintColour);
        g.setFont (font);

        const int left = getLeftIndent();
        const int width = getWidth() - 2 * left;
        const int lineHeight = (int)std::ceil (font.getHeight());
        int y = getTopIndent();

        for (const auto& line : juce::StringArray::fromLines (hint))
        {
            // Lines that would start below the editor's bottom edge are dropped.
            if (y >= getHeight())
                break;

            g.drawText (line, left, y, width, lineHeight, juce::Justification::topLeft, true);
            y += lineHeight;
        }
    }

    // The base paintOverChildren is not called, as it would draw its own hint on top, so the
    // outline it normally adds is drawn here.
    getLookAndFeel().drawTextEditorOutline (g, getWidth(), getHeight(), *this);
}
