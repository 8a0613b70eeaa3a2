/*
 * Shows the choices for a written melody and passes the user's requests on through hooks. A button
 * press ends in a hook call followed by sync, which reads the section names, options, take and
 * info text back, so the controls show what the owner now holds. The option boxes store their
 * settings first and rewrite the melody only where one exists. Controls are filled without
 * notifications, so a refresh is not mistaken for an edit.
 */
#include "riffmill/ui/MelodyMakerPanel.h"

#include "app/Palette.h"
#include "app/RiffmillLookAndFeel.h"
#include "platform/CallSlot.h"

namespace palette = zell::palette;

MelodyMakerPanel::MelodyMakerPanel()
{
    setLookAndFeel (&riffmill::lookAndFeel());

    helpLabel.setText ("Writes a melody across a whole section from its chords - not a looped phrase. Pick a style, "
                       "press Write melody, then Try another until you like it. Each take has a number, so a take "
                       "you liked can be brought back. It plays on the Melody lane (its instrument and level are set "
                       "there) and goes to Zellbox as its own track.",
                       juce::dontSendNotification);
    helpLabel.setFont (juce::Font (12.5f));
    helpLabel.setColour (juce::Label::textColourId, palette::secondaryText);
    helpLabel.setJustificationType (juce::Justification::topLeft);
    addAndMakeVisible (helpLabel);

    const std::pair<juce::Label*, const char*> rowLabels[] = {
        {&writeForLabel, "Write for:"}, {&styleLabel, "Style:"}, {&busyLabel, "How busy:"}, {&rangeLabel, "Range:"}};

    for (const auto& [label, text] : rowLabels)
    {
        label->setText (text, juce::dontSendNotification);
        label->setFont (juce::Font (13.0f));
        label->setColour (juce::Label::textColourId, palette::secondaryText);
        addAndMakeVisible (label);
    }

    for (auto* box : {&writeForBox, &styleBox, &busyBox, &rangeBox})
    {
        box->setColour (juce::ComboBox::backgroundColourId, palette::controlFill);
        box->setColour (juce::ComboBox::textColourId, palette::text);
        box->setColour (juce::ComboBox::outlineColourId, palette::outline);
        addAndMakeVisible (box);
    }

    // Item ids run from 1 in each option box, since JUCE keeps 0 for no selection; the option
    // value is the id minus 1. The order of the items therefore carries meaning and must match the
    // values in MelodyOptions.
    styleBox.addItemList (
        {"Smooth  (stepwise, singable)", "Bouncy  (leaps + syncopation)", "Hook  (a short idea, repeated)"}, 1);
    busyBox.addItemList ({"Sparse", "Medium", "Busy"}, 1);
    rangeBox.addItemList ({"Narrow", "Medium", "Wide"}, 1);
    // Starting choices until sync reads the stored options; the change handlers are not attached
    // yet.
    styleBox.setSelectedId (1, juce::dontSendNotification);
    busyBox.setSelectedId (2, juce::dontSendNotification);
    rangeBox.setSelectedId (2, juce::dontSendNotification);

    const std::pair<juce::TextButton*, const char*> buttons[] = {{&writeButton, "Write melody"},
                                                                 {&anotherButton, "Try another"},
                                                                 {&previousButton, "Previous take"},
                                                                 {&clearButton, "Clear"}};

    for (const auto& [button, text] : buttons)
    {
        button->setButtonText (text);
        button->setColour (juce::TextButton::buttonColourId,
                           button == &writeButton ? palette::accent : palette::controlFill);
        button->setColour (juce::TextButton::textColourOffId, palette::text);
        addAndMakeVisible (button);
    }

    writeButton.setTooltip ("Write the melody for the chosen section(s) at the take shown.");
    anotherButton.setTooltip ("Write a different melody from the same chords and settings (the next take).");
    previousButton.setTooltip ("Go back to the take before this one - it comes back exactly as it was.");
    clearButton.setTooltip ("Remove the written melody (the Melody lane goes back to its phrase, if it has one).");

    takeLabel.setFont (juce::Font (15.0f, juce::Font::bold));
    takeLabel.setColour (juce::Label::textColourId, palette::text);
    addAndMakeVisible (takeLabel);
    addAndMakeVisible (helpButton);

    infoBox.setMultiLine (true);
    infoBox.setReadOnly (true);
    infoBox.setCaretVisible (false);
    infoBox.setScrollbarsShown (true);
    infoBox.setFont (juce::Font (13.0f));
    infoBox.setColour (juce::TextEditor::backgroundColourId, palette::controlFill);
    infoBox.setColour (juce::TextEditor::textColourId, palette::text);
    infoBox.setColour (juce::TextEditor::outlineColourId, palette::outline);
    addAndMakeVisible (infoBox);

    writeForBox.onChange = [this] { updateTakeLabel(); };
    styleBox.onChange = busyBox.onChange = rangeBox.onChange = [this] { optionChanged(); };
    writeButton.onClick = [this] { writeTake (currentTake()); };
    // Moves on only from a melody that is there. After Clear at take 3 this writes take 3 again if
    // the owner still reports that number, not take 4.
    anotherButton.onClick = [this] { writeTake (hasMelodyHere() ? currentTake() + 1 : currentTake()); };
    previousButton.onClick = [this] { writeTake (currentTake() - 1); };
    clearButton.onClick = [this]
    {
        // The hook runs before sync, so that the label, the buttons and the info text show the
        // state after clearing.
        zell::callSlot (clearMelody, sectionIndex());
        sync();
    };

    // No hook is set at this point, so the fallbacks apply: no melody and take 1, which leaves
    // Previous take and Clear disabled.
    updateTakeLabel();
    setSize (520, 470);
}

MelodyMakerPanel::~MelodyMakerPanel()
{
    // JUCE expects a component to let go of a look and feel set on it before it is destroyed.
    setLookAndFeel (nullptr);
}

int MelodyMakerPanel::sectionIndex() const
{
    // Gives -2 while nothing is selected, because the box then reports id 0; sync turns that into
    // the whole song.
    return writeForBox.getSelectedId() - 2;
}

void MelodyMakerPanel::sync()
{
    // The first sync follows the Riffmill panel's selected section; later ones keep the choice made here.
    auto index = writeForBox.getNumItems() > 0 ? sectionIndex() : zell::askSlot (currentSection, -1);
    const auto names = zell::askSlot (sectionNames, juce::StringArray());

    // The choice had to be read before this, as clearing the box drops its selection.
    writeForBox.clear (juce::dontSendNotification);
    writeForBox.addItem ("Whole song", 1);

    for (int i = 0; i < names.size(); ++i)
        if (names[i].isNotEmpty())
            writeForBox.addItem (names[i], i + 2);

    // If section 2 was chosen and only two names remain, the choice becomes section 1; with no
    // names at all it becomes -1, the whole song.
    index = index < -1 ? -1 : juce::jmin (index, names.size() - 1);
    writeForBox.setSelectedId (index + 2, juce::dontSendNotification);

    if (getOptions)
    {
        const auto options = getOptions();
        // Values outside 0 to 2 are pulled in, so that one of the three items is selected. With a
        // notification, a changed box would run optionChanged, which can rewrite the melody and
        // come back into sync.
        styleBox.setSelectedId (juce::jlimit (0, 2, options.style) + 1, juce::dontSendNotification);
        busyBox.setSelectedId (juce::jlimit (0, 2, options.busy) + 1, juce::dontSendNotification);
        rangeBox.setSelectedId (juce::jlimit (0, 2, options.range) + 1, juce::dontSendNotification);
    }

    updateTakeLabel();
    // The false keeps the text editor from announcing the change.
    infoBox.setText (zell::askSlot (infoText, juce::String()), false);
}

bool MelodyMakerPanel::hasMelodyHere() const
{
    return zell::askSlot (hasMelody, false, sectionIndex());
}

int MelodyMakerPanel::currentTake() const
{
    // Never below 1, even if the hook reports 0 for a section that has had no take.
    return juce::jmax (1, zell::askSlot (takeOf, 1, sectionIndex()));
}

// Tells three cases apart: a melody is there, none is there, or none is there but a take number
// above 1 is remembered, so that Write melody would use that number again. Going back needs both a
// melody and a take above 1.
void MelodyMakerPanel::updateTakeLabel()
{
    const auto here = hasMelodyHere();
    const auto take = currentTake();

    if (here)
        takeLabel.setText ("Take " + juce::String (take), juce::dontSendNotification);
    else if (take < 2)
        takeLabel.setText ("No melody written here yet", juce::dontSendNotification);
    else
        takeLabel.setText ("No melody here  -  Write melody brings back take " + juce::String (take),
                           juce::dontSendNotification);

    previousButton.setEnabled (here && take > 1);
    clearButton.setEnabled (here);
}

void MelodyMakerPanel::writeTake (int take)
{
    // The floor matters for Previous take, which passes the current take minus 1. The write comes
    // before sync, which then reads the resulting take and notes.
    zell::callSlot (writeMelody, sectionIndex(), juce::jmax (1, take));
    sync();
}

// Runs for a change in any of the three boxes and sends all three values together. They must be
// stored before the rewrite below, as writeTake passes only a section and a take, and its sync
// reads the options back into the boxes.
void MelodyMakerPanel::optionChanged()
{
    zell::callSlot (setOptions, riffmill::MelodyOptions{styleBox.getSelectedId() - 1, busyBox.getSelectedId() - 1,
                                                        rangeBox.getSelectedId() - 1});

    // A written melody follows the new settings at the take it has.
    if (hasMelodyHere())
        writeTake (currentTake());
}

void MelodyMakerPanel::paint (juce::Graphics& g)
{
    g.fillAll (palette::panel);
}

// Cuts strips off the top in order, so each height moves everything below it. At the constructor's
// 520 x 470 the margin leaves 492 x 442, and the info box gets the last 160 pixels of height.
void MelodyMakerPanel::resized()
{
    auto area = getLocalBounds().reduced (14);
    helpLabel.setBounds (area.removeFromTop (74));
    area.removeFromTop (6);

    const std::pair<juce::Label*, juce::ComboBox*> rows[] = {
        {&writeForLabel, &writeForBox}, {&styleLabel, &styleBox}, {&busyLabel, &busyBox}, {&rangeLabel, &rangeBox}};

    for (size_t i = 0; i < 4; ++i)
    {
        if (i > 0)
            area.removeFromTop (6);

        auto row = area.removeFromTop (28);
        rows[i].first->setBounds (row.removeFromLeft (84));
        rows[i].second->setBounds (row.removeFromLeft (300));
    }

    area.removeFromTop (4);
    auto buttonRow = area.removeFromTop (32);
    const std::pair<juce::TextButton*, int> buttons[] = {
        {&writeButton, 120}, {&anotherButton, 108}, {&previousButton, 112}, {&clearButton, 70}};

    // The four buttons and their gaps take 434 pixels, which leaves 58 of 492 for the help
    // button's 32 at the right end.
    for (const auto& [button, width] : buttons)
    {
        button->setBounds (buttonRow.removeFromLeft (width));
        buttonRow.removeFromLeft (6);
    }

    const auto helpSquare = buttonRow.removeFromRight (32);
    helpButton.setBounds (helpSquare.withTrimmedLeft (1).withTrimmedTop (2).withTrimmedBottom (2));

    area.removeFromTop (8);
    takeLabel.setBounds (area.removeFromTop (22));
    area.removeFromTop (6);
    infoBox.setBounds (area);
}
