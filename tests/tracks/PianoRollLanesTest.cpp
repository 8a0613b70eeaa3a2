#include "PianoRollTestSupport.h"
#include "../plugins/OwnPluginTestSupport.h"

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
    click (lane (first->getBeatPosition(), first->getControllerValue(), range),
           juce::ModifierKeys::rightButtonModifier);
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

namespace
{
/** A held organ note on the program's SoundFont instrument, rendered offline; the roll draws on the clip. */
struct PianoRollControllerRender : protected pianorolltest::GuiFirst, public zell::test::OwnPluginFixture
{
    PianoRollControllerRender()
    {
        edit.tempoSequence.getTempo (0)->setBpm (120.0);
        track = addTrack (edit);
        track->pluginList.insertPlugin (edit.getPluginCache().createNewPlugin ("soundFont", {}), 0);
        clip = track->insertMIDIClip ({0.0, 4.0}, "Held");
        // Church organ: it holds its level for as long as the key, so any fall is the controller's.
        clip->getSequence().addControllerEvent (0.0, engine::MidiControllerEvent::programChangeType, 19 * 128, nullptr);
        clip->getSequence().addNote (60, 0.0, 8.0, 100, 0, nullptr);
    }

    /** The level of the render's left channel in dBFS (RMS) over each window, as numpy measures it. */
    juce::StringArray levels (const juce::String& name, const juce::StringArray& windows)
    {
        const auto rendered = renderOffline (edit, {0.0, 4.0}, rate);
        juce::StringArray args{writeRaw (rendered, name).getFullPathName(), juce::String (rate)};
        args.addArray (windows);
        juce::String output;
        EXPECT_EQ (engine::test::runPython (R"(
import sys, numpy as np
x = np.fromfile(sys.argv[1], dtype=np.float32).astype(np.float64)
rate = float(sys.argv[2])
out = []
for w in sys.argv[3:]:
    a, b = (int(float(t) * rate) for t in w.split(':'))
    out.append('%.2f' % (10 * np.log10(np.mean(x[a:b] ** 2) + 1e-20)))
print(' '.join(out))
)",
                                            args, output),
                   0)
            << output;
        return juce::StringArray::fromTokens (output.trim(), " ", {});
    }

    static constexpr double rate = 44100.0;
    engine::Edit& edit = createEdit();
    engine::AudioTrack::Ptr track;
    engine::MidiClip::Ptr clip;
};
} // namespace

// The CC 7 lane drawn as a line from 127 at beat 0 down to 32 at beat 6 turns the held note down by more than 12 dB
// in the offline render, where the same note without the line keeps its level.
TEST_F (PianoRollControllerRender, AVolumeLineDrawnDownTo32LowersTheRenderedNote)
{
    const juce::StringArray windows{"0.05:0.2", "3.2:3.9"};
    const auto plain = levels ("held-plain", windows);
    ASSERT_EQ (plain.size(), 2);
    EXPECT_GT (plain[0].getDoubleValue(), -40.0) << "the note sounds";
    EXPECT_LT (std::abs (plain[1].getDoubleValue() - plain[0].getDoubleValue()), 3.0) << plain.joinIntoString (" ");

    {
        PianoRollComponent roll (*clip);
        roll.setSize (846, 490);
        roll.stopTimer();
        roll.showControllerLane (7);
        const auto area = zell::laneValueArea (roll.getHeight(), roll.getLaneHeight());
        const auto range = (double)zell::controllerRange (7);
        const auto g = roll.geometry();
        const auto point = [&] (double beat, double value7)
        { return juce::Point<float> ((float)g.beatToX (beat), (float)area.valueToY (value7 * 128.0, range)); };
        const auto send = [&] (juce::Point<float> p, bool down, bool drag)
        {
            const auto now = juce::Time::getCurrentTime();
            const juce::MouseEvent e (juce::Desktop::getInstance().getMainMouseSource(), p,
                                      drag || down ? juce::ModifierKeys::leftButtonModifier : 0,
                                      juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &roll, &roll,
                                      now, point (0.0, 127.0), now, 1, drag);
            if (down)
                roll.mouseDown (e);
            else if (drag)
                roll.mouseDrag (e);
            else
                roll.mouseUp (e);
        };

        send (point (0.0, 127.0), true, false);
        for (double beat = 0.1; beat < 6.05; beat += 0.1)
            send (point (beat, 127.0 - (127.0 - 32.0) * beat / 6.0), false, true);
        send (point (6.0, 32.0), false, false);
    }

    juce::Array<int> values;
    for (auto* e : clip->getSequence().getControllerEvents())
        if (e->getType() == 7)
            values.add (e->getControllerValue() >> 7);
    ASSERT_GT (values.size(), 20);
    EXPECT_GE (values.getFirst(), 126);
    EXPECT_NEAR (values.getLast(), 32, 2);
    EXPECT_EQ (edit.getUndoManager().getUndoDescription(), "Draw controller");

    const auto drawn = levels ("held-cc7", windows);
    ASSERT_EQ (drawn.size(), 2);
    std::cout << "CC 7 line: " << drawn[0] << " dB at the start, " << drawn[1] << " dB at 32 (without it " << plain[1]
              << " dB)" << std::endl;
    // 127 is above the channel's default volume of 100, so the line starts a little louder than the plain note.
    EXPECT_GE (drawn[0].getDoubleValue(), plain[0].getDoubleValue() - 0.5);
    EXPECT_GE (drawn[0].getDoubleValue() - drawn[1].getDoubleValue(), 12.0);
    EXPECT_GE (plain[1].getDoubleValue() - drawn[1].getDoubleValue(), 12.0);
}
