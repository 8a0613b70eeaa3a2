#include "../../engine/EngineTestSupport.h"
#include "ChaseEdit.h"
#include "QueuedControllers.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/MidiList.h"
#include "engine/plugins/FourOscPlugin.h"
#include "riffmill/band/ControllerValues.h"

namespace
{
using controllertest::queuedControllers;

struct ControllerValuesFixture : public engine::test::EngineFixture
{
    engine::AudioTrack::Ptr instrumentTrack (engine::Edit& edit)
    {
        auto track = edit.insertNewAudioTrack ({nullptr, edit.getAudioTracks().getLast()});
        track->pluginList.insertPlugin (edit.getPluginCache().createNewPlugin (engine::FourOscPlugin::xmlTypeName, {}),
                                        0);
        return track;
    }
};
} // namespace

// Volume set to 80 at bar 5 (4/4, 120 BPM: 8 s): before it the resting value, at and after it 80; the sustain
// used only later rests at 0, so the pedal is let go.
TEST_F (ControllerValuesFixture, EachUsedControllerGetsItsValueAtTheTime)
{
    auto& edit = createEdit();
    auto track = instrumentTrack (edit);
    auto clip = track->insertMIDIClip ({0.0, 20.0});
    clip->getSequence().setMidiChannel (10, nullptr);
    clip->getSequence().addControllerEvent (16.0, 7, 80 << 7, nullptr);
    clip->getSequence().addControllerEvent (30.0, 64, 127 << 7, nullptr);
    clip->getSequence().addControllerEvent (1.0, engine::MidiControllerEvent::pitchWheelType, 9000, nullptr);

    struct Case
    {
        double seconds;
        juce::StringArray expected;
    };

    for (const auto& c : {Case{0.0, {"10:123=0", "10:7=100", "10:64=0"}}, Case{8.0, {"10:123=0", "10:7=80", "10:64=0"}},
                          Case{10.0, {"10:123=0", "10:7=80", "10:64=0"}}})
    {
        SCOPED_TRACE (c.seconds);
        controllerValuesAt (edit, c.seconds);
        EXPECT_EQ (queuedControllers (*track), c.expected);
    }
}

TEST_F (ControllerValuesFixture, TracksWithoutAnInstrumentGetNothing)
{
    auto& edit = createEdit();
    auto plain = edit.insertNewAudioTrack ({});
    auto withInstrument = instrumentTrack (edit);

    controllerValuesAt (edit, 0.0);
    EXPECT_TRUE (queuedControllers (*plain).isEmpty());
    EXPECT_EQ (queuedControllers (*withInstrument), juce::StringArray ("1:123=0"));
}

// What playback plays decides: the last clip with a channel names it, an event trimmed out of its clip never
// sounds, a loop's later pass plays its own events again, and beats become seconds through the tempo changes.
TEST_F (ControllerValuesFixture, OnlyWhatPlaybackPlaysIsChased)
{
    auto& edit = createEdit (juce::ValueTree::fromXml (controllertest::chaseEditXml));
    const auto tracks = edit.getAudioTracks();
    ASSERT_EQ (tracks.size(), 4);

    struct Case
    {
        const char* what;
        int track;
        double seconds;
        juce::StringArray expected;
    };

    const Case cases[] = {
        {"the channel of the last clip with one", 0, 0.0, {"5:123=0", "5:7=80"}},
        // Content beat 1 is edit beat 3 (1.5 s), before the clip's start at 2 s: its CC7 of 0 would silence the
        // track from there on.
        {"trimmed-away volume before the clip", 1, 1.8, {"1:123=0", "1:7=100"}},
        {"the volume the clip plays", 1, 4.5, {"1:123=0", "1:7=90"}},
        // The sustain lies past the clip's end at 6 s, so it is neither used nor sent.
        {"past the clip's end", 1, 9.0, {"1:123=0", "1:7=90"}},
        {"the first pass", 2, 1.5, {"1:123=0", "1:11=110"}},
        // Beat 9 is one beat into the third pass, whose beat-0 event set 20; the pan outside the loop never plays.
        {"a later loop pass", 2, 4.5, {"1:123=0", "1:11=20"}},
        {"a later loop pass, second event", 2, 5.0, {"1:123=0", "1:11=110"}},
        // Beat 22 is 12 s at 60 BPM from beat 20 (11 s, had the first tempo gone on).
        {"before the event under the new tempo", 3, 11.5, {"1:123=0", "1:1=0"}},
        {"at it", 3, 12.0, {"1:123=0", "1:1=40"}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        controllerValuesAt (edit, c.seconds);

        // Every track is drained, so each case sees only its own chase.
        for (int i = 0; i < tracks.size(); ++i)
            if (const auto queued = queuedControllers (*tracks[i]); i == c.track)
                EXPECT_EQ (queued, c.expected) << queued.joinIntoString (" ");
    }
}

// The messages handed out instead of injected are the same, in send order, and nothing reaches the tracks.
TEST_F (ControllerValuesFixture, ChasedMessagesCanBeCollectedInsteadOfSent)
{
    auto& edit = createEdit (juce::ValueTree::fromXml (controllertest::chaseEditXml));
    juce::StringArray collected;
    forEachChasedController (edit, 1.5,
                             [&] (engine::AudioTrack& track, const juce::MidiMessage& m)
                             {
                                 collected.add (track.getName() + " " + juce::String (m.getChannel()) + ":" +
                                                juce::String (m.getControllerNumber()) + "=" +
                                                juce::String (m.getControllerValue()));
                             });

    EXPECT_EQ (collected,
               juce::StringArray ({"channels 5:123=0", "channels 5:7=80", "trimmed 1:123=0", "trimmed 1:7=100",
                                   "looped 1:123=0", "looped 1:11=110", "tempo 1:123=0", "tempo 1:1=0"}));

    for (auto* track : edit.getAudioTracks())
        EXPECT_TRUE (queuedControllers (*track).isEmpty());
}
