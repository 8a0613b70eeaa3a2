/*
 * Carries chords between the chord track and a clipboard of its own, typed text, MIDI notes and a
 * chart. Positions are handled in beats and become times through the tempo sequence when clips are
 * made. Commands that put chords on the track also show the lane, lay it out at once, ask for the
 * async refresh and call onTracksChanged. The menu and the paste window answer later, so their
 * callbacks check what still exists before acting. A command with nothing to work on says so in a
 * toast or simply returns.
 */
#include "timeline/TimelinePanel.h"

#include "app/FocusDialogField.h"
#include "app/Toast.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/ChordClip.h"
#include "engine/model/ChordTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/MidiClip.h"
#include "engine/playback/TransportControl.h"
#include "platform/CallSlot.h"
#include "timeline/ChordChart.h"
#include "timeline/ChordLaneMenu.h"
#include "timeline/ChordTrackEdits.h"
#include "timeline/TimelineDrawing.h"
#include "timeline/TimelineGeometry.h"

#include <algorithm>

// The chord track's commands: the chord selection and clipboard, chord text onto the track, and the chords out as
// MIDI, as text and as a chart for Riffmill; the lane's menu, presses and double-click. None opens an undo
// transaction: the edit's idle undo boundary makes each command one step of its own.

namespace
{
constexpr int toastHoldMs = 2200;

void say (const juce::String& text)
{
    zell::Toast::showOnHost (text, toastHoldMs);
}

constexpr const char* pasteChordsMessage =
    "Paste a chord progression, e.g.  | C | Am | F  G | C |\n"
    "Bars split by  |  ; two or more chords in a bar share it (2 = halves, 3 = thirds, 4 = quarters).\n"
    "This REPLACES the chords on the chord track.";

/** The "chords" editor at 420 x 90 where the window put it, the window grown to hold it. */
void fitChordTextEditor (juce::AlertWindow& window, juce::TextEditor& editor)
{
    const auto old = editor.getBounds();
    // An editor 30 high at x = 20 gives grow = 60: what lies below it moves down by 60, the window
    // becomes 60 taller and at least 460 wide, which leaves the same margin of 20 on both sides.
    const auto grow = 90 - old.getHeight();

    for (auto* child : window.getChildren())
        if (child != &editor && child->getY() >= old.getBottom())
            child->setTopLeftPosition (child->getX(), child->getY() + grow);

    window.setSize (juce::jmax (window.getWidth(), old.getX() * 2 + 420), window.getHeight() + grow);
    editor.setBounds (old.getX(), old.getY(), 420, 90);
}
} // namespace

//==============================================================================
bool TimelinePanel::isChordSelected (const engine::Clip* clip) const
{
    // The selection is compared with the live chords only: an entry whose clip left the edit matches nothing.
    const auto chosen = getSelectedChordClips();
    // A null clip is never selected, so the lane menu can ask this for a press beside the chords
    // too.
    return clip != nullptr && std::any_of (chosen.begin(), chosen.end(), [clip] (auto* c) { return c == clip; });
}

void TimelinePanel::copySelectedChords()
{
    auto* track = edit != nullptr ? edit->getChordTrack() : nullptr;

    if (track == nullptr || getSelectedChordClips().isEmpty())
        return say (zell::selectChordsFirstMessage);

    const auto& tempo = edit->tempoSequence;
    std::vector<zell::CopiedChord> copied;

    // Walks the track rather than the selection, so the chords are gathered in the track's clip
    // order and not in the order they were picked.
    for (auto* clip : track->getClips())
        if (auto* chord = dynamic_cast<engine::ChordClip*> (clip); chord != nullptr && isChordSelected (chord))
        {
            // Stored in beats so that a paste elsewhere keeps the musical length: 2 seconds at 120
            // bpm in 4/4 are 4 beats, which take 4 seconds where the tempo is 60.
            const auto time = chord->getPosition().time;
            copied.push_back ({zell::chordClipName (*chord), tempo.toBeats (time.start), tempo.toBeats (time.end)});
        }

    // Returns before the clipboard is assigned, so a copy that finds nothing keeps the chords
    // copied earlier.
    if (copied.empty())
        return say (zell::selectChordsFirstMessage);

    chordClipboard = zell::chordClipboardOf (std::move (copied));
    say (zell::copiedChordsMessage ((int)chordClipboard.size()));
}

void TimelinePanel::pasteChordsAtPlayhead()
{
    if (edit == nullptr || chordClipboard.empty())
        return say (zell::copyChordsFirstMessage);

    auto& track = edit->ensureChordTrack();
    const auto& tempo = edit->tempoSequence;
    const auto playheadBeat = tempo.toBeats (edit->getTransport().getPosition());
    juce::Array<engine::Clip*> pasted;

    // Existing chords stay where they are; the new ones may overlap them.
    for (const auto& entry : chordClipboard)
    {
        // Offsets count from the playhead and keep the chords' spacing: with the playhead at beat
        // 8, offsets 0 and 4 land on beats 8 and 12.
        const auto beat = playheadBeat + entry.beatOffset;
        // The length is raised to the shortest allowed, so an entry of no length still gives a
        // clip. Start and end are turned into times separately, which keeps the length in beats
        // right across a tempo change.
        const auto end = beat + juce::jmax (entry.lengthBeats, zell::shortestChordBeats);
        const auto clip = track.insertNewClip (engine::ClipType::chord, entry.name,
                                               {tempo.toTime (beat), tempo.toTime (end)});

        if (auto* chord = dynamic_cast<engine::ChordClip*> (clip.get()))
        {
            zell::setChordClipName (*chord, entry.name);
            pasted.add (chord);
        }
    }

    // The pasted chords replace the selection, so the next command for selected chords acts on
    // them and not on the ones they were copied from.
    setChordSelection (pasted);
    showChordLane = true;
    refreshAsync();
    layOutAndRepaint();
    zell::callSlot (onTracksChanged);
    say (zell::pastedChordsMessage ((int)chordClipboard.size()));
}

//==============================================================================
void TimelinePanel::pasteChordsToChordTrack()
{
    if (edit == nullptr)
        return;

    auto* window = new juce::AlertWindow ("Paste chords", pasteChordsMessage, juce::MessageBoxIconType::NoIcon);
    window->addTextEditor ("chords", {}, {});

    if (auto* editor = window->getTextEditor ("chords"))
    {
        editor->setMultiLine (true, true);
        // Return starts no new line here, which leaves the key to the Paste button; pasted text
        // may still hold several lines.
        editor->setReturnKeyStartsNewLine (false);
        editor->setFont (juce::Font (18.0f));
        editor->setColour (juce::TextEditor::backgroundColourId, juce::Colour (0xfff2f2f4));
        editor->setColour (juce::TextEditor::textColourId, juce::Colours::black);
        editor->setColour (juce::TextEditor::outlineColourId, juce::Colour (0xff888c96));
        editor->setColour (juce::CaretComponent::caretColourId, juce::Colour (0xff12b48f));
        editor->applyColourToAllText (juce::Colours::black);
    }

    window->addButton ("Paste", 1, juce::KeyPress (juce::KeyPress::returnKey));
    window->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));

    if (auto* editor = window->getTextEditor ("chords"))
        fitChordTextEditor (*window, *editor);

    juce::Component::SafePointer<TimelinePanel> safeThis (this);
    // The window is not deleted on dismissal by the modal manager, because the last argument is
    // false; the callback below owns it instead.
    window->enterModalState (true,
                             juce::ModalCallbackFunction::create (
                                 [safeThis, window] (int result)
                                 {
                                     // Takes ownership first, so the window is freed at the end of
                                     // the callback even when the panel is gone. The text is
                                     // copied out while the window still exists.
                                     std::unique_ptr<juce::AlertWindow> owned (window);
                                     const auto text = window->getTextEditorContents ("chords");

                                     if (safeThis != nullptr)
                                         safeThis->pasteChordTextAnswered (result, text);
                                 }),
                             false);

    // Once the window is on screen: focus given before it maps is lost.
    juce::MessageManager::callAsync (
        [shown = juce::Component::SafePointer<juce::AlertWindow> (window)]
        {
            // The window may have been answered and deleted before this message runs.
            if (shown != nullptr)
                zell_focusDialogField (*shown, "chords");
        });
}

void TimelinePanel::pasteChordTextAnswered (int result, const juce::String& typed)
{
    const auto text = typed.trim();

    // 1 is the Paste button's result; Cancel gives 0. Text of nothing but spaces closes the window
    // without a message.
    if (result != 1 || text.isEmpty() || edit == nullptr)
        return;

    // The song model counts whole beats per bar: 7/8 (3.5 quarter notes) is laid out as 4, 5/8 as 2.
    const auto beatsPerBar = zell::chordTextBeatsPerBar (zell::beatsPerBarInQuarters (edit->tempoSequence));
    const auto chords = zell::chordListFromText (text, beatsPerBar);
    // A result that is not an array counts as no chords, so the chord track is left untouched when
    // the text could not be read.
    const auto count = chords.getArray() != nullptr ? chords.getArray()->size() : 0;

    if (count == 0)
        return say ("No chords recognised in that text.");

    placeChordsOnChordTrack (chords);
    say ("Pasted " + juce::String (count) + " chords onto the chord track.");
}

void TimelinePanel::placeChordsOnChordTrack (const juce::var& chords)
{
    if (edit == nullptr || chords.getArray() == nullptr || chords.getArray()->isEmpty())
        return;

    // Emptied first, so the selection does not hold on to chords that are about to be replaced.
    setChordSelection ({});
    zell::placeChordsOnChordTrack (*edit, chords);
    showChordLane = true;
    refreshAsync();
    layOutAndRepaint();
    zell::callSlot (onTracksChanged);
}

//==============================================================================
void TimelinePanel::chordsToMidiTrack()
{
    if (edit == nullptr)
        return;

    const auto& tempo = edit->tempoSequence;
    const auto chords = zell::listChordTrackChords (edit->getChordTrack(), tempo);

    if (chords.empty())
        return say ("No chords on the chord track.");

    const auto tracks = edit->getAudioTracks();
    auto* last = tracks.isEmpty() ? nullptr : tracks.getLast();
    // The new track goes after the last audio track and under the same parent, so if that track
    // sits in a folder the new one joins it there. With no audio tracks, both parts of the insert
    // point are null.
    auto track = edit->insertNewAudioTrack ({last != nullptr ? last->getParentTrack() : nullptr, last});

    if (track == nullptr)
        return;

    track->setName ("Chords (MIDI)");
    // One clip covers the span from the first chord's start to the last one's end, which relies on
    // the list being in time order. The list is not empty here, so front and back are valid.
    auto clip = track->insertMIDIClip ({tempo.toTime (chords.front().startBeat), tempo.toTime (chords.back().endBeat)});

    if (clip == nullptr)
        return;

    // Handed to chordNotesOf by reference and read again for the toast, so the message reports
    // that function's count.
    int written = 0;
    auto& undo = edit->getUndoManager();

    // Notes in a clip are placed from the clip's start, so its start beat is passed along: in a
    // clip that starts at beat 8, a chord at beat 12 has its notes at beat 4. The start is read
    // back from the clip that was really made.
    for (const auto& note : zell::chordNotesOf (chords, tempo.toBeats (clip->getPosition().time.start), written))
        clip->getSequence().addNote (note.pitch, note.startBeat, note.lengthBeats, zell::chordNoteVelocity, 0, &undo);

    // The new track becomes the selected one, ready for the instrument the message asks for.
    selectTracks ({track.get()});
    refreshAsync();
    zell::callSlot (onTracksChanged);
    say ("Chords -> MIDI on a new track (" + juce::String (written) + " chords). Add a guitar/piano VSTi to it.");
}

void TimelinePanel::copyChordTrackToClipboard()
{
    if (edit == nullptr)
        return;

    const auto chords = zell::listChordTrackChords (edit->getChordTrack(), edit->tempoSequence);

    if (chords.empty())
        return say ("No chords on the chord track.");

    // This is the system clipboard, as plain text; chordClipboard, which the paste at the playhead
    // uses, stays as it was.
    juce::SystemClipboard::copyTextToClipboard (zell::chordNamesAsText (chords));
    say ("Copied " + juce::String ((int)chords.size()) + " chords to the clipboard.");
}

void TimelinePanel::sendChordsToRiffmill()
{
    // With no receiver connected the command does nothing and shows no message.
    if (edit == nullptr || onSendToRiffmill == nullptr)
        return;

    juce::StringArray names, lines;

    if (!collectSectionsAndChords (names, lines, -1.0, -1.0))
        return say ("No chords on the chord track to send.");

    int beatsPerBar = 4;
    bool compound = false;
    meterForRiffmill (beatsPerBar, compound);
    const auto& tempo = edit->tempoSequence;
    // Only the first tempo is sent, so later tempo changes do not reach the receiver; an edit
    // without tempos counts as 120 bpm.
    const auto bpm = tempo.getNumTempos() > 0 ? tempo.getTempo (0)->getBpm() : 120.0;
    onSendToRiffmill (names, lines, zell::riffmillTempoOf (bpm), beatsPerBar, compound);
}

void TimelinePanel::meterForRiffmill (int& beatsPerBar, bool& compound) const
{
    // Like the tempo, the meter comes from the first time signature alone. Without an edit or a
    // signature, the default values of the meter struct are used.
    const auto* first = edit != nullptr && edit->tempoSequence.getNumTimeSigs() > 0
                            ? edit->tempoSequence.getTimeSig (0)
                            : nullptr;
    const auto meter = first != nullptr ? zell::riffmillMeterOf (first->getNumerator(), first->getDenominator())
                                        : zell::RiffmillMeter{};
    beatsPerBar = meter.beatsPerBar;
    compound = meter.compound;
}

bool TimelinePanel::collectSectionsAndChords (juce::StringArray& sectionNames, juce::StringArray& chordLines,
                                              double fromBeat, double toBeat) const
{
    // Cleared before the checks, so a caller that passes used arrays gets no old entries back when
    // there is no chord track.
    sectionNames.clear();
    chordLines.clear();

    if (edit == nullptr || edit->getChordTrack() == nullptr)
        return false;

    const auto chart = zell::chordChartOfEdit (*edit, fromBeat, toBeat);
    sectionNames = chart.sectionNames;
    chordLines = chart.chordLines;
    // Success is judged by the section names: a chart without sections is reported as having
    // nothing to send.
    return !sectionNames.isEmpty();
}

//==============================================================================
void TimelinePanel::showChordLaneMenu (engine::ChordClip* clicked, juce::Point<int> screenPosition)
{
    if (edit == nullptr || edit->getChordTrack() == nullptr)
        return;

    zell::ChordLaneMenuState state;
    state.onChord = clicked != nullptr;
    state.clickedSelected = isChordSelected (clicked);
    // Counted before the selection can change below, because whether the menu is for one chord or
    // for several depends on it.
    state.selectedCount = getSelectedChordClips().size();
    state.clipboardCount = (int)chordClipboard.size();

    // On a chord outside a selection of several, the chord alone becomes the selection.
    if (clicked != nullptr && !zell::chordLaneMenuIsForSelection (state))
    {
        // The state is corrected along with the selection, since the menu is built from the state.
        // With three chords selected and a press on a fourth, the count goes from 3 to 1 and the
        // menu is made for that one chord.
        setChordSelection ({clicked});
        state.selectedCount = 1;
        state.clickedSelected = true;
    }

    const juce::Component::SafePointer<TimelinePanel> safeThis (this);
    // Keeps the clip object alive while the menu is open, even if the chord is deleted meanwhile;
    // it is null when no chord was pressed.
    const engine::Clip::Ptr held (clicked);
    // Used only for comparison and never dereferenced, so it does no harm if that edit has gone by
    // the time the menu is answered.
    auto* const askedEdit = edit;

    zell::toPopupMenu (zell::chordLaneMenu (state))
        .showMenuAsync (juce::PopupMenu::Options().withTargetScreenArea ({screenPosition.x, screenPosition.y, 1, 1}),
                        [safeThis, held, askedEdit, screenPosition] (int id)
                        {
                            // An id of 0 means the menu was closed without a choice. A choice made
                            // for another edit than the one now shown is dropped.
                            if (safeThis == nullptr || id == 0 || safeThis->edit != askedEdit)
                                return;

                            auto* chord = dynamic_cast<engine::ChordClip*> (held.get());

                            // A chord that left the edit while the menu was open is no longer there to change.
                            if (chord != nullptr && !chord->isPartOfEdit())
                                chord = nullptr;

                            safeThis->chooseFromChordLaneMenu (id, chord, screenPosition);
                        });
}

// The chord is null when the press was beside the chords or the chord has since left the edit;
// changing and deleting it then do nothing. The other commands work without it and check for
// themselves what they need.
void TimelinePanel::chooseFromChordLaneMenu (int id, engine::ChordClip* clicked, juce::Point<int> screenPosition)
{
    switch (id)
    {
    case zell::chordChangeId:
        if (clicked != nullptr)
            editChordName (*clicked, screenPosition);
        break;
    case zell::chordDeleteId:
        if (clicked != nullptr)
            deleteChord (*clicked);
        break;
    case zell::chordsSendToRiffmillId: sendChordsToRiffmill(); break;
    case zell::chordsToMidiId: chordsToMidiTrack(); break;
    case zell::chordsCopyAsTextId: copyChordTrackToClipboard(); break;
    case zell::chordsDeleteSelectedId: deleteSelectedChords(); break;
    case zell::chordsPasteTextId: pasteChordsToChordTrack(); break;
    case zell::chordsCopySelectedId: copySelectedChords(); break;
    case zell::chordsPasteAtPlayheadId: pasteChordsAtPlayhead(); break;
    default: break;
    }
}

