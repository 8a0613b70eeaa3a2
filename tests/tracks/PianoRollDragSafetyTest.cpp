#include "PianoRollTestSupport.h"

// Notes that a drag holds can vanish under it: an undo from the main window, a redo, a delete. The roll leaves its
// own delete, undo, redo, paste and duplicate keys to after the drag, and a drag step or the timer's auto-scroll
// that finds a held note gone ends the gesture instead of writing through it. Run under AddressSanitizer as well.
namespace
{
using Mods = juce::ModifierKeys;

struct PianoRollDragSafety : pianorolltest::PianoRollFixture
{
    ~PianoRollDragSafety() override { juce::ModifierKeys::currentModifiers = {}; }

    /** Zooms in so that the view can scroll, which lets the timer re-run a drag at the edge. */
    void zoomIn()
    {
        juce::MouseWheelDetails wheel{};
        wheel.deltaY = 1.0f;
        for (int i = 0; i < 6; ++i)
            component->mouseWheelMove (event (at (1.0, 60), Mods (ctrl), at (1.0, 60)), wheel);
        ASSERT_GT (component->getPixelsPerBeat(), 200.0);
        component->setScroll (0.0);
    }

    /** The roll's own keys that would pull notes from under the drag: none is taken. */
    void pressTheKeysThatMustWait()
    {
        EXPECT_FALSE (key (juce::KeyPress::deleteKey));
        EXPECT_FALSE (key (juce::KeyPress::backspaceKey));
        EXPECT_FALSE (key ('z', Mods (ctrl)));
        EXPECT_FALSE (key ('y', Mods (ctrl)));
        EXPECT_FALSE (key ('z', Mods (ctrl | shift)));
        EXPECT_FALSE (key ('v', Mods (ctrl)));
        EXPECT_FALSE (key ('d', Mods (ctrl)));
    }

    /** More drag steps, then timer ticks with the button still held and the mouse at the right edge. */
    void keepDragging (juce::Point<float> from)
    {
        juce::ModifierKeys::currentModifiers = Mods (Mods::leftButtonModifier);
        dragTo (from.translated (30.0f, -10.0f));
        dragTo ({(float)component->getWidth() - 4.0f, from.y});
        for (int i = 0; i < 5; ++i)
            component->timerCallback();
        juce::ModifierKeys::currentModifiers = {};
        release ({(float)component->getWidth() - 4.0f, from.y});
        component->timerCallback();
    }

    /** Every note readable and in range, the selection inside the sequence, and the tree in step with the list. */
    void expectConsistent()
    {
        const auto& notes = sequence().getNotes();
        EXPECT_EQ (notes.size(), sequence().state.getNumChildren());
        for (auto* n : notes)
        {
            EXPECT_TRUE (juce::isPositiveAndNotGreaterThan (n->getNoteNumber(), 127));
            EXPECT_GT (n->getLengthBeats(), 0.0);
            EXPECT_TRUE (n->state.getParent() == sequence().state);
        }
        for (auto* selected : component->getSelection())
            EXPECT_TRUE (notes.contains (selected));
    }
};
} // namespace

TEST_F (PianoRollDragSafety, AnEndDragOfAJustAddedNoteSurvivesItsUndo)
{
    roll();
    zoomIn();
    const auto from = at (1.0, 60);
    press (from);
    ASSERT_EQ (sequence().getNotes().size(), 1);
    dragTo (from.translated (20.0f, 0.0f));
    pressTheKeysThatMustWait();
    ASSERT_EQ (sequence().getNotes().size(), 1);

    // The main window's undo takes the note away; then its redo brings a new object back.
    ASSERT_TRUE (undo().undo());
    ASSERT_EQ (sequence().getNotes().size(), 0);
    dragTo (from.translated (40.0f, 0.0f));
    ASSERT_TRUE (undo().redo());
    keepDragging (from);
    expectConsistent();
    EXPECT_EQ (sequence().getNotes().size(), 1);

    // The roll works on afterwards.
    click (at (3.0, 62));
    EXPECT_EQ (sequence().getNotes().size(), 2);
    expectConsistent();
}

TEST_F (PianoRollDragSafety, AMoveSurvivesTheUndoOfTheNotesItMoves)
{
    roll();
    zoomIn();
    click (at (1.0, 60));               // one "Add note" step
    click (at (1.0, 64), Mods (shift)); // nothing under: a marquee of nothing, the selection kept
    ASSERT_EQ (component->getSelection().size(), 1);

    const auto grab = at (1.5, 60);
    press (grab);
    dragTo (grab.translated (30.0f, -20.0f));
    pressTheKeysThatMustWait();

    // Undo the move so far, then the add: the moved note is gone.
    ASSERT_TRUE (undo().undo());
    ASSERT_TRUE (undo().undo());
    ASSERT_EQ (sequence().getNotes().size(), 0);
    keepDragging (grab);
    expectConsistent();
    EXPECT_EQ (sequence().getNotes().size(), 0);

    ASSERT_TRUE (undo().redo());
    component->timerCallback();
    expectConsistent();
}

TEST_F (PianoRollDragSafety, AMarqueeSurvivesNotesVanishingUnderIt)
{
    note (60, 1.0, 1.0);
    note (62, 2.0, 1.0);
    roll();
    zoomIn();
    undo().beginNewTransaction ("Delete notes elsewhere");
    ASSERT_TRUE (key ('a', Mods (ctrl)));

    const auto from = at (0.2, 70);
    press (from, Mods (shift));
    dragTo (at (2.5, 50), Mods (shift));
    pressTheKeysThatMustWait();

    // Another editor removes both notes, then an undo brings them back as new objects.
    for (auto* n : juce::Array<engine::MidiNote*> (sequence().getNotes()))
        sequence().removeNote (*n, &undo());
    dragTo (at (2.8, 50), Mods (shift));
    ASSERT_TRUE (undo().undo());
    keepDragging (from);
    expectConsistent();
    EXPECT_EQ (sequence().getNotes().size(), 2);

    // Keys act again once the drag is over.
    ASSERT_TRUE (key ('a', Mods (ctrl)));
    EXPECT_TRUE (key (juce::KeyPress::deleteKey));
    EXPECT_EQ (sequence().getNotes().size(), 0);
    expectConsistent();
}
