/*
 * Joins the two-hand grid, a voicing menu and a roll switch to the shared editor frame, which
 * drives them through virtual calls. Saving and previewing both go through currentPattern, so they
 * send the same data; loading runs the other way, from the onLoad hook through
 * pianoCellsFromPattern into the grid's arrays. Controls are set without notifications while
 * loading or blanking.
 */
#include "riffmill/ui/PianoPatternEditorPanel.h"

#include "app/Palette.h"
#include "platform/CallSlot.h"
#include "riffmill/ui/PianoPatternEditorRules.h"

namespace palette = zell::palette;

// The base constructor only binds a reference to hands, which is not constructed until that
// constructor returns. Anything that uses the grid has to wait for this body.
PianoPatternEditorPanel::PianoPatternEditorPanel() : PitchedPatternEditorPanel (riffmill::pianoEditorKind(), hands)
{
    handLabel.setText ("L.H.", juce::dontSendNotification);
    handLabel.setFont (juce::Font (13.0f));
    handLabel.setColour (juce::Label::textColourId, palette::secondaryText);
    addAndMakeVisible (handLabel);

    voicingBox.setColour (juce::ComboBox::backgroundColourId, palette::controlFill);
    voicingBox.setColour (juce::ComboBox::textColourId, palette::text);
    voicingBox.setColour (juce::ComboBox::outlineColourId, palette::outline);
    // Item ids run from 1 in this order, and pianoVoicingKey turns an id into a key by position,
    // so the order must match pianoVoicingNames().
    voicingBox.addItemList ({"Close voicing", "Rootless", "Shell (1-3-7)", "Open voicing"}, 1);
    voicingBox.setSelectedId (1, juce::dontSendNotification);
    addAndMakeVisible (voicingBox);

    rollButton.setButtonText ("Roll chords");
    rollButton.setColour (juce::ToggleButton::textColourId, palette::text);
    rollButton.setTooltip ("Roll the left hand's chords upward, one note just after another, like a harp - the Rolled "
                           "Chord sound. Off = struck all at once.");
    rollButton.onClick = [this]
    {
        if (isPlaying())
            sendPreview();
    };
    addAndMakeVisible (rollButton);

    // Kept last because it sets the panel's size, which calls resized() and lays out the controls
    // added above.
    attachGrid (hands.onChange);
}

void PianoPatternEditorPanel::startBlank()
{
    PitchedPatternEditorPanel::startBlank();
    voicingBox.setSelectedId (1, juce::dontSendNotification);
    rollButton.setToggleState (false, juce::dontSendNotification);
}

riffmill::UserPianoPattern PianoPatternEditorPanel::currentPattern() const
{
    riffmill::UserPianoPattern pattern;
    pattern.name = currentName();
    pattern.voicing = riffmill::pianoVoicingKey (voicingBox.getSelectedId());
    hands.writeToPattern (pattern);
    pattern.rollLh = rollButton.getToggleState();
    return pattern;
}

void PianoPatternEditorPanel::sendPreview()
{
    zell::callSlot (onPreview, currentPattern());
}

juce::String PianoPatternEditorPanel::refusalFor (const juce::String& name) const
{
    if (riffmill::isReservedPianoName (name, zell::askSlot (onListNames, juce::StringArray())))
        return riffmill::reservedPatternNameText;

    return hands.hasNotes() ? juce::String() : riffmill::pianoNoNotesText;
}

bool PianoPatternEditorPanel::loadIntoGrid (const juce::String& name)
{
    riffmill::UserPianoPattern pattern;

    // The false is the answer when no hook is set. Returning here, before any cell or control is
    // touched, keeps the current edit intact.
    if (!zell::askSlot (onLoad, false, name, pattern))
        return false;

    // This fills the arrays without a repaint; loadStartFrom repaints the grid once this method
    // returns true.
    riffmill::pianoCellsFromPattern (pattern, hands.numSteps, hands.rightHand, hands.leftHand);
    voicingBox.setSelectedId (riffmill::pianoVoicingItem (pattern.voicing), juce::dontSendNotification);
    rollButton.setToggleState (pattern.rollLh, juce::dontSendNotification);
    setStatus (riffmill::pianoLoadStatus (pattern, name));
    return true;
}

void PianoPatternEditorPanel::saveGrid (const juce::String& name)
{
    zell::callSlot (onSave, name, currentPattern());
}

void PianoPatternEditorPanel::resized()
{
    // The piano layout also carries the frame's rectangles, so placeFrame positions the shared
    // controls and only the three extra ones are placed here.
    const auto layout = riffmill::pianoEditorLayout (getWidth(), getHeight());
    placeFrame (layout);
    handLabel.setBounds (layout.handLabel);
    voicingBox.setBounds (layout.voicing);
    rollButton.setBounds (layout.roll);
}
