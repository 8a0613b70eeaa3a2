/*
 * Runs a section row's chord popup, context menu, chord dragging and drum fill import. editChord
 * opens the popup and gives it callbacks that outlive the call, so they hold safe pointers and an
 * index and look the chord up again when they run. The popup's edits push an undo state, change
 * the section's chord list, rebuild the row's buttons and refresh a running preview. Moving to a
 * neighbouring chord closes the popup and opens a new one from a later message. Where a change can
 * alter the number or order of chords, the part chooser and section layout are refreshed too.
 */
#include "app/RiffmillLookAndFeel.h"
#include "platform/CallSlot.h"
#include "riffmill/engine/PatternCatalogue.h"
#include "riffmill/model/SongJson.h"
#include "riffmill/ui/ChordButton.h"
#include "riffmill/ui/ChordButtonRules.h"
#include "riffmill/ui/ChordEditor.h"
#include "riffmill/ui/RiffmillNativePanel.h"
#include "riffmill/ui/SectionRow.h"

namespace
{
using RowPointer = juce::Component::SafePointer<RiffmillNativePanel::SectionRow>;

/** The chord at an index of a row that may be gone. */
riffmill::Chord* chordAt (const RowPointer& row, int index)
{
    // The index was captured earlier and the list may have shrunk since, so it is checked against
    // the present size: with 4 chords, 0 to 3 pass while -1 and 4 give null.
    if (row == nullptr || !juce::isPositiveAndBelow (index, row->section.chords.size()))
        return nullptr;

    // This points into the array's own storage and holds only until chords are added, removed or
    // moved, so it must not be kept across such a change.
    return &row->section.chords.getReference (index);
}

/** The snapshot an opening of the chord editor takes, pushed at its first change. */
struct OpeningSnapshot
{
    juce::var song;
    // Set by the first push, so several edits made in one popup come back with a single Undo.
    bool pushed = false;
};
} // namespace

//==============================================================================
RiffmillNativePanel::ChordEditor* RiffmillNativePanel::getOpenChordEditor() const noexcept
{
    return openChordEditor.getComponent();
}

// May be called with nothing open, and from the editor's own callbacks: the box is only hidden
// here and deleted later, so a callback that is still running keeps its captures.
void RiffmillNativePanel::closeChordEditor()
{
    if (auto* box = dynamic_cast<juce::CallOutBox*> (chordEditorCallOut.getComponent()))
    {
        // Ended and hidden at once, the box takes no more input; the framework frees it with its editor later.
        box->exitModalState (0);
        box->setVisible (false);
    }

    chordEditorCallOut = nullptr;
    openChordEditor = nullptr;
}

// Opens the popup beside the anchor, or beside the row if there is none. The neighbour flags,
// pattern names and undo snapshot are fixed at this moment, while the chord itself is fetched anew
// through the lambda.
void RiffmillNativePanel::editChord (SectionRow& row, int index, juce::Component* anchor)
{
    if (!juce::isPositiveAndBelow (index, row.section.chords.size()))
        return;

    // A button with this flag set opens nothing and only clears the editing marks. stepChordEditor
    // resets the flag first, or its reopening would end here.
    if (auto* button = dynamic_cast<ChordButton*> (anchor); button != nullptr && button->releasedWithoutPress)
    {
        songState.editingChordRow = songState.editingChordIndex = -1;
        return;
    }

    closeChordEditor();
    songState.editingChordRow = sectionRows.indexOf (&row);
    songState.editingChordIndex = index;

    const auto song = currentSong();
    juce::StringArray sectionPatterns;

    // The editor receives these as a plain list without lane names, so the order piano, guitar,
    // drums carries the meaning.
    for (const auto* lane : {"piano", "guitar", "drums"})
        sectionPatterns.add (riffmill::styleLanePattern (song, row.section.id, lane));

    const auto count = row.section.chords.size();
    const RowPointer safeRow (&row);
    const juce::Component::SafePointer<RiffmillNativePanel> safePanel (this);

    auto editor =
        std::make_unique<ChordEditor> ([safeRow, index] { return chordAt (safeRow, index); }, noteNames, qualityChoices,
                                       song.key, song.mode, sectionPatterns, index < count - 1);

    // The box is launched without a parent, so the editor cannot inherit a look from the panel and
    // needs one of its own.
    if (dynamic_cast<RiffmillLookAndFeel*> (&editor->getLookAndFeel()) == nullptr)
        editor->setLookAndFeel (&riffmill::lookAndFeel());

    // Shared because the lambdas are copied into several callbacks; a flag held by value would be
    // a separate copy in each, and one popup could push several undo states.
    const auto opening = std::make_shared<OpeningSnapshot>();
    opening->song = riffmill::songToVar (song);

    const auto pushOnce = [safePanel, opening]
    {
        if (safePanel != nullptr && !opening->pushed)
        {
            opening->pushed = true;
            safePanel->pushUndoState (opening->song);
            // As for every other edit: a scratch sketch worked on only here is asked about before it is replaced.
            safePanel->noteSketchEdited();
        }
    };

    const auto rePreview = [safePanel]
    {
        if (safePanel != nullptr &&
            (safePanel->previewState.playing || zell::askSlot (safePanel->isSongModePlaying, false)))
            zell::callSlot (safePanel->sketchHooks.scheduleRePreview);
    };

    // For edits that change how many chords the row has. It uses the panel without a check, so a
    // caller must have tested safePanel first.
    const auto relayout = [safePanel, rePreview]
    {
        safePanel->refreshPartChooser();
        safePanel->layoutSections();
        rePreview();
    };

    editor->onChange = [safeRow, pushOnce, rePreview]
    {
        if (safeRow == nullptr)
            return;

        pushOnce();
        safeRow->rebuildChords();
        rePreview();
    };

    editor->onUsePatternsToEnd = [safeRow, index, pushOnce, rePreview]
    {
        const auto* chord = chordAt (safeRow, index);

        if (chord == nullptr)
            return;

        pushOnce();
        const auto own = *chord;
        auto& chords = safeRow->section.chords;

        // Only the three pattern fields are copied; the chords themselves stay. With 5 chords and
        // index 2, chords 3 and 4 take the patterns.
        for (int i = index + 1; i < chords.size(); ++i)
        {
            auto& later = chords.getReference (i);
            later.pianoPat = own.pianoPat;
            later.guitarPat = own.guitarPat;
            later.drumsPat = own.drumsPat;
        }

        safeRow->rebuildChords();
        rePreview();
    };

    editor->onDeleteChord = [safePanel, safeRow, index, pushOnce, relayout]
    {
        if (safePanel == nullptr || safeRow == nullptr)
            return;

        pushOnce();

        if (chordAt (safeRow, index) != nullptr)
            safeRow->section.chords.remove (index);

        safeRow->rebuildChords();
        relayout();
        // After the removal the captured index means the following chord, or none, so this editor
        // cannot stay open.
        safePanel->closeChordEditor();
    };

    editor->onStartSectionHere = [safePanel, safeRow, index, rePreview]
    {
        if (safePanel == nullptr)
            return;

        auto& panel = *safePanel;
        const auto place = panel.sectionRows.indexOf (safeRow.getComponent());

        // Index 0 is refused because the old section would be left without chords. A row that is
        // gone or no longer listed gives place -1 and is refused as well.
        if (index > 0 && place >= 0 && chordAt (safeRow, index) != nullptr)
        {
            // The split takes its own undo step instead of pushOnce, so Undo takes it back apart
            // from earlier edits in the same popup.
            panel.recordUndoStep();

            auto& old = safeRow->section;
            riffmill::Section split;
            split.id = panel.uniqueSectionName ("Section");
            split.repeats = old.repeats;
            split.bpm = old.bpm;
            split.beatsPerBar = old.beatsPerBar;
            split.compound = old.compound;
            split.cutTime = old.cutTime;
            split.lanePatterns = old.lanePatterns;

            for (int i = index; i < old.chords.size(); ++i)
                split.chords.add (old.chords[i]);

            // Cut only after the tail has been copied. With 6 chords and index 4, the old section
            // keeps 0 to 3 and the new one holds the former 4 and 5.
            old.chords.removeRange (index, old.chords.size() - index);
            safeRow->rebuildChords();

            auto* added = panel.sectionRows.insert (place + 1, new SectionRow (panel, std::move (split)));
            panel.sectionsContent.addAndMakeVisible (added);

            panel.refreshPartChooser();
            panel.layoutSections();
            rePreview();
        }

        panel.closeChordEditor();
    };

    editor->onPrevious = [safePanel, safeRow, index]
    {
        if (safePanel != nullptr)
            safePanel->stepChordEditor (safeRow.getComponent(), index - 1);
    };

    editor->onNext = [safePanel, safeRow, index, pushOnce, relayout]
    {
        const auto* chord = chordAt (safeRow, index);

        if (safePanel == nullptr || chord == nullptr)
            return;

        // The size is read again rather than taken from the opening. On the last of 4 chords,
        // index 3, a fifth is appended and the step below goes to index 4.
        if (index == safeRow->section.chords.size() - 1)
        {
            pushOnce();

            // Taken by value: adding to the list may move the chord it copies.
            auto next = *chord;
            next.fill = false;
            next.fillName = {};
            next.punch = 0;
            safeRow->section.chords.add (next);

            safeRow->rebuildChords();
            relayout();
        }

        safePanel->stepChordEditor (safeRow.getComponent(), index + 1);
    };

    editor->setNavigation (index > 0, index == count - 1);
    // Taken before the move below, which hands the editor to the box and leaves this unique_ptr
    // empty.
    openChordEditor = editor.get();

    const auto area = anchor != nullptr ? anchor->getScreenBounds() : row.getScreenBounds();
    chordEditorCallOut = &juce::CallOutBox::launchAsynchronously (std::move (editor), area, nullptr);
}

// Called from the editor's own buttons, so the new popup opens from a later message, after that
// callback has returned. Row and index are checked again then, because both may have changed in
// between.
void RiffmillNativePanel::stepChordEditor (SectionRow* row, int index)
{
    closeChordEditor();

    juce::MessageManager::callAsync (
        [safePanel = juce::Component::SafePointer<RiffmillNativePanel> (this), safeRow = RowPointer (row), index]
        {
            if (safePanel == nullptr || safeRow == nullptr || !safePanel->sectionRows.contains (safeRow.getComponent()))
                return;

            auto& buttons = safeRow->chordButtons;

            // The cast turns -1 into a very large number, so one comparison refuses an index
            // before the first button as well as one past the last.
            if ((unsigned)index >= (unsigned)buttons.size())
                return;

            buttons[index]->releasedWithoutPress = false;
            safePanel->editChord (*safeRow, index, buttons[index]);
        });
}

//==============================================================================
void RiffmillNativePanel::chordContextMenu (SectionRow& row, int chordIndex)
{
    if (!juce::isPositiveAndBelow (chordIndex, row.section.chords.size()))
        return;

    closeChordEditor();

    juce::PopupMenu menu;
    const auto last = chordIndex == row.section.chords.size() - 1;

    for (const auto& item : riffmill::chordMenuItems (songState.chordClipboard.size(), last))
    {
        // Id 0 marks a separator here, and it is also what the menu reports when it is dismissed,
        // so no real item may use it.
        if (item.id == 0)
            menu.addSeparator();
        else
            menu.addItem (item.id, item.text, item.enabled);
    }

    auto options = juce::PopupMenu::Options();

    if (juce::isPositiveAndBelow (chordIndex, row.chordButtons.size()))
        options = options.withTargetComponent (row.chordButtons[chordIndex]);

    menu.showMenuAsync (options,
                        [safePanel = juce::Component::SafePointer<RiffmillNativePanel> (this),
                         safeRow = RowPointer (&row), chordIndex] (int chosen)
                        {
                            if (safePanel != nullptr)
                                safePanel->chordMenuChosen (safeRow, chordIndex, chosen);
                        });
}

void RiffmillNativePanel::chordMenuChosen (juce::Component::SafePointer<SectionRow> row, int chordIndex, int itemId)
{
    if (itemId == 0 || row == nullptr || !sectionRows.contains (row.getComponent()) ||
        chordAt (row, chordIndex) == nullptr)
        return;

    if (!riffmill::applyChordMenuItem (row->section.chords, songState.chordClipboard, chordIndex, itemId,
                                       [this] { recordUndoStep(); }))
        return;

    row->rebuildChords();
    refreshPartChooser();
    layoutSections();
    rePreviewIfPlaying();
}

//==============================================================================
void RiffmillNativePanel::beginChordDrag (SectionRow& row, int chordIndex)
{
    songState.chordDragRow = sectionRows.indexOf (&row);
    songState.chordDragIndex = chordIndex;
}

void RiffmillNativePanel::dragChordTo (SectionRow& row, juce::Point<int> inRow)
{
    std::vector<juce::Point<int>> centres;

    for (auto* button : row.chordButtons)
        centres.push_back (button->getBounds().getCentre());

    row.chordDropIndex = riffmill::chordDropIndexFor (centres, inRow);
    row.repaint();
}

void RiffmillNativePanel::endChordDrag (SectionRow& row)
{
    const auto from = songState.chordDragIndex, dropIndex = row.chordDropIndex;
    auto& chords = row.section.chords;

    // A start row of -1 yields null from the array, so a release without a drag, or one begun in
    // another row, moves nothing.
    if (sectionRows[songState.chordDragRow] == &row && from >= 0 && dropIndex >= 0 && from < chords.size())
    {
        const auto target = riffmill::rowMoveTarget (from, dropIndex, chords.size());

        if (target != from)
        {
            chords.move (from, target);
            // The drag state is cleared before the rebuild and layout, so nothing they call sees a
            // drag still running.
            row.chordDropIndex = -1;
            songState.chordDragRow = songState.chordDragIndex = -1;

            // The rebuild deletes the button whose release brought us here; nothing of it is touched after.
            row.rebuildChords();
            refreshPartChooser();
            layoutSections();
            rePreviewIfPlaying();
        }
    }

    row.chordDropIndex = -1;
    row.repaint();
    songState.chordDragRow = songState.chordDragIndex = -1;
}

//==============================================================================
bool RiffmillNativePanel::importChordFill (SectionRow& row, int chordIndex, const juce::File& file)
{
    juce::String unreadable;
    auto fill = riffmill::readFillFromMidi (file, &unreadable);

    // Two failures meet here: a file that could not be read, which fills the message, and one that
    // was read but holds no fill, which leaves it empty and gets the general text.
    if (!fill.has_value())
    {
        zell::callSlot (showInfoAlert, "Import drum fill",
                        unreadable.isNotEmpty()
                            ? unreadable
                            : "No fill drums (snare / toms / crash) found in that MIDI file's first bar.");

        return false;
    }

    const auto name = riffmill::freeFillName (libraryState.user, file.getFileNameWithoutExtension());

    // The chord names the fill only once it is in the library: a failed write leaves the chord as it was.
    if (storeUserFillPattern (name, fill->snare, fill->tomHi, fill->tomMid, fill->tomLo, fill->crash, fill->sideStick,
                              fill->crashBell)
            .failed())
        return false;

    if (auto* chord = chordAt (RowPointer (&row), chordIndex))
    {
        chord->fill = true;
        chord->fillName = name;
    }

    rePreviewIfPlaying();
    row.rebuildChords();
    return true;
}
