#include "engine/recording/RecordingTestSupport.h"

namespace engine::test
{
namespace
{
/** The sample positions in a take's first channel where the signal rises after at least 0.2 s of quiet. */
juce::String analyseOnsets (const juce::File& take)
{
    return runTool ({"/usr/bin/python3", "-c", R"(
import sys, struct, numpy as np
data = open(sys.argv[1], 'rb').read()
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
x = np.where(x >= 1 << 23, x - (1 << 24), x).reshape(-1, ch)[:, 0] / float(1 << 23)
loud = np.nonzero(np.abs(x) > 0.01)[0]
print(' '.join(str(int(i)) for k, i in enumerate(loud) if k == 0 or i - loud[k - 1] > 9600))
)",
                     take.getFullPathName()})
        .trim();
}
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
        if (edit != nullptr)
            edit->getTransport().freePlaybackContext();

        track = nullptr;
        edit.reset();
        engine.getPluginDeleter().deleteAllNow();
    }

    /** Opens JACK and returns our client's first input port. */
    juce::String openJack()
    {
        const auto before = juce::StringArray::fromLines (runTool ({"jack_lsp"}));
        devices.initialise();
        EXPECT_EQ (devices.getCurrentDeviceTypeName(), "JACK") << devices.getLastError();

        for (auto port : juce::StringArray::fromLines (runTool ({"jack_lsp"})))
            if (!before.contains (port) && port.endsWith (":in_1"))
                return port.trim();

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
        ASSERT_TRUE (edit->getTransport().record().wasOk());
        juce::Thread::sleep (4000);
        edit->getTransport().stop();

        auto clips = track->getClips();
        ASSERT_EQ (clips.size(), attempt + 1);
        auto* clip = clips.getLast();
        EXPECT_NEAR (clip->getPosition().time.getLength(), 4.0, 0.25);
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

} // namespace engine::test
