#include "../tracks/ClipComponentTestSupport.h"
#include "KeyChangeTestSupport.h"

#include "app/Toast.h"
#include "engine/model/UndoBoundaryTimer.h"
#include "timeline/KeyChanges.h"
#include "timeline/KeyNames.h"
#include "timeline/TimelinePanel.h"
#include "tracks/AudioRecorder.h"

// Key changes on the key lane: a click on an empty spot adds one at the nearest bar and opens the picker, a
// double-click reopens it; the picker's answers, and the question that offers to move a key's chords and MIDI.
namespace
{
/** The key song on a 1185 x 600 panel at 20 pixels a second from -0.5 s, the key lane shown (y 32-55). */
struct KeyLaneFixture : public cliptest::ClipFixture
{
    explicit KeyLaneFixture (bool withChordTrack = true)
    {
        keytest::buildKeySong (edit, withChordTrack);
        panel.setSize (1185, 600);
        panel.setEdit (&edit);
        panel.setView (20.0, -10.0, 100, 0.0);
        panel.setShowKeyTrack (true);
        zell::Toast::host() = &panel;
    }

    ~KeyLaneFixture() override
    {
        juce::PopupMenu::dismissAllActiveMenus();
        closeAlerts();
        panel.setEdit (nullptr);
    }

    static void settle (int ms = 40) { juce::MessageManager::getInstance()->runDispatchLoopUntil (ms); }
    static void idle() { settle (3 * (int)engine::UndoBoundaryTimer::idleMilliseconds); }

    static juce::AlertWindow* alert()
    {
        return dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
    }

    static void closeAlerts()
    {
        while (auto* window = alert())
        {
            window->exitModalState (0);
            settle();
        }
    }

    static juce::StringArray buttonsOf (juce::AlertWindow& window)
    {
        juce::StringArray texts;

        for (auto* child : window.getChildren())
            if (auto* button = dynamic_cast<juce::TextButton*> (child))
                texts.add (button->getButtonText());

        return texts;
    }

    static int xOf (double seconds) { return 185 + (int)((seconds + 0.5) * 20.0); }

    /** A left press on the key lane at a time, with a number of clicks. */
    void press (double seconds, int clicks = 1)
    {
        const juce::Point<float> at ((float)xOf (seconds), 44.0f);
        const auto now = juce::Time::getCurrentTime();
        panel.mouseDown (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at,
                                           juce::ModifierKeys::leftButtonModifier, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &panel,
                                           &panel, now, at, now, clicks, false));
    }

    /** Takes over the answer of the picker the last press opened: the menu on screen (which a window without the
        keyboard focus closes by itself after a while) then closes without a say. */
    std::function<void (int)> takeOverPicker (engine::PitchSetting& key, bool isNew)
    {
        auto answer = panel.keyPickerAnswer (key, isNew);
        juce::PopupMenu::dismissAllActiveMenus();
        settle();
        return answer;
    }

    void pick (engine::PitchSetting& key, bool isNew, int id)
    {
        takeOverPicker (key, isNew) (id);
        settle();
    }

    juce::StringArray toasts() const
    {
        juce::StringArray texts;

        for (auto* toast : zell::Toast::liveToasts())
            texts.add (toast->getText());

        return texts;
    }

    AudioRecorder recorder{engine};
    TimelinePanel panel{engine, recorder};
    juce::UndoManager& undo = edit.getUndoManager();
};

struct KeyLaneWithoutChordsFixture : public KeyLaneFixture
{
    KeyLaneWithoutChordsFixture()
        : KeyLaneFixture (false)
    {
    }
};

/** A step of its own before each case, so that what a case leaves in the undo history shows. */
void earlierStep (engine::Edit& edit)
{
    edit.getUndoManager().beginNewTransaction ("Earlier");
    edit.state.setProperty ("earlierStep", true, &edit.getUndoManager());
}
} // namespace

// The picker's answers, one case each from the same song: what the keys become, the alert shown (if any) and the
// step the undo history ends with.
TEST_F (KeyLaneFixture, KeyPickerAnswers)
{
    enum class Press
    {
        emptyAtBar9,
        changeAtBar17,
        songKey
    };

    const struct Case
    {
        const char* name;
        bool songKeySet;
        Press press;
        int id; // 0 dismisses the picker
        const char* keys;
        const char* alert; // the alert's title and message, "" for none
        const char* lastStep;
    } cases[] = {
        {"a dismissed new key goes", true, Press::emptyAtBar9, 0, "0:C 64:C", "", "Earlier"},
        {"a dismissed existing key stays", true, Press::changeAtBar17, 0, "0:C 64:C", "", "Earlier"},
        {"the first pick of the song key", false, Press::songKey, 114, "0:Am 64:C", "", "Change key"},
        {"a change under C?", false, Press::emptyAtBar9, 4, "0:C? 32:D 64:C",
         "Key change. The song key at bar 1 isn't set yet - it shows \"C?\".\n\nDouble-click it and choose the key "
         "the song starts in. Then double-click this key change and choose it again: Zellbox can then offer to move "
         "the chords by the right amount.",
         "Add key change"},
        {"Gb is written with flats", true, Press::changeAtBar17, 10, "0:C 64:Gb", "", "Change key"},
        {"F# with sharps", true, Press::changeAtBar17, 9, "0:C 64:F#", "", "Change key"},
        {"C to Am asks nothing", true, Press::emptyAtBar9, 114, "0:C 32:Am 64:C", "", "Add key change"},
        {"the same key asks nothing", true, Press::emptyAtBar9, 1, "0:C 32:C 64:C", "", "Add key change"},
    };

    const auto before = toXml (edit.state);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto& songKey = *edit.pitchSequence.getPitch (0);
        songKey.state.setProperty (zell::songKeySetProperty, c.songKeySet, nullptr);
        earlierStep (edit);
        idle();

        const auto pitchesBefore = edit.pitchSequence.getNumPitches();
        press (c.press == Press::emptyAtBar9 ? keytest::secondsOfBar (9) + 0.6
               : c.press == Press::songKey   ? 0.2
                                             : keytest::secondsOfBar (17) + 0.2,
               c.press == Press::emptyAtBar9 ? 1 : 2);
        const auto isNew = edit.pitchSequence.getNumPitches() > pitchesBefore;
        ASSERT_EQ (isNew, c.press == Press::emptyAtBar9);
        const engine::PitchSetting::Ptr key = edit.pitchSequence.getPitch (c.press == Press::songKey ? 0 : 1);
        auto answer = takeOverPicker (*key, isNew);
        idle(); // the picker stays open past the idle boundary
        answer (c.id);
        settle();
        idle();
        EXPECT_EQ (keytest::keysOf (edit), c.keys);
        EXPECT_EQ (undo.getUndoDescription(), c.lastStep);
        auto* shown = alert();
        EXPECT_EQ (shown != nullptr ? shown->getDescription() : juce::String(), c.alert);
        closeAlerts();

        if (juce::String (c.lastStep) != "Earlier")
        {
            // The key change and its key are one step; so is the changed key.
            ASSERT_TRUE (undo.undo());
            EXPECT_EQ (undo.getUndoDescription(), "Earlier");
        }

        ASSERT_TRUE (undo.undo());
        songKey.state.setProperty (zell::songKeySetProperty, true, nullptr);
        undo.clearUndoHistory();
        EXPECT_EQ (toXml (edit.state), before);
    }
}

// The picker's ticks: the key's own item in its mode, for the black keys in its spelling; none for a new key.
TEST (KeyPickerMenu, TicksTheKeyInItsSpelling)
{
    const auto ticked = [] (const juce::PopupMenu& menu)
    {
        juce::StringArray found;
        int items = 0;

        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            if (const auto& item = it.getItem(); item.itemID != 0)
            {
                ++items;

                if (item.isTicked)
                    found.add (juce::String (item.itemID) + " " + item.text);
            }

        return juce::String (items) + ": " + found.joinIntoString (", ");
    };

    EXPECT_EQ (ticked (zell::keyPickerMenu (6, false, false, false)), "34: 10 Gb");
    EXPECT_EQ (ticked (zell::keyPickerMenu (6, false, true, false)), "34: 9 F#");
    EXPECT_EQ (ticked (zell::keyPickerMenu (9, true, true, false)), "34: 114 Am");
    EXPECT_EQ (ticked (zell::keyPickerMenu (2, false, false, false)), "34: 4 D") << "one name, either spelling";
    EXPECT_EQ (ticked (zell::keyPickerMenu (0, false, true, true)), "34: ") << "a just-added key";

    EXPECT_EQ (zell::pickedKeyOf (4).row, 3);
    EXPECT_FALSE (zell::pickedKeyOf (4).minor);
    EXPECT_EQ (zell::pickedKeyOf (117).row, 16);
    EXPECT_TRUE (zell::pickedKeyOf (117).minor);
    EXPECT_EQ (zell::pickedKeyOf (40).row, 16) << "past the table: its last row";
}

// Without a chord track no question follows a change, even with notes in the stretch.
TEST_F (KeyLaneWithoutChordsFixture, NoChordTrackAsksNothing)
{
    press (keytest::secondsOfBar (9) + 0.6);
    ASSERT_EQ (edit.pitchSequence.getNumPitches(), 3);
    pick (*edit.pitchSequence.getPitch (1), true, 4);
    EXPECT_EQ (keytest::keysOf (edit), "0:C 32:D 64:C");
    EXPECT_EQ (alert(), nullptr);
}

// C to D at bar 9: the question names the stretch's 4 chords and 12 notes, the F ringing across bar 9 and the loop
// across bar 17; "Chords and MIDI" moves them as one step, and each undo gives the project back as it was.
TEST_F (KeyLaneFixture, ChangingToDMovesTheStretchsChordsAndMidiInOneStep)
{
    const auto original = toXml (edit.state);
    press (keytest::secondsOfBar (9) + 0.6);
    const engine::PitchSetting::Ptr key = edit.pitchSequence.getPitch (1);
    auto answer = takeOverPicker (*key, true);
    idle();
    answer (4);
    settle();
    const auto afterKey = toXml (edit.state);

    auto* question = alert();
    ASSERT_NE (question, nullptr);
    EXPECT_EQ (question->getName(), "Key change");
    EXPECT_EQ (question->getDescription(),
               "Key change. Move the 4 chords from bar 9 to bar 16 into D?\n\nThey go up 2 semitones, so the chord "
               "track - and any loop that follows it - matches the new key.\n\nThe MIDI parts there can go with them: "
               "12 MIDI notes (drum parts are left alone).\n\n1 note still ringing in the old key at the change will "
               "stop at its bar line, so they don't clash.\n\n1 looped MIDI clip crosses the edge of this key and is "
               "left as it is.");
    EXPECT_EQ (buttonsOf (*question), juce::StringArray ({"Chords and MIDI", "Chords only", "Leave them"}));
    EXPECT_EQ (question->getNumButtons(), 3);

    const auto padBefore = keytest::notesOf (edit, "Pad");
    const auto drumsBefore = keytest::notesOf (edit, "Drums");
    question->exitModalState (zell::chordsAndMidi);
    settle();
    idle();

    EXPECT_EQ (undo.getUndoDescription(), "Move into new key");
    EXPECT_EQ (keytest::chordsOf (edit), "C D G A Bm");
    EXPECT_EQ (keytest::notesOf (edit, "Keys"), "64@0+4 65@15.5+0.5 62@16+1 64@18.5+1 66@21+1 67@23.5+1 69@26+1 "
                                                "71@28.5+1 73@31+1 74@33.5+1 76@36+1 78@38.5+1 79@41+1 81@43.5+1");
    EXPECT_EQ (keytest::notesOf (edit, "Pad"), padBefore) << "the looped clip across bar 17 is left";
    EXPECT_EQ (keytest::notesOf (edit, "Drums"), drumsBefore);
    EXPECT_EQ (toasts(), juce::StringArray ("Moved 4 chords and 12 MIDI notes into D. 1 old-key note stops at the "
                                            "change."));

    ASSERT_TRUE (undo.undo());
    EXPECT_EQ (toXml (edit.state), afterKey) << "one undo takes the move back";
    ASSERT_TRUE (undo.undo());
    EXPECT_EQ (toXml (edit.state), original) << "the second takes the key change back";
}

// The song key from C to G with no change after it: the whole song, down 5 semitones rather than up 7; "Chords
// only" moves the chords and leaves the notes; a question answered after the edit went does nothing.
TEST_F (KeyLaneFixture, TheSongKeyMovesTheWholeSongByTheNearestWay)
{
    edit.pitchSequence.removePitch (*edit.pitchSequence.getPitch (1), nullptr);
    press (0.2, 2);
    pick (*edit.pitchSequence.getPitch (0), false, 11);

    auto* question = alert();
    ASSERT_NE (question, nullptr);
    EXPECT_TRUE (question->getDescription().startsWith (
        "Key change. Move the 5 chords in the whole song into G?\n\nThey go down 5 semitones, so "))
        << question->getDescription();
    EXPECT_TRUE (question->getDescription().contains ("\n\nThe MIDI parts there can go with them: 16 MIDI notes"));
    const auto keysBefore = keytest::notesOf (edit, "Keys");
    question->exitModalState (zell::chordsOnly);
    settle();
    EXPECT_EQ (keytest::chordsOf (edit), "G G C D Em");
    EXPECT_EQ (keytest::notesOf (edit, "Keys"), keysBefore);
    EXPECT_EQ (toasts().joinIntoString ("|"), "Moved 5 chords into G.");

    // Asked again, then answered once the panel has let the edit go.
    press (0.2, 2);
    pick (*edit.pitchSequence.getPitch (0), false, 4);
    question = alert();
    ASSERT_NE (question, nullptr);
    const auto beforeAnswer = toXml (edit.state);
    panel.setEdit (nullptr);
    question->exitModalState (zell::chordsAndMidi);
    settle();
    EXPECT_EQ (toXml (edit.state), beforeAnswer);
}

// The key rules without a panel: counting gives what moving gives; notes against 127 stay there and still count.
TEST_F (KeyLaneFixture, CountingMatchesMovingAndNotesStopAtTheTop)
{
    auto& key = *edit.pitchSequence.getPitch (0);
    auto& top = keytest::addMidi (edit, "Top", 1, 3).getSequence();
    top.addNote (126, 0.0, 1.0, 100, 0, nullptr);
    top.addNote (127, 1.0, 1.0, 100, 0, nullptr);
    key.setPitch (62);

    for (int shift : {2, -3, 7})
    {
        SCOPED_TRACE (shift);
        const auto counted = zell::transposeMidiInKeyRange (edit, key, shift, false, true);
        undo.beginNewTransaction();
        const auto moved = zell::transposeMidiInKeyRange (edit, key, shift, true, true);
        EXPECT_EQ (counted.moved, moved.moved);
        EXPECT_EQ (counted.stopped, moved.stopped);
        EXPECT_EQ (counted.loopedCrossing, moved.loopedCrossing);

        if (shift == 2)
            EXPECT_EQ (keytest::notesOf (edit, "Top"), "127@0+1 127@1+1");

        undo.undo();
    }

    juce::String range;
    EXPECT_EQ (zell::describeKeyRange (edit, *edit.pitchSequence.getPitch (1), range).size(), 0);
    EXPECT_EQ (range, "from bar 17 on");
}

// A key change lands on the nearer bar line (2 s a bar), half-way on the earlier one; before the song, on bar 1.
// Without an edit the time stays, never below 0.
TEST_F (KeyLaneFixture, KeyChangesSnapToTheNearestBarLine)
{
    const struct
    {
        double seconds, snapped;
    } cases[] = {{16.6, 16.0}, {17.0, 16.0}, {17.01, 18.0}, {0.9, 0.0}, {1.1, 2.0}, {-3.0, 0.0}};

    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ (panel.snapToNearestBar (c.seconds), c.snapped) << c.seconds;

    // A press near the song's start adds nothing: the song key stands there.
    press (0.9);
    EXPECT_EQ (keytest::keysOf (edit), "0:C 64:C");

    panel.setEdit (nullptr);
    EXPECT_DOUBLE_EQ (panel.snapToNearestBar (5.3), 5.3);
    EXPECT_DOUBLE_EQ (panel.snapToNearestBar (-1.0), 0.0);
}
