#include "engine/AllocationCounter.h"
#include "engine/model/MidiControllerEvent.h"
#include "engine/playback/RoutingTestSupport.h"

namespace engine::test
{

/** A probe instrument fed by three MIDI clips at 120 BPM: A (channel 1) and B (channel 2) from 0 s, C (channel 1)
    from 1 s, whose controller 7 comes later than A's and so wins. */
struct ControllerChaseTest : public RoutingFixture
{
    using Bytes = TestMidiProbePlugin::Bytes;

    TestMidiProbePlugin* probe = nullptr;

    void build (Edit& edit)
    {
        auto track = addTrack (edit);
        probe = insert<TestMidiProbePlugin> (*track, TestMidiProbePlugin::xmlTypeName, 0);

        auto add = [] (MidiList& list, double beat, int type, int value)
        { list.addControllerEvent (beat, type, value, nullptr); };

        auto& a = track->insertMIDIClip ({0.0, 4.0})->getSequence();
        add (a, 0.25, 0, 1 << 7);  // bank MSB
        add (a, 0.25, 32, 2 << 7); // bank LSB
        add (a, 0.25, MidiControllerEvent::programChangeType, 5 << 7);
        add (a, 0.5, 7, 40 << 7);
        add (a, 1.0, MidiControllerEvent::pitchWheelType, 10000);
        add (a, 1.5, 7, 90 << 7);
        add (a, 6.0, 10, 64 << 7); // after every position below
        add (a, 6.0, MidiControllerEvent::programChangeType, 9 << 7);
        add (a, 1.0, 121, 0); // a channel mode message is never chased

        auto& b = track->insertMIDIClip ({0.0, 4.0})->getSequence();
        b.setMidiChannel (2, nullptr);
        add (b, 1.0, 1, 30 << 7);
        add (b, 2.5, MidiControllerEvent::pitchWheelType, 2000);

        auto& c = track->insertMIDIClip ({1.0, 4.0})->getSequence();
        add (c, 0.5, 7, 70 << 7); // edit beat 2.5
    }

    /** What follows the note and pedal releases on all 16 channels after a jump to a beat. */
    static std::vector<Bytes> expectedAt (double beat)
    {
        std::vector<Bytes> result;
        const auto pitchA = Bytes{0xe0, 10000 & 0x7f, 10000 >> 7};

        // Channel 1: bank, program, pitch wheel, then the controllers.
        result.push_back ({0xb0, 0, 1});
        result.push_back ({0xb0, 32, 2});
        result.push_back ({0xc0, 5, 0});

        if (beat > 1.0)
            result.push_back (pitchA);

        result.push_back ({0xb0, 7, (juce::uint8) (beat > 2.5 ? 70 : beat > 1.5 ? 90 : 40)});

        // Channel 2.
        if (beat > 2.5)
            result.push_back ({0xe1, 2000 & 0x7f, 2000 >> 7});

        if (beat > 1.0)
            result.push_back ({0xb1, 1, 30});

        return result;
    }

    /** Checks the probe's messages from index `from`: the releases, then the chase for the beat. */
    void expectChaseFrom (int from, double beat)
    {
        std::vector<Bytes> expected;

        for (juce::uint8 ch = 0; ch < 16; ++ch)
        {
            expected.push_back ({(juce::uint8) (0xb0 | ch), 123, 0});
            expected.push_back ({(juce::uint8) (0xb0 | ch), 64, 0});
        }

        for (auto& m : expectedAt (beat))
            expected.push_back (m);

        std::vector<Bytes> received;

        for (int i = from; i < std::min (probe->numOther.load(), from + (int)expected.size()); ++i)
            received.push_back (probe->other[(size_t)i]);

        EXPECT_EQ (received, expected);
    }
};

TEST_F (ControllerChaseTest, StartsJumpsAndLoopWrapsBringBackEachChannelsControllers)
{
    enum class Way
    {
        start,
        jump,
        loopWrap
    };

    struct Case
    {
        const char* name;
        Way way;
        double seconds;
    };

    const Case cases[] = {
        {"a start early in the clips", Way::start, 0.4},
        {"a start where the later clip has taken over", Way::start, 2.0},
        {"a jump", Way::jump, 0.9},
        {"a jump into the later clip", Way::jump, 1.6},
        {"a loop wrap", Way::loopWrap, 2.0},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto& edit = createEdit();
        build (edit);
        auto& transport = edit.getTransport();
        const auto beat = c.seconds * 2.0;

        if (c.way == Way::loopWrap)
        {
            transport.setLoopRange ({c.seconds, c.seconds + 0.02});
            transport.setLooping (true);
        }

        startLive (edit);

        if (c.way == Way::jump)
        {
            transport.setPosition (0.05);
            transport.play();
            runBlocks (4);
            const auto before = probe->numOther.load();
            transport.setPosition (c.seconds);
            runBlocks (1);
            expectChaseFrom (before, beat);
        }
        else
        {
            transport.setPosition (c.seconds);
            transport.play();
            runBlocks (1);
            expectChaseFrom (0, beat);

            if (c.way == Way::loopWrap)
            {
                const auto afterStart = probe->numOther.load();
                runBlocks (5); // 0.02 s of loop is under four blocks
                ASSERT_GT (probe->numOther.load(), afterStart) << "the loop wrapped";
                expectChaseFrom (afterStart, beat);
            }
        }

        transport.stop();
        transport.freePlaybackContext();
    }
}

TEST_F (ControllerChaseTest, TheChaseAtLoopWrapsAndJumpsAllocatesNothing)
{
    auto& edit = createEdit();
    build (edit);
    auto& transport = edit.getTransport();
    transport.setLoopRange ({1.6, 1.65}); // a wrap every few blocks
    transport.setLooping (true);
    startLive (edit);
    transport.play();
    runBlocks (1);

    long long allocations = 0;
    const auto before = probe->numOther.load();

    for (int b = 0; b < 200; ++b)
    {
        if (b % 50 == 25)
            transport.setPosition (1.61); // a jump inside the loop

        const ScopedAllocationCounter counter;
        ASSERT_EQ (device->processBlocks (1), 1);
        allocations += counter.getCount();
    }

    EXPECT_EQ (allocations, 0);
    EXPECT_GT (probe->numOther.load() - before, 15 * 32) << "many chases ran";
}

} // namespace engine::test
