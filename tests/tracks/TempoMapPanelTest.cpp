/*
 * Drives the tempo panel the way a user does, by typing, choosing in the boxes and holding the
 * slider, and compares it with the edit's tempo sequence. A test creates an edit, attaches its
 * sequence with setTempoSequence() and then changes one side to see whether the other follows.
 * Synchronous notifications make the panel's handlers run at once, while the timed refresh from
 * the edit needs the message loop to run. The last test renders audio before and after a tempo
 * change and measures when the note starts.
 */
#include "../engine/playback/PlaybackTestSupport.h"

#include "tracks/TempoMapPanel.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
struct GuiFirst
{
    // The fixture lists this base first, so JUCE is up before the engine and the panel and goes
    // down after both.
    juce::ScopedJuceInitialiser_GUI gui;
};

struct TempoMapPanelFixture : protected GuiFirst, public engine::test::PlaybackFixture
{
    TempoMapPanelFixture() { panel.setSize (470, 400); }

    /** The slider's own text box, where the user types a tempo. */
    juce::Label& sliderTextBox()
    {
        // The label is searched for among the slider's children. If there is none, the failure is
        // recorded and an unattached label is returned, because the function has to return a
        // reference.
        for (auto* child : panel.bpmSlider.getChildren())
            if (auto* label = dynamic_cast<juce::Label*> (child))
                return *label;

        ADD_FAILURE() << "the slider has no text box";
        static juce::Label none;
        return none;
    }

    static void runMessages (int ms) { juce::MessageManager::getInstance()->runDispatchLoopUntil (ms); }

    // The engine belongs to a base class, so it is constructed before the panel and destroyed
    // after it.
    TempoMapPanel panel{engine};
};

juce::MouseEvent mouseAt (juce::Component& c, juce::Point<float> at, juce::ModifierKeys mods)
{
    // A single click without dragging: the position is also the mouse-down position, and both
    // times are the same.
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, mods,
                             juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now, at, now, 1,
                             false);
}
} // namespace

TEST_F (TempoMapPanelFixture, TypedTemposAreHeldToTheRangeAndItsSteps)
{
    auto& edit = createEdit();
    panel.setTempoSequence (&edit.tempoSequence);

    struct Case
    {
        const char* typed;
        double bpm;
    };

    // 10 and 350 are pulled to the limits 20 and 300, 119.94 goes to the nearest step of 0.1,
    // which is 119.9, and 96 passes unchanged.
    for (const auto& c : {Case{"10", 20.0}, Case{"350", 300.0}, Case{"119.94", 119.9}, Case{"96", 96.0}})
    {
        SCOPED_TRACE (c.typed);
        sliderTextBox().setText (c.typed, juce::sendNotificationSync);
        EXPECT_NEAR (panel.bpmSlider.getValue(), c.bpm, 1.0e-9);
        // The edit must receive the corrected tempo, not the number that was typed.
        EXPECT_NEAR (edit.tempoSequence.getTempo (0)->getBpm(), c.bpm, 1.0e-9);
    }
}

TEST_F (TempoMapPanelFixture, ShowsTheFirstMeterAndKeepsAnUnlistedDenominator)
{
    auto& edit = createEdit();
    auto& first = *edit.tempoSequence.getTimeSig (0);

    // Set before the panel is attached, so the boxes must pick it up from the edit.
    ASSERT_TRUE (first.setStringTimeSig ("7/8"));
    panel.setTempoSequence (&edit.tempoSequence);
    EXPECT_EQ (panel.numeratorBox.getSelectedId(), 7);
    EXPECT_EQ (panel.denominatorBox.getSelectedId(), 8);

    // The construction's own selections arrive late and carry what was just read, so they change nothing.
    runMessages (50);
    EXPECT_EQ (first.getStringTimeSig(), "7/8");

    ASSERT_TRUE (first.setStringTimeSig ("5/32"));
    panel.refreshFromEdit();
    EXPECT_EQ (panel.numeratorBox.getSelectedId(), 5);
    // A JUCE combo box reports 0 when no item is selected; the box has no item for 32.
    EXPECT_EQ (panel.denominatorBox.getSelectedId(), 0);

    // A numerator change with no denominator item keeps the song's 32.
    panel.numeratorBox.setSelectedId (3, juce::sendNotificationSync);
    EXPECT_EQ (first.getStringTimeSig(), "3/32");

    // Choosing a listed denominator does replace the 32, and the numerator 3 stays.
    panel.denominatorBox.setSelectedId (4, juce::sendNotificationSync);
    EXPECT_EQ (first.getStringTimeSig(), "3/4");

    // Unattached, the boxes change nothing.
    TempoMapPanel loose (engine);
    // This panel was given no tempo sequence, so its selection has nowhere to go.
    loose.numeratorBox.setSelectedId (9, juce::sendNotificationSync);
    EXPECT_EQ (first.getStringTimeSig(), "3/4");
}

TEST_F (TempoMapPanelFixture, AHeldSliderIsNotOverwritten)
{
    auto& edit = createEdit();
    panel.setTempoSequence (&edit.tempoSequence);
    auto& tempo = *edit.tempoSequence.getTempo (0);

    // For the 454 x 30 slider this is the point (434, 15).
    const juce::Point<float> thumb (panel.bpmSlider.getWidth() - 20.0f, panel.bpmSlider.getHeight() / 2.0f);
    panel.bpmSlider.mouseDown (mouseAt (panel.bpmSlider, thumb, juce::ModifierKeys::leftButtonModifier));
    // Without a notification the edit does not hear of the 150, so the slider and the edit
    // disagree on purpose.
    panel.bpmSlider.setValue (150.0, juce::dontSendNotification); // where the drag has got to
    tempo.setBpm (90.0);                                          // and the edit says otherwise meanwhile

    runMessages (2000);
    EXPECT_DOUBLE_EQ (panel.bpmSlider.getValue(), 150.0) << "the refresh overwrote a held slider";

    panel.bpmSlider.mouseUp (mouseAt (panel.bpmSlider, thumb, juce::ModifierKeys()));
    // Set once more, so that the edit holds 90 whatever the release of the slider wrote to it.
    tempo.setBpm (90.0);
    // Several refresh intervals leave room for a timer that fires late.
    runMessages (4 * TempoMapPanel::refreshIntervalMs);
    EXPECT_DOUBLE_EQ (panel.bpmSlider.getValue(), 90.0);
}

TEST_F (TempoMapPanelFixture, LaysOutItsRows)
{
    // The rows are 470 - 2 * 8 = 454 wide. The slider starts at 8 + 20 = 28 and ends at 58, a gap
    // of 8 puts the next label at 66 and the boxes at 86, and the second box starts at 8 + 80 + 8
    // = 96.
    EXPECT_EQ (panel.bpmLabel.getBounds(), juce::Rectangle<int> (8, 8, 454, 20));
    EXPECT_EQ (panel.bpmSlider.getBounds(), juce::Rectangle<int> (8, 28, 454, 30));
    EXPECT_EQ (panel.timeSigLabel.getBounds(), juce::Rectangle<int> (8, 66, 454, 20));
    EXPECT_EQ (panel.numeratorBox.getBounds(), juce::Rectangle<int> (8, 86, 80, 30));
    EXPECT_EQ (panel.denominatorBox.getBounds(), juce::Rectangle<int> (96, 86, 80, 30));

    // Two margins of 8 do not fit into a width of 10; the slider's width must come out as 0 and
    // not as -6.
    panel.setSize (10, 40);
    EXPECT_EQ (panel.bpmSlider.getBounds().getWidth(), 0);
}

// The first tempo remaps the song: a note at bar 3 sounds at 4 s at 120 BPM and at 8 s at 60 BPM.
TEST_F (TempoMapPanelFixture, HalvingTheTempoMovesANoteAtBarThreeFromFourToEightSeconds)
{
    auto& edit = createEdit();
    auto track = addTrack (edit);
    addTestSine (*track);
    auto clip = track->insertMIDIClip ({4.0, 6.0});
    // The note is at the start of the clip, so its onset is the clip's start. In 4/4 bar 3 begins
    // after 8 beats: 8 * 0.5 s = 4 s at 120 BPM and 8 * 1 s = 8 s at 60 BPM.
    clip->getSequence().addNote (69, 0.0, 1.0, 100, 0, nullptr);
    panel.setTempoSequence (&edit.tempoSequence);

    const auto onsetOf = [this, &edit] (const juce::String& name)
    {
        constexpr double rate = 44100.0;
        // Ten seconds are rendered so that the later onset at 8 s is still inside.
        const auto raw = writeRaw (renderOffline (edit, {0.0, 10.0}, rate), name);
        juce::String output;
        // The script divides the index of the first sample above 0.01 by 44100, which must stay
        // equal to rate. A silent render prints -1 and so fails the comparison. The tolerance of
        // 0.002 s used below is about 88 samples.
        EXPECT_EQ (engine::test::runPython (R"(
import sys, numpy as np
samples = np.fromfile(sys.argv[1], dtype=np.float32)
loud = np.flatnonzero(np.abs(samples) > 0.01)
print(loud[0] / 44100.0 if loud.size else -1)
)",
                                            {raw.getFullPathName()}, output),
                   0)
            << output;
        return output.trim().getDoubleValue();
    };

    EXPECT_NEAR (onsetOf ("at-120"), 4.0, 0.002);
    panel.bpmSlider.setValue (60.0, juce::sendNotificationSync);
    EXPECT_DOUBLE_EQ (edit.tempoSequence.getTempo (0)->getBpm(), 60.0);
    EXPECT_NEAR (onsetOf ("at-60"), 8.0, 0.002);
}
