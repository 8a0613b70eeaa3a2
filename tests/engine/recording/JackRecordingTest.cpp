#include "engine/recording/RecordingTestSupport.h"

namespace engine::test
{
namespace
{
/** Python that defines read24 (path): the first channel of a 24-bit WAV, as floats. */
constexpr const char* readWav24 = R"(
import sys, struct, numpy as np
def read24(path):
    data = open(path, 'rb').read()
    pos, ch, samples = 12, 1, b''
    while pos + 8 <= len(data):
        tag, size = data[pos:pos + 4], struct.unpack('<I', data[pos + 4:pos + 8])[0]
        if tag == b'fmt ':
            ch = struct.unpack('<H', data[pos + 10:pos + 12])[0]
        if tag == b'data':
            samples = data[pos + 8:pos + 8 + size]
            break
        pos += 8 + size + (size & 1)
    raw = np.frombuffer(samples[:len(samples) // (3 * ch) * 3 * ch], dtype=np.uint8).reshape(-1, 3)
    x = (raw[:, 0].astype(np.int32) | (raw[:, 1].astype(np.int32) << 8) | (raw[:, 2].astype(np.int32) << 16))
    return np.where(x >= 1 << 23, x - (1 << 24), x).reshape(-1, ch)[:, 0] / float(1 << 23)
)";

/** The sample positions in a take's first channel where the signal rises after at least 0.2 s of quiet. */
juce::String analyseOnsets (const juce::File& take)
{
    return runTool ({"/usr/bin/python3", "-c", juce::String (readWav24) + R"(
x = read24(sys.argv[1])
loud = np.nonzero(np.abs(x) > 0.01)[0]
print(' '.join(str(int(i)) for k, i in enumerate(loud) if k == 0 or i - loud[k - 1] > 9600))
)",
                     take.getFullPathName()})
        .trim();
}

/** Where the fed file starts in the take and the largest difference from it there, in dBFS: "OFFSET DB". */
juce::String findFeedInTake (const juce::File& take, const juce::File& feed)
{
    return runTool ({"/usr/bin/python3", "-c", juce::String (readWav24) + R"(
x, f = read24(sys.argv[1]), read24(sys.argv[2])
start = int(np.argmax(np.abs(x) > 0.01)) - int(np.argmax(np.abs(f) > 0.01))
part = x[max(start, 0):max(start, 0) + len(f)]
if start < 0 or len(part) < len(f):
    print(start, 0.0)
else:
    print(start, 20 * np.log10(max(np.max(np.abs(part - f)), 1e-12)))
)",
                     take.getFullPathName(), feed.getFullPathName()})
        .trim();
}

/** A JACK client over libjack through ctypes: it connects its output to argv[2], waits for the file argv[3] to
    appear, then plays the 24-bit WAV argv[1] once, placed by JACK's frame clock so a cycle it misses shifts
    nothing, and writes the monotonic clock's time of its first sample, in seconds, to argv[4]. Everything it waits for
    ends within 20 s. */
constexpr const char* jackFeeder = R"(
import os, time
deadline = time.monotonic() + 20
wav, target, go, result = sys.argv[1:5]
feed = read24(wav).astype(np.float32)
client = jack.jack_client_open(b'zellfeed', 1, None)  # JackNoStartServer
if not client:
    sys.exit(2)
port = jack.jack_port_register(client, b'out', b'32 bit float mono audio', 2, 0)  # JackPortIsOutput
state = {'go': False, 'start': None, 'usec': None}
def process(frames, arg):
    out = np.ctypeslib.as_array((C.c_float * frames).from_address(jack.jack_port_get_buffer(port, frames)))
    out[:] = 0
    if state['go']:
        now = jack.jack_last_frame_time(client)
        if state['start'] is None:
            state['start'], state['usec'] = now, jack.jack_frames_to_time(client, now)
        pos = (now - state['start']) & 0xffffffff
        if pos < len(feed):
            n = min(frames, len(feed) - pos)
            out[:n] = feed[pos:pos + n]
    return 0
callback = C.CFUNCTYPE(C.c_int, C.c_uint32, C.c_void_p)(process)
jack.jack_set_process_callback(client, callback, None)
if jack.jack_activate(client) != 0 or jack.jack_connect(client, b'zellfeed:out', target.encode()) != 0:
    sys.exit(3)
while not os.path.exists(go) and time.monotonic() < deadline:
    time.sleep(0.005)
state['go'] = True
while time.monotonic() < deadline and (state['start'] is None or
        ((jack.jack_frame_time(client) - state['start']) & 0xffffffff) < len(feed) + 4096):
    time.sleep(0.01)
if state['usec'] is not None:
    # JACK's clock runs on its own origin: the start goes out on the monotonic clock.
    monotonic = time.monotonic() - jack.jack_get_time() * 1e-6 + state['usec'] * 1e-6
    open(result + '.part', 'w').write(repr(monotonic))
    os.rename(result + '.part', result)
time.sleep(0.2)
jack.jack_client_close(client)
)";
} // namespace

/** Records from the test JACK server (tools/test starts one with the dummy back end) into an edit of its own. */
struct JackRecording : public NullDeviceFixture
{
    void SetUp() override
    {
        if (!jackServerAnswers())
            GTEST_SKIP() << "No JACK server answers; start one (jackd -d dummy) and point JACK_DEFAULT_SERVER at it.";

        jackLock = std::make_unique<ScopedJackTestLock>();
        engine.getPluginManager().registerEngineBuiltInTypes();
        engine.setCountInMode (0);
        songFolder = folder.getChildFile ("song");
        songFolder.createDirectory();

        Edit::Options options{engine, Edit::createEmptyEditState ("0.1.0"), {}};
        const auto songFile = songFolder.getChildFile ("Song.zellbox");
        options.editFileRetriever = [songFile] { return songFile; };
        edit = Edit::createEdit (options);
        track = edit->insertNewAudioTrack ({});
    }

    void TearDown() override
    {
        if (feeder != nullptr)
            feeder->kill();

        if (edit != nullptr)
            edit->getTransport().freePlaybackContext();

        track = nullptr;
        edit.reset();
        engine.getPluginDeleter().deleteAllNow();
    }

    /** Opens JACK and returns our client's first input port, or empty when none showed within 10 s. */
    juce::String openJack()
    {
        const auto before = portsBeforeOpening();
        devices.initialise();
        EXPECT_EQ (devices.getCurrentDeviceTypeName(), "JACK") << devices.getLastError();

        for (const auto end = juce::Time::getMillisecondCounter() + 10000u;; juce::Thread::sleep (100))
        {
            for (auto port : juce::StringArray::fromLines (runTool ({"jack_lsp"})))
                if (!before.contains (port) && port.endsWith (":in_1"))
                    return port.trim();

            if (juce::Time::getMillisecondCounter() >= end)
                break;
        }

        ADD_FAILURE() << "no input port of ours: " << runTool ({"jack_lsp"});
        return {};
    }

    void armFirstInput()
    {
        edit->getTransport().ensureContextAllocated();

        for (auto* instance : edit->getCurrentPlaybackContext()->getAllInputs())
            if (instance->owner.getDeviceID() == "wavein:0+1" || instance->owner.getDeviceID() == "wavein:0")
            {
                ASSERT_TRUE (instance->setTarget (track->itemID, true, nullptr).wasOk());
                instance->setRecordingEnabled (track->itemID, true);
                return;
            }

        FAIL() << "no first input";
    }

    std::unique_ptr<ScopedJackTestLock> jackLock;
    std::unique_ptr<juce::ChildProcess> feeder;
    juce::File songFolder;
    std::unique_ptr<Edit> edit;
    AudioTrack::Ptr track;
};

TEST_F (JackRecording, MetronomeTakeHoldsClicksHalfASecondApart)
{
    const auto input = openJack();
    ASSERT_TRUE (input.isNotEmpty());
    armFirstInput();

    juce::ChildProcess metro;
    ASSERT_TRUE (metro.start ({"jack_metro", "-n", "zellmetro", "-b", "120", "-D", "20"}, 0));

    juce::String connected;

    for (int attempt = 0; attempt < 50 && !connected.contains ("zellmetro"); ++attempt)
    {
        juce::Thread::sleep (50);
        runTool ({"jack_connect", "zellmetro:120_bpm", input});
        connected = runTool ({"jack_lsp", "-c", input});
    }

    ASSERT_TRUE (connected.contains ("zellmetro")) << connected;

    // The dummy back end skips a cycle now and then on a loaded machine, and JACK then leaves a client out of it;
    // another take is fair, and what each take found is kept for the message.
    juce::StringArray onsets;
    juce::String found;
    bool evenlySpaced = false;

    for (int attempt = 0; attempt < 3 && !evenlySpaced; ++attempt)
    {
        // The take is as long as the transport ran, which on a loaded machine is not the 4 s of the wall clock.
        const auto from = edit->getTransport().getPosition();
        ASSERT_TRUE (edit->getTransport().record().wasOk());
        juce::Thread::sleep (4000);
        const auto ran = edit->getTransport().getPosition() - from;
        edit->getTransport().stop();

        auto clips = track->getClips();
        ASSERT_EQ (clips.size(), attempt + 1);
        auto* clip = clips.getLast();
        EXPECT_GT (ran, 3.0);
        EXPECT_NEAR (clip->getPosition().time.getLength(), ran, 0.25);
        const auto output = analyseOnsets (edit->resolveSource (dynamic_cast<WaveAudioClip*> (clip)->getSource()));
        found << "take " << attempt + 1 << ": " << output << "\n";
        onsets = juce::StringArray::fromTokens (output, " ", "");
        evenlySpaced = onsets.size() >= 7;

        for (int i = 1; i < onsets.size(); ++i)
            evenlySpaced =
                evenlySpaced && std::abs (onsets[i].getLargeIntValue() - onsets[i - 1].getLargeIntValue() - 24000) <= 2;
    }

    metro.kill();
    EXPECT_TRUE (evenlySpaced) << found;
}

TEST_F (JackRecording, FedFileLandsInTheTakeSampleExactWhereTheClipSays)
{
    const auto input = openJack();
    ASSERT_TRUE (input.isNotEmpty());
    armFirstInput();
    const auto rate = devices.getSampleRate();

    const juce::String sampleRate ((int)rate);

    // A 440 Hz tone with a click every half second, made by sox, 24-bit like the take.
    const auto tone = folder.getChildFile ("tone.wav"), clicks = folder.getChildFile ("clicks.wav"),
               feed = folder.getChildFile ("feed.wav");
    runTool ({"sox", "-D", "-n", "-r", sampleRate, "-b", "24", "-c", "1", tone.getFullPathName(), "synth", "2", "sine",
              "440", "vol", "0.25"});
    runTool ({"sox",   "-D",    "-n",     "-r",   sampleRate, "-b",  "24",  "-c", "1",     clicks.getFullPathName(),
              "synth", "0.002", "square", "1000", "vol",      "0.5", "pad", "0",  "0.498", "repeat",
              "3"});
    runTool ({"sox", "-D", "-m", tone.getFullPathName(), clicks.getFullPathName(), "-b", "24", feed.getFullPathName()});
    ASSERT_TRUE (feed.existsAsFile());

    // The dummy back end skips a cycle now and then on a loaded machine and JACK then leaves a client out of it,
    // which drops samples from a take through no fault of ours; another take is fair, and what each take found goes in
    // the message.
    juce::String found;
    bool exact = false;

    for (int attempt = 0; attempt < 3 && !exact; ++attempt)
    {
        const auto go = folder.getChildFile ("go" + juce::String (attempt)),
                   started = folder.getChildFile ("started" + juce::String (attempt));
        feeder = std::make_unique<juce::ChildProcess>();
        ASSERT_TRUE (feeder->start ({"/usr/bin/python3", "-c", juce::String (readWav24) + jackClientPython + jackFeeder,
                                     feed.getFullPathName(), input, go.getFullPathName(), started.getFullPathName()},
                                    0));
        juce::String connected;

        for (int wait = 0; wait < 100 && !connected.contains ("zellfeed"); ++wait)
        {
            juce::Thread::sleep (50);
            connected = runTool ({"jack_lsp", "-c", input});
        }

        ASSERT_TRUE (connected.contains ("zellfeed")) << connected;

        // Only the client feeds our inputs now, so nothing reaches them through the dummy's capture latency (the
        // device reports the largest of its inputs'). Each is connected to the client before it leaves the dummy,
        // so no input goes unconnected and the device never restarts.
        const auto client = input.upToLastOccurrenceOf (":", true, false);

        for (auto port : juce::StringArray::fromLines (runTool ({"jack_lsp"})))
            if (port.trim().startsWith (client + "in_"))
            {
                runTool ({"jack_connect", "zellfeed:out", port.trim()});

                for (auto source : juce::StringArray::fromLines (runTool ({"jack_lsp", "-c", port.trim()})))
                    if (source.trim().startsWith ("system:"))
                        runTool ({"jack_disconnect", source.trim(), port.trim()});
            }

        ASSERT_EQ (devices.getInputLatencySamples(), 0) << runTool ({"jack_lsp", "-c", "-l"});
        ASSERT_TRUE (edit->getTransport().record().wasOk());
        juce::Thread::sleep (500);
        go.create();

        for (int wait = 0; wait < 100 && !started.existsAsFile(); ++wait)
            juce::Thread::sleep (50);

        // The feeder's first sample in edit time, through the playhead's (wall clock, audible time) pair; both
        // clocks are the monotonic one. A block that starts late reads its wall clock late and makes the feed seem
        // early, so the latest of several readings is the truest.
        const auto startedAt = started.loadFileAsString().getDoubleValue();
        auto heard = -1.0e9;

        for (int reading = 0; reading < 20; ++reading)
        {
            const auto playhead = edit->getCurrentPlaybackContext()->getPlayheadSnapshot();
            heard = std::max (heard, playhead.audibleTime + (startedAt - playhead.wallClockSeconds));
            juce::Thread::sleep (150);
        }

        edit->getTransport().stop();
        feeder->waitForProcessToFinish (5000);
        feeder->kill();
        ASSERT_TRUE (started.existsAsFile()) << "the feeder never started";

        auto clips = track->getClips();
        ASSERT_EQ (clips.size(), attempt + 1);
        auto* clip = dynamic_cast<WaveAudioClip*> (clips.getLast());
        ASSERT_NE (clip, nullptr);
        const auto output = findFeedInTake (edit->resolveSource (clip->getSource()), feed);
        const auto fields = juce::StringArray::fromTokens (output, " ", "");
        ASSERT_EQ (fields.size(), 2) << output;
        const auto where =
            clip->getPosition().time.start - clip->getPosition().offset + fields[0].getDoubleValue() / rate;
        found << "take " << attempt + 1 << ": at sample " << fields[0] << ", difference " << fields[1]
              << " dBFS, clip places it at " << where << " s, heard at " << heard << " s\n";

        // The clip places the feed where it was played: the take is moved back by the input latency of what is
        // connected when recording starts, none for a client feeding us directly. The clock pairing holds to well
        // within half a period, unless a loaded machine delayed every reading of the playhead; a take whose
        // placement is off in each of three tries is our fault.
        const auto tolerance = 0.5 * devices.getCurrentDevice()->getCurrentBufferSizeSamples() / rate;
        exact = fields[1].getDoubleValue() < -90.0 && std::abs (where - heard) <= tolerance;
    }

    EXPECT_TRUE (exact) << "no take held the feed sample for sample within half a period of where it was heard\n"
                        << found;
}

} // namespace engine::test
