/*
 * Renders the roll into an in-memory image and compares single pixels, or counts of similar
 * pixels, with colours the tests work out themselves. Most probe positions come from the roll's
 * own geometry and follow its layout, while the colours and some heights are fixed numbers that
 * have to change together with the painting code. An image is a snapshot, so after a change to the
 * transport or the pitch range a test paints again before it probes.
 */
#include "PianoRollTestSupport.h"

#include "../app/UiTestSupport.h"

#include "engine/model/ChordClip.h"
#include "engine/model/ChordTrack.h"
#include "engine/model/PatternGenerator.h"

// Probes in the painted image of a roll: the notes' alpha and outline, the playhead, the loop, the drum names and
// the chord blocks.
namespace
{
struct PianoRollPaint : pianorolltest::PianoRollFixture
{
    // Calls the component's paint directly, so child components are not drawn into the image. The
    // component has to exist by then: each test calls this->roll() first.
    juce::Image paint()
    {
        juce::Image image (juce::Image::ARGB, component->getWidth(), component->getHeight(), true,
                           juce::SoftwareImageType());
        juce::Graphics g (image);
        component->paint (g);
        return image;
    }

    static void expectNear (juce::Colour actual, juce::Colour expected, int tolerance, const juce::String& what)
    {
        EXPECT_LE (uitest::rgbDistance (actual, expected), tolerance)
            << what << ": " << actual.toDisplayString (true) << " for " << expected.toDisplayString (true);
    }

    const juce::Colour accent{0xff1abc9c};
    const juce::Colour lightRow{0xff262932}, darkRow{0xff21242b};
};
} // namespace

TEST_F (PianoRollPaint, NotesShowTheirVelocityAndTheSelectionItsOutline)
{
    auto* loud = note (60, 1.0, 1.0, 127);
    note (64, 1.0, 1.0, 0);
    note (62, 3.0, 1.0, 64);
    auto& roll = this->roll();
    click (at (3.5, 62)); // selects the middle note
    ASSERT_EQ (roll.getSelection().size(), 1);
    // The plain edge probed further down belongs to a note at 60, so that note must be the
    // unselected one.
    ASSERT_NE (roll.getSelection()[0], loud);

    const auto image = paint();
    const auto middle = [&] (double beat, int pitch) { return at (beat, pitch).toInt(); };

    struct Case
    {
        double beat;
        int pitch, velocity;
    };

    // Probes between the grid lines, which lie every 25 pixels.
    for (const auto& c : {Case{1.6, 60, 127}, Case{1.6, 64, 0}, Case{3.35, 62, 64}})
    {
        // Alpha rises linearly from 45% to full: velocity 0 gives 115, 64 gives 185 and 127 gives
        // 255, so even a note of velocity 0 stays visible.
        const auto alpha = juce::roundToInt (255.0 * (c.velocity / 127.0 * 0.55 + 0.45));
        const auto p = middle (c.beat, c.pitch);
        // Pitches 60, 62 and 64 are all white keys, hence the light row as the base. The selected
        // note goes through the same formula, so selection must leave the fill alone.
        expectNear (image.getPixelAt (p.x, p.y), lightRow.overlaidWith (accent.withAlpha ((juce::uint8)alpha)), 4,
                    "velocity " + juce::String (c.velocity));
    }

    // The top edge of a note's rectangle lies one pixel under its row's top: white when selected, the darker
    // accent otherwise.
    const auto g = roll.geometry();
    const auto selectedEdge = image.getPixelAt ((int)g.beatToX (3.6), (int)g.rowTop (62) + 1);
    const auto plainEdge = image.getPixelAt ((int)g.beatToX (1.6), (int)g.rowTop (60) + 1);
    // The smallest channel decides: white is high in all three, while the accent's red of 26 would
    // fail.
    EXPECT_GT (juce::jmin (selectedEdge.getRed(), selectedEdge.getGreen(), selectedEdge.getBlue()), 180)
        << selectedEdge.toDisplayString (true);
    EXPECT_LT (plainEdge.getRed(), 60) << plainEdge.toDisplayString (true);
    // Four pixels lower lies the fill of the same note, so the outline has to be darker than the
    // fill.
    EXPECT_LT (plainEdge.getGreen(), image.getPixelAt ((int)g.beatToX (1.6), (int)g.rowTop (60) + 5).getGreen());
}

TEST_F (PianoRollPaint, ThePlayheadShowsOnlyInsideTheClip)
{
    auto& roll = this->roll();
    auto& transport = edit.getTransport();
    const auto g = roll.geometry();

    transport.setPosition (1.0); // beat 2
    auto image = paint();
    const auto x = (int)g.beatToX (2.0);
    expectNear (image.getPixelAt (x, 200), juce::Colours::red, 2, "line");
    expectNear (image.getPixelAt (x, g.noteBottom() - 1), juce::Colours::red, 2, "line's foot");
    expectNear (image.getPixelAt (x, 2), juce::Colours::red, 2, "triangle");
    // The count demands a line running down the roll, not just red at the three probes.
    EXPECT_GT (uitest::countPixelsNear (image, image.getBounds(), juce::Colours::red, 20), 300);

    transport.setPosition (5.0); // past the 4 s clip
    image = paint();
    // A wider tolerance than above makes this stricter, since fainter reds count too.
    EXPECT_EQ (uitest::countPixelsNear (image, image.getBounds(), juce::Colours::red, 60), 0);
}

TEST_F (PianoRollPaint, TheLoopIsFilledOverTheNotesAndBarredInTheRuler)
{
    auto& roll = this->roll();
    auto& transport = edit.getTransport();
    const auto g = roll.geometry();
    // Beat 7.8, clear of the columns probed below.
    transport.setPosition (3.9);
    transport.setLoopRange ({1.0, 2.0}); // beats 2..4
    const auto row = (int)g.rowTop (59) + 5;
    const auto inside = (int)g.beatToX (3.1), outside = (int)g.beatToX (5.1);

    // The range is set but looping is off: the ruler already has its bar, the notes no fill.
    auto image = paint();
    expectNear (image.getPixelAt (outside, row), lightRow, 1, "no loop yet");
    expectNear (image.getPixelAt (inside, row), lightRow, 1, "no loop yet");
    expectNear (image.getPixelAt (inside, 2), juce::Colour (0xff23272f).overlaidWith (juce::Colour (0x55a0a6ae)), 3,
                "resting bar");

    transport.setLooping (true);
    image = paint();
    expectNear (image.getPixelAt (outside, row), lightRow, 1, "outside the loop");
    // The 8% accent lifts the row's green only from 41 to about 53, hence the small tolerance and
    // the separate check that the two pixels differ.
    expectNear (image.getPixelAt (inside, row), lightRow.overlaidWith (accent.withAlpha (0.08f)), 2, "loop fill");
    EXPECT_NE (image.getPixelAt (inside, row), image.getPixelAt (outside, row));
    expectNear (image.getPixelAt (inside, 2), juce::Colour (0xff23272f).overlaidWith (juce::Colour (0x88ffcc33)), 3,
                "looping bar");
    expectNear (image.getPixelAt ((int)g.beatToX (2.0), 7), juce::Colour (0xffffcc33), 3, "left marker");
}

TEST_F (PianoRollPaint, DrumNamesShowOnRowsOfSevenPixelsOrMore)
{
    for (const auto pitch : {36, 38, 42, 42})
        note (pitch, 0.0, 0.5);

    auto& roll = this->roll();
    ASSERT_TRUE (roll.isDrumView());
    ASSERT_EQ (roll.getKeyboardWidth(), 104);
    const juce::Colour nameInk (0xffd7dbe4);
    const auto column = juce::Rectangle<int> (0, 24, 103, roll.geometry().noteBottom() - 24);

    auto image = paint();
    ASSERT_GE (roll.geometry().rowHeight(), 7.0);
    EXPECT_GT (uitest::countPixelsNear (image, column, nameInk, 40), 50);

    roll.setPitchRange (35, 90); // 56 rows of 6.6 pixels
    // Without rows under seven pixels, the zero count below would prove nothing about the limit.
    ASSERT_LT (roll.geometry().rowHeight(), 7.0);
    image = paint();
    EXPECT_EQ (uitest::countPixelsNear (image, column, nameInk, 40), 0);

    // A melodic clip on channel 10 shows the drum column too; a plain one the piano keys.
    sequence().clear (nullptr);
    note (60, 0.0, 1.0);
    note (64, 1.0, 1.0);
    sequence().setMidiChannel (10, nullptr);
    // The two notes stay the same from here on, so only the channel switches the width between 104
    // and 46.
    EXPECT_EQ (this->roll().getKeyboardWidth(), 104);
    sequence().setMidiChannel (1, nullptr);
    EXPECT_EQ (this->roll().getKeyboardWidth(), 46);
    EXPECT_FALSE (component->isDrumView());
}

TEST_F (PianoRollPaint, ChordBlocksShowTheirNamesUnderTheRuler)
{
    auto& chords = edit.ensureChordTrack();
    auto first =
        dynamic_cast<engine::ChordClip*> (chords.insertNewClip (engine::ClipType::chord, "", {0.0, 2.0}).get());
    ASSERT_NE (first, nullptr);
    first->getPatternGenerator()->insertItem (0, "Am7", nullptr);
    chords.insertNewClip (engine::ClipType::chord, "G", {2.0, 4.0});

    auto& roll = this->roll();
    ASSERT_TRUE (roll.isChordLaneShown());
    // The 24-pixel ruler plus 26 pixels of chord lane.
    ASSERT_EQ (roll.geometry().noteTop(), 50);
    const auto image = paint();
    const auto g = roll.geometry();
    const juce::Colour block (0xff3a5169);

    // Each block from its start, 22 high from y 26, with white ink of its name inside.
    for (const auto& [start, end] : {std::pair{0.0, 4.0}, std::pair{4.0, 8.0}})
    {
        const auto left = (int)g.beatToX (start), right = (int)g.beatToX (end);
        // Inset by two pixels above and below, three on the left and five on the right, to keep
        // the block's edges out of the counts.
        const juce::Rectangle<int> inside (left + 3, 28, right - left - 8, 18);
        // Half the area is enough, as the name's letters cover part of the block.
        EXPECT_GT (uitest::countPixelsNear (image, inside, block, 3), inside.getWidth() * inside.getHeight() / 2);
        EXPECT_GT (uitest::countPixelsNear (image, inside.withWidth (60), juce::Colours::white, 120), 20);
    }

    // The first row below the blocks, which end at 26 + 22 = 48.
    expectNear (image.getPixelAt (20, 48), juce::Colour (0xff363b47), 2, "lane under the column");

    // Hidden by the hook, the lane gives its rows back to the notes.
    roll.chordLaneVisible = [] { return false; };
    // Asks for the geometry again, because g is a copy taken while the lane was shown and still
    // holds 50.
    EXPECT_EQ (roll.geometry().noteTop(), 24);
}
