/*
 * An editor for chart text with import and clear buttons and a status line. Text enters through
 * setChartText or typing, and importing hands it to the onImport callback, whose answer becomes
 * the status. lastGivenText remembers the text last set or imported, and comparing the editor with
 * it tells whether there is unimported work.
 */
#include "riffmill/ui/ChartEditPanel.h"

#include "app/Palette.h"
#include "platform/CallSlot.h"
#include "riffmill/ui/PanelLookAndFeel.h"

ChartEditPanel::ChartEditPanel()
{
    setLookAndFeel (&riffmill::panelLookAndFeel());

    instructions.setText (instructionText, juce::dontSendNotification);
    instructions.setFont (juce::Font (12.5f));
    instructions.setJustificationType (juce::Justification::topLeft);
    instructions.setMinimumHorizontalScale (1.0f);
    addAndMakeVisible (instructions);

    // Monospaced, so that chord columns stay over the words they belong to.
    editor.setFont (juce::Font (juce::Font::getDefaultMonospacedFontName(), 14.0f, juce::Font::plain));
    // Word wrap is off, since a wrapped line would break the alignment of chords and words.
    editor.setMultiLine (true, false);
    editor.setReturnKeyStartsNewLine (true);
    editor.setScrollbarsShown (true);
    editor.setHint (placeholderText, zell::palette::secondaryText);
    addAndMakeVisible (editor);

    importButton.onClick = [this] { importChart(); };
    addAndMakeVisible (importButton);

    clearButton.onClick = [this] { clearChart(); };
    addAndMakeVisible (clearButton);

    status.setFont (juce::Font (12.0f));
    status.setJustificationType (juce::Justification::centredLeft);
    addAndMakeVisible (status);

    // Comes last because setting the size runs resized(), which lays out the children set up
    // above.
    setSize (620, 640);
}

ChartEditPanel::~ChartEditPanel()
{
    // The panel does not own the look and feel, so it lets go of it before being destroyed.
    setLookAndFeel (nullptr);
}

void ChartEditPanel::setChartText (const juce::String& text)
{
    lastGivenText = text;
    editor.setText (text, false);
}

juce::String ChartEditPanel::getChartText() const
{
    return editor.getText();
}

// An empty editor counts as nothing to lose, even if text was set before. Typing the last given
// text again also gives false.
bool ChartEditPanel::holdsUnimportedText() const
{
    const auto text = editor.getText();
    return text.isNotEmpty() && text != lastGivenText;
}

void ChartEditPanel::setStatus (const juce::String& text)
{
    status.setText (text, juce::dontSendNotification);
}

juce::String ChartEditPanel::getStatus() const
{
    return status.getText();
}

void ChartEditPanel::importChart()
{
    // Recorded before the callback runs, so the text counts as imported whatever the callback
    // answers.
    lastGivenText = editor.getText();
    setStatus (zell::askSlot (onImport, juce::String(), lastGivenText));
}

void ChartEditPanel::clearChart()
{
    editor.clear();
}

void ChartEditPanel::paint (juce::Graphics& g)
{
    g.fillAll (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
}

void ChartEditPanel::resized()
{
    // The editor takes what the fixed rows leave, so it shrinks first. At 620 by 640 the area is
    // 592 by 612, leaving the editor 612 - 58 - 6 - 30 - 8 = 510 high.
    auto area = getLocalBounds().reduced (14);

    instructions.setBounds (area.removeFromTop (juce::jmin (58, area.getHeight())));
    area.removeFromTop (6);

    auto row = area.removeFromBottom (juce::jmin (30, area.getHeight()));
    area.removeFromBottom (8);
    editor.setBounds (area);

    importButton.setBounds (row.removeFromLeft (juce::jmin (120, row.getWidth())));
    row.removeFromLeft (8);
    clearButton.setBounds (row.removeFromLeft (juce::jmin (90, row.getWidth())));
    row.removeFromLeft (12);
    status.setBounds (row);
}
