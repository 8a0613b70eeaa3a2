/*
 * Drives the output watchdog against a simulated device and checks its strikes, log lines and
 * toasts, and what becomes of playback and the device. In the first test the device renders when
 * told to and the clock is a variable, so a runaway stream is made by processing more audio than
 * the clock has moved on. A breakdown there takes two checks: one that sets the references and one
 * after the audio has run ahead. The second test lets the device run at five times speed on its
 * own thread, with the watchdog's default clock.
 */
#include "app/AudioOutputWatchdog.h"

#include "AudioGuardTestSupport.h"
#include "engine/devices/DeviceTestSupport.h"
#include "engine/playback/TransportControl.h"

#include <unistd.h>

namespace
{
using namespace engine;

const juce::String reopened = "The sound output stopped working, so playback was stopped and Zellbox reconnected to "
                              "Null Device. Press Play to carry on.";
const juce::String gaveUp = "Zellbox lost its sound output (Null Device) and couldn't get it back. Choose an output "
                            "in Settings > Audio & input.";

/** An engine on the Null device in manual mode with one edit, and a clock the test moves. */
struct WatchdogTest : public guardtest::GuardFixture
{
    static constexpr double rate = 48000.0;
    static constexpr int blockSize = 256;

    WatchdogTest()
        : folder (juce::File::getSpecialLocation (juce::File::tempDirectory)
                      .getNonexistentChildFile ("zellbox-watchdog-" + juce::String (getpid()), {}, false))
        , engine (std::make_unique<test::FolderStorage> (folder), nullptr, std::make_unique<test::HeadlessBehaviour>())
    {
        // The stored setup and the manual mode both have to be in place before initialise opens
        // the device, as the mode applies to new devices.
        engine.getPropertyStorage().setXmlProperty (SettingID::audiosettings, test::nullDeviceSetup (rate, blockSize));
        engine.getDeviceManager().getNullDeviceType().setManualModeForNewDevices (true);
        engine.getDeviceManager().initialise (2, 2);
        edit = Edit::createEdit ({engine, Edit::createEmptyEditState ("0.1.0"), {}});
    }

    ~WatchdogTest() override
    {
        // The edit was made with a reference to the engine and goes first; the devices are closed
        // before the storage folder is deleted.
        edit = nullptr;
        engine.getDeviceManager().closeDevices();
        folder.deleteRecursively();
    }

    NullAudioIODevice* device() { return engine.getDeviceManager().getNullDevice(); }

    /** Audio for the given seconds while the clock moves on by `wall` seconds, then one check. */
    void run (zell::AudioOutputWatchdog& watchdog, double audioSeconds, double wall)
    {
        now += wall;

        // There is no device once the watchdog has given up, but the clock still moves and the
        // check still runs. Blocks are rounded up: 5 s is 5 * 48000 / 256 = 937.5, so 938 blocks.
        if (auto* d = device())
            d->processBlocks ((int)std::ceil (audioSeconds * rate / blockSize));

        watchdog.check();
    }

    /** A breakdown at the given time: references a second before, then 5 s of audio in that second. */
    void breakdownAt (zell::AudioOutputWatchdog& watchdog, double time)
    {
        now = time - 1.0;
        watchdog.check();
        // Started again for every breakdown, because a strike stops playback.
        edit->getTransport().play();
        run (watchdog, 5.0, 1.0);
    }

    // Declared before the engine, whose storage is built from it.
    juce::File folder;
    Engine engine;
    std::unique_ptr<Edit> edit;
    // Seconds. The first test gives its watchdog a function that reads this variable, so changing
    // it moves the watchdog's time.
    double now = 100.0;
};

// The log line for a breakdownAt: 938 blocks are about 5.003 s of audio in one second of clock,
// which is 5.0 to one decimal place.
juce::String brokenLine (int strike)
{
    return "Watchdog: output Null Device ran 5.0x faster than real time - its stream is broken (try " +
           juce::String (strike) + ")";
}
} // namespace

TEST_F (WatchdogTest, StrikesReopenTwiceThenGiveUpAndCountAgainAfterThirtySeconds)
{
    ASSERT_NE (device(), nullptr);
    zell::AudioOutputWatchdog watchdog (engine, [this] { return now; });

    // A stream at real time, one that stops, and a span too short to judge are no breakdown.
    watchdog.check();
    run (watchdog, 1.0, 1.0);
    run (watchdog, 0.0, 1.0);
    // This is about 20 times real time, so it is the short span alone that spares it a strike.
    run (watchdog, 5.0, 0.25);
    EXPECT_EQ (watchdog.getStrikes(), 0);
    EXPECT_TRUE (logMessages().isEmpty());

    // The breakdowns at 200, 220 and 240 are 20 s apart, inside the thirty seconds, so the count
    // climbs from 1 to 3.
    breakdownAt (watchdog, 200.0);
    EXPECT_EQ (watchdog.getStrikes(), 1);
    EXPECT_FALSE (edit->getTransport().isPlaying());
    ASSERT_NE (device(), nullptr);
    EXPECT_TRUE (device()->isPlaying());
    EXPECT_EQ (lastToast(), std::pair (reopened, 9000));

    breakdownAt (watchdog, 220.0);
    EXPECT_EQ (watchdog.getStrikes(), 2);
    EXPECT_NE (device(), nullptr);

    breakdownAt (watchdog, 240.0);
    EXPECT_EQ (watchdog.getStrikes(), 3);
    EXPECT_EQ (engine.getDeviceManager().getCurrentDevice(), nullptr);
    EXPECT_EQ (lastToast(), std::pair (gaveUp, 10000));

    // With the output back, a breakdown 40 s on counts from one again.
    engine.getDeviceManager().initialise (2, 2);
    breakdownAt (watchdog, 280.0);
    EXPECT_EQ (watchdog.getStrikes(), 1);

    // A strike writes two lines, the fault and then the outcome. The last pair shows the count
    // back at one.
    const juce::StringArray expected{
        brokenLine (1), "Watchdog: reopened Null Device",          brokenLine (2), "Watchdog: reopened Null Device",
        brokenLine (3), "Watchdog: gave up and closed the output", brokenLine (1), "Watchdog: reopened Null Device"};
    EXPECT_EQ (logMessages(), expected);
}

TEST_F (WatchdogTest, ADeviceRunningFiveTimesTooFastOnItsOwnThreadIsStruckOnce)
{
    // The device is closed and opened again because the change of mode reaches new devices, not
    // the one already open.
    engine.getDeviceManager().closeDevices();
    engine.getDeviceManager().getNullDeviceType().setManualModeForNewDevices (false);
    engine.getDeviceManager().initialise (2, 2);
    ASSERT_NE (device(), nullptr);
    device()->setSpeed (5.0);
    edit->getTransport().play();

    zell::AudioOutputWatchdog watchdog (engine);

    // Ends at the first strike or after 40 checks, so a watchdog that misses the fault fails the
    // test instead of holding it.
    for (int tick = 0; tick < 40 && watchdog.getStrikes() == 0; ++tick)
    {
        juce::Thread::sleep (zell::AudioOutputWatchdog::intervalMs);
        watchdog.check();
    }

    EXPECT_EQ (watchdog.getStrikes(), 1);
    EXPECT_FALSE (edit->getTransport().isPlaying());
    ASSERT_FALSE (logMessages().isEmpty());
    // The measured speed depends on real thread timing, so the line is compared up to the number.
    EXPECT_TRUE (logMessages()[0].startsWith ("Watchdog: output Null Device ran ")) << logMessages()[0];
    EXPECT_EQ (logMessages()[1], "Watchdog: reopened Null Device");
}
