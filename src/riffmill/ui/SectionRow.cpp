/*
 * Shows one section of the song as an editable row. Each control is filled from the row's section
 * before its callback is set; an edit then goes into the section first, and after that the panel
 * is told to renew what depends on it, such as the preview or the layout of the rows. The chord
 * buttons are not updated one by one but thrown away and remade from the section's chords. Clicks
 * on the row, drags and dropped files are passed on to the panel, which acts on the song as a
 * whole.
 */
#include "riffmill/ui/SectionRow.h"

#include "app/Palette.h"
#include "platform/CallSlot.h"
#include "riffmill/ui/ChordButtonRules.h"

namespace
{
namespace colours = zell::palette;

void colourControl (juce::TextEditor& editor)
{
    editor.setColour (juce::TextEditor::backgroundColourId, colours::controlFill);
    editor.setColour (juce::TextEditor::textColourId, colours::text);
    editor.setColour (juce::TextEditor::outlineColourId, colours::outline);
}

void colourControl (juce::ComboBox& box)
{
    box.setColour (juce::ComboBox::backgroundColourId, colours::controlFill);
    box.setColour (juce::ComboBox::textColourId, colours::text);
    box.setColour (juce::ComboBox::outlineColourId, colours::outline);
}

void colourButton (juce::TextButton& button, juce::Colour textColour)
{
    button.setColour (juce::TextButton::buttonColourId, colours::controlFill);
    button.setColour (juce::TextButton::textColourOffId, textColour);
    button.setColour (juce::TextButton::textColourOnId, textColour);
}

void setUpLabel (juce::Label& label, const juce::String& text, juce::Colour colour, juce::Justification justification)
{
    label.setText (text, juce::dontSendNotification);
    label.setFont (juce::Font (12.0f));
    label.setColour (juce::Label::textColourId, colour);
    label.setJustificationType (justification);
}
} // namespace

//==============================================================================
void RiffmillNativePanel::DragHandle::mouseDown (const juce::MouseEvent& event)
{
    zell::callSlot (onMouseDown, event);
}

void RiffmillNativePanel::DragHandle::mouseDrag (const juce::MouseEvent& event)
{
    zell::callSlot (onMouseDrag, event);
}

void RiffmillNativePanel::DragHandle::mouseUp (const juce::MouseEvent& event)
{
    zell::callSlot (onMouseUp, event);
}

void RiffmillNativePanel::DragHandle::paint (juce::Graphics& g)
{
    g.setColour (colours::secondaryText);
    // Six squares of 2 by 2 in two columns and three lines, even about the centre: the columns
    // cover -3 to -1 and 1 to 3, the lines -6 to -4, -1 to 1 and 4 to 6.
    const auto cx = getWidth() / 2, cy = getHeight() / 2;

    for (auto x : {cx - 3, cx + 1})
        for (auto y : {cy - 6, cy - 1, cy + 4})
            g.fillRect (x, y, 2, 2);
}

//==============================================================================
RiffmillNativePanel::SectionRow::SectionRow (RiffmillNativePanel& owner, riffmill::Section sectionToShow)
    : section (std::move (sectionToShow))
    , panel (owner)
{
    setUpLabel (barLabel, {}, colours::accent, juce::Justification::centredLeft);
    // Clicks fall through the label to the row, whose mouseDown picks the current part.
    barLabel.setInterceptsMouseClicks (false, false);
    barLabel.setTooltip ("Where this section starts in the song, and how many bars long it is (one pass) - matches "
                         "Zellbox's timeline bar numbers.");
    addAndMakeVisible (barLabel);

    nameEditor.setFont (juce::Font (15.0f));
    colourControl (nameEditor);
    nameEditor.setText (section.id, false);
    nameEditor.onTextChange = [this]
    {
        // Asked before the id changes, because the song state holds the current part by its id and
        // the old one would no longer match this row.
        const auto wasCurrent = panel.getCurrentPartRow() == this;
        section.id = nameEditor.getText();

        // A renamed current part stays the current part.
        if (wasCurrent)
        {
            panel.getSongState().currentPart = section.id;
            panel.refreshPartChooser();
        }

        panel.rePreviewIfPlaying();
    };
    addAndMakeVisible (nameEditor);

    setUpLabel (timesLabel, "x", colours::secondaryText, juce::Justification::centredRight);
    addAndMakeVisible (timesLabel);

    for (int n = 1; n <= 8; ++n)
        repeatsBox.addItem (juce::String (n), n);

    colourControl (repeatsBox);
    repeatsBox.setTooltip ("How many times this section repeats");
    // Item ids are the repeat counts themselves. A section with 12 repeats shows 8 but keeps its
    // 12 until another item is chosen, as nothing is written here.
    repeatsBox.setSelectedId (juce::jlimit (1, 8, section.repeats), juce::dontSendNotification);
    repeatsBox.onChange = [this]
    {
        // With nothing selected the id is 0, which would leave a section that plays no times; it
        // becomes 1.
        section.repeats = juce::jmax (1, repeatsBox.getSelectedId());
        panel.rePreviewIfPlaying();
        // The following rows start elsewhere now.
        panel.layoutSections();
    };
    addAndMakeVisible (repeatsBox);

    setUpLabel (tempoLabel, "Tempo", colours::secondaryText, juce::Justification::centredRight);
    addAndMakeVisible (tempoLabel);

    colourControl (tempoEditor);
    tempoEditor.setInputRestrictions (3, "0123456789");
    tempoEditor.setJustification (juce::Justification::centred);
    tempoEditor.setTextToShowWhenEmpty ("(song)", colours::secondaryText);
    tempoEditor.setTooltip ("Tempo for this section (blank = follow the song's tempo)");
    // A tempo of 0 follows the song and is shown as an empty field, which brings up the "(song)"
    // text.
    tempoEditor.setText (section.bpm > 0 ? juce::String (section.bpm) : juce::String(), false);
    // Typing alone changes nothing: the tempo is taken on Return or when the field loses focus, so
    // a half-typed number such as 1 or 12 on the way to 120 is not used.
    tempoEditor.onReturnKey = [this] { commitTempo(); };
    tempoEditor.onFocusLost = [this] { commitTempo(); };
    addAndMakeVisible (tempoEditor);

    meterBox.addItem ("Follow song", riffmill::meterFollowSong);
    meterBox.addItem ("4/4", riffmill::meterFourFour);
    meterBox.addItem ("3/4", riffmill::meterThreeFour);
    meterBox.addItem ("2/4", riffmill::meterTwoFour);
    meterBox.addItem ("6/8", riffmill::meterSixEight);
    meterBox.addItem ("12/8", riffmill::meterTwelveEight);
    meterBox.addItem ("2/2", riffmill::meterTwoTwo);
    colourControl (meterBox);
    meterBox.setTooltip ("Time signature for this section. \"Follow song\" uses the song's meter (so a 6/8 song stays "
                         "6/8 here); or set this section's own - including 6/8.");
    // Selects the section's present meter; the callback that would write it back is set only
    // afterwards.
    showMeter();
    meterBox.onChange = [this]
    {
        riffmill::applySectionMeter (section, meterBox.getSelectedId());
        panel.rePreviewIfPlaying();
        panel.refreshPartChooser();
        panel.layoutSections();
    };
    addAndMakeVisible (meterBox);

    colourButton (muteButton, colours::text);
    muteButton.setClickingTogglesState (true);
    muteButton.setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xff6b3540u));
    muteButton.setToggleState (section.muted, juce::dontSendNotification);
    muteButton.onClick = [this]
    {
        // The button flips its own state before it calls this, so the state read here is the new
        // one.
        section.muted = muteButton.getToggleState();
        panel.rePreviewIfPlaying();
    };
    addAndMakeVisible (muteButton);

    colourButton (patternsButton, colours::text);
    patternsButton.setTooltip ("Give this section its own patterns (e.g. a different piano in the chorus)");
    patternsButton.onClick = [this] { showPatternsCallOut(); };
    addAndMakeVisible (patternsButton);

    colourButton (duplicateButton, colours::text);
    duplicateButton.setTooltip ("Copy this section (chords, patterns and lyrics) below it");
    duplicateButton.onClick = [this] { panel.duplicateSectionRow (*this); };
    addAndMakeVisible (duplicateButton);

    colourButton (removeButton, colours::secondaryText);
    removeButton.onClick = [this] { panel.removeSectionRow (*this); };
    addAndMakeVisible (removeButton);

    colourButton (addChordButton, colours::text);
    addChordButton.onClick = [this]
    {
        // The undo step is recorded while the section is still without the new chord; after the
        // add it would be too late to return to that state.
        panel.recordUndoStep();
        section.chords.add (riffmill::Chord());
        // The buttons must be remade before the rows are laid out, since layoutRow works out the
        // height from the number of buttons.
        rebuildChords();
        panel.refreshPartChooser();
        panel.layoutSections();
        panel.rePreviewIfPlaying();
    };
    addAndMakeVisible (addChordButton);

    dragHandle.setTooltip ("Drag to reorder this section");
    dragHandle.onMouseDown = [this] (const juce::MouseEvent&) { panel.beginRowDrag (*this); };
    // The event is relative to the handle, so its position is converted to the section area, where
    // the rows lie.
    dragHandle.onMouseDrag = [this] (const juce::MouseEvent& event)
    { panel.dragRowTo (event.getEventRelativeTo (&panel.getSectionsContent()).getPosition()); };
    dragHandle.onMouseUp = [this] (const juce::MouseEvent&) { panel.endRowDrag(); };
    addAndMakeVisible (dragHandle);

    updatePatternsButton();
    // Comes last, as it also places all the controls made above.
    rebuildChords();
}

RiffmillNativePanel::SectionRow::~SectionRow() = default;

// Deletes the old buttons, so a pointer to one is dead after this call. The new callbacks hold
// their chord's index, not the chord, and therefore any insertion, removal or move in the
// section's chords has to be followed by a rebuild; otherwise a click would reach the wrong chord.
// Without chords only the "+ Chord" button is left.
void RiffmillNativePanel::SectionRow::rebuildChords()
{
    chordButtons.clear();
    const auto count = section.chords.size();

    for (int i = 0; i < count; ++i)
    {
        const auto& chord = section.chords.getReference (i);
        auto* button = chordButtons.add (new ChordButton());
        button->setButtonText (riffmill::chordButtonText (chord, i == 0, i == count - 1, section.lanePatterns));
        const auto marks = riffmill::chordPatternMarks (chord);
        button->marks = marks.letters;
        button->setTooltip (marks.tooltip);
        button->setColour (juce::TextButton::buttonColourId, juce::Colour (ChordButton::faceArgb));
        button->setColour (juce::TextButton::textColourOffId, colours::text);
        button->setColour (juce::TextButton::textColourOnId, colours::text);

        button->onLeftClick = [this, i, button] { panel.editChord (*this, i, button); };
        button->onRightClick = [this, i] { panel.chordContextMenu (*this, i); };
        button->onDragStart = [this, i] (const juce::MouseEvent&) { panel.beginChordDrag (*this, i); };
        // Unlike a row drag, a chord drag is reported in this row's own coordinates.
        button->onDragMove = [this] (const juce::MouseEvent& event)
        { panel.dragChordTo (*this, event.getEventRelativeTo (this).getPosition()); };
        button->onDragEnd = [this] (const juce::MouseEvent&) { panel.endChordDrag (*this); };
        button->onMidiDropped = [this, i] (const juce::File& file) { panel.importChordFill (*this, i, file); };
        addAndMakeVisible (button);
    }

    // Called directly because resized runs only when the size changes, and new buttons have no
    // bounds yet.
    layoutRow (getWidth(), true);

    const auto& preview = panel.getPreviewState();

    // New buttons start with the plain face, so the playing chord has to be lit again.
    if (panel.getSectionRows()[preview.litRow] == this)
        highlightChord (preview.litChord);
}

// Only buttons whose face really changes are repainted: when play moves from chord 2 to chord 3,
// those two are. An index of -1 matches no button and so unlights them all.
void RiffmillNativePanel::SectionRow::highlightChord (int chordIndex)
{
    for (int i = 0; i < chordButtons.size(); ++i)
    {
        auto& button = *chordButtons[i];
        const juce::Colour face (i == chordIndex ? ChordButton::playingFaceArgb : ChordButton::faceArgb);

        if (button.findColour (juce::TextButton::buttonColourId) != face)
        {
            button.setColour (juce::TextButton::buttonColourId, face);
            button.repaint();
        }
    }
}

// Works from the number of chord buttons, not of chords in the section, so the two must agree
// before the height is asked for. With place false nothing moves, which lets a caller measure the
// row at a width it doesn't have yet. The layout has to supply one rectangle for each button.
int RiffmillNativePanel::SectionRow::layoutRow (int width, bool place)
{
    const auto bounds = riffmill::layoutSectionRow (width, chordButtons.size());

    if (place)
    {
        dragHandle.setBounds (bounds.handle);
        barLabel.setBounds (bounds.barLabel);
        nameEditor.setBounds (bounds.name);
        timesLabel.setBounds (bounds.times);
        repeatsBox.setBounds (bounds.repeats);
        tempoLabel.setBounds (bounds.tempoLabel);
        tempoEditor.setBounds (bounds.tempo);
        meterBox.setBounds (bounds.meter);
        muteButton.setBounds (bounds.mute);
        patternsButton.setBounds (bounds.patterns);
        duplicateButton.setBounds (bounds.duplicate);
        removeButton.setBounds (bounds.remove);

        for (int i = 0; i < chordButtons.size(); ++i)
            chordButtons[i]->setBounds (bounds.chords[(size_t)i]);

        addChordButton.setBounds (bounds.addChord);
    }

    return bounds.height;
}

void RiffmillNativePanel::SectionRow::setBarInfo (int startBar, int bars)
{
    barLabel.setText (riffmill::barInfoText (startBar, bars), juce::dontSendNotification);
}

void RiffmillNativePanel::SectionRow::updatePatternsButton()
{
    const auto own = riffmill::hasOwnPatterns (section.lanePatterns);
    const juce::String text = own ? "Patterns *" : "Patterns";

    // The text stands for the whole state, star and colour together, so an equal text means there
    // is nothing to do. Code that changes the colour elsewhere would break this.
    if (patternsButton.getButtonText() == text)
        return;

    patternsButton.setButtonText (text);
    patternsButton.setColour (juce::TextButton::buttonColourId,
                              own ? juce::Colour (ownPatternsArgb) : colours::controlFill);
    patternsButton.repaint();
}

// Writes the accepted tempo back into the field, so the user sees what the section really holds; a
// result of 0 empties it. The text is set without a notification.
void RiffmillNativePanel::SectionRow::commitTempo()
{
    section.bpm = riffmill::sectionTempoFromText (tempoEditor.getText());
    tempoEditor.setText (section.bpm > 0 ? juce::String (section.bpm) : juce::String(), false);
    panel.rePreviewIfPlaying();
}

void RiffmillNativePanel::SectionRow::showMeter()
{
    // Silent, because a notification would run the meter callback, which writes to the section and
    // lays out the rows again.
    meterBox.setSelectedId (riffmill::sectionMeterId (section), juce::dontSendNotification);
}

//==============================================================================
void RiffmillNativePanel::SectionRow::mouseDown (const juce::MouseEvent&)
{
    // A click on the current row clears the choice, and a click on another row moves it there.
    // Clicks on the buttons and fields go to those controls instead.
    panel.setCurrentPartRow (panel.getCurrentPartRow() == this ? nullptr : this);
}

void RiffmillNativePanel::SectionRow::paint (juce::Graphics& g)
{
    const auto current = panel.getCurrentPartRow() == this;
    // The inset leaves room for the thick outline, which reaches 1.25 beyond the area's edge.
    const auto area = getLocalBounds().toFloat().reduced (2.0f);

    g.setColour (juce::Colour (current ? currentFaceArgb : faceArgb));
    g.fillRoundedRectangle (area, 6.0f);
    g.setColour (current ? colours::accent : colours::outline);
    g.drawRoundedRectangle (area, 6.0f, current ? 2.5f : 1.0f);

    if (chordDropIndex >= 0 && !chordButtons.isEmpty())
    {
        const auto past = chordDropIndex >= chordButtons.size();
        const auto button = chordButtons[past ? chordButtons.size() - 1 : chordDropIndex]->getBounds();
        g.setColour (colours::accent);
        g.fillRect (past ? button.getRight() + 2 : button.getX() - 4, button.getY(), 2, button.getHeight());
    }
}

// Drawn here and not in paint, so that the tint and the text lie over the row's controls.
void RiffmillNativePanel::SectionRow::paintOverChildren (juce::Graphics& g)
{
    if (!fileHover)
        return;

    const auto area = getLocalBounds().toFloat().reduced (2.0f);
    g.setColour (colours::accent.withAlpha ((juce::uint8)51));
    g.fillRoundedRectangle (area, 6.0f);
    g.setColour (colours::accent);
    g.drawRoundedRectangle (area, 6.0f, 2.0f);
    g.setColour (juce::Colours::white);
    g.setFont (juce::Font (13.0f, juce::Font::bold));
    g.drawText ("Drop: use this drum groove for this section", getLocalBounds(), juce::Justification::centred);
}

void RiffmillNativePanel::SectionRow::resized()
{
    layoutRow (getWidth(), true);
}

bool RiffmillNativePanel::SectionRow::isInterestedInFileDrag (const juce::StringArray& files)
{
    // One MIDI file among the dragged ones is enough; filesDropped uses the same test to find it.
    for (const auto& path : files)
        if (ChordButton::isMidiPath (path))
            return true;

    return false;
}

void RiffmillNativePanel::SectionRow::fileDragEnter (const juce::StringArray&, int, int)
{
    fileHover = true;
    repaint();
}

void RiffmillNativePanel::SectionRow::fileDragExit (const juce::StringArray&)
{
    fileHover = false;
    repaint();
}

void RiffmillNativePanel::SectionRow::filesDropped (const juce::StringArray& files, int, int)
{
    // A drop ends the hover as leaving does, so the tint has to go here too.
    fileHover = false;
    repaint();

    for (const auto& path : files)
        if (ChordButton::isMidiPath (path))
        {
            // Only the first MIDI file is used, since a section takes one groove; the others are
            // ignored.
            panel.importDrumGroove (*this, juce::File (path));
            return;
        }
}
