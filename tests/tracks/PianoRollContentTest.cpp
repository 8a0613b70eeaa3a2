/*
 * Drives a piano-roll pane through its own buttons, sliders, boxes and scroll bars, then checks
 * the notes, undo history, stored settings and layout that result. Most tests add notes or clips
 * to the fixture's edit first and only then call make(), which builds the pane on the shared clip
 * and empties the undo history, so undo checks see the pane's work alone. Controls are set with
 * synchronous notifications, so their effects can be checked on the next line. The follow and
 * scroll-bar rules are also called directly with plain numbers. The last test renders a quantized
 * clip to audio and measures where the notes sound.
 */
#include "PianoRollTestSupport.h"

#include "../engine/playback/PlaybackTestSupport.h"

#include "app/Settings.h"
#include "engine/playback/TransportControl.h"
#include "tracks/PianoRollContent.h"
#include "tracks/PianoRollContentRules.h"

namespace
{
/** The piano-roll fixture's clip in a content of its own. */
struct PianoRollContentTest : public pianorolltest::PianoRollFixture
{
    // The content was built on the base fixture's clip, so it goes while that clip still exists.
    ~PianoRollContentTest() override { content.reset(); }

    // Replaces any earlier content, so a test may call it in a loop; a reference from the previous
    // call is dead afterwards.
    PianoRollContent& make (int width = 1200, int height = 600)
    {
        content = std::make_unique<PianoRollContent> (*clip);
        content->setSize (width, height);
        // With the timer stopped, the view depends on the calls a test makes and not on how long
        // it runs.
        content->getPianoRollComponent().stopTimer();
        // Drops what adding notes and clips may have recorded, so the first undo in a test reverts
        // the pane's own step.
        undo().clearUndoHistory();
        return *content;
    }

    std::unique_ptr<PianoRollContent> content;
};
} // namespace

TEST_F (PianoRollContentTest, QuantizePullsByStrengthWithSwingAsOneUndoStep)
{
    struct Case
    {
        int gridId;
        double strength, swing;
        std::vector<double> starts, expected;
    };

    // At strength 50 a note at 0.1 goes half of the way to 0, giving 0.05. Strength 0 leaves the
    // starts alone. With swing 75 the off-beat at 0.5 lands at 0.75, three quarters through its
    // beat, while 1.0 is on the beat and stays.
    const Case cases[] = {
        {4, 50.0, 50.0, {0.1}, {0.05}},
        {4, 0.0, 50.0, {0.1, 0.3}, {0.1, 0.3}},
        {2, 100.0, 75.0, {0.5, 1.0}, {0.75, 1.0}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("grid " + juce::String (c.gridId) + ", strength " + juce::String (c.strength));
        // The clip is shared by the rounds, so the previous round's notes must go before the new
        // ones are added.
        sequence().clear (nullptr);

        for (auto start : c.starts)
            note (60, start, 0.2);

        auto& pane = make();
        pane.gridBox.setSelectedId (c.gridId, juce::sendNotificationSync);
        pane.strengthSlider.setValue (c.strength, juce::sendNotificationSync);
        pane.swingSlider.setValue (c.swing, juce::sendNotificationSync);
        // Taken after the controls are set, so the comparison after undo covers quantize() alone.
        const auto before = xml();
        int edits = 0;
        pane.getPianoRollComponent().onEdited = [&] { ++edits; };

        pane.quantize();

        const auto notes = sequence().getNotes();
        ASSERT_EQ (notes.size(), (int)c.expected.size());
        for (size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_NEAR (notes[(int)i]->getStartBeat(), c.expected[i], 1.0e-9);
        // One call is expected however many notes the clip holds, and also at strength 0, where no
        // start changes.
        EXPECT_EQ (edits, 1);

        if (c.strength > 0.0)
        {
            EXPECT_EQ (undo().getUndoDescription(), "Quantize");
            undo().undo();
            EXPECT_EQ (xml(), before);
        }
    }
}

TEST_F (PianoRollContentTest, HumanizeKeepsStartsAndVelocitiesInBoundsAsOneUndoStep)
{
    // The notes sit at the limits on purpose: starts from 0 to 0.03 and velocities of 1 or 127, so
    // a random shift kept unclamped would soon leave the range. Note 5, for example, is pitch 65
    // at 0.01 with velocity 127.
    for (int i = 0; i < 40; ++i)
        note (60 + i % 12, (i % 4) * 0.01, 0.25, i % 2 == 0 ? 1 : 127);

    auto& pane = make();
    const auto before = xml();

    for (int round = 0; round < 10; ++round)
        pane.humanize();

    // The notes begin at velocity 1 or 127, so a value in between proves a change. Without this
    // check, a humanize() that did nothing would pass the bounds above.
    bool anyMoved = false;
    for (auto* n : sequence().getNotes())
    {
        EXPECT_GE (n->getStartBeat(), 0.0);
        EXPECT_GE (n->getVelocity(), 1);
        EXPECT_LE (n->getVelocity(), 127);
        EXPECT_NEAR (n->getLengthBeats(), 0.25, 1.0e-9);
        anyMoved = anyMoved || (n->getVelocity() != 1 && n->getVelocity() != 127);
    }
    EXPECT_TRUE (anyMoved) << "humanize changed no velocity";

    EXPECT_EQ (undo().getUndoDescription(), "Humanize");
    // Ten rounds made ten steps, one each, so ten undos must lead back to the starting state.
    for (int round = 0; round < 10; ++round)
        undo().undo();
    EXPECT_EQ (xml(), before);
}

TEST_F (PianoRollContentTest, TheGridComesFromTheStoredIdHeldToTheBoxAndIsStoredWhenChosen)
{
    // Ids outside 1 to 6 are held to the nearest end, so 9 shows 6 and -2 shows 1. A fraction is
    // dropped, not rounded: 2.7 shows 2.
    const std::pair<double, int> stored[] = {{9.0, 6}, {0.0, 1}, {-2.0, 1}, {2.7, 2}, {4.0, 4}};

    for (const auto& [value, shown] : stored)
    {
        // Stored before make(), because the new pane takes its grid from the setting.
        zell::settings::setDouble ("pianoRollGrid", value);
        auto& pane = make();
        EXPECT_EQ (pane.gridBox.getSelectedId(), shown) << "stored " << value;
        EXPECT_DOUBLE_EQ (pane.getPianoRollComponent().getGrid(), zell::pianoRollGridBeats (shown));
    }

    // This is still the pane from the last round, showing id 4, so choosing 3 is a real change and
    // sends a notification.
    content->gridBox.setSelectedId (3, juce::sendNotificationSync);
    EXPECT_DOUBLE_EQ (content->getPianoRollComponent().getGrid(), 1.0 / 3.0);
    EXPECT_EQ (zell::settings::getDouble ("pianoRollGrid", 0.0), 3.0);
    EXPECT_EQ (content->gridBox.getText(), "1/8T");
}

TEST_F (PianoRollContentTest, TheToolbarKeepsItsRightItemsWhileLateLeftItemsLoseTheirWidth)
{
    // The right-hand items are placed from the right edge: the dock button ends at 1194, 6 short
    // of 1200, and the clip box ends 10 before it. The left-hand items run from 6 and must stop 14
    // before the Show label, at 860.
    auto& pane = make (1200, 600);
    EXPECT_EQ (pane.dockButton.getBounds(), juce::Rectangle<int> (1138, 5, 56, 22));
    EXPECT_EQ (pane.clipBox.getBounds(), juce::Rectangle<int> (918, 5, 210, 22));
    EXPECT_EQ (pane.showLabel.getBounds(), juce::Rectangle<int> (874, 5, 40, 22));
    EXPECT_EQ (pane.playButton.getBounds(), juce::Rectangle<int> (6, 5, 52, 22));
    EXPECT_EQ (pane.quantizeButton.getBounds(), juce::Rectangle<int> (502, 5, 80, 22));
    // The Swing slider gets what is left before the Show label's gap, Humanize nothing.
    EXPECT_EQ (pane.swingSlider.getBounds(), juce::Rectangle<int> (840, 5, 20, 22));
    EXPECT_EQ (pane.humanizeButton.getWidth(), 0);
    // The toolbar takes 32 from the height and the time bar 12, which leaves 600 - 32 - 12 = 556
    // for the roll.
    EXPECT_EQ (pane.getPianoRollComponent().getBounds(), juce::Rectangle<int> (0, 32, 1188, 556));
    EXPECT_EQ (pane.pitchBar.getBounds(), juce::Rectangle<int> (1188, 32, 12, 556));
    EXPECT_EQ (pane.timeBar.getBounds(), juce::Rectangle<int> (0, 588, 1188, 12));

    // Half the width moves the right-hand items left by exactly 600, sizes unchanged. The
    // left-hand items now have to end at 274 - 14 = 260, where the Follow button stops.
    pane.setSize (600, 400);
    EXPECT_EQ (pane.dockButton.getBounds(), juce::Rectangle<int> (538, 5, 56, 22));
    EXPECT_EQ (pane.clipBox.getBounds(), juce::Rectangle<int> (318, 5, 210, 22));
    EXPECT_EQ (pane.showLabel.getBounds(), juce::Rectangle<int> (274, 5, 40, 22));
    EXPECT_EQ (pane.followButton.getBounds(), juce::Rectangle<int> (224, 5, 36, 22));
    for (auto* late : std::initializer_list<juce::Component*>{&pane.drawButton, &pane.gridLabel, &pane.gridBox, &pane.quantizeButton,
                                                               &pane.strengthSlider, &pane.humanizeButton})
        EXPECT_EQ (late->getWidth(), 0);
}

TEST_F (PianoRollContentTest, ScrollBarsFollowTheViewAndMoveIt)
{
    auto& pane = make (1200, 600);
    auto& roll = pane.getPianoRollComponent();
    roll.setPitchRange (48, 84);
    pane.syncScrollBars();
    // The bar counts rows down from pitch 127, so 84 at the top gives 127 - 84 = 43, and the end
    // lies one past the row of 48: 127 - 48 + 1 = 80.
    EXPECT_EQ (pane.pitchBar.getCurrentRange(), juce::Range<double> (43.0, 80.0));
    EXPECT_EQ (pane.pitchBar.getMaximumRangeLimit(), 128.0);

    // The top of the bar shows pitches up to 127 with the span kept.
    pane.pitchBar.setCurrentRangeStart (0.0, juce::sendNotificationSync);
    EXPECT_EQ (roll.getHighestNote(), 127);
    EXPECT_EQ (roll.getLowestNote(), 91);

    EXPECT_EQ (zell::timeBarLimit (0.5), 1.0);
    EXPECT_EQ (zell::timeBarThumb (2.0, 4.0, 8.0), juce::Range<double> (2.0, 6.0));
    EXPECT_EQ (zell::timeBarThumb (-1.0, 20.0, 8.0), juce::Range<double> (0.0, 8.0));
    // Bar start 120 would put pitch 7 at the top and -29 at the bottom, so the range is held at 0
    // and keeps its span of 36.
    EXPECT_EQ (zell::pitchRowsForBarStart (120.0, 48, 84), (std::pair<int, int> (0, 36)));

    EXPECT_EQ (pane.timeBar.getMaximumRangeLimit(), 8.0);
    pane.timeBar.setCurrentRangeStart (3.0, juce::sendNotificationSync);
    // Compared with the clamped value, since how far the view can scroll depends on how much of
    // the clip it shows.
    EXPECT_DOUBLE_EQ (roll.getScroll(), roll.geometry().clampScroll (3.0));
}

TEST_F (PianoRollContentTest, TheClipListNamesEveryMidiClipByTrackAndOpensAnother)
{
    auto second = edit.insertNewAudioTrack ({nullptr, track.get()});
    auto other = second->insertMIDIClip ({0.0, 2.0}, "Bass");
    auto later = track->insertMIDIClip ({4.0, 6.0}, "Riff 2");

    auto& pane = make();
    juce::StringArray items;
    for (int i = 0; i < pane.clipBox.getNumItems(); ++i)
        items.add (pane.clipBox.getItemText (i));
    // Bass was inserted before Riff 2 yet comes last, so the list goes by track and not by
    // creation. Ids count from 1 in this order, which makes 3 Bass and 2 Riff 2.
    EXPECT_EQ (items, juce::StringArray ({"T1: Riff", "T1: Riff 2", "T2: Bass"}));
    EXPECT_EQ (pane.clipBox.getSelectedId(), 1);

    engine::MidiClip* opened = nullptr;
    pane.onOpenClip = [&] (engine::MidiClip* c) { opened = c; };
    pane.clipBox.setSelectedId (3, juce::sendNotificationSync);
    EXPECT_EQ (opened, other.get());

    // A clip deleted after the list was made is not handed on.
    opened = nullptr;
    later->removeFromParent();
    pane.clipBox.setSelectedId (2, juce::sendNotificationSync);
    EXPECT_EQ (opened, nullptr);
}

// The expected value is an index into the case's clips, with the shown clip at 0, or -1 to stay
// put.
TEST (PianoRollContentRules, FollowingTheSongPrefersTheTrackThenItsNextClipThenAnotherTrack)
{
    struct Case
    {
        const char* what;
        std::vector<zell::FollowCandidate> clips;
        double playhead;
        int expected;
    };

    // The shown clip is 0..4 on the shown track.
    const zell::FollowCandidate shown{0.0, 4.0, true, true};
    // In the second case both 2..6 and 4..8 hold 4.5, and the later start wins. In the third none
    // on the track does, so 6..8 is chosen over 12..16 and over the other track's 0..9, although
    // that one is under the playhead.
    const Case cases[] = {
        {"still inside", {shown, {4.0, 8.0, true, false}}, 3.5, -1},
        {"another on the track under the playhead", {shown, {2.0, 6.0, true, false}, {4.0, 8.0, true, false}, {0.0, 9.0, false, false}}, 4.5, 2},
        {"the next on the track", {shown, {12.0, 16.0, true, false}, {6.0, 8.0, true, false}, {0.0, 9.0, false, false}}, 4.5, 2},
        {"another track's clip", {shown, {0.0, 9.0, false, false}, {4.0, 9.0, false, false}}, 4.5, 1},
        {"nothing to go to", {shown, {0.0, 4.0, false, false}}, 4.5, -1},
    };

    for (const auto& c : cases)
        EXPECT_EQ (zell::chooseFollowClip (c.clips, c.playhead, 4.0), c.expected) << c.what;
}

TEST_F (PianoRollContentTest, FollowOnOpensTheClipUnderThePlayheadOnAnotherTrack)
{
    auto second = edit.insertNewAudioTrack ({nullptr, track.get()});
    // Clip times are in seconds, so this one runs to beat 16 and covers beat 10.
    auto other = second->insertMIDIClip ({0.0, 8.0}, "Pad");
    edit.getTransport().setPosition (5.0); // beat 10: past the shown clip's end at beat 8

    auto& pane = make();
    engine::MidiClip* opened = nullptr;
    pane.onOpenClip = [&] (engine::MidiClip* c) { opened = c; };
    pane.followButton.setToggleState (true, juce::sendNotificationSync);

    EXPECT_EQ (opened, other.get());
    EXPECT_TRUE (zell::settings::getBool ("pianoFollowSong", false));
    EXPECT_TRUE (pane.getPianoRollComponent().isFollowingSong());
    // Switching follow on wrote it to the settings, so it is switched off again before the test
    // ends.
    pane.followButton.setToggleState (false, juce::sendNotificationSync);
}

namespace
{
// Bases are built in the order written, so GuiFirst is set up before the playback fixture and torn
// down after it.
struct PianoRollQuantizeRender : protected pianorolltest::GuiFirst, public engine::test::PlaybackFixture
{
};

// numpy: where each note starts, the first sample of each burst after 50 ms of quiet that passes a tenth of the peak.
const char* const onsetScript = R"(
import sys, numpy as np
x = np.abs(np.fromfile(sys.argv[1], dtype=np.float32).astype(np.float64))
rate = float(sys.argv[2])
level = 0.1 * x.max()
onsets, last, quiet = [], -10**9, int(0.05 * rate)
for i in np.nonzero(x > level)[0]:
    if i - last >= quiet:
        # Back to where the burst first leaves silence.
        j = i
        while j > 0 and x[j - 1] > 1e-6 and i - j < int(0.002 * rate):
            j -= 1
        onsets.append(j / rate)
    last = i
print(*onsets)
)";
} // namespace

TEST_F (PianoRollQuantizeRender, QuantizedNotesStartOnTheBeatsWhenRendered)
{
    auto& edit = createEdit();
    // At 120 beats per minute a beat lasts half a second, which the expected onsets below rely on.
    edit.tempoSequence.getTempo (0)->set (0.0, 120.0, 0.0f, false);
    auto track = addTrack (edit);
    addTestSine (*track);
    auto clip = track->insertMIDIClip ({0.0, 4.0}, "Riff");

    for (auto start : {0.1, 1.1, 2.1})
        clip->getSequence().addNote (69, start, 0.3, 100, 0, nullptr);

    {
        // The pane lives only for this block; the moved notes stay in the clip and are what gets
        // rendered.
        PianoRollContent pane (*clip);
        pane.gridBox.setSelectedId (1, juce::sendNotificationSync);
        pane.quantize();
    }

    const auto rate = 44100.0;
    const auto rendered = renderOffline (edit, {0.0, 2.0}, rate);
    juce::String output;
    ASSERT_EQ (engine::test::runPython (onsetScript, {writeRaw (rendered, "quantized").getFullPathName(), juce::String (rate)},
                                        output),
               0)
        << output;

    const auto onsets = juce::StringArray::fromTokens (output.trim(), " ", {});
    // A missing or split burst stops the test here, before times are compared with the wrong
    // beats.
    ASSERT_EQ (onsets.size(), 3) << output;
    const double expected[] = {0.0, 0.5, 1.0};
    // Unquantized, the notes would sound at 0.05, 0.55 and 1.05 s, fifty times the tolerance away
    // from these values.
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR (onsets[i].getDoubleValue(), expected[i], 0.001) << output;
}
