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
    devices.initialise();
    ASSERT_EQ (devices.getCurrentDeviceTypeName(), "JACK") << devices.getLastError();
    ASSERT_TRUE (devices.getCurrentDevice()->isPlaying());
    EXPECT_GT (devices.getSampleRate(), 0.0);
    EXPECT_GT (devices.getBlockSize(), 0);

    const auto ports = juce::StringArray::fromLines (runTool ({"jack_lsp"}));

    for (auto port : {"Zellbox:out_1", "Zellbox:out_2", "Zellbox:in_1", "Zellbox:in_2"})
        EXPECT_TRUE (ports.contains (port)) << port << " missing from:\n" << ports.joinIntoString ("\n");

    // The stream time counts samples, so it moves in whole blocks; allow a few of them either way, or 5 %: the
    // dummy back end paces itself with the system's timers and falls behind a little on a loaded machine.
    const auto tolerance = std::max (6.0 * devices.getBlockSize() / devices.getSampleRate(), 0.1);
    const auto wallStart = juce::Time::getMillisecondCounterHiRes();
    const auto streamStart = devices.getStreamTimeSeconds();
    juce::Thread::sleep (2000);
    const auto wallSeconds = (juce::Time::getMillisecondCounterHiRes() - wallStart) / 1000.0;
    const auto streamSeconds = devices.getStreamTimeSeconds() - streamStart;

    EXPECT_NEAR (streamSeconds, wallSeconds, tolerance);

    devices.closeDevices();
    EXPECT_FALSE (juce::StringArray::fromLines (runTool ({"jack_lsp"})).contains ("Zellbox:out_1"));
}
