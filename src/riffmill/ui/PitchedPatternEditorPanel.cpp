/*
 * Runs the controls shared by the pitched editors and, further down, the guitar and bass editors
 * built on them. The base class decides when to clear, load, preview or save, and the derived
 * class does it on its own grid through virtual methods and hooks. Each derived constructor must
 * call attachGrid, because the base receives its grid before that grid is constructed. The playing
 * flag links the parts: grid edits are previewed only while it is set.
 */
#include "riffmill/ui/PitchedPatternEditorPanel.h"

#include "app/Palette.h"
#include "app/PrettifyName.h"
#include "app/RiffmillLookAndFeel.h"
#include "platform/CallSlot.h"
#include "riffmill/engine/PatternCatalogue.h"
#include "riffmill/model/UserPatterns.h"
#include "riffmill/ui/DrumPatternEditorRules.h"

namespace palette = zell::palette;

// Only the reference to the grid is stored here. Calling into it, or adding it as a child, must
// wait for attachGrid.
PitchedPatternEditorPanel::PitchedPatternEditorPanel (const riffmill::PitchedEditorKind& kindIn,
                                                      juce::Component& gridIn)
    : kind (kindIn), grid (gridIn), helpButton (kindIn.helpAnchor)
{
    setLookAndFeel (&riffmill::lookAndFeel());
    initChrome();
}

PitchedPatternEditorPanel::~PitchedPatternEditorPanel()
{
    // JUCE expects no component to still refer to a look and feel when that object is destroyed,
    // so the pointer is dropped here.
    setLookAndFeel (nullptr);
}

void PitchedPatternEditorPanel::initChrome()
{
    for (auto* label : {&nameLabel, &startFromLabel})
    {
        label->setFont (juce::Font (13.0f));
        label->setColour (juce::Label::textColourId, palette::secondaryText);
    }

    nameLabel.setText ("Name", juce::dontSendNotification);
    startFromLabel.setText ("Start from", juce::dontSendNotification);
    addAndMakeVisible (nameLabel);

    nameField.setFont (juce::Font (14.5f));
    nameField.setColour (juce::TextEditor::backgroundColourId, palette::controlFill);
    nameField.setColour (juce::TextEditor::textColourId, palette::text);
    nameField.setColour (juce::TextEditor::outlineColourId, palette::outline);
    addAndMakeVisible (nameField);
    addAndMakeVisible (startFromLabel);

    startFrom.setColour (juce::ComboBox::backgroundColourId, palette::controlFill);
    startFrom.setColour (juce::ComboBox::textColourId, palette::text);
    startFrom.setColour (juce::ComboBox::outlineColourId, palette::outline);
    startFrom.onChange = [this] { loadStartFrom(); };
    addAndMakeVisible (startFrom);

    hintLabel.setText (kind.hint, juce::dontSendNotification);
    hintLabel.setFont (juce::Font (11.5f));
    hintLabel.setColour (juce::Label::textColourId, palette::secondaryText);
    addAndMakeVisible (hintLabel);

    const std::pair<juce::TextButton*, const char*> buttons[]{
        {&playButton, "Play"}, {&saveButton, "Save pattern"}, {&closeButton, "Close"}, {&deleteButton, "Delete"}};

    for (const auto& [button, text] : buttons)
    {
        button->setButtonText (text);
        button->setColour (juce::TextButton::buttonColourId, palette::controlFill);
        button->setColour (juce::TextButton::textColourOffId, palette::text);
        addAndMakeVisible (*button);
    }

    // Must follow the loop, which gives every button the plain fill, or the accent would be
    // overwritten.
    saveButton.setColour (juce::TextButton::buttonColourId, palette::accent);
    addAndMakeVisible (helpButton);

    statusLabel.setFont (juce::Font (12.0f));
    statusLabel.setColour (juce::Label::textColourId, palette::accent);
    addAndMakeVisible (statusLabel);

    playButton.onClick = [this] { togglePlay(); };
    saveButton.onClick = [this] { savePattern(); };
    closeButton.onClick = [this] { zell::callSlot (onClose); };
    deleteButton.onClick = [this] { deletePattern(); };
}

void PitchedPatternEditorPanel::attachGrid (std::function<void()>& gridChanged)
{
    // This takes over the grid's single change hook; assigning that hook again elsewhere would
    // stop edits from reaching the preview during playback.
    gridChanged = [this]
    {
        if (playing)
            sendPreview();
    };
    addAndMakeVisible (grid);
    // Setting the size calls resized() at once. As this runs from the derived constructor's body,
    // a derived override such as the piano editor's is the one called.
    setSize (kind.panelWidth, kind.panelHeight);
}

void PitchedPatternEditorPanel::resized()
{
    placeFrame (riffmill::pitchedEditorLayout (getWidth(), getHeight()));
}

void PitchedPatternEditorPanel::placeFrame (const riffmill::PitchedEditorLayout& layout)
{
    nameLabel.setBounds (layout.nameLabel);
    nameField.setBounds (layout.nameField);
    startFromLabel.setBounds (layout.startFromLabel);
    startFrom.setBounds (layout.startFrom);
    grid.setBounds (layout.grid);
    hintLabel.setBounds (layout.hint);
    deleteButton.setBounds (layout.deleteButton);
    playButton.setBounds (layout.playButton);
    statusLabel.setBounds (layout.status);
    helpButton.setBounds (layout.help);
    closeButton.setBounds (layout.closeButton);
    saveButton.setBounds (layout.saveButton);
}

juce::StringArray PitchedPatternEditorPanel::userNames() const
{
    return zell::askSlot (onListNames, juce::StringArray());
}

juce::String PitchedPatternEditorPanel::uniqueName (const juce::String& base) const
{
    return riffmill::freeNameFrom (base, userNames());
}

void PitchedPatternEditorPanel::setStatus (const juce::String& text)
{
    statusLabel.setText (text, juce::dontSendNotification);
}

void PitchedPatternEditorPanel::startBlank()
{
    // Rebuilding the menu also puts it back on Blank, to match the grid cleared below.
    refreshStartFrom();
    setStatus ({});
    nameField.setText (uniqueName (kind.defaultName), juce::dontSendNotification);
    clearGrid();
}

void PitchedPatternEditorPanel::setMeter (int beats, bool isCompound)
{
    // Both values must be stored before refreshStartFrom, which filters the presets by them. The
    // grid keeps its notes within the new length even though the menu returns to Blank.
    beatsPerBar = beats;
    compound = isCompound;
    setGridSteps (riffmill::patternStepsPerBar (beats), isCompound);
    refreshStartFrom();
}

void PitchedPatternEditorPanel::refreshStartFrom()
{
    startFrom.clear (juce::dontSendNotification);
    startFromNames.clear();
    // Ids start at 1 because a JUCE combo box uses 0 for no selection. Headings take no id, so
    // with two presets Blank is 1, the presets are 2 and 3, and the first user pattern is 4.
    int nextId = 1;

    // The map keeps the real name beside the shown text, since a preset is listed under a
    // prettified name that could not be used to load it.
    const auto add = [&] (const juce::String& shown, const juce::String& name)
    {
        startFromNames[nextId] = name;
        startFrom.addItem (shown, nextId++);
    };

    add ("Blank", {});
    startFrom.addSectionHeading (kind.presetsHeading);

    // The meter filter applies only to kinds that ask for it; the others list all their presets in
    // any meter.
    for (const auto& id : kind.presetIds())
        if (!kind.presetsByMeter || riffmill::grooveSuitsMeter (id, beatsPerBar, compound))
            add (zell::prettifyName (id), id);

    if (const auto names = userNames(); !names.isEmpty())
    {
        startFrom.addSectionHeading (kind.usersHeading);

        // An empty name is skipped because in startFromNames it stands for Blank, and choosing it
        // would clear the grid.
        for (const auto& name : names)
            if (name.isNotEmpty())
                add (name, name);
    }

    // Selecting silently matters: a notification would run loadStartFrom for Blank and wipe the
    // grid whenever the meter changes.
    startFrom.setSelectedId (1, juce::dontSendNotification);
}

void PitchedPatternEditorPanel::loadStartFrom()
{
    // With nothing selected the id is 0, which is never in the map, so the grid stays as it is.
    const auto found = startFromNames.find (startFrom.getSelectedId());

    if (found == startFromNames.end())
        return;

    const auto name = found->second;

    // Blank clears the cells but keeps the name field and status, and returns before
    // afterStartFrom.
    if (name.isEmpty())
    {
        clearGrid();
        return;
    }

    if (loadIntoGrid (name))
    {
        grid.repaint();

        // Only a user's own pattern puts its name in the field, ready to be saved again under it.
        // A preset leaves the typed name alone, as its own name may be reserved.
        if (userNames().contains (name))
            nameField.setText (name, juce::dontSendNotification);
    }

    // Reached after a failed load too, so an override cannot assume that the grid now holds this
    // pattern.
    afterStartFrom (name);
}

void PitchedPatternEditorPanel::togglePlay()
{
    if (playing)
    {
        // The flag changes before the hook runs, so a hook that asks isPlaying() already gets the
        // new state.
        playing = false;
        playButton.setButtonText ("Play");
        zell::callSlot (onStop);
        return;
    }

    playing = true;
    playButton.setButtonText ("Stop");
    sendPreview();
}

void PitchedPatternEditorPanel::savePattern()
{
    // The trimmed name is used for both the check and the save. The tests run in order and the
    // first failure is the only one shown; a refusal leaves the grid and name untouched.
    const auto name = currentName();

    if (name.isEmpty())
        setStatus ("Enter a name.");
    else if (const auto refusal = refusalFor (name); refusal.isNotEmpty())
        setStatus (refusal);
    else
        saveGrid (name);
}

juce::String PitchedPatternEditorPanel::refusalFor (const juce::String& name) const
{
    return riffmill::isReservedPitchedName (kind, name) ? riffmill::reservedPatternNameText : juce::String();
}

void PitchedPatternEditorPanel::deletePattern()
{
    // Name and saved state are read first, because startBlank below replaces the field's text with
    // a fresh default.
    const auto name = currentName();
    const auto saved = name.isNotEmpty() && onListNames && userNames().contains (name);

    // Playback stops in both branches, before the grid is cleared.
    if (playing)
        togglePlay();

    if (saved && onDelete)
    {
        onDelete (name);
        // Runs after the delete hook so that the menu and the free default name are built from a
        // newly requested list. The status has to be set afterwards, since startBlank empties it.
        startBlank();
        setStatus ("Deleted \"" + name + "\".");
    }
    else
    {
        startBlank();
        setStatus ("Cleared - it wasn't saved, so there was nothing to delete.");
    }
}

//==============================================================================
OneRowPatternEditorPanel::OneRowPatternEditorPanel (const riffmill::PitchedEditorKind& kindIn, PitchedStepGrid& row)
    : PitchedPatternEditorPanel (kindIn, row), stepRow (row)
{
}

GuitarPatternEditorPanel::GuitarPatternEditorPanel() : OneRowPatternEditorPanel (riffmill::guitarEditorKind(), stepGrid)
{
    // The grid member exists by now, so its hook can be handed over; the base constructors only
    // took a reference to it.
    attachGrid (stepGrid.onChange);
}

void GuitarPatternEditorPanel::sendPreview()
{
    List steps, voices;
    stepGrid.writeToPattern (steps, voices);
    zell::callSlot (onPreview, steps, voices);
}

bool GuitarPatternEditorPanel::loadIntoGrid (const juce::String& name)
{
    List steps, voices;

    if (!zell::askSlot (onLoad, false, name, steps, voices))
        return false;

    // Cleared only after the load succeeded, so a failed one leaves the old notes in place.
    stepGrid.steps.fill (0);

    // Steps outside the current bar are dropped: with 12 steps, a stored step 14 is ignored. A
    // repeated step keeps its last voice.
    for (int k = 0; k < steps.size(); ++k)
        if (juce::isPositiveAndBelow (steps[k], stepGrid.numSteps))
            stepGrid.steps[(size_t)steps[k]] = riffmill::guitarGridValue (voices, k);

    return true;
}

void GuitarPatternEditorPanel::saveGrid (const juce::String& name)
{
    List steps, voices;
    stepGrid.writeToPattern (steps, voices);
    // The lists are rebuilt from the grid on each save, so steps dropped while loading into a
    // shorter bar are not in what is saved.
    zell::callSlot (onSave, name, steps, voices);
}

//==============================================================================
BassPatternEditorPanel::BassPatternEditorPanel() : OneRowPatternEditorPanel (riffmill::bassEditorKind(), stepGrid)
{
    attachGrid (stepGrid.onChange);
}

void BassPatternEditorPanel::sendPreview()
{
    List steps, degs;
    stepGrid.writeToPattern (steps, degs);
    zell::callSlot (onPreview, steps, degs);
}

bool BassPatternEditorPanel::loadIntoGrid (const juce::String& name)
{
    List steps, degs;

    if (!zell::askSlot (onLoad, false, name, steps, degs))
        return false;

    stepGrid.steps.fill (0);

    // A step without a matching degree gets cell value 1. The stored degrees are semitones, so
    // they are converted to the grid's own cell values rather than copied.
    for (int k = 0; k < steps.size(); ++k)
        if (juce::isPositiveAndBelow (steps[k], stepGrid.numSteps))
            stepGrid.steps[(size_t)steps[k]] = k < degs.size() ? riffmill::bassGridValueForDegs (degs[k]) : 1;

    return true;
}

void BassPatternEditorPanel::saveGrid (const juce::String& name)
{
    List steps, degs;
    stepGrid.writeToPattern (steps, degs);
    zell::callSlot (onSave, name, steps, degs);
}

void BassPatternEditorPanel::afterStartFrom (const juce::String& name)
{
    // Any other choice empties the status, so the note about "walk" does not linger after a
    // different pattern is picked.
    setStatus (name == "walk" ? walkText : "");
}
