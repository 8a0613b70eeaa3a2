#include "DeviceTestSupport.h"

using namespace engine;
using namespace engine::test;

/** The engine's own client on a JACK server (tools/test starts one with the dummy back end). */
struct JackDevice : public NullDeviceFixture
{
    void SetUp() override
    {
        if (!jackServerAnswers())
            GTEST_SKIP() << "No JACK server answers; start one (jackd -d dummy) and point JACK_DEFAULT_SERVER at it.";

        jackLock = std::make_unique<ScopedJackTestLock>();
    }

    std::unique_ptr<ScopedJackTestLock> jackLock;
};

TEST_F (JackDevice, OpensJackWithItsPortsAndAStreamTimeThatKeepsWallTime)
{
    // Our client is "Zellbox" unless JACK still holds one of that name from a process that just ended; the ports
    // that appear when the device opens are ours either way.
    const auto portsBefore = portsBeforeOpening();
    devices.initialise();
    ASSERT_EQ (devices.getCurrentDeviceTypeName(), "JACK") << devices.getLastError();
    ASSERT_TRUE (devices.getCurrentDevice()->isPlaying());
    EXPECT_GT (devices.getSampleRate(), 0.0);
    EXPECT_GT (devices.getBlockSize(), 0);

    juce::StringArray ours;

    for (auto port : juce::StringArray::fromLines (runTool ({"jack_lsp"})))
        if (!portsBefore.contains (port))
            ours.add (port.trim().fromFirstOccurrenceOf (":", false, false));

    ours.sort (false);
    EXPECT_EQ (ours.joinIntoString (" "), "in_1 in_2 out_1 out_2");
    const auto clientPort = [&]
    {
        for (auto port : juce::StringArray::fromLines (runTool ({"jack_lsp"})))
            if (!portsBefore.contains (port) && port.endsWith (":out_1"))
                return port.trim();
        return juce::String();
    }();

    // The stream time counts samples, so it moves in whole blocks; allow a few of them either way, or 5 %: the
    // dummy back end paces itself with the system's timers and falls behind a little on a loaded machine.
    const auto wallStart = juce::Time::getMillisecondCounterHiRes();
    const auto streamStart = devices.getStreamTimeSeconds();
    juce::Thread::sleep (2000);
    const auto wallSeconds = (juce::Time::getMillisecondCounterHiRes() - wallStart) / 1000.0;
    const auto streamSeconds = devices.getStreamTimeSeconds() - streamStart;
    const auto tolerance = std::max (6.0 * devices.getBlockSize() / devices.getSampleRate(), 0.05 * wallSeconds);

    EXPECT_NEAR (streamSeconds, wallSeconds, tolerance);

    devices.closeDevices();
    EXPECT_TRUE (clientPort.startsWith ("Zellbox"));
    EXPECT_FALSE (juce::StringArray::fromLines (runTool ({"jack_lsp"})).contains (clientPort));
}
