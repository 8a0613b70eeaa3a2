/*
 * Edits a drum pattern on two step grids, loops it, records played hits into it and hands it over
 * for saving. The grids hold the pattern: presets, user patterns, imports and recorded hits are
 * written into their cells, and preview and save read the main grid back as seven step lists.
 * Sound, storage and recorded input are reached through callbacks. Recording needs a playing loop,
 * because a timer places hits by their time against loopStart, which startPreview() sets. A meter
 * change goes through setMeter(), which keeps both grids and the preset list in agreement.
 */
#include "riffmill/ui/DrumPatternEditorPanel.h"

#include "app/RiffmillLookAndFeel.h"
#include "app/Settings.h"
#include "platform/CallSlot.h"
#include "riffmill/engine/GeneralMidiTables.h"
#include "riffmill/engine/PatternCatalogue.h"
#include "riffmill/patterns/DrumBarReader.h"
#include "riffmill/ui/DrumPatternEditorRules.h"
#include "riffmill/ui/PatternEditorWindows.h"

namespace
{
const juce::Colour labelGrey (0xff97a0abu), fieldFill (0xff3b414du), textColour (0xffeceef2u), outline (0xff121317u),
    accent (0xff1abc9cu), recordIdle (0xff8a3a3au), recordOn (0xffe04848u);

constexpr const char* helpText =
    "Click cells to place hits; the Hi-hat cycles tight -> open (\"o\"). Percussion: a second click gives the row's "
    "other sound - muted (m), low (l), maracas (m), woodblock (w). Save under a new name to keep several.";
constexpr const char* recordTooltip =
    "Play the pattern in on a MIDI keyboard or pads while it loops: each hit lands on the nearest 16th of its row "
    "(the General MIDI drum map: kick 36, snare 38, hi-hat 42, cowbell 56, congas 62-64...). Adds to what's there. "
    "Press again to stop.";

// Writes a state into the listed steps and leaves the rest of the row as it was. Steps beyond the
// grid are dropped: with 12 steps, a hit on step 14 is ignored.
void setCells (DrumStepGrid& grid, int row, const std::vector<int>& steps, int state)
{
    if (!juce::isPositiveAndBelow (row, grid.rows))
        return;

    for (const auto s : steps)
        if (juce::isPositiveAndBelow (s, grid.steps))
            grid.cells[(size_t)row][(size_t)s] = state;
}

// Empties only the cells holding this one state, so the row's other sound survives; putMainRows()
// relies on this to replace a row's two sounds one after the other.
void clearState (DrumStepGrid& grid, int row, int state)
{
    if (!juce::isPositiveAndBelow (row, grid.rows))
        return;

    for (auto& cell : grid.cells[(size_t)row])
        if (cell == state)
            cell = 0;
}
} // namespace

DrumPatternEditorPanel::DrumPatternEditorPanel()
{
    setLookAndFeel (&riffmill::lookAndFeel());

    for (auto* label : {&nameLabel, &startFromLabel})
    {
        label->setFont (juce::Font (13.0f));
        label->setColour (juce::Label::textColourId, labelGrey);
        addAndMakeVisible (*label);
    }

    nameLabel.setText ("Name", juce::dontSendNotification);
    startFromLabel.setText ("Start from", juce::dontSendNotification);

    nameField.setFont (juce::Font (14.5f));
    nameField.setColour (juce::TextEditor::backgroundColourId, fieldFill);
    nameField.setColour (juce::TextEditor::textColourId, textColour);
    nameField.setColour (juce::TextEditor::outlineColourId, outline);
    addAndMakeVisible (nameField);

    startFrom.setColour (juce::ComboBox::backgroundColourId, fieldFill);
    startFrom.setColour (juce::ComboBox::textColourId, textColour);
    startFrom.setColour (juce::ComboBox::outlineColourId, outline);
    startFrom.onChange = [this] { loadStartFrom(); };
    addAndMakeVisible (startFrom);

    juce::StringArray percussionNames;
    std::vector<juce::Colour> percussionColours;

    for (const auto& entry : riffmill::percussionInstruments())
    {
        percussionNames.add (entry.name);
        percussionColours.push_back (juce::Colour (entry.colour));
    }

    percussionGrid.setRows (percussionNames, percussionColours);

    // Row i of the grid is entry i of the table, an order percussionSteps() and loadPercussion()
    // depend on. A row with a second note gets three states: 0 off, 1 the main note, 2 the second
    // one.
    for (size_t i = 0; i < riffmill::percussionInstruments().size() && i < DrumStepGrid::maxRows; ++i)
        if (const auto& entry = riffmill::percussionInstruments()[i]; entry.altNote > 0)
        {
            percussionGrid.states[i] = 3;
            percussionGrid.letters[i] = entry.altLetter;
        }

    for (auto* grid : {&mainGrid, &percussionGrid})
    {
        grid->onChange = [this] { gridChanged(); };
        addAndMakeVisible (*grid);
    }

    percussionLabel.setText ("Percussion", juce::dontSendNotification);
    percussionLabel.setFont (juce::Font (13.0f, juce::Font::bold));
    percussionLabel.setColour (juce::Label::textColourId, labelGrey);
    addAndMakeVisible (percussionLabel);

    helpLabel.setText (helpText, juce::dontSendNotification);
    helpLabel.setFont (juce::Font (11.5f));
    helpLabel.setColour (juce::Label::textColourId, labelGrey);
    addAndMakeVisible (helpLabel);

    statusLabel.setFont (juce::Font (12.0f));
    statusLabel.setColour (juce::Label::textColourId, accent);
    addAndMakeVisible (statusLabel);

    const std::pair<juce::TextButton*, const char*> buttons[]{
        {&importButton, "Import MIDI..."}, {&playButton, "Play"},   {&recordButton, "Record"},
        {&saveButton, "Save pattern"},     {&closeButton, "Close"}, {&deleteButton, "Delete"}};

    for (const auto& [button, text] : buttons)
    {
        button->setButtonText (text);
        button->setColour (juce::TextButton::buttonColourId, fieldFill);
        button->setColour (juce::TextButton::textColourOffId, textColour);
        addAndMakeVisible (*button);
    }

    // The loop above gave these buttons the common fill, so their own colours have to be set after
    // it.
    recordButton.setColour (juce::TextButton::buttonColourId, recordIdle);
    recordButton.setTooltip (recordTooltip);
    saveButton.setColour (juce::TextButton::buttonColourId, accent);
    addAndMakeVisible (helpButton);

    importButton.onClick = [this] { chooseMidiToImport(); };
    playButton.onClick = [this] { togglePlay(); };
    recordButton.onClick = [this] { toggleRecording(); };
    saveButton.onClick = [this] { savePattern(); };
    closeButton.onClick = [this] { zell::callSlot (onClose); };
    deleteButton.onClick = [this] { deletePattern(); };

    // Comes last because it leads to resized(), which places the children set up above.
    setSize (700, 660);
}

DrumPatternEditorPanel::~DrumPatternEditorPanel()
{
    stopTimer();

    // onRecord gets its false directly, because toggleRecording() would also update the button and
    // status of a panel that is going away.
    if (recording)
    {
        recording = false;
        zell::callSlot (onRecord, false);
    }

    // JUCE doesn't own a component's look and feel, so the link is dropped before the component
    // goes.
    setLookAndFeel (nullptr);
}

//==============================================================================
double DrumPatternEditorPanel::tempo() const
{
    // The floor also covers a zero or negative answer. At 20 bpm a beat lasts 3 seconds, the
    // longest the panel works with.
    return juce::jmax (20.0, zell::askSlot (onTempo, 120.0));
}

juce::StringArray DrumPatternEditorPanel::userNames() const
{
    // Asked afresh on each call and not cached, so a pattern saved or deleted in between shows up
    // the next time the names are needed.
    return zell::askSlot (onListNames, juce::StringArray());
}

void DrumPatternEditorPanel::setStatus (const juce::String& text)
{
    statusLabel.setText (text, juce::dontSendNotification);
}

juce::String DrumPatternEditorPanel::nextFreeName() const
{
    return uniqueName ("My beat");
}

juce::String DrumPatternEditorPanel::uniqueName (const juce::String& name) const
{
    return riffmill::freeNameFrom (name, userNames());
}

// Resets the list, status, name and both grids but doesn't stop playback; deletePattern()
// therefore does that first.
void DrumPatternEditorPanel::startBlank()
{
    refreshStartFrom();
    setStatus ({});
    nameField.setText (nextFreeName(), juce::dontSendNotification);
    mainGrid.clear();
    percussionGrid.clear();
}

// The two meter fields are set before refreshStartFrom(), which filters the presets by them. Both
// grids get the same meter because timerCallback() places a hit by the main grid's step count and
// may write it into either grid.
void DrumPatternEditorPanel::setMeter (int beats, bool isCompound)
{
    beatsPerBar = beats;
    compound = isCompound;
    mainGrid.setMeter (beats, isCompound);
    percussionGrid.setMeter (beats, isCompound);
    refreshStartFrom();
}

// Rebuilds the menu together with startFromNames, the map from item id to pattern name that
// loadStartFrom() reads. Ids run on from 1 across the groups: Blank is 1, and with five suitable
// presets at 2 to 6 the first user pattern is 7.
void DrumPatternEditorPanel::refreshStartFrom()
{
    startFrom.clear (juce::dontSendNotification);
    startFromNames.clear();
    int nextId = 1;

    const auto add = [&] (const juce::String& shown, const juce::String& name)
    {
        // Stored even when there is no text to show: such an entry uses up an id but gets no menu
        // item, as a JUCE combo box doesn't accept empty text.
        startFromNames[nextId] = name;

        if (shown.isNotEmpty())
            startFrom.addItem (shown, nextId);

        ++nextId;
    };

    add ("Blank", {});
    startFrom.addSectionHeading ("Presets");

    for (const auto& id : riffmill::drumGrooveIds())
        if (riffmill::grooveSuitsMeter (id, beatsPerBar, compound))
            add (riffmill::grooveDisplayName (id), id);

    if (const auto names = userNames(); !names.isEmpty())
    {
        startFrom.addSectionHeading ("Your patterns");

        for (const auto& name : names)
            add (name, name);
    }

    // Silent, because a notification would run loadStartFrom() with Blank and clear both grids.
    startFrom.setSelectedId (1, juce::dontSendNotification);
}

// Replaces rows 0 to 3. The kick has one sound; on the other rows the first sound is cleared and
// written as state 1, then the second as state 2, so no old hit remains. When both lists name a
// step, the second sound wins: hat 0, 2, 4 with openHat 4 leaves step 4 open.
void DrumPatternEditorPanel::putMainRows (const Steps& kick, const Steps& snare, const Steps& hat, const Steps& openHat,
                                          const Steps& ride, const Steps& sideStick, const Steps& rideBell)
{
    auto& grid = mainGrid;

    if (grid.rows > 0)
        grid.cells[0].fill (0);

    setCells (grid, 0, kick, 1);
    const std::pair<const Steps*, const Steps*> pairs[]{{&snare, &sideStick}, {&hat, &openHat}, {&ride, &rideBell}};

    for (int row = 1; row <= 3; ++row)
    {
        clearState (grid, row, 1);
        setCells (grid, row, *pairs[row - 1].first, 1);
    }

    for (int row = 1; row <= 3; ++row)
    {
        clearState (grid, row, 2);
        setCells (grid, row, *pairs[row - 1].second, 2);
    }

    grid.repaint();
}

void DrumPatternEditorPanel::loadStartFrom()
{
    // With nothing selected the id is 0, which isn't in the map, so the grids stay untouched.
    const auto found = startFromNames.find (startFrom.getSelectedId());

    if (found == startFromNames.end())
        return;

    // A copy, so it stays valid even if a callback below leads to refreshStartFrom(), which
    // empties the map.
    const auto name = found->second;

    if (name.isEmpty())
    {
        mainGrid.clear();
        percussionGrid.clear();
        return;
    }

    // Starts empty, so a pattern that brings no percussion clears those rows and leaves no hits
    // from the pattern before.
    Percussion percussion;

    if (onLoadPercussion)
        onLoadPercussion (name, percussion);

    loadPercussion (percussion);

    Steps kick, snare, hat, openHat, ride, sideStick, rideBell;

    // The main rows change only when onLoad reports success; otherwise they keep what they had.
    if (onLoad && onLoad (name, kick, snare, hat, openHat, ride, sideStick, rideBell))
        putMainRows (kick, snare, hat, openHat, ride, sideStick, rideBell);

    // Only the user's own patterns bring their name along, so a save then goes under that name; a
    // preset leaves the name field as it was.
    if (userNames().contains (name))
        nameField.setText (name, juce::dontSendNotification);
}

// Maps MIDI notes to their steps, with state 1 under the row's note and state 2 under its altNote.
// Sounds without hits get no entry, and an altNote of 0 or less marks a row with a single sound.
DrumPatternEditorPanel::Percussion DrumPatternEditorPanel::percussionSteps() const
{
    Percussion steps;
    const auto& table = riffmill::percussionInstruments();

    for (int i = 0; i < percussionGrid.rows && (size_t)i < table.size(); ++i)
    {
        if (auto hits = percussionGrid.stepsWithState (i, 1); !hits.empty())
            steps[table[(size_t)i].note] = std::move (hits);

        if (table[(size_t)i].altNote > 0)
            if (auto hits = percussionGrid.stepsWithState (i, 2); !hits.empty())
                steps[table[(size_t)i].altNote] = std::move (hits);
    }

    return steps;
}

// The reverse of percussionSteps(). Notes without a row are ignored, and since the second sound is
// written later, it wins a step that both notes claim.
void DrumPatternEditorPanel::loadPercussion (const Percussion& steps)
{
    percussionGrid.clear();
    const auto& table = riffmill::percussionInstruments();

    for (int i = 0; i < percussionGrid.rows && (size_t)i < table.size(); ++i)
    {
        if (const auto first = steps.find (table[(size_t)i].note); first != steps.end())
            setCells (percussionGrid, i, first->second, 1);

        if (table[(size_t)i].altNote > 0)
            if (const auto second = steps.find (table[(size_t)i].altNote); second != steps.end())
                setCells (percussionGrid, i, second->second, 2);
    }

    percussionGrid.repaint();
}

// Mirrors putMainRows(): rows 1 to 3 give their first sound from state 1 and their second from
// state 2. Both methods must keep the same rows and states, or a saved pattern would reload with
// its sounds exchanged.
void DrumPatternEditorPanel::readMainGrid (Steps& kick, Steps& snare, Steps& hat, Steps& openHat, Steps& ride,
                                           Steps& sideStick, Steps& rideBell) const
{
    kick = mainGrid.stepsOfRow (0);
    snare = mainGrid.stepsWithState (1, 1);
    hat = mainGrid.stepsWithState (2, 1);
    openHat = mainGrid.stepsWithState (2, 2);
    ride = mainGrid.stepsWithState (3, 1);
    sideStick = mainGrid.stepsWithState (1, 2);
    rideBell = mainGrid.stepsWithState (3, 2);
}

//==============================================================================
void DrumPatternEditorPanel::gridChanged()
{
    if (!playing)
        return;

    // startPreview() would move loopStart in the middle of a take, so while recording a live
    // update is preferred and the hits keep their time base.
    if (recording && onLiveUpdate)
        onLiveUpdate();
    else
        startPreview();
}

void DrumPatternEditorPanel::startPreview()
{
    // recordedHitStep() gets this beside each hit's timeMs, so both have to come from the same
    // clock.
    loopStart = clock();

    if (onPreview)
    {
        Steps kick, snare, hat, openHat, ride, sideStick, rideBell;
        readMainGrid (kick, snare, hat, openHat, ride, sideStick, rideBell);
        // Carries the main rows only; percussion hits aren't among the arguments.
        onPreview (kick, snare, hat, openHat, ride, sideStick, rideBell);
    }

    mainGrid.startPlayhead (tempo());
    percussionGrid.startPlayhead (tempo());
}

void DrumPatternEditorPanel::stopPlaying()
{
    // toggleRecording() takes its stop branch here, which doesn't touch playback, so the two
    // methods don't call each other in a circle.
    if (recording)
        toggleRecording();

    playing = false;
    playButton.setButtonText ("Play");
    mainGrid.stopPlayhead();
    percussionGrid.stopPlayhead();
    zell::callSlot (onStop);
}

void DrumPatternEditorPanel::togglePlay()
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

void DrumPatternEditorPanel::toggleRecording()
{
    if (!recording)
    {
        // Starting the loop first gives loopStart a value for this take; a loop that is already
        // running carries on with the start it has.
        if (!playing)
            togglePlay();

        recording = true;
        zell::callSlot (onRecord, true);
        recordButton.setButtonText ("Stop rec");
        recordButton.setColour (juce::TextButton::buttonColourId, recordOn);
        setStatus ("Recording - play your pads or keyboard (GM drum map: kick 36, snare 38, hi-hat 42...). Hits land "
                   "on the nearest 16th.");
        startTimer (recordPollMs);
        return;
    }

    // The loop plays on after a take. With the flag cleared, grid edits restart the preview again
    // instead of using the live update.
    recording = false;
    stopTimer();
    zell::callSlot (onRecord, false);
    recordButton.setButtonText ("Record");
    recordButton.setColour (juce::TextButton::buttonColourId, recordIdle);
    setStatus ("Recording stopped - Save to keep it.");
}

void DrumPatternEditorPanel::timerCallback()
{
    if (!onTakeRecordedHits)
        return;

    const auto hits = onTakeRecordedHits();

    if (hits.empty())
        return;

    // One tempo serves the whole batch, so its hits are measured by the same beat length. At 120
    // bpm a 16th lasts 125 ms.
    const auto bpm = tempo();
    // At least 1, so recordedHitStep() isn't given a step count of zero.
    const auto n = juce::jmax (1, mainGrid.steps);
    int placed = 0, leftOut = 0;

    for (const auto& hit : hits)
    {
        const auto cell = riffmill::drumCellForNote (hit.note);

        if (!cell.has_value())
        {
            ++leftOut;
            continue;
        }

        auto& grid = cell->percussion ? percussionGrid : mainGrid;
        const auto position = riffmill::recordedHitStep (hit.timeMs, loopStart, bpm, n);

        // The position comes from the main grid's step count, raised to 1 if need be, so row and
        // step are checked against the grid about to be written.
        if (juce::isPositiveAndBelow (cell->row, grid.rows) && juce::isPositiveAndBelow (position, grid.steps))
        {
            // Caps the state at the row's highest: a two-state row takes 1 even if the note maps
            // to state 2. The hit replaces what the cell held and leaves the other cells alone.
            grid.cells[(size_t)cell->row][(size_t)position] =
                juce::jmin (grid.states[(size_t)cell->row] - 1, cell->state);
            grid.repaint();
        }

        ++placed;
    }

    // One update for the batch and not one for each hit, as startPreview() restarts the loop.
    if (placed > 0 && playing)
    {
        if (recording && onLiveUpdate)
            onLiveUpdate();
        else
            startPreview();
    }

    // The count covers this timer tick only; a later tick with unplaced notes overwrites it.
    if (leftOut > 0)
        setStatus ("Recording - " + juce::String (leftOut) +
                   " note(s) with no row here were left out (toms and cymbals belong to fills).");
}

//==============================================================================
void DrumPatternEditorPanel::savePattern()
{
    // Spaces around the name are cut before both checks. A name that matches an existing user
    // pattern isn't stopped here but goes to onSave like any other.
    const auto name = nameField.getText().trim();

    if (name.isEmpty())
    {
        setStatus ("Enter a name.");
        return;
    }

    if (riffmill::isReservedDrumPatternName (name))
    {
        setStatus ("That name is reserved - pick another.");
        return;
    }

    if (onSave)
    {
        Steps kick, snare, hat, openHat, ride, sideStick, rideBell;
        readMainGrid (kick, snare, hat, openHat, ride, sideStick, rideBell);
        onSave (name, kick, snare, hat, openHat, ride, sideStick, rideBell);
    }
}

void DrumPatternEditorPanel::deletePattern()
{
    // Read before startBlank() puts a new name into the field. onDelete also runs ahead of
    // startBlank(), so the rebuilt list asks for the names after the deletion, and the final
    // status comes last because startBlank() clears it.
    const auto name = nameField.getText().trim();
    const auto saved = name.isNotEmpty() && userNames().contains (name);

    if (playing)
        stopPlaying();

    if (saved)
    {
        zell::callSlot (onDelete, name);
        startBlank();
        setStatus ("Deleted \"" + name + "\".");
        return;
    }

    startBlank();
    setStatus ("Cleared - it wasn't saved, so there was nothing to delete.");
}

//==============================================================================
void DrumPatternEditorPanel::chooseMidiToImport()
{
    // Held in a member because the chooser has to outlive this call: launchAsync() returns while
    // the dialog is still open.
    fileChooser = std::make_unique<juce::FileChooser> ("Import a MIDI drum bar", zell::settings::lastBrowseFolder(),
                                                       "*.mid;*.midi");
    fileChooser->launchAsync (
        juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
        [safe = juce::Component::SafePointer<DrumPatternEditorPanel> (this)] (const juce::FileChooser& chooser)
        {
            const auto chosen = chooser.getResult();

            // The panel may have gone while the dialog was open, and cancelling yields an empty
            // File.
            if (safe == nullptr || chosen == juce::File() || chosen.isDirectory())
                return;

            zell::settings::rememberBrowseFolder (chosen);
            safe->importMidiFile (chosen);
        });
}

// Defers the import to a later message, after the caller has returned. The lambda keeps its own
// copy of the file and checks the panel again, as it may be gone by then.
void DrumPatternEditorPanel::importMidi (const juce::File& file)
{
    juce::MessageManager::callAsync (
        [safe = juce::Component::SafePointer<DrumPatternEditorPanel> (this), file]
        {
            if (safe != nullptr)
                safe->importMidiFile (file);
        });
}

void DrumPatternEditorPanel::importMidiFile (const juce::File& file)
{
    Steps kick, snare, hat, openHat, ride, sideStick, rideBell;
    Percussion percussion;
    int hits = 0, outside = 0;

    // Fills local lists first, so a file that can't be read leaves the grids, the name and the
    // playback as they were.
    if (!riffmill::readDrumBarFromMidi (file, kick, snare, hat, openHat, ride, sideStick, rideBell, hits, outside,
                                        &percussion))
    {
        setStatus (riffmill::unreadableDrumBarText);
        return;
    }

    mainGrid.clear();
    putMainRows (kick, snare, hat, openHat, ride, sideStick, rideBell);
    loadPercussion (percussion);
    nameField.setText (uniqueName (riffmill::importedDrumPatternName (file)), juce::dontSendNotification);

    juce::String status ("Imported " + juce::String (hits) + " hits from " + file.getFileName());

    if (outside > 0)
        status << "  (" << outside << " notes with no row here - toms, crash... - skipped)";

    setStatus (status + " - review and Save.");

    // Cells written directly don't run gridChanged(), so a running loop is restarted here to play
    // the imported bar.
    if (playing)
        startPreview();
}

//==============================================================================
void DrumPatternEditorPanel::resized()
{
    // Cuts the fixed bars off the edges and gives the grids what remains. At 700 x 660, 520 pixels
    // of height are left after the margins, top row, button strip and help text.
    auto area = getLocalBounds().reduced (14);

    auto top = area.removeFromTop (30);
    nameLabel.setBounds (top.removeFromLeft (46));
    nameField.setBounds (top.removeFromLeft (168));
    top.removeFromLeft (16);
    startFromLabel.setBounds (top.removeFromLeft (72));
    startFrom.setBounds (top.removeFromLeft (176));
    top.removeFromLeft (12);
    importButton.setBounds (top.removeFromLeft (132));
    area.removeFromTop (10);

    auto strip = area.removeFromBottom (38);
    helpLabel.setBounds (area.removeFromBottom (34));

    // The main grid gets 32 percent, held between 120 and 200: 520 gives 166, which leaves 330 for
    // percussion after the gap and label. The outer jmin stops the 120 minimum from exceeding the
    // space in a very low panel.
    const auto mainHeight = juce::jmin (area.getHeight(), juce::jlimit (120, 200, (int)(area.getHeight() * 0.32)));
    mainGrid.setBounds (area.removeFromTop (mainHeight));
    area.removeFromTop (6);
    percussionLabel.setBounds (area.removeFromTop (18));
    percussionGrid.setBounds (area);

    saveButton.setBounds (strip.removeFromRight (128).reduced (2));
    closeButton.setBounds (strip.removeFromRight (92).reduced (2));
    helpButton.setBounds (strip.removeFromRight (36).reduced (4));
    deleteButton.setBounds (strip.removeFromLeft (86).reduced (2));
    playButton.setBounds (strip.removeFromLeft (80).reduced (2));
    recordButton.setBounds (strip.removeFromLeft (86).reduced (2));
    // Takes what the buttons leave: 672 - 256 - 252 = 164 pixels at the default width, less 6 on
    // each side.
    statusLabel.setBounds (strip.reduced (6, 0));
}
