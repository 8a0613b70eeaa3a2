/*
 * Moves a melody phrase between the note grid and the owner's callbacks. Saving and previewing
 * read the grid through currentPattern; loading and suggesting write a phrase into the grid and
 * then set the two boxes to match. A choice in a box goes the other way, into the grid's layout.
 * The boxes are set without notification, so the two directions don't set each other off.
 */
#include "riffmill/ui/MelodyPatternEditorPanel.h"

#include "app/Palette.h"
#include "platform/CallSlot.h"
#include "riffmill/patterns/MelodyPhraseTools.h"

namespace palette = zell::palette;

MelodyPatternEditorPanel::MelodyPatternEditorPanel()
    : PitchedPatternEditorPanel (riffmill::melodyEditorKind(), notesGrid)
{
    notesGrid.setSize (620, 300);

    lengthLabel.setText ("Length", juce::dontSendNotification);
    lengthLabel.setFont (juce::Font (12.0f));
    lengthLabel.setColour (juce::Label::textColourId, palette::secondaryText);
    lengthLabel.setJustificationType (juce::Justification::centredRight);
    addAndMakeVisible (lengthLabel);

    for (auto* box : {&lengthBox, &resolutionBox})
    {
        box->setColour (juce::ComboBox::backgroundColourId, palette::controlFill);
        box->setColour (juce::ComboBox::textColourId, palette::text);
        box->setColour (juce::ComboBox::outlineColourId, palette::outline);
        box->onChange = [this] { applyLengthAndResolution(); };
        addAndMakeVisible (*box);
    }

    // Item ids start at 1, so id 2 below selects 4 bars and resolution id 1 selects 8ths;
    // applyLengthAndResolution and syncLengthBoxes rely on this order.
    lengthBox.addItemList ({"2 bars", "4 bars", "8 bars"}, 1);
    lengthBox.setSelectedId (2, juce::dontSendNotification);
    resolutionBox.addItemList ({"8ths", "16ths"}, 1);
    resolutionBox.setSelectedId (1, juce::dontSendNotification);

    suggestButton.setButtonText ("Suggest");
    suggestButton.setColour (juce::TextButton::buttonColourId, palette::controlFill);
    suggestButton.setColour (juce::TextButton::textColourOffId, palette::text);
    suggestButton.setTooltip ("Fill the grid from this song's chords, as a starting point to rewrite");
    suggestButton.onClick = [this] { suggest(); };
    addAndMakeVisible (suggestButton);

    attachGrid (notesGrid.onChange);
}

riffmill::UserMelodyPattern MelodyPatternEditorPanel::currentPattern() const
{
    riffmill::UserMelodyPattern phrase;
    notesGrid.writeToPattern (phrase);
    return phrase;
}

void MelodyPatternEditorPanel::sendPreview()
{
    zell::callSlot (onPreview, currentPattern());
}

void MelodyPatternEditorPanel::suggest()
{
    if (!onSuggest)
        return;

    riffmill::UserMelodyPattern phrase;

    // The grid's current layout goes out with the request. The phrase is written to the grid on
    // success alone, so a refusal changes the status and leaves the notes as they were.
    if (onSuggest (notesGrid.bars, notesGrid.stepsPerBeat, phrase))
    {
        notesGrid.setFromPattern (phrase);
        syncLengthBoxes();
        setStatus (seededText);
    }
    else
    {
        setStatus (riffmill::noChordsToSuggestText);
    }
}

void MelodyPatternEditorPanel::applyLengthAndResolution()
{
    static constexpr int barsOf[]{2, 4, 8};
    // A combo box with nothing selected reports id 0; the clamp turns that into item 1, so the
    // index below stays within the table. Id 3, for example, reads barsOf[2], which is 8 bars.
    const auto item = juce::jlimit (1, 3, lengthBox.getSelectedId());
    // Both boxes are read whichever one changed, and the meter is passed back as the grid already
    // has it.
    notesGrid.setLayout (barsOf[item - 1], resolutionBox.getSelectedId() == 2 ? 4 : 2, notesGrid.beatsPerBar);
}

void MelodyPatternEditorPanel::syncLengthBoxes()
{
    if (const auto bars = notesGrid.bars; bars == 2 || bars == 4 || bars == 8)
        lengthBox.setSelectedId (bars == 2 ? 1 : bars == 4 ? 2 : 3, juce::dontSendNotification);

    resolutionBox.setSelectedId (notesGrid.stepsPerBeat == 4 ? 2 : 1, juce::dontSendNotification);
}

juce::String MelodyPatternEditorPanel::refusalFor (const juce::String& name) const
{
    // The base class's objection to the name comes first; an empty grid is reported once the name
    // has passed.
    if (const auto reserved = PitchedPatternEditorPanel::refusalFor (name); reserved.isNotEmpty())
        return reserved;

    return notesGrid.notes.empty() ? noNotesText : juce::String();
}

bool MelodyPatternEditorPanel::loadIntoGrid (const juce::String& name)
{
    riffmill::UserMelodyPattern phrase;

    if (!zell::askSlot (onLoad, false, name, phrase))
        return false;

    // Reached after a successful load alone, so a failed one leaves the grid and the boxes
    // untouched.
    notesGrid.setFromPattern (phrase);
    syncLengthBoxes();
    return true;
}

void MelodyPatternEditorPanel::saveGrid (const juce::String& name)
{
    auto phrase = currentPattern();
    // The grid holds no name, so the phrase gets it here and carries the same name as the
    // callback's first argument.
    phrase.name = name;
    zell::callSlot (onSave, name, phrase);
}

void MelodyPatternEditorPanel::resized()
{
    const auto layout = riffmill::melodyEditorLayout (getWidth(), getHeight());
    placeFrame (layout);
    lengthLabel.setBounds (layout.lengthLabel);
    lengthBox.setBounds (layout.lengthBox);
    resolutionBox.setBounds (layout.resolutionBox);
    suggestButton.setBounds (layout.suggest);
}
