/*
 * Keeps the panel's section rows, its controls and the stored song in step, and handles undo,
 * section edits, row dragging and groove import. The rows hold the sections being edited:
 * currentSong gathers them into state.song, while rebuildFromSong goes the other way and replaces
 * the rows and control values from state.song. Adding, duplicating or removing a section records
 * an undo step, changes the rows, lays them out and then asks for a new preview. wireSongState
 * passes these operations to the sketch hooks and buttons, so it has to run before they are used.
 */
#include "app/Palette.h"
#include "app/Toast.h"
#include "platform/CallSlot.h"
#include "riffmill/engine/PatternCatalogue.h"
#include "riffmill/engine/UserPatternRegistry.h"
#include "riffmill/model/ModelHost.h"
#include "riffmill/model/SongJson.h"
#include "riffmill/model/WholeTextFile.h"
#include "riffmill/patterns/DrumBarReader.h"
#include "riffmill/ui/ChordEditor.h"
#include "riffmill/ui/RiffmillNativePanel.h"
#include "riffmill/ui/SectionRow.h"

//==============================================================================
void RiffmillNativePanel::SectionsContent::paint (juce::Graphics& g)
{
    // A negative dropLineY means that no drop line is shown.
    if (dropLineY < 0)
        return;

    g.setColour (zell::palette::accent);
    // Three pixels high and centred on dropLineY; the width is held at 0 when the content is
    // narrower than the 8 pixels of margin.
    g.fillRect (4, dropLineY - 1, juce::jmax (0, getWidth() - 8), 3);
}

//==============================================================================
riffmill::Song RiffmillNativePanel::currentSong()
{
    // The rows are the source here, so whatever sections state.song held are overwritten. With no
    // rows the song ends up with no sections, which is why a newly loaded song has to go through
    // rebuildFromSong before this is called.
    state.song.sections.clearQuick();

    for (auto* row : sectionRows)
        state.song.sections.add (row->section);

    return state.song;
}

riffmill::Song RiffmillNativePanel::songAsShown() const
{
    // Works on a copy, so state.song keeps its older section list even when the rows have changed
    // since.
    auto song = state.song;
    song.sections.clearQuick();

    for (auto* row : sectionRows)
        song.sections.add (row->section);

    return song;
}

void RiffmillNativePanel::recordUndoStep()
{
    // The snapshot is taken from the rows as they are now, so this has to be called before an
    // edit; called afterwards, undo would return to the edited song.
    pushUndoState (riffmill::songToVar (currentSong()));
    noteSketchEdited();
}

void RiffmillNativePanel::noteSketchEdited()
{
    riffmill::markSketchEdited (state);
    zell::callSlot (onSketchJoinsProject);

    updateUnsavedHint();
}

void RiffmillNativePanel::pushUndoState (juce::var snapshot)
{
    songState.history.push (std::move (snapshot));
    updateUndoButtons();
}

void RiffmillNativePanel::undo()
{
    if (!songState.history.canUndo())
        return;

    // currentSong() gathers the rows first, so the history receives the song with its latest row
    // edits before the rebuild deletes those rows.
    if (auto snapshot = songState.history.undo (riffmill::songToVar (currentSong())))
        restoreUndoSnapshot (*snapshot);
}

void RiffmillNativePanel::redo()
{
    if (!songState.history.canRedo())
        return;

    if (auto snapshot = songState.history.redo (riffmill::songToVar (currentSong())))
        restoreUndoSnapshot (*snapshot);
}

void RiffmillNativePanel::restoreUndoSnapshot (const juce::var& snapshot)
{
    riffmill::Song restored;

    // Read into a local song, so a snapshot that cannot be read leaves the shown song and its rows
    // untouched. The buttons are updated either way.
    if (riffmill::songFromVar (snapshot, restored))
    {
        state.song = std::move (restored);
        rebuildFromSong();
        rePreviewIfPlaying();
    }

    updateUndoButtons();
}

void RiffmillNativePanel::updateUndoButtons()
{
    undoButton.setEnabled (songState.history.canUndo());
    redoButton.setEnabled (songState.history.canRedo());
}

void RiffmillNativePanel::clearUndoHistory()
{
    songState.history.clear();
    updateUndoButtons();
}

void RiffmillNativePanel::rePreviewIfPlaying()
{
    sketchHooks.rePreviewIfPlaying();
}

void RiffmillNativePanel::showToast (const juce::String& text, int holdMs)
{
    // Without a toast host the message is shown over this panel.
    auto* host = zell::Toast::host().getComponent();
    zell::Toast::show (host != nullptr ? *host : *this, text, holdMs);
}

//==============================================================================
void RiffmillNativePanel::closeSectionCallOuts()
{
    // An open editor writes through its row, so it is closed before the rows go: a posted dismiss would keep it
    // open past their deletion. The framework owns the boxes and frees them later; ended and hidden, they take no
    // more input.
    juce::Array<juce::Component::SafePointer<juce::CallOutBox>> boxes;
    auto& modal = *juce::ModalComponentManager::getInstance();

    for (int i = 0; i < modal.getNumModalComponents(); ++i)
        if (auto* box = dynamic_cast<juce::CallOutBox*> (modal.getModalComponent (i)))
            boxes.addIfNotAlreadyThere (box);

    // The second scan catches boxes that sit on the desktop without being modal; a box met by both
    // scans is listed once. The safe pointers turn null if a box is deleted while earlier ones are
    // being closed.
    auto& desktop = juce::Desktop::getInstance();

    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* box = dynamic_cast<juce::CallOutBox*> (desktop.getComponent (i)))
            boxes.addIfNotAlreadyThere (box);

    for (auto& box : boxes)
        if (box != nullptr)
        {
            box->exitModalState (0);
            box->setVisible (false);
        }

    chordEditorCallOut = nullptr;
    openChordEditor = nullptr;
    ++songState.chordMenuTicket;
}

// Deletes every row and makes new ones from state.song, so a SectionRow pointer or reference held
// by a caller is dangling afterwards. The panel's own row pointers are cleared before the
// deletion, and the current part is looked up again by name once the new rows exist.
void RiffmillNativePanel::rebuildFromSong()
{
    zell::callSlot (onBandMixChanged);

    closeSectionCallOuts();

    riffmill::forgetRowEdits (songState);
    currentPartRow = nullptr;
    draggedRow = nullptr;
    sectionsContent.dropLineY = -1;
    // From here until the loop below has finished, currentSong() must not be called: with rows
    // missing, it would overwrite the very sections the new rows are made from.
    sectionRows.clear();

    // Runs before the controls are synced, so that the meter box shows the corrected song. The
    // notice about it waits until the rebuild is done.
    const auto corrected = riffmill::guardMeters (state.song);

    syncControlsFromSong();

    for (const auto& section : state.song.sections)
    {
        auto* row = sectionRows.add (new SectionRow (*this, section));
        sectionsContent.addAndMakeVisible (row);
    }

    // The first row with the stored name becomes current. If no row has it, currentPartRow stays
    // null and the name is left as it is.
    if (songState.currentPart.isNotEmpty())
        for (auto* row : sectionRows)
            if (row->section.id == songState.currentPart)
            {
                currentPartRow = row;
                break;
            }

    refreshPartChooser();
    layoutSections();
    sectionsViewport.setViewPosition (0, 0);
    syncMelodyMaker();
    // Again now that the rows are back: a recording's notes read the sections' tempos.
    refreshFeatureWindows();

    // The strip shows a row per feature track in use, and the song's tracks may have changed.
    if (!getLocalBounds().isEmpty())
        resized();

    if (corrected && !songState.meterNoticeMuted)
        showToast ("This song's time signature isn't one Riffmill can play - it's set to 4/4. Pick one in the Time "
                   "signature box.",
                   2200);
}

void RiffmillNativePanel::refreshVariations()
{
    variationBox.clear (juce::dontSendNotification);
    const auto names = riffmill::variationNamesForGenre (state.song.genre);
    variationBox.addItemList (names, 1);

    // The stored variation counts from 0, while combo box ids start at 1 because 0 means no
    // selection. With four names, a stored 7 is limited to 3 and selects id 4;
    // state.song.variation itself is not changed.
    if (!names.isEmpty())
        variationBox.setSelectedId (juce::jlimit (0, names.size() - 1, state.song.variation) + 1,
                                    juce::dontSendNotification);
}

// Fills the controls from state.song. The setters pass dontSendNotification, so the controls'
// change handlers do not run as if the user had made an edit. Values outside a control's range are
// limited for display only, and the song keeps its own.
void RiffmillNativePanel::syncControlsFromSong()
{
    const auto& song = state.song;
    const auto genreIndex = libraryState.genreNames.indexOf (song.genre);
    // An unknown genre gives index -1, which is raised to 0 and shows the first item. The key box
    // below treats an unknown key the same way.
    genreBox.setSelectedId (juce::jmax (0, genreIndex) + 1, juce::dontSendNotification);
    refreshVariations();

    keyBox.setSelectedId (juce::jmax (0, noteNames.indexOf (song.key)) + 1, juce::dontSendNotification);
    songState.lastKey = song.key;
    modeBox.setSelectedId (song.mode == "minor" ? 2 : 1, juce::dontSendNotification);
    meterBox.setSelectedId (riffmill::meterItemForSong (song), juce::dontSendNotification);
    feelBox.setSelectedId (riffmill::feelItemForSwing (song.swing), juce::dontSendNotification);

    tempoSlider.setValue (song.bpm, juce::dontSendNotification);
    loosenessSlider.setValue (juce::jlimit (0, 100, song.looseness), juce::dontSendNotification);
    dynamicsSlider.setValue (juce::jlimit (0, 100, song.dynamics), juce::dontSendNotification);
    playerBox.setSelectedId (song.player == 1 ? 2 : 1, juce::dontSendNotification);
    fullVoicingsToggle.setToggleState (song.arranger, juce::dontSendNotification);

    // Both arrays are indexed by lane number, so their order has to match the band's lanes: pad is
    // 0 and drums is 5, the lane importDrumGroove refreshes. A new lane needs an entry in each, or
    // the loop reads past their ends.
    const bool solos[] = {song.soloPad,    song.soloBass,   song.soloPiano,
                          song.soloGuitar, song.soloMelody, song.soloDrums};
    const int levels[] = {song.lvlPad, song.lvlBass, song.lvlPiano, song.lvlGuitar, song.lvlMelody, song.lvlDrums};

    for (int lane = 0; lane < BandRig::numLanes; ++lane)
    {
        selectLanePattern (lane);
        soloButtons[lane]->setToggleState (solos[lane], juce::dontSendNotification);
        laneLevelSliders[lane]->setValue (juce::jlimit (0, 127, levels[lane]), juce::dontSendNotification);
        refreshLaneMuteLook (lane);
        refreshInstrumentButton (lane);
    }

    refreshAutoLaneLabels();
    syncMelodyMaker();
    refreshFeatureStrips();
    refreshFeatureWindows();
}

//==============================================================================
juce::StringArray RiffmillNativePanel::sectionRowNames() const
{
    juce::StringArray names;

    for (auto* row : sectionRows)
        names.add (row->section.id);

    return names;
}

juce::String RiffmillNativePanel::uniqueSectionName (const juce::String& name) const
{
    return riffmill::uniqueSectionName (sectionRowNames(), name);
}

juce::String RiffmillNativePanel::baseSectionName (const juce::String& name)
{
    return riffmill::baseSectionName (name);
}

void RiffmillNativePanel::addSection (const juce::String& name, const juce::Array<riffmill::Chord>& chords)
{
    recordUndoStep();

    riffmill::Section section;
    section.id = uniqueSectionName (name);
    section.chords = chords;

    // A section added without chords gets one default chord, so its row does not start out empty.
    if (section.chords.isEmpty())
        section.chords.add (riffmill::Chord());

    addSectionRow (section);

    refreshPartChooser();
    layoutSections();
    rePreviewIfPlaying();
}

RiffmillNativePanel::SectionRow& RiffmillNativePanel::addSectionRow (const riffmill::Section& section)
{
    const auto after = currentPartRow != nullptr ? sectionRows.indexOf (currentPartRow) : -1;
    // The new row goes right after the current part: with that at index 2, it is inserted at 3.
    // Without a current part, index -1 makes insert append it.
    auto* row = sectionRows.insert (after >= 0 ? after + 1 : -1, new SectionRow (*this, section));
    sectionsContent.addAndMakeVisible (row);
    return *row;
}

void RiffmillNativePanel::shiftKeyBox (int semitones)
{
    const auto position = juce::jmax (0, keyBox.getSelectedItemIndex());
    // Wraps round the twelve keys in both directions. Position 1 shifted by -3 gives -2, whose
    // remainder is still -2 in C++; adding 12 makes it 10, and the last % 12 brings positive
    // remainders back into range. The notification is synchronous, so the box's change handler has
    // run when this returns, just as for a choice by the user.
    keyBox.setSelectedItemIndex (((position + semitones) % 12 + 12) % 12, juce::sendNotificationSync);
}

// Stacks the rows from top to bottom and renumbers their bars, so it has to run after any change
// to the rows' number, order or height.
void RiffmillNativePanel::layoutSections()
{
    const auto width = juce::jmax (200, sectionsViewport.getWidth() - sectionsViewport.getScrollBarThickness());
    // Going through currentSong() makes the bar numbers follow the present row order and also
    // refreshes state.song. The result is indexed by row below, so it needs one entry for each
    // section.
    const auto infos = riffmill::sectionBarInfos (currentSong().sections);
    int y = 0;

    for (int i = 0; i < sectionRows.size(); ++i)
    {
        auto* row = sectionRows[i];
        row->setBarInfo (infos[(size_t)i].start, infos[(size_t)i].bars);
        const auto height = row->layoutRow (width, false);
        row->setBounds (0, y, width, height);
        // Leaves a gap of 8 pixels, in the middle of which dragRowTo puts its drop line.
        y += height + 8;
    }

    // Kept across the resize, which can move the view, so that an edit further down does not
    // scroll the list away from the user.
    const auto viewY = sectionsViewport.getViewPositionY();
    sectionsContent.setSize (width, juce::jmax (y, sectionsViewport.getHeight()));
    sectionsViewport.setViewPosition (0, viewY);
}

//==============================================================================
void RiffmillNativePanel::setCurrentPartRow (SectionRow* row)
{
    currentPartRow = row;
    // The name is stored beside the pointer because a rebuild deletes the rows; rebuildFromSong
    // finds the part again by this name.
    songState.currentPart = row != nullptr ? row->section.id : juce::String();
    refreshPartChooser();

    // The row that was current before has to lose its mark too, so all of them are repainted.
    for (auto* each : sectionRows)
        each->repaint();

    zell::callSlot (onLivePartChanged);
}

void RiffmillNativePanel::removeSectionRow (SectionRow& row)
{
    recordUndoStep();

    // The pointer and the stored name go before the row is deleted, so neither refers to a part
    // that no longer exists.
    if (currentPartRow == &row)
    {
        currentPartRow = nullptr;
        songState.currentPart = {};
    }

    // This deletes the row, so the reference passed in must not be used from here on, by the
    // caller either.
    sectionRows.removeObject (&row);
    refreshPartChooser();
    layoutSections();
    rePreviewIfPlaying();
}

void RiffmillNativePanel::duplicateSectionRow (SectionRow& row)
{
    const auto place = sectionRows.indexOf (&row);

    // Checked before the undo step, so a row that is not in the list leaves no empty step in the
    // history.
    if (place < 0)
        return;

    recordUndoStep();

    // The copy takes over everything in the section, patterns included, and differs only in its
    // name. It is placed right below its original, wherever the current part is.
    auto copy = row.section;
    copy.id = riffmill::duplicateSectionName (sectionRowNames(), row.section.id);
    auto* added = sectionRows.insert (place + 1, new SectionRow (*this, std::move (copy)));
    sectionsContent.addAndMakeVisible (added);

    refreshPartChooser();
    layoutSections();
    rePreviewIfPlaying();
}

void RiffmillNativePanel::beginRowDrag (SectionRow& row)
{
    draggedRow = &row;
}

void RiffmillNativePanel::dragRowTo (juce::Point<int> inContent)
{
    if (draggedRow == nullptr)
        return;

    // The rows keep their places during a drag, so their present bounds are what the pointer's
    // height is compared with. Only the drop line moves until endRowDrag.
    std::vector<juce::Range<int>> places;

    for (auto* row : sectionRows)
        places.push_back (juce::Range<int>::withStartAndLength (row->getY(), row->getHeight()));

    songState.rowDropIndex = riffmill::rowDropIndexFor (places, inContent.y);

    // An index equal to the row count means a drop after the last row, so the line is taken from
    // that row's bottom edge instead of from a following row.
    if (songState.rowDropIndex < sectionRows.size())
        sectionsContent.dropLineY = sectionRows[songState.rowDropIndex]->getY() - 4;
    else
        sectionsContent.dropLineY = sectionRows.isEmpty() ? 0 : sectionRows.getLast()->getBottom() + 4;

    sectionsContent.repaint();
}

void RiffmillNativePanel::endRowDrag()
{
    if (draggedRow != nullptr && songState.rowDropIndex >= 0)
    {
        const auto from = sectionRows.indexOf (draggedRow);
        // The drop index names a gap between rows and can equal the row count, while move() needs
        // the row's final position; rowMoveTarget turns one into the other.
        const auto target = riffmill::rowMoveTarget (from, songState.rowDropIndex, sectionRows.size());

        // A row dropped back where it came from moves nothing and asks for no new preview.
        if (from >= 0 && target != from)
        {
            sectionRows.move (from, target);
            rePreviewIfPlaying();
        }
    }

    // Also reached when nothing was moved. Setting the drop index back to -1 keeps a later press
    // without any dragging from reusing this drop; the layout then puts the rows in their new
    // order and renumbers their bars.
    draggedRow = nullptr;
    songState.rowDropIndex = -1;
    sectionsContent.dropLineY = -1;
    sectionsContent.repaint();
    refreshPartChooser();
    layoutSections();
}

//==============================================================================
bool RiffmillNativePanel::importDrumGroove (SectionRow& row, const juce::File& file)
{
    riffmill::DrumBar bar;
    juce::String unreadable;

    // On failure the section and the user's patterns are unchanged; the reader's own message is
    // shown if it gave one, otherwise the general one.
    if (!riffmill::readDrumBarFromMidi (file, bar, &unreadable))
    {
        zell::callSlot (showInfoAlert, "Import drum groove",
                        unreadable.isNotEmpty()
                            ? unreadable
                            : "No drums found in that MIDI file (its first bar has no GM drum notes).");
        return false;
    }

    // The groove is added, saved and listed for the drum lane before the section refers to it. The
    // section stores the name addDrumGroove returns, not the file's name.
    const auto name = riffmill::addDrumGroove (libraryState.user, bar, file.getFileNameWithoutExtension());
    saveUserDrumPatterns();
    refreshLanePatterns (5);

    row.section.lanePatterns.drums = name;
    row.updatePatternsButton();
    row.repaint();
    rePreviewIfPlaying();
    return true;
}

// Connects the sketch hooks, the buttons and the info alert to this panel. The hooks and click
// handlers capture a plain this, so they must not be called once the panel is gone. The section
// menu answers later, when the panel may have been deleted, so its callback holds a SafePointer
// instead.
void RiffmillNativePanel::wireSongState()
{
    // A song that replaces the shown one silences the band first; a sketch saved under a name or opened belongs
    // to the open project from then on.
    sketchHooks.onBeforeSongReplaced = [this] { zell::callSlot (onStopAllPlayback); };
    sketchHooks.onSketchChanged = [this] { zell::callSlot (onSketchJoinsProject); };
    sketchHooks.currentSong = [this] { return currentSong(); };
    sketchHooks.recordUndoStep = [this] { recordUndoStep(); };
    sketchHooks.rebuildFromSong = [this] { rebuildFromSong(); };
    sketchHooks.syncControlsFromSong = [this] { syncControlsFromSong(); };
    sketchHooks.layoutSections = [this] { layoutSections(); };
    sketchHooks.clearUndoHistory = [this] { clearUndoHistory(); };
    sketchHooks.sectionRowCount = [this] { return sectionRows.size(); };
    sketchHooks.sectionRowName = [this] (int row)
    { return juce::isPositiveAndBelow (row, sectionRows.size()) ? sectionRows[row]->section.id : juce::String(); };
    sketchHooks.setSectionRowChords = [this] (int row, const juce::Array<riffmill::Chord>& chords)
    {
        // An index outside the rows gives a null pointer here, so chords for a row that does not
        // exist are ignored.
        if (auto* target = sectionRows[row])
        {
            target->section.chords = chords;
            target->rebuildChords();
        }
    };

    undoButton.onClick = [this] { undo(); };
    redoButton.onClick = [this] { redo(); };

    addSectionButton.onClick = [this]
    {
        juce::PopupMenu menu;
        const juce::StringArray names{"Intro", "Verse", "Pre-Chorus", "Chorus", "Bridge", "Outro"};

        // Ids start at 1 because 0 reports a menu closed without a choice. The names take 1 to 6
        // and the custom entry 100, so choosing 4 adds names[3], "Chorus".
        for (int i = 0; i < names.size(); ++i)
            menu.addItem (i + 1, names[i]);

        menu.addSeparator();
        menu.addItem (100, "Custom section");
        showToolbarMenu (menu, addSectionButton,
                         [safe = juce::Component::SafePointer<RiffmillNativePanel> (this), names] (int chosen)
                         {
                             if (safe == nullptr || chosen == 0)
                                 return;

                             safe->addSection (chosen == 100 ? juce::String ("Section") : names[chosen - 1]);
                         });
    };

    // The box is shown asynchronously, so code that calls this slot carries on before the user has
    // pressed OK.
    showInfoAlert = [this] (const juce::String& title, const juce::String& message)
    { juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::InfoIcon, title, message, "OK", this); };
}
