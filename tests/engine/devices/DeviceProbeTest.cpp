#include "DeviceTestSupport.h"

#include "engine/devices/DeviceProbe.h"

using namespace engine;
using namespace engine::test;

namespace
{
juce::String listing (juce::AudioIODeviceType& type)
{
    return type.getTypeName() + " out [" + type.getDeviceNames (false).joinIntoString (", ") + "] in [" +
           type.getDeviceNames (true).joinIntoString (", ") + "] default " +
           juce::String (type.getDefaultDeviceIndex (false)) + "/" + juce::String (type.getDefaultDeviceIndex (true));
}
} // namespace

// The probe's types answer as the framework's own do, on their first scan (the probe's listing) and on later ones;
// once taken, the next device manager gets types of its own.
TEST (DeviceProbe, ListsWhatTheTypesThemselvesList)
{
    // Points this process at the test JACK server when there is one, so JACK lists devices.
    std::unique_ptr<ScopedJackTestLock> jackLock;

    if (jackServerAnswers())
        jackLock = std::make_unique<ScopedJackTestLock>();

    DeviceProbe::start();
    DeviceProbe::start(); // a second start while the first is not taken lists nothing more
    auto probed = DeviceProbe::takeTypes();
    auto own = DeviceProbe::takeTypes();

    ASSERT_EQ (probed.size(), 2u);
    ASSERT_EQ (own.size(), 2u);

    for (size_t i = 0; i < probed.size(); ++i)
    {
        SCOPED_TRACE (own[i]->getTypeName());
        EXPECT_EQ (probed[i]->getTypeName(), i == 0 ? "ALSA" : "JACK");
        EXPECT_EQ (probed[i]->hasSeparateInputsAndOutputs(), own[i]->hasSeparateInputsAndOutputs());

        own[i]->scanForDevices();
        probed[i]->scanForDevices();
        EXPECT_EQ (listing (*probed[i]), listing (*own[i]));

        probed[i]->scanForDevices();
        EXPECT_EQ (listing (*probed[i]), listing (*own[i]));
    }
}

// The engine's devices made after a probe open the very device they open without one, and it plays.
TEST (DeviceProbe, TheEngineOpensTheSameDeviceAfterAProbe)
{
    const bool jack = jackServerAnswers();
    std::unique_ptr<ScopedJackTestLock> jackLock;

    if (jack)
        jackLock = std::make_unique<ScopedJackTestLock>();

    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getNonexistentChildFile ("zellbox-probe-" + juce::String (getpid()), {}, false);

    const auto openedDevice = [&] (bool probeFirst)
    {
        if (probeFirst)
            DeviceProbe::start();

        Engine engine (std::make_unique<FolderStorage> (folder), nullptr, std::make_unique<HeadlessBehaviour>());
        auto& devices = engine.getDeviceManager();
        devices.initialise();
        auto* device = devices.getCurrentDevice();
        const auto opened = device == nullptr ? juce::String ("nothing")
                                              : device->getTypeName() + ": " + device->getName() +
                                                    (device->isPlaying() ? " playing" : " stopped");
        devices.closeDevices();
        return opened;
    };

    const auto withoutProbe = openedDevice (false);
    const auto withProbe = openedDevice (true);
    folder.deleteRecursively();

    EXPECT_EQ (withProbe, withoutProbe);

    if (jack)
        EXPECT_TRUE (withProbe.startsWith ("JACK: ")) << withProbe;
}
