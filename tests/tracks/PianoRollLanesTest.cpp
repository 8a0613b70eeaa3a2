#include "PianoRollTestSupport.h"

#include "engine/model/MidiControllerEvent.h"

namespace
{
/** The roll's bottom lane: 96 pixels high under a 490-pixel roll, its values from y 420 over 66 pixels. */
struct PianoRollLanesTest : public pianorolltest::PianoRollFixture
{
    float laneY (double value, double range = 127.0) const
    {
        return (float)zell::laneValueArea (component->getHeight(), component->getLaneHeight()).valueToY (value, range);
    }

    juce::Point<float> lane (double beat, double value, double range = 127.0) const
    {
        return {(float)component->geometry().beatToX (beat), laneY (value, range)};
    }

    juce::StringArray chooserItems()
    {
        juce::StringArray items;
        auto* menu = component->getLaneChooser().getRootMenu();

        for (juce::PopupMenu::MenuItemIterator it (*menu); it.next();)
            items.add (it.getItem().isSeparator ? juce::String ("-") : it.getItem().text);

        return items;
    }

    /** Answers the add-controller dialog with a text and a button, as a user does. */
    void answerDialog (const juce::String& text, int button)
    {
        auto* dialog = dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
        ASSERT_NE (dialog, nullptr);
        EXPECT_EQ (dialog->getName(), "Add controller");
        dialog->getTextEditor ("num")->setText (text);
        dialog->exitModalState (button);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    }

    juce::Array<double> controllerBeats (int type) const
    {
        juce::Array<double> beats;
        for (auto* e : sequence().getControllerEvents())
            if (e->getType() == type)
                beats.add (e->getBeatPosition());
        beats.sort();
        return beats;
    }
};
} // namespace

TEST_F (PianoRollLanesTest, TheChooserListsRecordedAndAddedControllersAfterTheFixedOnes)
{
    sequence().addControllerEvent (1.0, 21, 64 * 128, nullptr);
    sequence().addControllerEvent (1.0, 7, 100 * 128, nullptr);
    auto& roll = this->roll();

    const auto items = chooserItems();
    EXPECT_EQ (items.indexOf ("CC21"), items.indexOf ("Aftertouch") + 2);
    EXPECT_EQ (items[items.indexOf ("CC21") - 1], "-");
    EXPECT_EQ (items.indexOf ("CC7"), -1);
    EXPECT_EQ (items[items.size() - 1], "Add CC...");
    EXPECT_EQ (roll.getLaneChooser().getSelectedId(), 1);

    // Adding 64 shows the fixed Sustain entry, no CC64 of its own.
    roll.getLaneChooser().setSelectedId (zell::addControllerId, juce::sendNotificationSync);
    answerDialog ("64", 1);
    EXPECT_EQ (roll.getLaneChooser().getText(), "Sustain (CC64)");
    EXPECT_EQ (roll.getControllerType(), 64);
    EXPECT_EQ (chooserItems().indexOf ("CC64"), -1);

    // Text that is no number adds 0; 200 is ignored, and the chooser goes straight back to the lane shown.
    roll.promptAddCC();
    answerDialog ("abc", 1);
    EXPECT_EQ (roll.getLaneChooser().getText(), "CC0");

    roll.getLaneChooser().setSelectedId (zell::addControllerId, juce::sendNotificationSync);
    EXPECT_EQ (roll.getLaneChooser().getText(), "CC0");
    answerDialog ("200", 1);
    EXPECT_EQ (roll.getControllerType(), 0);
    EXPECT_EQ (roll.getLaneChooser().getText(), "CC0");
    EXPECT_EQ (chooserItems().indexOf ("CC200"), -1);

    roll.getLaneChooser().setSelectedId (zell::addControllerId, juce::sendNotificationSync);
    answerDialog ("21", 0);
    EXPECT_EQ (roll.getControllerType(), 0);
}

TEST_F (PianoRollLanesTest, VelocityDragsShapeTheNotesPassedOrRaiseTheGroup)
{
    for (int i = 0; i < 4; ++i)
        note (60, 1.0 + i, 0.5, 64);
    auto& roll = this->roll();
    const auto before = xml();

    // Left to right, each note takes the value where the mouse passed it.
    const int values[] = {20, 50, 90, 120};
    press (lane (1.0, values[0]));
    for (int i = 1; i < 4; ++i)
        dragTo (lane (1.0 + i, values[i]));
    release (lane (4.0, values[3]));

    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR (sequence().getNotes()[i]->getVelocity(), values[i], 1) << "note " << i;
    EXPECT_EQ (undo().getUndoDescription(), "Velocity");
    undo().undo();
    EXPECT_EQ (xml(), before);

    // Three selected, the press on one of their bars: up by a tenth of the value area raises all three by ~13.
    sequence().getNotes()[0]->setVelocity (120, nullptr);
    sequence().getNotes()[1]->setVelocity (64, nullptr);
    sequence().getNotes()[2]->setVelocity (30, nullptr);
    click (at (1.2, 60));
    click (at (2.2, 60), juce::ModifierKeys::shiftModifier);
    click (at (3.2, 60), juce::ModifierKeys::shiftModifier);
    ASSERT_EQ (roll.getSelection().size(), 3);

    const auto start = lane (2.0, 64);
    const auto tenth = (float)(zell::laneValueArea (roll.getHeight(), roll.getLaneHeight()).height / 10.0);
    press (start);
    dragTo (start.translated (0.0f, -tenth));
    release (start.translated (0.0f, -tenth));

    EXPECT_EQ (sequence().getNotes()[0]->getVelocity(), 127);
    EXPECT_NEAR (sequence().getNotes()[1]->getVelocity(), 77, 1);
    EXPECT_NEAR (sequence().getNotes()[2]->getVelocity(), 43, 1);
    EXPECT_EQ (sequence().getNotes()[3]->getVelocity(), 64);
}

TEST_F (PianoRollLanesTest, DrawingReplacesTheSpanItPassesAndARightClickAwayDoesNothing)
{
    auto& roll = this->roll();
    roll.showControllerLane (7);
    const auto range = (double)zell::controllerRange (7);
    press (lane (1.0, 8000, range));
    for (double beat = 1.0; beat <= 3.0; beat += 0.1)
        dragTo (lane (beat, 8000, range));
    dragTo (lane (3.0, 8000, range));
    dragTo (lane (2.0, 12000, range)); // turning back in one move
    release (lane (2.0, 12000, range));

    const auto beats = controllerBeats (7);
    ASSERT_FALSE (beats.isEmpty());
    for (auto b : beats)
        EXPECT_FALSE (b > 2.0 + 1.0e-6 && b <= 3.0) << "an event left at " << b;
    EXPECT_NEAR (beats.getLast(), 2.0, 1.0e-6);
    EXPECT_EQ (undo().getUndoDescription(), "Draw controller");

    // Away from every point: no transaction, nothing removed.
    const auto count = sequence().getControllerEvents().size();
    undo().clearUndoHistory();
    click (lane (6.0, 100, range), juce::ModifierKeys::rightButtonModifier);
    EXPECT_FALSE (undo().canUndo());
    EXPECT_EQ (sequence().getControllerEvents().size(), count);

    // On a point it deletes that one.
    auto* first = sequence().getControllerEvents()[0];
    click (lane (first->getBeatPosition(), first->getControllerValue(), range), juce::ModifierKeys::rightButtonModifier);
    EXPECT_EQ (sequence().getControllerEvents().size(), count - 1);
    EXPECT_EQ (undo().getUndoDescription(), "Delete controller");
}

TEST_F (PianoRollLanesTest, TheChordMenuDisablesItemsWhoseHooksAreEmpty)
{
    auto& roll = this->roll();

    for (auto overChord : {true, false})
    {
        const auto menu = roll.chordMenuFor (overChord);
        int items = 0;

        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            if (!it.getItem().isSeparator)
            {
                ++items;
                EXPECT_FALSE (it.getItem().isEnabled) << it.getItem().text;
            }

        EXPECT_EQ (items, overChord ? 3 : 2);
    }

    roll.onAddChord = [] (double, juce::Point<int>) {};
    const auto filled = roll.chordMenuFor (false);
    juce::PopupMenu::MenuItemIterator it (filled);
    ASSERT_TRUE (it.next());
    EXPECT_EQ (it.getItem().text, "Add a chord here...");
    EXPECT_TRUE (it.getItem().isEnabled);
}
