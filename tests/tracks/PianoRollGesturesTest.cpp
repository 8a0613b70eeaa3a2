#include "PianoRollTestSupport.h"

#include "engine/model/TempoSequence.h"

// Gestures from synthesised mouse events and key presses on a roll bound to a real edit: each edits the notes as
// one undo step, so that one undo gives the edit's XML back byte for byte.
namespace
{
using pianorolltest::PianoRollFixture;
using Mods = juce::ModifierKeys;

struct PianoRollGestures : PianoRollFixture
{
    /** Expects that the gesture made exactly one undo step of that name, and that undoing it restores the XML. */
    void expectOneStepBackTo (const juce::String& before, const juce::String& name)
    {
        EXPECT_EQ (undo().getUndoDescription(), name);
        ASSERT_TRUE (undo().undo());
        EXPECT_FALSE (undo().canUndo()) << "more than one step";
        EXPECT_EQ (xml(), before);
    }
};
} // namespace

TEST_F (PianoRollGestures, ADrawClickAddsABeatAtTheSnappedStartAndItsDragSetsTheLength)
{
    auto& roll = this->roll();
    ASSERT_DOUBLE_EQ (roll.getPixelsPerBeat(), 100.0);
    const auto before = xml();
    int edits = 0;
    roll.onEdited = [&] { ++edits; };

    press (at (2.1, 60));
    EXPECT_EQ (notesText(), "60@2.0000+1.0000");
    ASSERT_EQ (roll.getSelection().size(), 1);
    EXPECT_EQ (roll.getSelection()[0], sequence().getNotes()[0]);
    EXPECT_EQ (edits, 1);

    dragTo (at (3.3, 58)); // the pitch stays; 1.3 beats is 5 grid steps
    EXPECT_EQ (notesText(), "60@2.0000+1.2500");
    dragTo (at (1.0, 60)); // never below one step
    EXPECT_EQ (notesText(), "60@2.0000+0.2500");
    dragTo (at (3.9, 60));
    release (at (3.9, 60));
    EXPECT_EQ (notesText(), "60@2.0000+2.0000");
    expectOneStepBackTo (before, "Add note");

    // The snapped start of a click near the clip's end lies outside it: nothing, and no step is begun.
    undo().clearUndoHistory();
    undo().beginNewTransaction ("earlier");
    click (at (7.95, 60));
    EXPECT_EQ (notesText(), "");
    EXPECT_EQ (undo().getCurrentTransactionName(), "earlier");
    EXPECT_EQ (xml(), before);

    // A double click on empty space adds nothing either.
    press (at (4.0, 60), {}, 2);
    release (at (4.0, 60));
    EXPECT_EQ (notesText(), "");
}

TEST_F (PianoRollGestures, MovesStayInsideTheNoteRangeAndTheClip)
{
    struct Case
    {
        const char* name;
        std::vector<std::tuple<int, double, double>> notes; // pitch, start, length; the first is grabbed
        double dragBeats;
        int dragRows; // up
        const char* moved;
    };

    const Case cases[] = {
        {"down past 0", {{0, 0.0, 1.0}, {12, 1.0, 1.0}}, 0.0, -3, "0@0.0000+1.0000 12@1.0000+1.0000"},
        {"left past the start", {{0, 0.0, 1.0}, {12, 1.0, 1.0}}, -1.0, 0, "0@0.0000+1.0000 12@1.0000+1.0000"},
        {"right and up", {{0, 0.0, 1.0}, {12, 1.0, 1.0}}, 1.1, 2, "2@1.0000+1.0000 14@2.0000+1.0000"},
        {"up past 127", {{127, 0.0, 1.0}, {120, 1.0, 1.0}}, 0.0, 3, "127@0.0000+1.0000 120@1.0000+1.0000"},
        {"right past the end", {{120, 7.0, 1.0}, {127, 5.0, 1.0}}, 2.0, 0, "120@7.0000+1.0000 127@5.0000+1.0000"},
        {"onto the grid", {{60, 1.1, 1.0}, {62, 3.0, 1.0}}, 0.2, 0, "60@1.2500+1.0000 62@3.1500+1.0000"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        sequence().clear (nullptr);
        for (const auto& [pitch, start, length] : c.notes)
            note (pitch, start, length);

        auto& roll = this->roll();
        const auto before = xml();
        ASSERT_TRUE (key ('a', Mods (ctrl)));
        ASSERT_EQ (roll.getSelection().size(), 2);

        const auto [pitch, start, length] = c.notes.front();
        const auto from = at (start + 0.5, pitch);
        press (from);
        const auto rowHeight = (float)roll.geometry().rowHeight();
        const auto to = from.translated ((float)(c.dragBeats * roll.getPixelsPerBeat()), -rowHeight * c.dragRows);
        dragTo (from.translated (3.0f, 0.0f));
        dragTo (to);
        release (to);
        EXPECT_EQ (notesText(), c.moved);

        if (xml() != before)
            expectOneStepBackTo (before, "Move notes");
    }
}

TEST_F (PianoRollGestures, ResizingHoldsTheEndAndAtLeastOneGridStep)
{
    note (60, 2.0, 1.0);
    auto& roll = this->roll();
    const auto before = xml();
    const auto row = at (2.0, 60).y;
    const auto x = [&] (double beat) { return (float)roll.geometry().beatToX (beat); };

    // The first 6 pixels grab the start: it stops one step before the end.
    press ({x (2.0) + 3.0f, row});
    dragTo ({x (3.6), row});
    EXPECT_EQ (notesText(), "60@2.7500+0.2500");
    dragTo ({x (1.2), row});
    release ({x (1.2), row});
    EXPECT_EQ (notesText(), "60@1.2500+1.7500");
    expectOneStepBackTo (before, "Resize note");

    // The last 6 pixels grab the end: never shorter than a step, never past the clip.
    press ({x (3.0) - 3.0f, row});
    dragTo ({x (0.5), row});
    EXPECT_EQ (notesText(), "60@2.0000+0.2500");
    dragTo ({x (9.5), row});
    release ({x (9.5), row});
    EXPECT_EQ (notesText(), "60@2.0000+6.0000");
    expectOneStepBackTo (before, "Resize note");
}

TEST_F (PianoRollGestures, ShiftMarqueeAddsToTheSelectionAndRightClickDeletesIt)
{
    auto* a = note (60, 1.0, 1.0);
    auto* b = note (62, 3.0, 1.0);
    auto* c = note (64, 5.0, 1.0);
    auto& roll = this->roll();
    const auto before = xml();

    click (at (1.5, 60));
    ASSERT_EQ (roll.getSelection(), juce::Array<engine::MidiNote*>{a});
    press (at (2.5, 70), Mods (shift));
    dragTo (at (3.5, 61), Mods (shift));
    release (at (3.5, 61), Mods (shift));
    EXPECT_EQ (roll.getSelection(), (juce::Array<engine::MidiNote*>{a, b}));
    EXPECT_EQ (xml(), before);

    // Out of draw mode a plain marquee over empty rows clears it; Ctrl-clicks toggle.
    roll.setDrawMode (false);
    press (at (6.5, 75));
    dragTo (at (7.5, 72));
    release (at (7.5, 72));
    EXPECT_TRUE (roll.getSelection().isEmpty());
    EXPECT_EQ (xml(), before);
    roll.setDrawMode (true);
    click (at (1.5, 60), Mods (ctrl));
    click (at (3.5, 62), Mods (ctrl));
    click (at (5.5, 64), Mods (ctrl));
    click (at (5.5, 64), Mods (ctrl));
    EXPECT_EQ (roll.getSelection(), (juce::Array<engine::MidiNote*>{a, b}));

    // A right click on a selected note takes the whole selection; on another note only that one.
    click (at (3.5, 62), Mods (Mods::rightButtonModifier));
    EXPECT_EQ (notesText(), "64@5.0000+1.0000");
    EXPECT_TRUE (roll.getSelection().isEmpty());
    expectOneStepBackTo (before, "Delete note");

    click (at (1.5, 60), Mods (ctrl));
    click (at (5.5, 64), Mods (Mods::rightButtonModifier));
    EXPECT_EQ (notesText(), "60@1.0000+1.0000 62@3.0000+1.0000");
    expectOneStepBackTo (before, "Delete note");

    // Over empty space the right button does nothing.
    click (at (7.0, 70), Mods (Mods::rightButtonModifier));
    EXPECT_EQ (xml(), before);
    juce::ignoreUnused (c);
}

TEST_F (PianoRollGestures, AnAltRangeDeletesTheNotesStartingInIt)
{
    note (60, 1.0, 0.5);
    note (62, 3.0, 0.5);
    note (64, 5.2, 0.5); // starts at the range's end: kept
    note (65, 5.0, 0.5);
    auto& roll = this->roll();
    const auto before = xml();

    press (at (2.5, 70), Mods (alt));
    dragTo (at (5.2, 50), Mods (alt));
    release (at (5.2, 50), Mods (alt));
    ASSERT_TRUE (roll.getTimeRange().has_value());
    EXPECT_NEAR (roll.getTimeRange()->first, 2.5, 1e-9);
    EXPECT_NEAR (roll.getTimeRange()->second, 5.2, 1e-9);

    EXPECT_TRUE (key (juce::KeyPress::deleteKey));
    EXPECT_EQ (notesText(), "60@1.0000+0.5000 64@5.2000+0.5000");
    EXPECT_FALSE (roll.getTimeRange().has_value());
    expectOneStepBackTo (before, "Delete range");

    // A range holding no start is dropped, and the selection made after it stays.
    press (at (6.0, 70), Mods (alt));
    dragTo (at (7.5, 70), Mods (alt));
    release (at (7.5, 70), Mods (alt));
    click (at (1.2, 60), Mods (ctrl));
    ASSERT_EQ (roll.getSelection().size(), 1);
    EXPECT_TRUE (key (juce::KeyPress::backspaceKey));
    EXPECT_EQ (xml(), before);
    EXPECT_EQ (roll.getSelection().size(), 1);
    EXPECT_FALSE (roll.getTimeRange().has_value());

    // An Alt click that never moves leaves no range.
    click (at (6.0, 70), Mods (alt));
    EXPECT_FALSE (roll.getTimeRange().has_value());
}

TEST_F (PianoRollGestures, TheRulerMovesThePlayheadAndSetsTheLoop)
{
    auto& roll = this->roll();
    auto& transport = edit.getTransport();
    std::vector<bool> loopReports;
    roll.onLoopChanged = [&] (bool on) { loopReports.push_back (on); };
    const auto ruler = [&] (double beat) { return juce::Point<float> ((float)roll.geometry().beatToX (beat), 10.0f); };

    // A click moves the playhead to the snapped beat.
    click (ruler (3.1));
    EXPECT_NEAR (transport.getPosition(), 1.5, 1e-9);

    // A Shift-click switches looping off.
    transport.setLoopRange ({0.0, 2.0});
    transport.setLooping (true);
    click (ruler (5.0), Mods (shift));
    EXPECT_FALSE (transport.isLooping());
    EXPECT_EQ (loopReports, std::vector<bool> ({false}));

    // A Shift-drag sets a loop at least one grid step long.
    press (ruler (5.0), Mods (shift));
    dragTo (ruler (5.05), Mods (shift));
    release (ruler (5.05), Mods (shift));
    EXPECT_TRUE (transport.isLooping());
    EXPECT_NEAR (transport.getLoopRange().start, 2.5, 1e-9);
    EXPECT_NEAR (transport.getLoopRange().end, 2.625, 1e-9);
    EXPECT_EQ (loopReports, std::vector<bool> ({false, true}));

    // A plain drag of more than 3 pixels turns into a loop drag from the press point.
    press (ruler (6.0));
    dragTo (ruler (6.0).translated (2.0f, 0.0f));
    EXPECT_NEAR (transport.getLoopRange().start, 2.5, 1e-9) << "not yet a drag";
    dragTo (ruler (4.0));
    release (ruler (4.0));
    EXPECT_NEAR (transport.getLoopRange().start, 2.0, 1e-9);
    EXPECT_NEAR (transport.getLoopRange().end, 3.0, 1e-9);
    EXPECT_NEAR (transport.getPosition(), 1.5, 1e-9) << "a loop drag leaves the playhead";

    // Grabbing the playhead drags it.
    press (ruler (3.0).translated (4.0f, 0.0f));
    dragTo (ruler (7.0));
    release (ruler (7.0));
    EXPECT_NEAR (transport.getPosition(), 3.5, 1e-9);

    // Switching looping on over a loop shorter than 0.05 s loops the clip.
    transport.setLooping (false);
    transport.setLoopRange ({1.0, 1.01});
    roll.setLooping (true);
    EXPECT_NEAR (transport.getLoopRange().start, 0.0, 1e-9);
    EXPECT_NEAR (transport.getLoopRange().end, 4.0, 1e-9);
    EXPECT_TRUE (transport.isLooping());
}

TEST_F (PianoRollGestures, TheKeyTableRowByRow)
{
    auto& transport = edit.getTransport();

    struct Case
    {
        const char* name;
        int code;
        int mods;
        bool handled;
        const char* notes;    // afterwards
        int selected;         // afterwards
        const char* stepName; // the undo step made, or empty for none
    };

    // Each row starts from two notes, the first selected, and the playhead at 1 s (beat 2).
    const Case cases[] = {
        {"Delete", juce::KeyPress::deleteKey, 0, true, "64@4.0000+1.0000", 0, "Delete notes"},
        {"Backspace", juce::KeyPress::backspaceKey, 0, true, "64@4.0000+1.0000", 0, "Delete notes"},
        {"Shift+Delete", juce::KeyPress::deleteKey, shift, false, "60@1.0000+1.0000 64@4.0000+1.0000", 1, ""},
        {"Escape", juce::KeyPress::escapeKey, 0, true, "60@1.0000+1.0000 64@4.0000+1.0000", 0, ""},
        {"Right", juce::KeyPress::rightKey, 0, true, "60@1.2500+1.0000 64@4.0000+1.0000", 1, "Nudge notes"},
        {"Shift+Right", juce::KeyPress::rightKey, shift, true, "60@5.0000+1.0000 64@4.0000+1.0000", 1, "Nudge notes"},
        {"Alt+Left", juce::KeyPress::leftKey, alt, true, "60@0.9375+1.0000 64@4.0000+1.0000", 1, "Nudge notes"},
        {"Ctrl+Left", juce::KeyPress::leftKey, ctrl, false, "60@1.0000+1.0000 64@4.0000+1.0000", 1, ""},
        {"Up", juce::KeyPress::upKey, 0, true, "61@1.0000+1.0000 64@4.0000+1.0000", 1, "Nudge notes"},
        {"Shift+Down", juce::KeyPress::downKey, shift, true, "48@1.0000+1.0000 64@4.0000+1.0000", 1, "Nudge notes"},
        {"Ctrl+A", 'a', ctrl, true, "60@1.0000+1.0000 64@4.0000+1.0000", 2, ""},
        {"Ctrl+C", 'c', ctrl, true, "60@1.0000+1.0000 64@4.0000+1.0000", 1, ""},
        {"Ctrl+V", 'v', ctrl, true, "60@1.0000+1.0000 64@4.0000+1.0000", 1, ""}, // empty clipboard
        {"Ctrl+D", 'd', ctrl, true, "60@1.0000+1.0000 64@4.0000+1.0000 60@2.0000+1.0000", 1, "Paste notes"},
        {"Q", 'q', 0, false, "60@1.0000+1.0000 64@4.0000+1.0000", 1, ""},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        sequence().clear (nullptr);
        note (60, 1.0, 1.0);
        note (64, 4.0, 1.0);
        auto& roll = this->roll();
        transport.setPosition (1.0);
        click (at (1.5, 60));
        ASSERT_EQ (roll.getSelection().size(), 1);
        const auto before = xml();

        EXPECT_EQ (key (c.code, Mods (c.mods)), c.handled);
        EXPECT_EQ (notesText(), c.notes);
        EXPECT_EQ (roll.getSelection().size(), c.selected);

        if (juce::String (c.stepName).isNotEmpty())
            expectOneStepBackTo (before, c.stepName);
        else
            EXPECT_EQ (xml(), before);
    }

    // Copy and paste at the playhead, then undo and redo by key.
    auto& roll = this->roll();
    click (at (1.5, 60));
    ASSERT_TRUE (key ('c', Mods (ctrl)));
    EXPECT_EQ (roll.getClipboardSize(), 1);
    const auto before = xml();
    EXPECT_TRUE (key ('v', Mods (ctrl)));
    EXPECT_EQ (notesText(), "60@1.0000+1.0000 64@4.0000+1.0000 60@2.0000+1.0000");
    const auto pasted = xml();
    EXPECT_TRUE (key ('z', Mods (ctrl)));
    EXPECT_EQ (xml(), before);
    EXPECT_TRUE (key ('y', Mods (ctrl)));
    EXPECT_EQ (xml(), pasted);
    EXPECT_TRUE (key ('z', Mods (ctrl)));
    EXPECT_TRUE (key ('z', Mods (ctrl | shift)));
    EXPECT_EQ (xml(), pasted);

    // Transport keys.
    EXPECT_TRUE (key (juce::KeyPress::endKey));
    EXPECT_NEAR (transport.getPosition(), edit.getLength(), 1e-9);
    EXPECT_TRUE (key (juce::KeyPress::homeKey));
    EXPECT_NEAR (transport.getPosition(), 0.0, 1e-9);
    EXPECT_TRUE (key (juce::KeyPress::spaceKey));
    EXPECT_TRUE (transport.isPlaying());
    EXPECT_TRUE (key (juce::KeyPress::spaceKey));
    EXPECT_FALSE (transport.isPlaying());
}

TEST_F (PianoRollGestures, TheClipboardShortensAtTheEndAndSkipsWhatStartsBeyond)
{
    note (60, 0.0, 2.0);
    note (62, 1.0, 1.0, 77);
    note (64, 2.0, 1.0);
    auto& roll = this->roll();

    // Ctrl+C with nothing selected empties the clipboard; Ctrl+V then does nothing.
    ASSERT_TRUE (key ('a', Mods (ctrl)));
    roll.copySelection();
    ASSERT_EQ (roll.getClipboardSize(), 3);
    ASSERT_TRUE (key (juce::KeyPress::escapeKey));
    ASSERT_TRUE (key ('c', Mods (ctrl)));
    EXPECT_EQ (roll.getClipboardSize(), 0);
    const auto before = xml();
    ASSERT_TRUE (key ('v', Mods (ctrl)));
    EXPECT_EQ (xml(), before);

    ASSERT_TRUE (key ('a', Mods (ctrl)));
    roll.copySelection();
    roll.pasteAt (6.6); // snaps to 6.5
    EXPECT_EQ (notesText(), "60@0.0000+2.0000 62@1.0000+1.0000 64@2.0000+1.0000 60@6.5000+1.5000 62@7.5000+0.5000");
    ASSERT_EQ (roll.getSelection().size(), 2);
    EXPECT_EQ (roll.getSelection()[1]->getVelocity(), 77);
    expectOneStepBackTo (before, "Paste notes");
}

TEST_F (PianoRollGestures, NudgesCloseTogetherAreOneUndoStep)
{
    note (60, 1.0, 1.0);
    auto& roll = this->roll();
    double now = 100000.0;
    roll.setMillisecondClock ([&] { return now; });
    click (at (1.5, 60));
    const auto before = xml();

    // 1 s apart: one step.
    roll.nudgeSelected (0.25, 0);
    now += 1000.0;
    roll.nudgeSelected (0.25, 0);
    EXPECT_EQ (notesText(), "60@1.5000+1.0000");
    expectOneStepBackTo (before, "Nudge notes");

    // 2 s apart: two steps.
    now += 5000.0;
    roll.nudgeSelected (0.25, 0);
    const auto afterFirst = xml();
    now += 2000.0;
    roll.nudgeSelected (0.25, 0);
    ASSERT_TRUE (undo().undo());
    EXPECT_EQ (xml(), afterFirst);
    ASSERT_TRUE (undo().undo());
    EXPECT_EQ (xml(), before);

    // After an undo, with something to redo, a nudge starts its own step.
    now += 5000.0;
    roll.nudgeSelected (0.25, 0);
    ASSERT_TRUE (undo().undo());
    EXPECT_TRUE (undo().canRedo());
    now += 300.0;
    roll.nudgeSelected (0, 1);
    EXPECT_EQ (notesText(), "61@1.0000+1.0000");
    EXPECT_FALSE (undo().canRedo());
    expectOneStepBackTo (before, "Nudge notes");

    // A nudge that the clip's end or 127 holds to nothing begins no step.
    undo().clearUndoHistory();
    undo().beginNewTransaction ("earlier");
    sequence().getNotes()[0]->setStartAndLength (7.0, 1.0, nullptr);
    sequence().getNotes()[0]->setNoteNumber (127, nullptr);
    now += 5000.0;
    roll.nudgeSelected (1.0, 0);
    roll.nudgeSelected (0.0, 1);
    EXPECT_EQ (notesText(), "127@7.0000+1.0000");
    EXPECT_EQ (undo().getCurrentTransactionName(), "earlier");
}

TEST_F (PianoRollGestures, TouchedNotesSoundOnTheClipsChannelUntilTheyAreLetGo)
{
    note (60, 1.0, 1.0, 90);
    note (62, 3.0, 1.0, 0);
    sequence().setMidiChannel (5, nullptr);
    auto& roll = this->roll();
    takeLiveMidi();

    press (at (1.5, 60));
    auto sent = takeLiveMidi();
    ASSERT_EQ (sent.size(), 1u);
    EXPECT_TRUE (sent[0].isNoteOn());
    EXPECT_EQ (sent[0].getChannel(), 5);
    EXPECT_EQ (sent[0].getNoteNumber(), 60);
    EXPECT_EQ (sent[0].getVelocity(), 90);
    EXPECT_EQ (sent[0].source, roll.getAuditionSource());
    release (at (1.5, 60));
    sent = takeLiveMidi();
    ASSERT_EQ (sent.size(), 1u);
    EXPECT_TRUE (sent[0].isNoteOff());
    EXPECT_EQ (sent[0].getChannel(), 5);
    EXPECT_EQ (sent[0].getNoteNumber(), 60);

    // A velocity of 0 still sounds, at 1; a clip without a channel sounds on 1.
    sequence().setMidiChannel (0, nullptr);
    click (at (3.5, 62));
    sent = takeLiveMidi();
    ASSERT_EQ (sent.size(), 2u);
    EXPECT_EQ (sent[0].getVelocity(), 1);
    EXPECT_EQ (sent[0].getChannel(), 1);
    EXPECT_TRUE (sent[1].isNoteOff());

    // The keyboard column sounds the pitch under the mouse, and a new one as the drag crosses rows.
    press ({20.0f, at (0.0, 70).y});
    dragTo ({20.0f, at (0.0, 72).y});
    release ({20.0f, at (0.0, 72).y});
    sent = takeLiveMidi();
    ASSERT_EQ (sent.size(), 4u);
    EXPECT_EQ (sent[0].getNoteNumber(), 70);
    EXPECT_TRUE (sent[1].isNoteOff());
    EXPECT_EQ (sent[2].getNoteNumber(), 72);
    EXPECT_EQ (sent[2].getVelocity(), 100);
    EXPECT_TRUE (sent[3].isNoteOff());

    // A pitch nudge sounds the new pitch and ends it 220 ms later.
    click (at (1.5, 60));
    takeLiveMidi();
    ASSERT_TRUE (key (juce::KeyPress::upKey));
    sent = takeLiveMidi();
    ASSERT_EQ (sent.size(), 1u);
    EXPECT_EQ (sent[0].getNoteNumber(), 61);
    const auto pressed = juce::Time::getMillisecondCounterHiRes();
    while (roll.getSoundingPitch() >= 0 && juce::Time::getMillisecondCounterHiRes() - pressed < 2000.0)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    const auto ended = juce::Time::getMillisecondCounterHiRes() - pressed;
    EXPECT_GE (ended, 215.0);
    EXPECT_LT (ended, 1000.0);
    sent = takeLiveMidi();
    ASSERT_EQ (sent.size(), 1u);
    EXPECT_TRUE (sent[0].isNoteOff());
    EXPECT_EQ (sent[0].getNoteNumber(), 61);
}

TEST_F (PianoRollGestures, ARollWhoseClipWasUndoneAwayDrawsAndAddsNothing)
{
    roll();
    undo().beginNewTransaction ("Add clip");
    auto later = track->insertMIDIClip ({4.0, 8.0}, "Later");
    later->getSequence().addNote (60, 1.0, 1.0, 100, 0, nullptr);
    PianoRollComponent gone (*later);
    gone.setSize (846, 490);
    gone.stopTimer();
    ASSERT_FALSE (gone.isClipGone());
    takeLiveMidi();
    gone.auditionNote (67, 100);
    ASSERT_TRUE (undo().undo());
    ASSERT_TRUE (gone.isClipGone());

    // The sounding note still ends, on the track it began on.
    gone.timerCallback();
    const auto sent = takeLiveMidi();
    ASSERT_EQ (sent.size(), 2u);
    EXPECT_TRUE (sent[1].isNoteOff());
    EXPECT_EQ (sent[1].getNoteNumber(), 67);
    gone.auditionNote (60, 100);
    EXPECT_TRUE (takeLiveMidi().empty());
    const auto before = xml();

    juce::Image image (juce::Image::ARGB, 846, 490, true, juce::SoftwareImageType());
    {
        juce::Graphics g (image);
        gone.paint (g);
    }
    for (int y = 0; y < image.getHeight(); y += 3)
        for (int x = 0; x < image.getWidth(); x += 3)
            ASSERT_EQ (image.getPixelAt (x, y).getAlpha(), 0) << x << "," << y;

    const auto p = juce::Point<float> ((float)gone.geometry().beatToX (3.0), (float)gone.geometry().rowTop (60) + 4.0f);
    gone.mouseDown (event (p, Mods (Mods::leftButtonModifier), p));
    gone.mouseUp (event (p, {}, p));
    gone.keyPressed (juce::KeyPress ('a', Mods (ctrl), 0));
    gone.keyPressed (juce::KeyPress (juce::KeyPress::deleteKey));
    gone.timerCallback();
    EXPECT_EQ (xml(), before);
    EXPECT_TRUE (undo().canRedo()) << "something was done";
    EXPECT_EQ (later->getSequence().getNotes().size(), 1);
}
