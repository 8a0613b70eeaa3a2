#include "../../engine/EngineTestSupport.h"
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
