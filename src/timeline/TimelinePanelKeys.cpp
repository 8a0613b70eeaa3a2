/*
 * Adds key changes on the key lane, changes them through a picker, and offers to move chords and
 * MIDI notes along. A press on an empty bar inserts a key and opens an undo step that stays held
 * until keyPickerAnswer gets its result; keyPicked then fills in the key or takes the insertion
 * back. When the root moves within the same mode, offerToMoveChordsForKeyChange asks what should
 * follow, in a step of its own. The menus and windows answer later, so each answer first checks
 * that the panel, edit and key still belong together.
 */
#include "timeline/TimelinePanel.h"

#include "app/NotAvailable.h"
#include "app/Toast.h"
#include "engine/model/Edit.h"
#include "timeline/KeyChanges.h"
#include "timeline/KeyNames.h"
#include "timeline/TimelineDrawing.h"

namespace
{
constexpr int keyHitWidth = 42; // two pixels wider than the drawn box
constexpr int toastHoldMs = 2200;
// Names the step and also identifies it: keyPicked compares the current transaction's name with
// this before undoing it.
const juce::String addKeyChangeStep{"Add key change"};

/** Whether a held key change still belongs to the edit the panel is bound to. */
bool isKeyOf (const engine::Edit* edit, const engine::PitchSetting& key)
{
    return edit != nullptr && edit->pitchSequence.indexOf (key) >= 0;
}
} // namespace

// The bar number counts from one and getBarStartTime from zero, so bar 5 asks for index 4. Without
// an edit there are no bars, and the time is just kept from going below zero.
double TimelinePanel::snapToNearestBar (double seconds) const
{
    if (edit == nullptr)
        return juce::jmax (0.0, seconds);

    const auto& tempo = edit->tempoSequence;
    return tempo.getBarStartTime (zell::nearestBarNumber (tempo, seconds) - 1);
}

engine::PitchSetting* TimelinePanel::findKeyChangeAt (int x, int y) const
{
    if (edit == nullptr || !isInKeyLane (y))
        return nullptr;

    const auto geometry = getGeometry();
    const auto& keys = edit->pitchSequence;

    // Runs from the last key to the first, so the later one wins where boxes overlap. With keys at
    // x 100 and 130, a press at 135 lies in both (100 to 142 and 130 to 172) and gets the key at
    // 130.
    for (int i = keys.getNumPitches(); --i >= 0;)
    {
        auto* key = keys.getPitch (i);
        const auto keyX = geometry.timeToX (edit->tempoSequence.toTime (key->getStartBeat()));

        if (keyX <= x && x <= keyX + keyHitWidth)
            return key;
    }

    return nullptr;
}

// Returns true when the press is used up, even if it changed nothing; false means there is no edit
// or the press was outside the lane.
bool TimelinePanel::pressOnKeyLane (const juce::MouseEvent& event)
{
    if (edit == nullptr || !isInKeyLane (event.y))
        return false;

    // The key menu of a right click comes with the lane menus.
    if (event.mods.isPopupMenu())
        return true;

    if (auto* key = findKeyChangeAt (event.x, event.y))
    {
        // The first press of a double click has already gone through holdKeyChangeForDrag; the
        // second opens the picker.
        if (event.getNumberOfClicks() > 1)
            showKeyPicker (*key, false, event.getScreenPosition());
        else
            holdKeyChangeForDrag (*key);

        return true;
    }

    const auto at = snapToNearestBar (getGeometry().xToTime (event.x));

    if (at < 0.001)
        return true; // the song key stands at the start

    auto& keys = edit->pitchSequence;
    // Compared with the count after the insertion: if it has not risen, the returned key was
    // already there and is treated as a change to an existing one.
    const auto before = keys.getNumPitches();
    edit->getUndoManager().beginNewTransaction (addKeyChangeStep);
    // Keeps the step from being closed while the picker is open. For a key that was already there,
    // this pointer is the sole owner and the hold ends on return.
    auto hold = std::make_shared<engine::Edit::ScopedTransactionHold> (*edit);
    const auto key = keys.insertPitch (edit->tempoSequence.toBeats (at));

    if (key == nullptr)
        return true;

    const auto isNew = keys.getNumPitches() > before;

    if (isNew)
        keyChangeHold = std::move (hold);

    repaint();
    showKeyPicker (*key, isNew, event.getScreenPosition());
    return true;
}

void TimelinePanel::showKeyPicker (engine::PitchSetting& key, bool isNew, juce::Point<int> screenPosition)
{
    if (edit == nullptr)
        return;

    zell::keyPickerMenu (key.getKey(), zell::isMinorKey (key), key.isSharp(), isNew)
        .showMenuAsync (juce::PopupMenu::Options().withTargetScreenArea ({screenPosition.x, screenPosition.y, 1, 1}),
                        keyPickerAnswer (key, isNew));
}

// Each call makes earlier answers void. If picker 4 is still pending when picker 5 opens, the
// answer to 4 finds the token at 5 and returns without touching keyChangeHold, which may belong to
// the newer picker.
std::function<void (int)> TimelinePanel::keyPickerAnswer (engine::PitchSetting& key, bool isNew)
{
    juce::Component::SafePointer<TimelinePanel> safeThis (this);
    // The counted pointer keeps the key object alive until the answer, even if it is removed from
    // the sequence meanwhile.
    engine::PitchSetting::Ptr held (&key);
    const auto token = ++keyPickerToken;
    return [safeThis, held, isNew, token, boundTo = edit] (int result)
    {
        if (safeThis == nullptr || safeThis->keyPickerToken != token)
            return;

        // The key can no longer be changed, but the hold still has to be let go, or the undo step
        // would stay open.
        if (safeThis->edit != boundTo || !isKeyOf (safeThis->edit, *held))
        {
            safeThis->keyChangeHold.reset();
            return;
        }

        safeThis->keyPicked (*held, isNew, result);
    };
}

void TimelinePanel::keyPicked (engine::PitchSetting& key, bool isNew, int result)
{
    // The answer ends the step a click on the lane began; it closes once the hold goes, at the end.
    const auto hold = isNew ? std::exchange (keyChangeHold, {}) : std::shared_ptr<void>();
    auto& undo = edit->getUndoManager();
    auto& keys = edit->pitchSequence;

    // Zero is what a menu gives when it is dismissed.
    if (result <= 0)
    {
        // The name and the action count show that the current transaction is still the insertion.
        // If another has begun since, undoing would take back the wrong thing, so the key is
        // removed directly. Dismissing the picker of an existing key changes nothing.
        if (isNew)
        {
            // Taking the whole step back leaves no trace of it in the undo history.
            if (undo.getCurrentTransactionName() == addKeyChangeStep && undo.getNumActionsInCurrentTransaction() > 0)
                undo.undoCurrentTransactionOnly();
            else
                keys.removePitch (key);
        }

        repaint();
        return;
    }

    // A new key stays in the step opened by the press on the lane.
    if (!isNew)
        undo.beginNewTransaction ("Change key");

    const auto index = keys.indexOf (key);
    // A new key is measured against the key before it, a changed key against its own old value.
    // The old root and mode must therefore be read before setPitch and setScale overwrite them.
    const engine::PitchSetting* reference = isNew ? (index > 0 ? keys.getPitch (index - 1) : nullptr) : &key;
    const auto referenceUnset = reference != nullptr && reference == keys.getPitch (0) && !zell::isSongKeySet (keys);
    const auto usable = reference != nullptr && !referenceUnset;
    const auto oldRoot = usable ? reference->getKey() : 0;
    const auto oldMinor = usable && zell::isMinorKey (*reference);

    const auto picked = zell::pickedKeyOf (result);
    const auto& row = zell::keyPickerTable[(size_t)picked.row];
    // The root is stored as a note from 60 up: pitch class 7 becomes 67.
    key.setPitch (juce::jlimit (0, 127, 60 + row.pitchClass));
    key.setScale ((int)(picked.minor ? engine::ScaleType::minor : engine::ScaleType::major));
    key.setSharp (row.sharps);

    // The mark goes through the undo manager, so undoing the pick also takes it away.
    if (index == 0)
        key.state.setProperty (zell::songKeySetProperty, true, &undo);

    repaint();

    // With no song key set there is nothing to measure the shift from, so a message replaces the
    // offer. Setting the song key itself for the first time gives neither.
    if (referenceUnset && index > 0)
    {
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::InfoIcon, "Key change",
                                                zell::songKeyNotSetMessage(), {}, this);
        return;
    }

    // The difference is passed on signed and unwrapped: root 0 to 7 gives 7, root 9 to 2 gives -7.
    // A change between major and minor brings no offer.
    if (usable && oldMinor == picked.minor && oldRoot != row.pitchClass)
        offerToMoveChordsForKeyChange (key, row.pitchClass - oldRoot);
}

void TimelinePanel::offerToMoveChordsForKeyChange (engine::PitchSetting& key, int shift)
{
    if (edit == nullptr || edit->getChordTrack() == nullptr)
        return;

    juce::String rangeText;
    const auto chords = zell::describeKeyRange (*edit, key, rangeText);
    // Counted with the shift it would move by, so the ringing notes told are those that will stop.
    const auto notes = zell::transposeMidiInKeyRange (*edit, key, shift, false, true);
    const auto keyName = zell::keyName (key);
    const auto question = zell::keyMoveQuestion (chords.size(), rangeText, keyName, shift, notes);

    if (!question)
        return;

    juce::Component::SafePointer<TimelinePanel> safeThis (this);
    engine::PitchSetting::Ptr held (&key);
    // Counted pointers keep the chord clips alive while the question is open; whether they are
    // still in the edit is checked on the answer.
    juce::Array<engine::Clip::Ptr> heldChords;

    for (auto* chord : chords)
        heldChords.add (chord);

    const auto useFlats = !key.isSharp();
    askWithButtons (question->title, question->message, question->buttons,
                    [safeThis, held, heldChords, shift, useFlats, keyName, boundTo = edit] (int answer)
                    {
                        // boundTo is used below only once it has matched the panel's present edit,
                        // so an edit that was closed or swapped is not touched.
                        if (answer == zell::leaveThem || safeThis == nullptr || safeThis->edit != boundTo ||
                            !isKeyOf (boundTo, *held))
                            return;

                        auto& undo = boundTo->getUndoManager();
                        // One transaction covers both chords and notes, so a single undo takes the
                        // whole move back.
                        undo.beginNewTransaction ("Move into new key");
                        int chordsChanged = 0;
                        zell::KeyRangeNotes done;

                        if (answer == zell::chordsAndMidi || answer == zell::chordsOnly)
                        {
                            juce::Array<engine::Clip*> stillThere;

                            for (const auto& chord : heldChords)
                                if (chord->isPartOfEdit())
                                    stillThere.add (chord.get());

                            chordsChanged = zell::transposeChordClips (stillThere, shift, useFlats);
                        }

                        // The same call that counted the notes for the question, now with its
                        // fourth argument true. If it is skipped, done keeps its initial values
                        // for the report.
                        if (answer == zell::chordsAndMidi || answer == zell::midiOnly)
                            done = zell::transposeMidiInKeyRange (*boundTo, *held, shift, true, true);

                        zell::Toast::showOnHost (zell::keyMoveReport (answer, chordsChanged, done, keyName),
                                                 toastHoldMs);
                        safeThis->refreshAfterKeyMove (done.moved);
                    });
}

// The key is checked again because it may have left the edit while the menu was open. Ids without
// a branch, such as 0 from a dismissed menu, do nothing.
void TimelinePanel::chooseFromKeyMenu (engine::PitchSetting& key, int id, juce::Point<int> screenPosition)
{
    if (!isKeyOf (edit, key))
        return;

    if (id == 1)
        showKeyPicker (key, false, screenPosition);
    else if (id == 2)
        deleteKeyChange (key);
}

void TimelinePanel::deleteKeyChange (engine::PitchSetting&)
{
    zell::sayNotAvailableYet ("Delete key change");
}

// The number paired with each button text is what onAnswer receives. The button with answer 0 also
// gets the Escape key.
void TimelinePanel::askWithButtons (const juce::String& title, const juce::String& message,
                                    std::vector<std::pair<juce::String, int>> buttons,
                                    std::function<void (int)> onAnswer)
{
    auto* window = new juce::AlertWindow (title, message, juce::MessageBoxIconType::QuestionIcon, this);

    for (const auto& [text, answer] : buttons)
        window->addButton (text, answer, answer == 0 ? juce::KeyPress (juce::KeyPress::escapeKey) : juce::KeyPress());

    window->enterModalState (true,
                             juce::ModalCallbackFunction::create (
                                 [window, onAnswer = std::move (onAnswer)] (int answer)
                                 {
                                     // The window is freed here, which is why enterModalState is
                                     // told not to delete it. It goes before onAnswer runs, and
                                     // the answer and the function live in the callback, not in
                                     // the window.
                                     delete window;

                                     if (onAnswer)
                                         onAnswer (answer);
                                 }),
                             false);
}
