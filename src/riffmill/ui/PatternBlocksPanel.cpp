/*
 * Edits one pattern block at a time through hooks, with currentSlot deciding which block each of
 * them reads or writes. Control changes go out through the onSet hooks; refresh brings the stored
 * values back in without notifications, so showing a block never writes to it. The play-at field
 * is the exception to immediate writing: its text is stored by commitAtBars, on Return, on loss of
 * focus or when called from outside. Files reach importFile both from the file chooser and from a
 * drop.
 */
#include "riffmill/ui/PatternBlocksPanel.h"

#include "app/Palette.h"
#include "app/RiffmillLookAndFeel.h"
#include "riffmill/engine/ChordOptions.h"
#include "riffmill/engine/GeneralMidiTables.h"
#include "riffmill/ui/FeatureTrackRules.h"
#include "riffmill/ui/ToolPanelControls.h"

namespace
{
namespace colours = zell::palette;

void colourButton (juce::TextButton& button, juce::Colour colour)
{
    button.setColour (juce::TextButton::buttonColourId, colour);
    button.setColour (juce::TextButton::textColourOffId, colours::text);
    button.setColour (juce::TextButton::textColourOnId, colours::text);
}
} // namespace

PatternBlocksPanel::PatternBlocksPanel()
{
    setLookAndFeel (&riffmill::lookAndFeel());

    riffmill::addToolLabel (*this, intro, introText, 12.5f, colours::secondaryText);
    intro.setJustificationType (juce::Justification::topLeft);

    riffmill::addToolLabel (*this, blockLabel, "Block:", 13.0f, colours::secondaryText);
    addStyledCombo (blockBox);

    // Item ids are slot + 1, so Block 1 is slot 0; showSlot relies on the same offset.
    for (int i = 1; i <= 4; ++i)
        blockBox.addItem ("Block " + juce::String (i), i);

    blockBox.setSelectedId (1, juce::dontSendNotification);
    blockBox.onChange = [this]
    {
        // The index is -1 when nothing is selected; the slot then falls back to 0 instead of being
        // passed to the hooks as a negative number.
        currentSlot = juce::jmax (0, blockBox.getSelectedItemIndex());
        refresh();
    };

    addAndMakeVisible (helpButton);
    riffmill::addToolLabel (*this, summary, {}, 12.0f, colours::accent);
    riffmill::addToolLabel (*this, slotLabel, {}, 15.0f, colours::text, true);

    colourButton (importButton, colours::accent);
    addAndMakeVisible (importButton);
    importButton.onClick = [this] { chooseFile(); };

    colourButton (clearButton, colours::controlFill);
    addAndMakeVisible (clearButton);
    clearButton.onClick = [this]
    {
        if (onClearBlock)
            onClearBlock (currentSlot);

        // Reads the block again after the hook, so the controls follow what the owner now holds
        // and not what the click was meant to do.
        refresh();
    };

    riffmill::addToolLabel (*this, refLabel, "Reference chord:", 13.0f, colours::secondaryText);
    addStyledCombo (rootBox);
    rootBox.addItemList (riffmill::noteNameList(), 1);
    rootBox.onChange = [this]
    {
        if (onSetRefNote)
            onSetRefNote (currentSlot, rootBox.getText());
    };

    addStyledCombo (qualityBox);
    // The box and qualityIds are filled in step: item index i shows the label whose id is
    // qualityIds[i]. Item ids are only the 1-based numbers the combo box needs, so adding or
    // reordering an entry in one list without the other would store the wrong quality.
    int qualityId = 1;

    for (const auto& [id, label] : riffmill::chordQualityChoices())
    {
        qualityBox.addItem (label, qualityId++);
        qualityIds.add (id);
    }

    qualityBox.onChange = [this]
    {
        const auto index = qualityBox.getSelectedItemIndex();

        // Rejects -1, the index when no item is selected, before it is used to look up the id.
        if (juce::isPositiveAndBelow (index, qualityIds.size()) && onSetRefQuality)
            onSetRefQuality (currentSlot, qualityIds[index]);
    };

    riffmill::addToolLabel (*this, instrumentLabel, "Instrument:", 13.0f, colours::secondaryText);
    colourButton (instrumentButton, colours::controlFill);
    addAndMakeVisible (instrumentButton);
    instrumentButton.onClick = [this] { showInstrMenu(); };

    riffmill::addToolLabel (*this, lengthLabel, "Length:", 13.0f, colours::secondaryText);
    addStyledCombo (lengthBox);
    // Here the item id is the bar count itself, so the callback and refresh use ids without any
    // conversion: "4 bars" has id 4 and is stored as 4.
    lengthBox.addItem ("1 bar", 1);
    lengthBox.addItem ("2 bars", 2);
    lengthBox.addItem ("4 bars", 4);
    lengthBox.onChange = [this]
    {
        if (onSetLengthBars)
            onSetLengthBars (currentSlot, lengthBox.getSelectedId());
    };

    riffmill::addToolLabel (*this, barsLabel, "Play at bars:", 13.0f, colours::secondaryText);
    barField.setColour (juce::TextEditor::backgroundColourId, colours::controlFill);
    barField.setColour (juce::TextEditor::textColourId, colours::text);
    barField.setColour (juce::TextEditor::outlineColourId, colours::outline);
    barField.setTextToShowWhenEmpty ("whole song  (e.g. 5, 25, 40)", colours::secondaryText);
    barField.setTooltip ("Bars where this block fires, comma-separated (e.g. 5, 25, 40) - the phrase plays once at "
                         "each, re-rooted to the chord there. Leave EMPTY to loop it throughout the whole song.");
    addAndMakeVisible (barField);
    // Only the description follows each keystroke; the block itself is not changed until the bars
    // are entered.
    barField.onTextChange = [this] { updateAtBarsDescription(); };

    // Commits first and then reads the stored text back, so the field ends up showing what the
    // owner kept. The order matters: reading first would overwrite the typed bars before they were
    // stored. The text is set without a notification, so onTextChange does not run and the
    // description is updated explicitly.
    const auto enterBars = [this]
    {
        commitAtBars();

        if (getAtBarsText)
            barField.setText (getAtBarsText (currentSlot), false);

        updateAtBarsDescription();
    };
    barField.onReturnKey = enterBars;
    barField.onFocusLost = enterBars;

    riffmill::addToolLabel (*this, description, {}, 13.0f, colours::accent);

    riffmill::addToolLabel (*this, levelLabel, "Level:", 13.0f, colours::secondaryText);
    levelSlider.setSliderStyle (juce::Slider::LinearHorizontal);
    levelSlider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    // Whole steps from 0 to 127, so the cast to int in the callback loses nothing.
    levelSlider.setRange (0.0, 127.0, 1.0);
    levelSlider.setColour (juce::Slider::backgroundColourId, colours::controlFill);
    levelSlider.setColour (juce::Slider::trackColourId, colours::accent);
    levelSlider.setColour (juce::Slider::thumbColourId, colours::text);
    addAndMakeVisible (levelSlider);
    levelSlider.onValueChange = [this]
    {
        if (onSetLevel)
            onSetLevel (currentSlot, (int)levelSlider.getValue());
    };

    for (auto* toggle : {&muteToggle, &keepInKeyToggle})
    {
        toggle->setColour (juce::ToggleButton::textColourId, colours::text);
        addAndMakeVisible (toggle);
    }

    muteToggle.onClick = [this]
    {
        if (onSetMuted)
            onSetMuted (currentSlot, muteToggle.getToggleState());
    };
    keepInKeyToggle.onClick = [this]
    {
        if (onSetKeepInKey)
            onSetKeepInKey (currentSlot, keepInKeyToggle.getToggleState());
    };

    setSize (500, 488);
}

PatternBlocksPanel::~PatternBlocksPanel()
{
    // Detaches the shared look and feel before the child controls are destroyed.
    setLookAndFeel (nullptr);
}

void PatternBlocksPanel::addStyledCombo (juce::ComboBox& box)
{
    box.setColour (juce::ComboBox::backgroundColourId, colours::controlFill);
    box.setColour (juce::ComboBox::textColourId, colours::text);
    box.setColour (juce::ComboBox::outlineColourId, colours::outline);
    addAndMakeVisible (box);
}

// Copies the current block from the hooks to the controls. The slot line, the summary and the
// enablement are updated for an empty slot too, while the value controls are read only for a
// loaded one and otherwise keep their last values, disabled. Each getter is tested on its own, so
// a missing hook leaves just its control unchanged.
void PatternBlocksPanel::refresh()
{
    // Without a hasMidi hook every slot counts as empty.
    const auto loaded = hasMidi && hasMidi (currentSlot);

    slotLabel.setText (loaded && getName ? getName (currentSlot) + "  -  loaded"
                                         : juce::String ("Empty slot - Import a MIDI phrase."),
                       juce::dontSendNotification);

    // Covers all four slots, not just the shown one, and holds zero-based numbers: with Block 1
    // and Block 3 loaded it is {0, 2}.
    juce::Array<int> loadedSlots;

    for (int slot = 0; slot < 4; ++slot)
        if (hasMidi && hasMidi (slot))
            loadedSlots.add (slot);

    summary.setText (riffmill::blocksPlayingSummary (loadedSlots), juce::dontSendNotification);

    // The import button and the block box are not in this list: an empty slot must still accept a
    // phrase, and the user must be able to leave it.
    for (auto* control :
         std::initializer_list<juce::Component*>{&clearButton, &instrumentButton, &rootBox, &qualityBox, &lengthBox,
                                                 &barField, &levelSlider, &muteToggle, &keepInKeyToggle})
        control->setEnabled (loaded);

    description.setVisible (loaded);

    if (loaded)
    {
        if (getRefNote)
            rootBox.setText (getRefNote (currentSlot), juce::dontSendNotification);

        // An id that is not among the choices gives index -1, which is raised to 0, so the box
        // shows the first quality instead of a blank. The stored id is not altered by this.
        if (getRefQuality)
            qualityBox.setSelectedItemIndex (juce::jmax (0, qualityIds.indexOf (getRefQuality (currentSlot))),
                                             juce::dontSendNotification);

        if (getPatch)
        {
            const auto names = riffmill::gmProgramNames();
            // The clamp keeps a stored number outside 0..127 from indexing past the General MIDI
            // program names; a stored 200 would show the name of program 127.
            instrumentButton.setButtonText (names[juce::jlimit (0, 127, getPatch (currentSlot))]);
        }

        if (getLengthBars)
            lengthBox.setSelectedId (juce::jlimit (1, 4, getLengthBars (currentSlot)), juce::dontSendNotification);

        // Replaces whatever is in the field, including bars typed but not yet committed. A caller
        // that wants to keep them has to run commitAtBars before refresh.
        if (getAtBarsText)
            barField.setText (getAtBarsText (currentSlot), false);

        if (getLevel)
            levelSlider.setValue (getLevel (currentSlot), juce::dontSendNotification);

        if (isMuted)
            muteToggle.setToggleState (isMuted (currentSlot), juce::dontSendNotification);

        if (isKeepInKey)
            keepInKeyToggle.setToggleState (isKeepInKey (currentSlot), juce::dontSendNotification);
    }

    // The field was set without notification, so its description has to be brought up to date
    // here.
    updateAtBarsDescription();
}

void PatternBlocksPanel::showSlot (int slot)
{
    // Out-of-range slots are clamped, so 7 shows slot 3 with box id 4. The box changes silently
    // because its onChange would run a second refresh.
    currentSlot = juce::jlimit (0, 3, slot);
    blockBox.setSelectedId (currentSlot + 1, juce::dontSendNotification);
    refresh();
}

void PatternBlocksPanel::commitAtBars()
{
    // Both hooks are needed, the getter to compare and the setter to store. The flag stops a
    // nested call: if storing the bars leads to a render, that render calls this method again
    // while the first call is still inside the hook.
    if (updating || !onSetAtBars || !getAtBarsText)
        return;

    const auto typed = barField.getText();

    // Both sides are normalised before the comparison, so a mere difference in how the same bars
    // are written does not count as a change. What is passed on is the text as typed, not the
    // normalised form.
    if (riffmill::normaliseBarList (getAtBarsText (currentSlot)) == riffmill::normaliseBarList (typed))
        return;

    // Restores the flag on every way out of the scope, so a later commit is not blocked.
    const juce::ScopedValueSetter<bool> guard (updating, true);
    onSetAtBars (currentSlot, typed);
}

void PatternBlocksPanel::updateAtBarsDescription()
{
    description.setText (riffmill::atBarsDescription (barField.getText()), juce::dontSendNotification);
}

juce::PopupMenu PatternBlocksPanel::instrumentMenu() const
{
    juce::PopupMenu menu;
    // Ids start at 1 because a popup menu reports 0 when it is dismissed. Without a getPatch hook
    // the current program is given as -1, which matches no program.
    riffmill::addGeneralMidiPrograms (menu, 1, getPatch ? getPatch (currentSlot) : -1);
    return menu;
}

void PatternBlocksPanel::applyInstrumentChoice (int itemId)
{
    if (itemId <= 0 || !onSetPatch)
        return;

    // Undoes the menu's offset: id 26 stores program 25. The refresh then puts the new name on the
    // button.
    onSetPatch (currentSlot, itemId - 1);
    refresh();
}

void PatternBlocksPanel::showInstrMenu()
{
    // The menu returns at once and answers later, when the panel may already be gone; the safe
    // pointer is null in that case and the choice is dropped.
    instrumentMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&instrumentButton),
                                    [safe = juce::Component::SafePointer<PatternBlocksPanel> (this)] (int id)
                                    {
                                        if (safe != nullptr)
                                            safe->applyInstrumentChoice (id);
                                    });
}

void PatternBlocksPanel::chooseFile()
{
    riffmill::chooseFileToOpen (chooser, *this, "Import a MIDI phrase for this pattern block", "*.mid;*.midi",
                                [this] (const juce::File& file) { importFile (file); });
}

// The slot is read when the file arrives, not when the chooser was opened, so a file goes to the
// block shown at that moment. The refresh afterwards updates the slot line and enables the
// controls if the block is now loaded.
void PatternBlocksPanel::importFile (const juce::File& file)
{
    if (onImportFile)
        onImportFile (currentSlot, file);

    refresh();
}

bool PatternBlocksPanel::isInterestedInFileDrag (const juce::StringArray& files)
{
    // One phrase among the dragged files is enough; filesDropped skips the others, so a text file
    // followed by a phrase still imports the phrase.
    for (const auto& path : files)
        if (riffmill::isMidiPhrasePath (path))
            return true;

    return false;
}

void PatternBlocksPanel::filesDropped (const juce::StringArray& files, int, int)
{
    // Only the first phrase: a slot holds one.
    for (const auto& path : files)
        if (riffmill::isMidiPhrasePath (path))
        {
            importFile (juce::File (path));
            return;
        }
}

void PatternBlocksPanel::paint (juce::Graphics& g)
{
    g.fillAll (colours::panel);
}

// Lays the rows out from top to bottom, cutting each from what remains, so in a window that is too
// low the last rows shrink to nothing first. The rows and gaps use 418 px: 186 down to the import
// row and its gap, five labelled rows of 36, and 52 for the two toggles. At the panel's own height
// of 488 the area is 460 px high, which leaves 42 spare.
void PatternBlocksPanel::resized()
{
    auto area = juce::Rectangle<int> (14, 14, juce::jmax (0, getWidth() - 28), juce::jmax (0, getHeight() - 28));

    const auto gap = [&area] (int height) { area.removeFromTop (height); };
    // Cuts a piece off the left of a row, never wider than the row. Calls that ignore the result
    // just make a horizontal gap.
    const auto take = [] (juce::Rectangle<int>& row, int width)
    { return row.removeFromLeft (juce::jmin (width, row.getWidth())); };

    intro.setBounds (area.removeFromTop (58));
    gap (6);

    auto row = area.removeFromTop (26);
    // Taken from the right before anything else, so a narrow row squeezes the block box and not
    // the help button.
    helpButton.setBounds (row.removeFromRight (juce::jmin (26, row.getWidth())));
    blockLabel.setBounds (take (row, 48));
    blockBox.setBounds (take (row, 120));
    gap (4);

    summary.setBounds (area.removeFromTop (18));
    gap (4);
    slotLabel.setBounds (area.removeFromTop (22));
    gap (8);

    row = area.removeFromTop (30);
    importButton.setBounds (take (row, 140));
    take (row, 8);
    clearButton.setBounds (take (row, 90));
    gap (10);

    // The labelled rows, each followed by 8 px; what is right of the control is returned.
    const auto labelled = [&] (juce::Label& label, int labelWidth, juce::Component& control, int controlWidth)
    {
        auto line = area.removeFromTop (28);
        label.setBounds (take (line, labelWidth));
        control.setBounds (take (line, controlWidth));
        gap (8);
        return line;
    };

    auto reference = labelled (refLabel, 110, rootBox, 64);
    take (reference, 8);
    qualityBox.setBounds (take (reference, 110));
    labelled (instrumentLabel, 78, instrumentButton, 260);
    labelled (lengthLabel, 78, lengthBox, 100);
    auto bars = labelled (barsLabel, 96, barField, 200);
    take (bars, 8);
    // The description gets the rest of the bars row: at a panel width of 500 that is 472 - 96 -
    // 200 - 8 = 168 px.
    description.setBounds (bars);
    labelled (levelLabel, 78, levelSlider, 240);

    muteToggle.setBounds (area.removeFromTop (24));
    gap (4);
    keepInKeyToggle.setBounds (area.removeFromTop (24));
}
