/*
 * Edits a drum fill held in two places: the grid as shown, and wholeFill, the uncut copy that the
 * Length box cuts from. Loading a pattern, importing and hand edits fill the grid and then copy it
 * into wholeFill; applyLength goes the other way and must not feed back. While playing is set,
 * edits, cuts and imports restart the preview so the sound follows the grid. Names, storage, sound
 * and tempo are reached through the hooks, with rows passed in the grid's top-to-bottom order.
 */
#include "riffmill/ui/FillPatternEditorPanel.h"

#include "app/PrettifyName.h"
#include "app/RiffmillLookAndFeel.h"
#include "app/Settings.h"
#include "platform/CallSlot.h"
#include "riffmill/engine/PatternCatalogue.h"
#include "riffmill/ui/DrumPatternEditorRules.h"
#include "riffmill/ui/PatternEditorWindows.h"
#include "riffmill/ui/FillPatternEditorRules.h"

namespace
{
const juce::Colour labelGrey (0xff97a0abu), fieldFill (0xff3b414du), textColour (0xffeceef2u), outline (0xff121317u),
    accent (0xff1abc9cu);

constexpr const char* hintText =
    "The groove plays up to your first hit, then the fill takes over. Each square is a 16th note; the bold lines "
    "mark the beats. Drag a drum MIDI file in (or Import MIDI...) to start from it.";
constexpr const char* lengthTooltip =
    "Keep only the end of the fill (a whole bar of drums is a lot). Whole fill puts back what you started from.";

constexpr int wholeFillId = 1;

using riffmill::stepsOf;
} // namespace

FillPatternEditorPanel::FillPatternEditorPanel()
{
    setLookAndFeel (&riffmill::lookAndFeel());

    for (auto* label : {&nameLabel, &startFromLabel, &lengthLabel})
    {
        label->setFont (juce::Font (13.0f));
        label->setColour (juce::Label::textColourId, labelGrey);
        addAndMakeVisible (*label);
    }

    nameLabel.setText ("Name", juce::dontSendNotification);
    startFromLabel.setText ("Start from", juce::dontSendNotification);
    lengthLabel.setText ("Length", juce::dontSendNotification);

    nameField.setFont (juce::Font (14.5f));
    nameField.setColour (juce::TextEditor::backgroundColourId, fieldFill);
    nameField.setColour (juce::TextEditor::textColourId, textColour);
    nameField.setColour (juce::TextEditor::outlineColourId, outline);
    addAndMakeVisible (nameField);

    for (auto* box : {&startFrom, &lengthBox})
    {
        box->setColour (juce::ComboBox::backgroundColourId, fieldFill);
        box->setColour (juce::ComboBox::textColourId, textColour);
        box->setColour (juce::ComboBox::outlineColourId, outline);
        addAndMakeVisible (*box);
    }

    // The selections this class makes itself pass dontSendNotification, so refilling the box or
    // importing a file does not load a pattern over the grid.
    startFrom.onChange = [this] { loadStartFrom(); };
    lengthBox.addItem ("Whole fill", wholeFillId);
    // The ids 2 to 4 are what fillLengthFirstStep switches on, so a new or renumbered item has to
    // be matched there.
    lengthBox.addItem ("Last 3 beats", 2);
    lengthBox.addItem ("Last 2 beats", 3);
    lengthBox.addItem ("Last beat", 4);
    lengthBox.setSelectedId (wholeFillId, juce::dontSendNotification);
    lengthBox.setTooltip (lengthTooltip);
    lengthBox.onChange = [this] { applyLength(); };

    // Row order is also the index order of wholeFill, gridRows and the hook arguments: rows[0] is
    // the snare and rows[4] the crash. Reordering the names here means changing each call that
    // unpacks rows.
    grid.setRows ({"Snare", "Hi tom", "Mid tom", "Lo tom", "Crash"},
                  {juce::Colour (0xffef9f27u), juce::Colour (0xff7db2e8u), juce::Colour (0xff8fd18au),
                   juce::Colour (0xff5dcaa5u), juce::Colour (0xffe87d9fu)});
    grid.onChange = [this] { gridChanged(); };
    addAndMakeVisible (grid);

    hintLabel.setText (hintText, juce::dontSendNotification);
    hintLabel.setFont (juce::Font (11.5f));
    hintLabel.setColour (juce::Label::textColourId, labelGrey);
    addAndMakeVisible (hintLabel);

    statusLabel.setFont (juce::Font (12.0f));
    statusLabel.setColour (juce::Label::textColourId, accent);
    addAndMakeVisible (statusLabel);

    const std::pair<juce::TextButton*, const char*> buttons[]{{&importButton, "Import MIDI..."},
                                                              {&playButton, "Play"},
                                                              {&saveButton, "Save fill"},
                                                              {&closeButton, "Close"},
                                                              {&deleteButton, "Delete"}};

    for (const auto& [button, text] : buttons)
    {
        button->setButtonText (text);
        button->setColour (juce::TextButton::buttonColourId, fieldFill);
        button->setColour (juce::TextButton::textColourOffId, textColour);
        addAndMakeVisible (*button);
    }

    // Has to follow the loop, which gives each button, this one included, the plain field colour.
    saveButton.setColour (juce::TextButton::buttonColourId, accent);
    addAndMakeVisible (helpButton);

    importButton.onClick = [this] { chooseMidiToImport(); };
    playButton.onClick = [this] { togglePlay(); };
    saveButton.onClick = [this] { saveFill(); };
    closeButton.onClick = [this] { zell::callSlot (onClose); };
    deleteButton.onClick = [this] { deleteFill(); };

    // Sized last, once the children are set up, because a change of size runs resized().
    setSize (680, 476);
}

FillPatternEditorPanel::~FillPatternEditorPanel()
{
    // Lets go of the look set in the constructor, as JUCE expects of a component that was given
    // its own.
    setLookAndFeel (nullptr);
}

//==============================================================================
juce::StringArray FillPatternEditorPanel::userNames() const
{
    return zell::askSlot (onListNames, juce::StringArray());
}

void FillPatternEditorPanel::setStatus (const juce::String& text)
{
    statusLabel.setText (text, juce::dontSendNotification);
}

// Converts the grid's step vectors to the StepList type that the save check takes; stepsOf turns
// them back into vectors for the hooks.
std::array<riffmill::StepList, riffmill::fillRowCount> FillPatternEditorPanel::gridRows() const
{
    std::array<riffmill::StepList, riffmill::fillRowCount> rows;

    for (int row = 0; row < riffmill::fillRowCount; ++row)
        for (const auto s : grid.stepsOfRow (row))
            rows[(size_t)row].add (s);

    return rows;
}

// Replaces the grid's content, dropping steps outside 0 to grid.steps - 1. It leaves wholeFill
// alone: a load or an import calls takeWholeFill afterwards, while a length cut must not.
void FillPatternEditorPanel::putRows (const std::array<Steps, riffmill::fillRowCount>& rows)
{
    grid.clear();

    for (int row = 0; row < riffmill::fillRowCount && row < grid.rows; ++row)
        for (const auto s : rows[(size_t)row])
            if (juce::isPositiveAndBelow (s, grid.steps))
                grid.cells[(size_t)row][(size_t)s] = 1;

    grid.repaint();
}

// Makes the grid's present content the uncut fill. The Length box goes back to "Whole fill" with
// it, silently, because nothing has been cut from the new copy yet.
void FillPatternEditorPanel::takeWholeFill()
{
    for (int row = 0; row < riffmill::fillRowCount; ++row)
        wholeFill[(size_t)row] = grid.stepsOfRow (row);

    lengthBox.setSelectedId (wholeFillId, juce::dontSendNotification);
}

void FillPatternEditorPanel::startBlank()
{
    refreshStartFrom();
    setStatus ({});
    nameField.setText (riffmill::freeNameFrom ("My fill", userNames()), juce::dontSendNotification);
    grid.clear();
    // Copied after the clear so that wholeFill is empty too; otherwise choosing a length would
    // bring back steps of the previous fill.
    takeWholeFill();
}

void FillPatternEditorPanel::refreshStartFrom()
{
    startFrom.clear (juce::dontSendNotification);
    startFromNames.clear();
    // Ids start at 1 because a JUCE ComboBox uses 0 for "nothing selected". Blank is added first
    // and so gets 1, the id selected below and in importMidi. Headings take no id: with three
    // presets these get 2 to 4 and the first user fill gets 5.
    int nextId = 1;

    const auto add = [&] (const juce::String& shown, const juce::String& name)
    {
        startFromNames[nextId] = name;
        startFrom.addItem (shown, nextId++);
    };

    add ("Blank", {});
    startFrom.addSectionHeading ("Presets");

    for (const auto& id : riffmill::fillNames())
        add (zell::prettifyName (id), id);

    if (const auto names = userNames(); !names.isEmpty())
    {
        startFrom.addSectionHeading ("Your fills");

        for (const auto& name : names)
            add (name, name);
    }

    startFrom.setSelectedId (1, juce::dontSendNotification);
}

void FillPatternEditorPanel::loadStartFrom()
{
    // An id without an entry, such as 0 for no selection, leaves the grid and the name as they
    // are.
    const auto found = startFromNames.find (startFrom.getSelectedId());

    if (found == startFromNames.end())
        return;

    const auto name = found->second;

    // The empty name is the mark that refreshStartFrom stores for Blank.
    if (name.isEmpty())
    {
        grid.clear();
        return;
    }

    std::array<Steps, riffmill::fillRowCount> rows;
    // The load hook fills seven lists, but the grid has no row for these two, so their hits are
    // dropped.
    Steps sideStick, crashBell;

    // The hook writes into local lists, so a load that fails changes nothing on screen.
    if (!onLoad || !onLoad (name, rows[0], rows[1], rows[2], rows[3], rows[4], sideStick, crashBell))
        return;

    putRows (rows);
    takeWholeFill();

    // Only a user's fill hands its name to the field. A preset's name is one that fillSaveRefusal
    // turns down, so the field keeps its text.
    if (userNames().contains (name))
        nameField.setText (name, juce::dontSendNotification);
}

// Cuts from wholeFill, not from the grid, so going from "Last beat" back to "Last 3 beats"
// restores the steps between. Steps kept stay at their place in the bar: with 16 steps, "Last 2
// beats" gives first = 8, and hits on 4, 8 and 12 become 8 and 12.
void FillPatternEditorPanel::applyLength()
{
    const auto first = riffmill::fillLengthFirstStep (lengthBox.getSelectedId(), grid.steps);
    // While the flag is up, gridChanged does not copy the grid, so a change reported during the
    // cut cannot overwrite the full fill with the short one. The earlier value is put back, not
    // plain false, so a nested call would not lower it too soon.
    const auto wasApplying = applyingLength;
    applyingLength = true;

    std::array<Steps, riffmill::fillRowCount> kept;

    for (size_t row = 0; row < kept.size(); ++row)
        for (const auto s : wholeFill[row])
            if (s >= first)
                kept[row].push_back (s);

    putRows (kept);
    applyingLength = wasApplying;

    if (playing)
        startPreview();
}

// An edit made after a cut turns the shortened fill into the new whole: cut to the last beat and
// add a hit, and the earlier beats can no longer be brought back with "Whole fill".
void FillPatternEditorPanel::gridChanged()
{
    if (!applyingLength)
        takeWholeFill();

    if (playing)
        startPreview();
}

//==============================================================================
void FillPatternEditorPanel::startPreview()
{
    if (onPreview)
    {
        const auto rows = gridRows();
        onPreview (stepsOf (rows[0]), stepsOf (rows[1]), stepsOf (rows[2]), stepsOf (rows[3]), stepsOf (rows[4]), {},
                   {});
    }

    // Runs even when no preview hook is set, at 120 beats per minute if no tempo hook answers.
    grid.startPlayhead (zell::askSlot (onTempo, 120.0));
}

void FillPatternEditorPanel::stopPlaying()
{
    // Lowered before the stop hook is called, so a handler that asks isPlaying() already gets
    // false.
    playing = false;
    playButton.setButtonText ("Play");
    grid.stopPlayhead();
    zell::callSlot (onStop);
}

void FillPatternEditorPanel::togglePlay()
{
    if (playing)
    {
        stopPlaying();
        return;
    }

    playing = true;
    playButton.setButtonText ("Stop");
    startPreview();
}

// Checks and sends the same rows, taken from the grid and not from wholeFill, so a fill cut by the
// Length box is saved cut. A refusal is shown in the status line and the save hook is not called.
void FillPatternEditorPanel::saveFill()
{
    const auto name = nameField.getText().trim();
    const auto rows = gridRows();

    if (const auto refusal = riffmill::fillSaveRefusal (name, rows))
    {
        setStatus (*refusal);
        return;
    }

    if (onSave)
        onSave (name, stepsOf (rows[0]), stepsOf (rows[1]), stepsOf (rows[2]), stepsOf (rows[3]), stepsOf (rows[4]),
                {}, {});
}

// Goes by the name typed in the field, not by the Start from choice. The name and whether it is
// saved are read first, because startBlank replaces the field's text.
void FillPatternEditorPanel::deleteFill()
{
    const auto name = nameField.getText().trim();
    const auto saved = name.isNotEmpty() && userNames().contains (name);

    if (playing)
        stopPlaying();

    // Comes before startBlank, which asks for the user's names again and so can list them without
    // the deleted one.
    if (saved)
        zell::callSlot (onDelete, name);

    startBlank();
    // Set after startBlank, which empties the status line.
    setStatus (saved ? "Deleted \"" + name + "\"." : "Cleared - it wasn't saved, so there was nothing to delete.");
}

//==============================================================================
void FillPatternEditorPanel::chooseMidiToImport()
{
    // Held in a member because launchAsync returns at once and the chooser has to live until its
    // callback has run.
    fileChooser = std::make_unique<juce::FileChooser> ("Import a drum fill from MIDI",
                                                       zell::settings::lastBrowseFolder(), "*.mid;*.midi");
    fileChooser->launchAsync (
        juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
        [safe = juce::Component::SafePointer<FillPatternEditorPanel> (this)] (const juce::FileChooser& chooser)
        {
            const auto chosen = chooser.getResult();

            // The panel may have been deleted while the dialog was open, which turns the
            // SafePointer null; a cancelled dialog gives an empty File.
            if (safe == nullptr || chosen == juce::File() || !chosen.existsAsFile())
                return;

            zell::settings::rememberBrowseFolder (chosen);
            safe->importMidi (chosen);
        });
}

void FillPatternEditorPanel::importMidiLater (const juce::File& file)
{
    riffmill::logFillDrop ("drop received: " + file.getFileName());
    // The file is captured by value, since the caller's reference need not last until the queued
    // call runs.
    juce::MessageManager::callAsync (
        [safe = juce::Component::SafePointer<FillPatternEditorPanel> (this), file]
        {
            if (safe != nullptr)
                safe->importMidi (file);
        });
}

// Reads the file before touching anything, so one without fill hits changes just the status line.
// Otherwise the rows go into the grid first and are then copied to wholeFill, and a running
// preview restarts with them.
void FillPatternEditorPanel::importMidi (const juce::File& file)
{
    const auto read = riffmill::readFillBarFromMidi (file, grid.steps);

    if (!read.has_value())
    {
        riffmill::logFillDrop ("no fill hits in " + file.getFileName());
        setStatus (riffmill::noFillHitsText);
        return;
    }

    // Selected silently: the grid no longer comes from a listed fill, and a notification would run
    // loadStartFrom and clear it.
    startFrom.setSelectedId (1, juce::dontSendNotification);
    std::array<Steps, riffmill::fillRowCount> rows;

    for (size_t row = 0; row < rows.size(); ++row)
        rows[row] = stepsOf (read->rows[row]);

    putRows (rows);
    takeWholeFill();
    nameField.setText (riffmill::importedFillName (file, userNames()), juce::dontSendNotification);
    setStatus (riffmill::fillImportStatus (*read, file.getFileName()));

    if (playing)
        startPreview();

    // The bar is counted from 0 in the result and from 1 in the log.
    riffmill::logFillDrop ("imported " + juce::String (read->hits) + " hits from bar " + juce::String (read->bar + 1)
                           + " of " + file.getFileName() + (playing ? " (playing)" : ""));
}

//==============================================================================
void FillPatternEditorPanel::resized()
{
    // Slices are taken from the edges and the grid gets what is left. The top row needs 622 pixels
    // of the 652 inside the margins at the initial width of 680; the grid is then 302 high.
    auto area = getLocalBounds().reduced (14);

    auto top = area.removeFromTop (30);
    nameLabel.setBounds (top.removeFromLeft (46));
    nameField.setBounds (top.removeFromLeft (168));
    top.removeFromLeft (16);
    startFromLabel.setBounds (top.removeFromLeft (72));
    startFrom.setBounds (top.removeFromLeft (176));
    top.removeFromLeft (12);
    importButton.setBounds (top.removeFromLeft (132));
    area.removeFromTop (8);

    auto lengthRow = area.removeFromTop (28);
    lengthLabel.setBounds (lengthRow.removeFromLeft (52));
    lengthBox.setBounds (lengthRow.removeFromLeft (150));
    area.removeFromTop (8);

    auto strip = area.removeFromBottom (38);
    hintLabel.setBounds (area.removeFromBottom (34));
    grid.setBounds (area);

    deleteButton.setBounds (strip.removeFromLeft (86).reduced (2));
    playButton.setBounds (strip.removeFromLeft (80).reduced (2));
    // Slices from the right stack inwards, so Save is outermost, then Close, then help; the status
    // line fills the gap that remains.
    saveButton.setBounds (strip.removeFromRight (128).reduced (2));
    closeButton.setBounds (strip.removeFromRight (92).reduced (2));
    helpButton.setBounds (strip.removeFromRight (36).reduced (4));
    statusLabel.setBounds (strip.reduced (6, 0));
}
