#include "DeviceTestSupport.h"

using namespace engine;
using namespace engine::test;

namespace
{
bool jackServerAnswers()
{
    std::unique_ptr<juce::AudioIODeviceType> type (juce::AudioIODeviceType::createAudioIODeviceType_JACK());

    if (type == nullptr)
        return false;

    type->scanForDevices();
    return !type->getDeviceNames (false).isEmpty();
}

juce::String runTool (const juce::StringArray& command)
{
    juce::ChildProcess process;

    if (!process.start (command))
        return "could not start " + command[0];

    auto output = process.readAllProcessOutput();
    process.waitForProcessToFinish (10000);
    return output;
}
} // namespace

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

    // The stream time counts samples, so it moves in whole blocks; allow a few of them either way.
    const auto tolerance = 6.0 * devices.getBlockSize() / devices.getSampleRate();
    const auto wallStart = juce::Time::getMillisecondCounterHiRes();
    const auto streamStart = devices.getStreamTimeSeconds();
    juce::Thread::sleep (2000);
    const auto wallSeconds = (juce::Time::getMillisecondCounterHiRes() - wallStart) / 1000.0;
    const auto streamSeconds = devices.getStreamTimeSeconds() - streamStart;

    EXPECT_NEAR (streamSeconds, wallSeconds, tolerance);

    devices.closeDevices();
    EXPECT_FALSE (juce::StringArray::fromLines (runTool ({"jack_lsp"})).contains ("Zellbox:out_1"));
}
