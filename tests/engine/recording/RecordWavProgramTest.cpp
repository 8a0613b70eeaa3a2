/*
 * Runs the program at ZELLBOX_RECORD_WAV_PATH as a child process and judges it by its exit code,
 * its printed output and the files it leaves. The fixture saves a project and makes a tone with
 * sox under one temporary folder, and the program writes its own project and its Recordings folder
 * below out. Takes are compared with the fed file by a numpy script that parses the WAV chunks
 * itself, so a file that was never closed can still be measured. Nothing here is compiled unless
 * the macro is defined.
 */
#include "engine/recording/RecordingTestSupport.h"

#ifdef ZELLBOX_RECORD_WAV_PATH

namespace engine::test
{
namespace
{
/** The largest difference between a take and the file that was fed, in dBFS, over the take's length. */
juce::String compareWithPython (const juce::File& take, const juce::File& fed)
{
    // Prints the take's frame count and the peak difference in dB, separated by a space. Bytes are
    // joined little-endian and values from half the range up become negative, so in 24 bits
    // 0xFFFFFF reads as -1. Identical samples give -240 dB because the difference is floored at
    // 1e-12, and an empty take gives 0 dB, which fails the callers' limit. The fed file must be at
    // least as long as the take, or numpy cannot subtract the two.
    return runTool ({"/usr/bin/python3", "-c", R"(
import sys, struct, numpy as np
def read(path):
    # The header's own sizes, as any reader would take them (WAVE_FORMAT_EXTENSIBLE included).
    data = open(path, 'rb').read()
    pos, ch, width, samples = 12, 1, 3, b''
    while pos + 8 <= len(data):
        tag, size = data[pos:pos + 4], struct.unpack('<I', data[pos + 4:pos + 8])[0]
        if tag == b'fmt ':
            ch, width = struct.unpack('<H', data[pos + 10:pos + 12])[0], struct.unpack('<H', data[pos + 22:pos + 24])[0] // 8
        if tag == b'data':
            samples = data[pos + 8:pos + 8 + size]
            break
        pos += 8 + size + (size & 1)
    raw = np.frombuffer(samples[:len(samples) // (width * ch) * width * ch], dtype=np.uint8).reshape(-1, width)
    x = np.zeros(len(raw), dtype=np.int64)
    for b in range(width):
        x |= raw[:, b].astype(np.int64) << (8 * b)
    x = np.where(x >= 1 << (8 * width - 1), x - (1 << (8 * width)), x)
    return x.reshape(-1, ch) / float(1 << (8 * width - 1))
take, fed = read(sys.argv[1]), read(sys.argv[2])
n = len(take)
diff = np.max(np.abs(take - fed[:n])) if n > 0 else 1.0
print(n, 20 * np.log10(max(diff, 1e-12)))
)",
                     take.getFullPathName(), fed.getFullPathName()})
        .trim();
}
} // namespace

/** A saved project with one audio track, and sox-made input files, in a folder of the test's own. */
struct RecordWavProgramTest : public EngineFixture
{
    RecordWavProgramTest()
    {
        root = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("record-wav", {});
        root.getChildFile ("out").createDirectory();
        engine.getPluginManager().registerEngineBuiltInTypes();
    }

    // The fixture's destructor also runs after a failed ASSERT has left the test early, so the
    // folder goes either way.
    ~RecordWavProgramTest() override { root.deleteRecursively(); }

    juce::File saveProject (bool withAudioTrack)
    {
        auto& edit = createEdit();

        if (withAudioTrack)
            edit.insertNewAudioTrack ({})->setName ("Guitar");

        const auto file = root.getChildFile ("Song.zellbox");
        // EXPECT rather than ASSERT, because a fatal assertion returns without a value and this
        // function must return a file.
        EXPECT_TRUE (EditFileOperations::saveEdit (edit, file).wasOk());
        return file;
    }

    /** A 24-bit stereo tone with a click every half second, seconds long. */
    juce::File makeInput (double seconds)
    {
        const auto file = root.getChildFile ("in.wav");
        juce::String output;
        // The two sines go to one channel each, 330 Hz left and 550 Hz right, so swapped channels
        // would show up in the comparison. The gain of -8 dB leaves a peak near 0.4, and padding
        // by 0 adds no samples: 2.0 seconds make exactly 96000 frames.
        runProgram ({"sox",
                     "-n",
                     "-r",
                     "48000",
                     "-c",
                     "2",
                     "-b",
                     "24",
                     file.getFullPathName(),
                     "synth",
                     juce::String (seconds),
                     "sine",
                     "330",
                     "sine",
                     "550",
                     "gain",
                     "-8",
                     "pad",
                     "0",
                     "0"},
                    output);
        EXPECT_TRUE (file.existsAsFile()) << output;
        return file;
    }

    juce::File root;
};

TEST_F (RecordWavProgramTest, RecordsTheFileIntoTheProjectAndPrintsTheClip)
{
    const auto project = saveProject (true);
    const auto in = makeInput (2.0);
    const auto out = root.getChildFile ("out/Take.zellbox");

    juce::String output;
    // The arguments are the project, the input, the start in seconds and the project to write.
    ASSERT_EQ (runProgram ({ZELLBOX_RECORD_WAV_PATH, project.getFullPathName(), in.getFullPathName(), "1.5",
                            out.getFullPathName(), "--speed", "0"},
                           output),
               0)
        << output;

    juce::String line; // other libraries may have said something on stderr

    for (const auto& l : juce::StringArray::fromLines (output))
        if (l.contains ("\tstart="))
            line = l;

    // Only tabs separate the fields and no quote characters are given, so spaces in the clip name
    // or the path do not split them.
    const auto fields = juce::StringArray::fromTokens (line, "\t", "");
    ASSERT_EQ (fields.size(), 5) << output;
    EXPECT_TRUE (fields[0].startsWith ("Guitar ")) << fields[0];
    EXPECT_EQ (fields[1], "start=1.500000");
    EXPECT_EQ (fields[2], "offset=0.000000");
    EXPECT_EQ (fields[3], "length=2.000000");
    const auto take = juce::File (fields[4].fromFirstOccurrenceOf ("file=", false, false));
    EXPECT_EQ (take.getParentDirectory(), out.getParentDirectory().getChildFile ("Recordings"));

    // The take is the fed file, sample for sample.
    const auto numbers = juce::StringArray::fromTokens (compareWithPython (take, in), " ", "");
    ASSERT_EQ (numbers.size(), 2) << numbers.joinIntoString (" ");
    EXPECT_EQ (numbers[0].getIntValue(), 96000);
    // -90 dBFS is about 0.00003 of full scale, far below the tone's level, so a shift or a changed
    // gain would exceed it.
    EXPECT_LT (numbers[1].getDoubleValue(), -90.0);

    // The saved project finds it through a path relative to itself.
    const auto saved = juce::XmlDocument::parse (out);
    ASSERT_NE (saved, nullptr);
    auto* clip = saved->getChildByName ("TRACK")->getChildByName ("AUDIOCLIP");
    ASSERT_NE (clip, nullptr);
    EXPECT_EQ (clip->getStringAttribute ("source"), "Recordings/" + take.getFileName());
}

TEST_F (RecordWavProgramTest, FailsClearlyOnWhatItCannotUse)
{
    const auto withTrack = saveProject (true);
    const auto in = makeInput (0.5);
    const auto notAudio = root.getChildFile ("notes.wav");
    // The name ends in .wav but the content is text, so the refusal has to come from reading the
    // file.
    ASSERT_TRUE (notAudio.replaceWithText ("not audio"));
    const auto noTrack = root.getChildFile ("Empty.zellbox");
    ASSERT_TRUE (EditFileOperations::saveEdit (createEdit(), noTrack).wasOk());

    struct Case
    {
        const char* name;
        juce::File project, input;
        const char* expected;
    };

    // Each case spoils one thing and keeps the other argument usable, so the expected message can
    // only be about that thing.
    const Case cases[]{{"no project", root.getChildFile ("missing.zellbox"), in, "cannot read"},
                       {"not a WAV", withTrack, notAudio, "as audio"},
                       {"no audio track", noTrack, in, "has no audio track"}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::String output;
        EXPECT_EQ (runProgram ({ZELLBOX_RECORD_WAV_PATH, c.project.getFullPathName(), c.input.getFullPathName(), "0",
                                root.getChildFile ("out/x.zellbox").getFullPathName(), "--speed", "0"},
                               output),
                   1);
        EXPECT_TRUE (output.contains (c.expected)) << output;
        // A refused run must not leave a project behind; the cases share this path, so a leftover
        // would also upset the next one.
        EXPECT_FALSE (root.getChildFile ("out/x.zellbox").exists());
    }
}

TEST_F (RecordWavProgramTest, TakeKilledMidwayReadsUpToAboutASecondBeforeTheKill)
{
    const auto project = saveProject (true);
    const auto in = makeInput (12.0);
    const auto out = root.getChildFile ("out/Killed.zellbox");

    juce::ChildProcess process;
    // The flags are 0, so the program's output is not captured and cannot fill a pipe that nobody
    // reads.
    ASSERT_TRUE (process.start (
        {ZELLBOX_RECORD_WAV_PATH, project.getFullPathName(), in.getFullPathName(), "0", out.getFullPathName()}, 0));
    // The clock starts once the take's file is there: a loaded machine may take a while to start the program.
    const auto recordings = out.getParentDirectory().getChildFile ("Recordings");

    // Polls every 10 ms for at most 3000 turns, about 30 seconds.
    for (int wait = 0; wait < 3000 && recordings.findChildFiles (juce::File::findFiles, false, "*.wav").isEmpty();
         ++wait)
        juce::Thread::sleep (10);

    const auto started = juce::Time::getMillisecondCounterHiRes();
    juce::Thread::sleep (6000);
    // The input lasts 12 seconds and the kill comes after about 6, so the program must still be at
    // work. Had it finished, its file would have been closed in the normal way and the test would
    // prove nothing.
    ASSERT_TRUE (process.isRunning());
    ASSERT_TRUE (process.kill()); // SIGKILL: nothing gets to close the file
    process.waitForProcessToFinish (5000);
    const auto killedAfter = (juce::Time::getMillisecondCounterHiRes() - started) / 1000.0;

    const auto takes = recordings.findChildFiles (juce::File::findFiles, false, "*.wav");
    ASSERT_EQ (takes.size(), 1);
    EXPECT_EQ (runTool ({"soxi", "-b", takes[0].getFullPathName()}).trim(), "24");

    const auto numbers = juce::StringArray::fromTokens (compareWithPython (takes[0], in), " ", "");
    ASSERT_EQ (numbers.size(), 2);
    const auto readableSeconds = numbers[0].getDoubleValue() / 48000.0;
    EXPECT_LT (numbers[1].getDoubleValue(), -90.0) << "what reads is what was fed";

    // At most about a second is lost (the header is refreshed once a second; a little more on a loaded machine).
    EXPECT_GT (readableSeconds, killedAfter - 1.5) << killedAfter;
    EXPECT_LT (readableSeconds, killedAfter);
}

} // namespace engine::test

#endif
