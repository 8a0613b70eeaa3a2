/*
 * Checks how the audio output moves to the system's default device, using fake device types in
 * place of real hardware. The tests go up in three steps: the lookup of a default name for one
 * type, a single follow step, and the follower object driven by change broadcasts and timer ticks.
 * Each sets systemDefault to play the part of the system, then compares the open device, the log
 * lines or the last toast with what is expected. In the last test the stages build on each other,
 * since the open device and the follower carry over, and the log is deleted wherever a fresh count
 * is needed.
 */
#include "app/DefaultOutputFollower.h"

#include "AudioGuardTestSupport.h"
#include "FakeAudioDevices.h"

namespace
{
// The toast test puts "Playback moved to" and the device name in front of this, so the whole text
// has to match.
const juce::String moved = " - the system changed its default output. To keep your own choice, untick Follow in "
                           "Audio & input settings.";

/** A manager with the two system types; "Broken" never opens. */
struct FollowerTest : public guardtest::GuardFixture
{
    FollowerTest()
    {
        manager.addAudioDeviceType (std::make_unique<fakeaudio::Type> (
            "Windows Audio", juce::StringArray{"Speakers", "Headphones", "Broken"}, 0, juce::StringArray{"Broken"}));
        // Headphones is listed here too, so when this type stays on Speakers the reason is the
        // type and not a missing name.
        manager.addAudioDeviceType (std::make_unique<fakeaudio::Type> ("Windows Audio (Exclusive Mode)",
                                                                       juce::StringArray{"Speakers", "Headphones"}));
    }

    // Closes the device while the manager and the base fixture are both still alive; members are
    // destroyed after this body, and the base after them.
    ~FollowerTest() override { manager.closeAudioDevice(); }

    juce::String openName()
    {
        auto* device = manager.getCurrentAudioDevice();
        // "(none)" lets the tables expect a closed device in the same way as a device name.
        return device != nullptr ? device->getName() : "(none)";
    }

    juce::AudioDeviceManager manager;
};
} // namespace

TEST_F (FollowerTest, DefaultNameIsTheSystemsWhenListedElseTheTypesOwn)
{
    fakeaudio::Type type ("Windows Audio", {"Speakers", "Headphones"}, 1);

    struct Case
    {
        const char* systemDefault;
        int typeDefault;
        const char* expected;
    };
    // A system default that is not listed does not fall back to the type's own: "HDMI" with index
    // 1 gives no name, not "Headphones". "speakers" shows that letter case counts. Index 2 lies
    // past the two names and -1 before them, so neither gives a name.
    const Case cases[] = {
        {"Speakers", 1, "Speakers"}, {"HDMI", 1, ""}, {"speakers", 0, ""},
        {"", 1, "Headphones"},       {"", 2, ""},     {"", -1, ""},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.systemDefault) + " / " + juce::String (c.typeDefault));
        systemDefault = c.systemDefault;
        type.defaultIndex = c.typeDefault;
        EXPECT_EQ (zell::defaultOutputNameFor (type), c.expected);
    }

    // Linux itself names no default output.
    zell::platform::setDefaultOutputNameSource ({});
    // The source was emptied just above, so this answer is the platform's own. It comes after the
    // table because the cases there need systemDefault to be reported.
    EXPECT_EQ (zell::windowsDefaultOutputName(), "");
}

TEST_F (FollowerTest, FollowStepMovesOnlyTheFollowedTypeWhenSwitchedOn)
{
    struct Case
    {
        const char* type;
        bool follow;
        const char* systemDefault;
        bool force, expectedMove;
        const char* expectedOutput;
    };
    // Force does not overrule the switch, the type or the list: the second to fourth cases all
    // force the step and still stay on Speakers. In the last one Speakers has already been given
    // up when Broken fails, so nothing is open and the step reports no move.
    const Case cases[] = {
        {"Windows Audio", true, "Headphones", false, true, "Headphones"},
        {"Windows Audio", false, "Headphones", true, false, "Speakers"},
        {"Windows Audio (Exclusive Mode)", true, "Headphones", true, false, "Speakers"},
        {"Windows Audio", true, "HDMI", true, false, "Speakers"},
        {"Windows Audio", true, "Speakers", true, false, "Speakers"},
        {"Windows Audio", true, "Broken", true, false, "(none)"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.type) + " / " + c.systemDefault);
        log().deleteFile();
        // The log is deleted before this and not after it, so a line written while opening
        // Speakers would fail the case as well.
        ASSERT_EQ (fakeaudio::openStored (manager, c.type, "Speakers"), "");
        zell::settings::setBool ("followDefaultOutput", c.follow);
        systemDefault = c.systemDefault;

        EXPECT_EQ (zell::followDefaultOutput (manager, c.force), c.expectedMove);
        EXPECT_EQ (openName(), c.expectedOutput);

        const juce::String line = "Follow: output Speakers -> " + juce::String (c.systemDefault);
        // A failed move is picked out first, because expectedMove is false both for a failure and
        // for a step that tried nothing, and only the failure leaves a line.
        const auto expectedLog = juce::String (c.expectedOutput) == "(none)"
                                     ? juce::StringArray (line + " FAILED: The device Broken is busy.")
                                 : c.expectedMove ? juce::StringArray (line)
                                                  : juce::StringArray();
        EXPECT_EQ (logMessages(), expectedLog);
    }

    // With nothing open, only a forced step opens the default.
    zell::settings::setBool ("followDefaultOutput", true);
    systemDefault = "Headphones";
    manager.closeAudioDevice();
    EXPECT_FALSE (zell::followDefaultOutput (manager, false));
    EXPECT_EQ (openName(), "(none)");
    // Only the flag differs from the step above, so it is the flag that opens the device.
    EXPECT_TRUE (zell::followDefaultOutput (manager, true));
    EXPECT_EQ (openName(), "Headphones");
}

TEST_F (FollowerTest, FollowerLogsChangedStatesAndTriesANewDefaultFiveTimes)
{
    ASSERT_EQ (fakeaudio::openStored (manager, "Windows Audio", "Speakers"), "");
    systemDefault = "Headphones";

    // Following off: the start-up step moves nothing, and a state logs once however often it is seen.
    {
        // The constructor already takes the start-up step, so the broadcast and the tick below are
        // further looks at the same state. The scope ends this follower before the next one is
        // built on the same manager.
        zell::DefaultOutputFollower follower (manager);
        manager.sendSynchronousChangeMessage();
        follower.timerCallback();
        EXPECT_EQ (openName(), "Speakers");
        EXPECT_EQ (logMessages(), juce::StringArray ("Windows Audio | output Speakers | system default Headphones"));
        EXPECT_EQ (lastToast().first, "");
    }

    // On at start: moved at once, with no toast.
    log().deleteFile();
    // Has to be set before the follower is built, because the first move happens inside its
    // constructor.
    zell::settings::setBool ("followDefaultOutput", true);
    auto follower = std::make_unique<zell::DefaultOutputFollower> (manager);
    EXPECT_EQ (openName(), "Headphones");
    // The move is logged before the state, so the state line already names the new output.
    EXPECT_EQ (logMessages(), juce::StringArray ({"Follow: output Speakers -> Headphones",
                                                  "Windows Audio | output Headphones | system default Headphones"}));
    EXPECT_EQ (lastToast().first, "");

    // A new default reached through the timer is announced.
    systemDefault = "Speakers";
    // Called directly, so the test does not wait for a real timer to fire.
    follower->timerCallback();
    EXPECT_EQ (openName(), "Speakers");
    EXPECT_EQ (lastToast(), std::pair (juce::String ("Playback moved to Speakers") + moved, 7000));

    // With nothing open the change broadcast opens nothing; a default that cannot open is tried five times.
    manager.closeAudioDevice();
    manager.sendSynchronousChangeMessage();
    EXPECT_EQ (openName(), "(none)");
    log().deleteFile();
    systemDefault = "Broken";

    for (int tick = 0; tick < 8; ++tick)
        follower->timerCallback();

    // Eight ticks are more than the five tries, so the count also shows that the follower stops
    // trying. Each message adds 1 or 0, and the output named in the middle of the line is left
    // open.
    int tries = 0;

    for (const auto& message : logMessages())
        tries +=
            message.startsWith ("Follow: output ") && message.endsWith ("-> Broken FAILED: The device Broken is busy.");

    EXPECT_EQ (tries, zell::DefaultOutputFollower::triesPerDefault);
    EXPECT_TRUE (logMessages().contains ("Windows Audio | output (none open) | system default Broken"));

    // Within the tries of a newer default, a device that opens ends the trying.
    systemDefault = "Headphones";
    // The tries spent on Broken do not count against Headphones: one tick opens it, although
    // nothing was open before.
    follower->timerCallback();
    EXPECT_EQ (openName(), "Headphones");
    EXPECT_EQ (lastToast(), std::pair (juce::String ("Playback moved to Headphones") + moved, 7000));
}
