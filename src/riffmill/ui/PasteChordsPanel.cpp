/*
 * Takes chord text typed or set from outside, hands it to one of two import callbacks and shows
 * the text that comes back. The whole-song toggle is the one piece of state that picks the
 * callback; the chooser's enablement and its label's colour are derived from it. Programmatic
 * changes send no notifications, so each method that makes one also does the follow-up work
 * itself. The owner has to call refreshSections for the chooser to have items.
 */
#include "riffmill/ui/PasteChordsPanel.h"

#include "app/Palette.h"
#include "platform/CallSlot.h"
#include "riffmill/ui/PanelLookAndFeel.h"

PasteChordsPanel::PasteChordsPanel()
{
    setLookAndFeel (&riffmill::panelLookAndFeel());

    sectionLabel.setText ("Import into section:", juce::dontSendNotification);
    sectionLabel.setFont (juce::Font (13.0f));
    sectionLabel.setJustificationType (juce::Justification::centredLeft);
    sectionLabel.setColour (juce::Label::textColourId, sectionLabelColour (false));
    addAndMakeVisible (sectionLabel);

    addAndMakeVisible (sectionChooser);

    wholeSongToggle.onClick = [this] { updateChooserEnablement(); };
    addAndMakeVisible (wholeSongToggle);

    editor.setFont (juce::Font (14.5f));
    // Multi-line without word wrap, so a long row of chords stays one row and scrolls sideways.
    editor.setMultiLine (true, false);
    editor.setReturnKeyStartsNewLine (true);
    editor.setScrollbarsShown (true);
    editor.setHint (placeholderText, zell::palette::secondaryText);
    addAndMakeVisible (editor);

    help.setText (helpText, juce::dontSendNotification);
    help.setTooltip (helpText); // the line is cut short in a narrow window
    help.setFont (juce::Font (11.5f));
    help.setJustificationType (juce::Justification::centredLeft);
    addAndMakeVisible (help);

    importButton.onClick = [this] { importChords(); };
    addAndMakeVisible (importButton);

    status.setFont (juce::Font (12.0f));
    status.setJustificationType (juce::Justification::centredLeft);
    addAndMakeVisible (status);

    setSize (470, 414);
}

PasteChordsPanel::~PasteChordsPanel()
{
    setLookAndFeel (nullptr);
}

void PasteChordsPanel::refreshSections()
{
    // Read before the clear, which drops the selection.
    const int remembered = sectionChooser.getSelectedItemIndex();
    sectionChooser.clear (juce::dontSendNotification);

    const auto names = zell::askSlot (getSectionNames, juce::StringArray());

    // Item ids start at 1 because a combo box keeps 0 for "nothing selected". A nameless section
    // is listed by its place: an empty name at index 2 becomes "Section 3".
    for (int i = 0; i < names.size(); ++i)
        sectionChooser.addItem (names[i].isNotEmpty() ? names[i] : "Section " + juce::String (i + 1), i + 1);

    // With no names the upper limit would be -1, below the lower one, so the selection is left
    // empty. Otherwise the index is clamped: index 4 remembered with three names left gives 2, and
    // -1 (nothing chosen before) gives 0, the first section.
    if (names.size() > 0)
        sectionChooser.setSelectedItemIndex (juce::jlimit (0, names.size() - 1, remembered),
                                             juce::dontSendNotification);
}

void PasteChordsPanel::importChords()
{
    const auto text = editor.getText();
    // The toggle is read at the moment of the import. The empty string is the answer used when the
    // callback is missing, so an old status text is cleared rather than left standing.
    const auto result = wholeSongToggle.getToggleState() ? zell::askSlot (onImportWholeSong, juce::String(), text)
                                                         : zell::askSlot (onImportIntoSection, juce::String(), text,
                                                                          sectionChooser.getSelectedItemIndex());

    status.setText (result, juce::dontSendNotification);
}

void PasteChordsPanel::setWholeSong (bool wholeSong)
{
    // Setting the state without notification does not run the toggle's onClick, so the chooser and
    // label are updated by hand below.
    wholeSongToggle.setToggleState (wholeSong, juce::dontSendNotification);
    updateChooserEnablement();
}

void PasteChordsPanel::setChordText (const juce::String& text)
{
    editor.setText (text, false);
}

juce::String PasteChordsPanel::getStatus() const
{
    return status.getText();
}

juce::Colour PasteChordsPanel::sectionLabelColour (bool wholeSong)
{
    return wholeSong ? zell::palette::outline : zell::palette::secondaryText;
}

void PasteChordsPanel::updateChooserEnablement()
{
    const bool wholeSong = wholeSongToggle.getToggleState();
    sectionChooser.setEnabled (!wholeSong);
    sectionLabel.setColour (juce::Label::textColourId, sectionLabelColour (wholeSong));
    sectionLabel.repaint();
}

void PasteChordsPanel::paint (juce::Graphics& g)
{
    g.fillAll (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
}

void PasteChordsPanel::resized()
{
    // Rows are cut from the top and then from the bottom, and the editor takes what is left
    // between them, so it alone grows with the window's height. At the panel's own 470 x 414 the
    // inner area is 442 x 386; 68 px go at the top and 62 at the bottom, which leaves the editor
    // 256 px high.
    auto area = getLocalBounds().reduced (14);

    auto top = area.removeFromTop (juce::jmin (26, area.getHeight()));
    sectionLabel.setBounds (top.removeFromLeft (juce::jmin (140, top.getWidth())));
    top.removeFromLeft (8);
    sectionChooser.setBounds (top.removeFromLeft (juce::jmin (190, top.getWidth())));

    area.removeFromTop (8);
    wholeSongToggle.setBounds (area.removeFromTop (juce::jmin (24, area.getHeight())));
    area.removeFromTop (10);

    help.setBounds (area.removeFromBottom (juce::jmin (18, area.getHeight())));
    area.removeFromBottom (6);

    auto row = area.removeFromBottom (juce::jmin (30, area.getHeight()));
    area.removeFromBottom (8);
    editor.setBounds (area);

    importButton.setBounds (row.removeFromLeft (juce::jmin (120, row.getWidth())));
    row.removeFromLeft (12);
    status.setBounds (row);
}
