#pragma once

#include "engine/EngineTestSupport.h"
#include "engine/devices/AudioBlockRenderer.h"
#include "engine/devices/DeviceManager.h"
#include "engine/devices/NullAudioIODevice.h"
#include "engine/devices/NullAudioIODeviceType.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <unistd.h>

namespace engine::test
{

/** Settings in a folder of the test's own, so a test starts from nothing and can reopen what it saved. */
struct FolderStorage : public PropertyStorage
{
    explicit FolderStorage (juce::File f)
        : folder (std::move (f))
    {
    }
    juce::File getAppCacheFolder() override { return folder.getChildFile ("cache"); }
    juce::File getAppPrefsFolder() override { return folder.getChildFile ("prefs"); }
    juce::File folder;
};

/** Writes a constant per channel and remembers what the hub told it. */
struct ConstantRenderer : public AudioBlockRenderer
{
    explicit ConstantRenderer (std::vector<float> levels)
        : channelLevels (std::move (levels))
    {
    }

    void deviceAboutToStart (double rate, int block, int, int) override
    {
        ++starts;
        sampleRate = rate;
        blockSize = block;
    }

    void deviceStopped() override { ++stops; }

    void renderBlock (const DeviceBlock& block) noexcept override
    {
        ++blocks;
        lastBlockCounter = block.blockCounter;

        for (int ch = 0; ch < juce::jmin (block.numOutputs, (int)channelLevels.size()); ++ch)
            for (int i = 0; i < block.numSamples; ++i)
                block.outputs[ch][i] += channelLevels[(size_t)ch];
    }

    std::vector<float> channelLevels;
    int starts = 0, stops = 0;
    std::atomic<int> blocks{0};
    double sampleRate = 0.0;
    int blockSize = 0;
    juce::uint64 lastBlockCounter = 0;
};

/** An extra device callback putting a DC offset on its first channel. */
struct DcCallback : public juce::AudioIODeviceCallback
{
    explicit DcCallback (float dc)
        : offset (dc)
    {
    }

    void audioDeviceIOCallbackWithContext (const float* const*, int, float* const* outputs, int numOutputs,
                                           int numSamples, const juce::AudioIODeviceCallbackContext&) override
    {
        ++blocks;

        if (numOutputs > 0)
            for (int i = 0; i < numSamples; ++i)
                outputs[0][i] = offset;
    }

    void audioDeviceAboutToStart (juce::AudioIODevice*) override { ++starts; }
    void audioDeviceStopped() override { ++stops; }

    float offset;
    std::atomic<int> blocks{0};
    int starts = 0, stops = 0;
};

/** Replaces both channels with their mean. */
struct MonoSumProcessor : public juce::AudioProcessor
{
    MonoSumProcessor()
        : juce::AudioProcessor (BusesProperties()
                                    .withInput ("In", juce::AudioChannelSet::stereo())
                                    .withOutput ("Out", juce::AudioChannelSet::stereo()))
    {
    }

    void prepareToPlay (double rate, int) override { preparedRate = rate; }
    void releaseResources() override {}

    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) override
    {
        auto* left = buffer.getWritePointer (0);
        auto* right = buffer.getWritePointer (1);

        for (int i = 0; i < buffer.getNumSamples(); ++i)
            left[i] = right[i] = 0.5f * (left[i] + right[i]);
    }

    const juce::String getName() const override { return "Mono sum"; }
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

    double preparedRate = 0.0;
};

/** The settings that open the Null device at a rate and block size. */
inline juce::XmlElement nullDeviceSetup (double rate, int blockSize)
{
    juce::XmlElement setup ("DEVICESETUP");
    setup.setAttribute ("deviceType", NullAudioIODeviceType::typeName);
    setup.setAttribute ("audioOutputDeviceName", NullAudioIODeviceType::deviceName);
    setup.setAttribute ("audioInputDeviceName", NullAudioIODeviceType::deviceName);
    setup.setAttribute ("audioDeviceRate", rate);
    setup.setAttribute ("audioDeviceBufferSize", blockSize);
    return setup;
}

/** An engine with its own settings folder whose device manager opens the Null device in manual mode. */
struct NullDeviceFixture : public ::testing::Test
{
    NullDeviceFixture()
        // Tests run as parallel processes: the process id keeps two from picking the same free name at once.
        : folder (juce::File::getSpecialLocation (juce::File::tempDirectory)
                      .getNonexistentChildFile ("zellbox-devices-" + juce::String (getpid()), {}, false))
        , engine (std::make_unique<FolderStorage> (folder), nullptr, std::make_unique<HeadlessBehaviour>())
        , devices (engine.getDeviceManager())
    {
    }

    ~NullDeviceFixture() override
    {
        devices.closeDevices();
        folder.deleteRecursively();
    }

    NullAudioIODevice& openNull (double rate = 48000.0, int blockSize = 256, int ins = 2, int outs = 2)
    {
        engine.getPropertyStorage().setXmlProperty (SettingID::audiosettings, nullDeviceSetup (rate, blockSize));
        devices.getNullDeviceType().setManualModeForNewDevices (true);
        devices.initialise (ins, outs);
        auto* device = devices.getNullDevice();
        EXPECT_NE (device, nullptr) << devices.getLastError();
        return *device;
    }

    juce::File folder;
    Engine engine;
    DeviceManager& devices;
};

/** Whether the test JACK server answers. The test runner hides it from every other test; this points
    JACK_DEFAULT_SERVER back at it for this process and the JACK tools it starts. A server the runner started is
    asked again for a while: on a busy machine it may be slow to answer once, and a skip would hide the test. */
inline bool jackServerAnswers()
{
    const char* server = std::getenv ("ZELLBOX_TEST_JACK_SERVER");
    const bool started = server != nullptr && *server != 0;

    if (started)
        setenv ("JACK_DEFAULT_SERVER", server, 1);
    else
        unsetenv ("JACK_DEFAULT_SERVER");

    std::unique_ptr<juce::AudioIODeviceType> type (juce::AudioIODeviceType::createAudioIODeviceType_JACK());

    if (type == nullptr)
        return false;

    const auto deadline = juce::Time::getMillisecondCounter() + (started ? 10000u : 0u);

    for (;;)
    {
        type->scanForDevices();

        if (!type->getDeviceNames (false).isEmpty())
            return true;

        if (juce::Time::getMillisecondCounter() >= deadline)
            return false;

        juce::Thread::sleep (250);
    }
}

/** Python that loads libjack through ctypes as `jack` (ctypes as `C`), with the argument and result types of the
    calls the tests' own JACK clients make: opening, ports and their buffers, the clocks, the process callback,
    activating, connecting and closing. */
constexpr const char* jackClientPython = R"(
import ctypes as C
jack = C.CDLL('libjack.so.0')
jack.jack_client_open.restype = C.c_void_p
jack.jack_client_open.argtypes = [C.c_char_p, C.c_int, C.c_void_p]
jack.jack_port_register.restype = C.c_void_p
jack.jack_port_register.argtypes = [C.c_void_p, C.c_char_p, C.c_char_p, C.c_ulong, C.c_ulong]
jack.jack_port_get_buffer.restype = C.c_void_p
jack.jack_port_get_buffer.argtypes = [C.c_void_p, C.c_uint32]
jack.jack_get_sample_rate.argtypes = [C.c_void_p]
jack.jack_last_frame_time.restype = C.c_uint32
jack.jack_last_frame_time.argtypes = [C.c_void_p]
jack.jack_frame_time.restype = C.c_uint32
jack.jack_frame_time.argtypes = [C.c_void_p]
jack.jack_frames_to_time.restype = C.c_uint64
jack.jack_frames_to_time.argtypes = [C.c_void_p, C.c_uint32]
jack.jack_get_time.restype = C.c_uint64
jack.jack_set_process_callback.argtypes = [C.c_void_p, C.c_void_p, C.c_void_p]
jack.jack_activate.argtypes = [C.c_void_p]
jack.jack_connect.argtypes = [C.c_void_p, C.c_char_p, C.c_char_p]
jack.jack_client_close.argtypes = [C.c_void_p]
)";

/** Runs a command line tool and returns what it printed. */
inline juce::String runTool (const juce::StringArray& command)
{
    juce::ChildProcess process;

    if (!process.start (command))
        return "could not start " + command[0];

    auto output = process.readAllProcessOutput();
    process.waitForProcessToFinish (30000);
    return output;
}

/** Waits, at most timeoutMs, until the server lists no port of a client whose name starts with the given one (the
    server adds "-01" and on to a name already taken); false when one is still there. */
inline bool waitForJackClientToGo (const juce::String& client, int timeoutMs = 10000)
{
    const auto anyLeft = [&client]
    {
        for (const auto& port : juce::StringArray::fromLines (runTool ({"jack_lsp"})))
            if (port.startsWith (client + ":") || port.startsWith (client + "-"))
                return true;

        return false;
    };

    for (const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32)timeoutMs;
         juce::Time::getMillisecondCounter() < deadline; juce::Thread::sleep (100))
        if (!anyLeft())
            return true;

    return !anyLeft();
}

/** The server's ports once no client of that name is left on it. A client of an earlier test that leaves after the
    list is taken would hand a new client its name, and the new client's ports would look old. */
inline juce::StringArray portsBeforeOpening (const juce::String& client = "Zellbox")
{
    EXPECT_TRUE (waitForJackClientToGo (client)) << runTool ({"jack_lsp"});
    return juce::StringArray::fromLines (runTool ({"jack_lsp"}));
}

/** The two output ports ("...:out_1", "...:out_2") that a client has added to the server since the given port
    list, sorted; waits at most timeoutMs and returns what it found then. */
inline juce::StringArray waitForNewOutputPorts (const juce::StringArray& portsBefore, int timeoutMs = 10000)
{
    juce::StringArray outputs;

    for (const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32)timeoutMs;;
         juce::Thread::sleep (100))
    {
        outputs.clear();

        for (auto port : juce::StringArray::fromLines (runTool ({"jack_lsp"})))
            if (!portsBefore.contains (port) && (port.endsWith (":out_1") || port.endsWith (":out_2")))
                outputs.add (port.trim());

        if (outputs.size() == 2 || juce::Time::getMillisecondCounter() >= deadline)
            break;
    }

    outputs.sort (false);
    return outputs;
}

/** Serialises the tests that open a JACK client, which run in parallel processes against one server. The lock is
    the server's own: test runs beside each other on their own servers do not queue behind each other's tests and
    run into CTest's time-out. */
struct ScopedJackTestLock
{
    ScopedJackTestLock() { lock.enter(); }
    ~ScopedJackTestLock() { lock.exit(); }

    static juce::String lockName()
    {
        const auto server = juce::SystemStats::getEnvironmentVariable ("ZELLBOX_TEST_JACK_SERVER", "default");
        return "zellbox-jack-tests-" + juce::String::toHexString (server.hashCode64());
    }

    juce::InterProcessLock lock{lockName()};
};

} // namespace engine::test
