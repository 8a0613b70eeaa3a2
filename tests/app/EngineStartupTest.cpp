/*
 * Checks what happens between launch and a running engine: the known plugin list is read, an
 * unsuitable audio driver gives way to the system's type, and the engine starts with its scanner,
 * devices, guards and interface scale. The first two are tested alone, with files written on the
 * spot and fake device types. The last test starts the engine as the app would, attaches the
 * follower and the watchdog through a callback, and then takes everything down in a fixed order.
 */
#include "app/AudioOutputWatchdog.h"
#include "app/DataFolder.h"
#include "app/DefaultOutputFollower.h"
#include "app/EngineStartup.h"
#include "app/PluginScanner.h"
#include "app/Settings.h"
#include "engine/Engine.h"
#include "engine/devices/DeviceManager.h"
#include "engine/devices/NullAudioIODeviceType.h"

#include "FakeAudioDevices.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <sys/resource.h>

namespace
{

TEST (EngineStartup, KnownPluginListReadsOnlyAKnownPluginsFile)
{
    engine::Engine engine (nullptr, nullptr, nullptr);
    // This only picks an unused name; the folder itself is made on the next line.
    const auto folder = juce::File::createTempFile ("known");
    folder.createDirectory();

    juce::PluginDescription description;
    description.name = "Tape Verb";
    description.pluginFormatName = "VST3";
    description.fileOrIdentifier = "/usr/lib/vst3/TapeVerb.vst3";
    description.uniqueId = 42;
    juce::KnownPluginList written;
    written.addType (description);

    const auto good = folder.getChildFile ("known_plugins.xml");
    // Written by JUCE's own list, so the good file has the real format and is not a copy kept by
    // hand.
    ASSERT_TRUE (written.createXml()->writeTo (good));
    const auto garbage = folder.getChildFile ("garbage.xml");
    // Cut off inside an attribute, so it cannot be parsed; the next file is valid XML with the
    // wrong root.
    ASSERT_TRUE (garbage.replaceWithText ("<KNOWNPLUGINS><PLUGIN name="));
    const auto otherRoot = folder.getChildFile ("other.xml");
    ASSERT_TRUE (otherRoot.replaceWithText ("<SOMETHING/>"));

    // The good file goes first so that the list holds one plugin when the bad ones are tried. The
    // zero expected below then shows that a failed load empties the list instead of leaving the
    // old entries.
    EXPECT_TRUE (zell::loadKnownPluginList (engine, good));
    ASSERT_EQ (engine.getPluginManager().knownPluginList.getNumTypes(), 1);
    EXPECT_EQ (engine.getPluginManager().knownPluginList.getTypes()[0].name, "Tape Verb");

    for (const auto& file : {garbage, otherRoot, folder.getChildFile ("missing.xml")})
    {
        SCOPED_TRACE (file.getFileName().toStdString());
        EXPECT_FALSE (zell::loadKnownPluginList (engine, file));
        EXPECT_EQ (engine.getPluginManager().knownPluginList.getNumTypes(), 0);
    }

    folder.deleteRecursively();
}

} // namespace

namespace
{
// Filled in by hand so that the Windows rules can be tested on another system. The last entries
// are parts of names: "ASIO4ALL" has to match the device "ASIO4ALL v2".
const zell::platform::AudioDriverNames windowsNames{"ASIO", "Windows Audio", {"Generic Low Latency", "ASIO4ALL"}};
}

TEST (AudioDriverFallback, WrappersAndMissingDriversGiveWayToTheSystemTypeAndNothingOpenGivesAnEmptySetup)
{
    struct Case
    {
        const char* name;
        juce::StringArray asioDrivers;
        const char* storedType;
        const char* storedOutput;
        bool systemOpens, nullIsNothing;
        const char* expectedType;
        const char* expectedOutput; // "" when nothing is open
        bool expectedSwitch;
    };
    const juce::StringArray wrapperAndReal{"ASIO4ALL v2", "Focusrite USB ASIO"};
    const juce::StringArray onlyWrappers{"ASIO4ALL v2", "Generic Low Latency ASIO Driver"};
    // A wrapper gives way to the system type even when a real driver is listed beside it, as in
    // the first case. A switch is reported even if the system type then fails to open, which
    // leaves the new type with no device. Null is kept only where nullIsNothing is false.
    const Case cases[] = {
        {"a wrapper open beside a real driver", wrapperAndReal, "ASIO", "ASIO4ALL v2", true, true, "Windows Audio",
         "Speakers", true},
        {"the generic wrapper open", onlyWrappers, "ASIO", "Generic Low Latency ASIO Driver", true, true,
         "Windows Audio", "Speakers", true},
        {"nothing open, only wrappers", onlyWrappers, "ASIO", "Missing", true, true, "Windows Audio", "Speakers", true},
        {"a real driver open", wrapperAndReal, "ASIO", "Focusrite USB ASIO", true, true, "ASIO", "Focusrite USB ASIO",
         false},
        {"nothing open, a real driver that fails",
         {"Focusrite USB ASIO"},
         "ASIO",
         "Focusrite USB ASIO",
         true,
         true,
         "Windows Audio",
         "Speakers",
         true},
        {"nothing opens at all", onlyWrappers, "ASIO", "Missing", false, true, "Windows Audio", "", true},
        {"the system type open", onlyWrappers, "Windows Audio", "Speakers", true, true, "Windows Audio", "Speakers",
         false},
        {"Null as a last resort", {}, "Null", "Null Device", true, true, "Windows Audio", "Speakers", true},
        {"Null as a last resort, nothing else", {}, "Null", "Null Device", false, true, "Windows Audio", "", true},
        {"Null chosen", {}, "Null", "Null Device", true, false, "Null", "Null Device", false},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::AudioDeviceManager manager;
        // The real driver starts out broken, so a fallback that tried it would not get a device
        // from it.
        auto asio =
            std::make_unique<fakeaudio::Type> ("ASIO", c.asioDrivers, 0, juce::StringArray{"Focusrite USB ASIO"});

        // The real driver opens only where the case says one is open.
        if (juce::String (c.storedOutput) == "Focusrite USB ASIO" && c.expectedType == juce::String ("ASIO"))
            asio->broken.clear();

        // Gives the type to the manager and leaves asio null, so its list of broken devices has to
        // be settled before this line.
        manager.addAudioDeviceType (std::move (asio));
        manager.addAudioDeviceType (
            std::make_unique<fakeaudio::Type> ("Windows Audio", juce::StringArray{"Speakers"}, 0,
                                               c.systemOpens ? juce::StringArray() : juce::StringArray{"Speakers"}));
        manager.addAudioDeviceType (std::make_unique<engine::NullAudioIODeviceType>());
        // The result is ignored on purpose: some cases name a device that cannot open, and that is
        // the state they want to start from.
        fakeaudio::openStored (manager, c.storedType, c.storedOutput);

        EXPECT_EQ (zell::applyAudioDriverFallback (manager, windowsNames, c.nullIsNothing), c.expectedSwitch);
        EXPECT_EQ (manager.getCurrentAudioDeviceType(), c.expectedType);
        auto* device = manager.getCurrentAudioDevice();
        EXPECT_EQ (device != nullptr ? device->getName() : juce::String(), c.expectedOutput);

        // With nothing open, the setup must not go on naming the device that failed.
        if (device == nullptr)
        {
            const auto setup = manager.getAudioDeviceSetup();
            EXPECT_TRUE (setup.outputDeviceName.isEmpty() && setup.inputDeviceName.isEmpty());
        }
        manager.closeAudioDevice();
    }

    // Here, no JACK device is a wrapper.
    const auto here = zell::platform::audioDriverNames();
    EXPECT_EQ (here.lowLatencyType, "JACK");
    EXPECT_EQ (here.systemType, "ALSA");
    EXPECT_FALSE (zell::isWrapperDriverName ("ASIO4ALL v2", here));
    // The same device gets the opposite answer from the line above, so the verdict rests on the
    // names passed in and not on a fixed list.
    EXPECT_TRUE (zell::isWrapperDriverName ("ASIO4ALL v2", windowsNames));
}

// Steps 2 to 15 of the start-up without a window: the scanner in place, the follower's first state line, the scale.
TEST (EngineStartup, StartsTheEngineWithItsScannerDevicesGuardsAndScale)
{
    // One plugin below crashes in a child process. Children inherit this limit, so the crash
    // leaves no core file behind.
    const rlimit noCore{0, 0};
    setrlimit (RLIMIT_CORE, &noCore);
    juce::ScopedJuceInitialiser_GUI gui;
    const auto deviceLog = zell::dataFolder().getChildFile ("AudioDeviceLog.txt");
    // Removed so that the first line read later was written by this start.
    deviceLog.deleteFile();

    // Both are declared before the engine and would therefore be destroyed after it, which is why
    // the end of the test resets them by hand.
    std::unique_ptr<zell::DefaultOutputFollower> follower;
    std::unique_ptr<zell::AudioOutputWatchdog> watchdog;
    zell::EngineStartOptions options;
    options.scannerExecutable = juce::File (ZELLBOX_APP_PATH);
    // Runs inside startEngine, once the devices are there. It captures by reference, so the two
    // pointers have to outlive that call.
    options.afterDevices = [&] (engine::Engine& e)
    {
        follower = std::make_unique<zell::DefaultOutputFollower> (e.getDeviceManager().deviceManager);
        watchdog = std::make_unique<zell::AudioOutputWatchdog> (e);
    };

    auto engine = zell::startEngine (options);
    ASSERT_NE (follower, nullptr);
    ASSERT_NE (watchdog, nullptr);

    // Tests hide the JACK server, so ALSA or nothing is open; never the Null device.
    const auto stateLine = juce::StringArray::fromLines (deviceLog.loadFileAsString())[0];
    EXPECT_TRUE (stateLine.contains ("] ALSA | output ")) << stateLine;
    // Takes the text in brackets from the line itself, as it cannot be known beforehand, and so
    // requires the rest to equal the follower's current state exactly.
    EXPECT_EQ (stateLine,
               "[" + stateLine.fromFirstOccurrenceOf ("[", false, false).upToFirstOccurrenceOf ("]", false, false) +
                   "] " + follower->stateLine());
    EXPECT_NE (engine->getDeviceManager().getCurrentDeviceTypeName(), "Null");

    // The known list examines plugins in children: a crashing one leaves this process alive, on the failed list.
    const auto crasher = juce::File (ZELLBOX_TEST_VST3_FOLDER).getChildFile ("ZellTestCrash.vst3").getFullPathName();
    // Forgets a failure kept from an earlier run, so the entry found at the end has to come from
    // this scan.
    zell::pluginScanState().removeFailed (crasher);
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    engine->getPluginManager().knownPluginList.scanAndAddFile (crasher, true, found, format);
    EXPECT_TRUE (found.isEmpty());
    EXPECT_TRUE (zell::pluginScanState().getFailed().contains (crasher));

    struct Case
    {
        double stored;
        float expected;
    };
    // Stored values are held between 1.0 and 1.75: 3.0 comes down to 1.75, 0.5 goes up to 1.0, and
    // 1.25 passes through unchanged.
    for (const auto& c : {Case{3.0, 1.75f}, Case{0.5, 1.0f}, Case{1.25, 1.25f}})
    {
        SCOPED_TRACE (c.stored);
        zell::settings::setDouble ("uiScale", c.stored);
        zell::applyStoredUiScale();
        EXPECT_FLOAT_EQ (juce::Desktop::getInstance().getGlobalScaleFactor(), c.expected);
    }
    // The scale belongs to the whole process, so it is put back for the tests that follow.
    juce::Desktop::getInstance().setGlobalScaleFactor (1.0f);

    // The guards were built on the engine and its device manager, so they go first; then the
    // engine is stopped, and only after that destroyed.
    watchdog = nullptr;
    follower = nullptr;
    zell::stopEngine (*engine);
    engine = nullptr;
}
