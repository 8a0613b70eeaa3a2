/*
 * Exercises recording from the armed input to the finished clip, on a Null device whose blocks the
 * tests process by hand. A typical test starts the fixture, arms an input, calls record(), feeds a
 * generated signal, runs blocks and stops, then reads the clip and its file. Signals are placed by
 * the device's sample position, so expected edit times can be worked out to the sample from the
 * latencies. Others cover routing, refusals, file names, overruns, write errors, monitoring and
 * thumbnails. Tests that loop over cases take everything down and start afresh for each one.
 */
#include "app/ChildProcessSupport.h"
#include "engine/recording/RecordingFileNames.h"
#include "engine/recording/RecordingThumbnailManager.h"
#include "engine/playback/RoutingTestSupport.h"
#include "engine/recording/RecordingTestSupport.h"

#include <csignal>
#include <sys/resource.h>

namespace engine::test
{
namespace
{
constexpr double twoPi = 6.283185307179586;

/** Runs /usr/bin/python3 (which has numpy) on a script with arguments and returns what it printed. */
juce::String runPython (const juce::String& script, const juce::StringArray& args)
{
    // With -c, Python puts the added arguments in sys.argv from index 1.
    juce::StringArray command{"/usr/bin/python3", "-c", script};
    command.addArray (args);
    return runTool (command).trim();
}
} // namespace

using RecordingTest = RecordingFixture;

TEST_F (RecordingTest, TakeOfTheNullInputIsA24BitWavWhoseOnsetSitsWhereTheClipSays)
{
    // The two latencies differ, so the checks below would notice if they were swapped.
    start (96, 160);
    EXPECT_EQ (engine.getDeviceManager().getInputLatencySamples(), 96);
    EXPECT_EQ (engine.getDeviceManager().getOutputLatencySamples(), 160);
    arm ("wavein:0+1", *track);

    edit->getTransport().setPosition (1.0);
    ASSERT_TRUE (edit->getTransport().record().wasOk());
    EXPECT_TRUE (findInput ("wavein:0+1")->isRecording());
    const auto file = findInput ("wavein:0+1")->getRecordingFile (track->itemID);
    EXPECT_TRUE (file.existsAsFile());
    EXPECT_EQ (file.getParentDirectory(), getSongFolder());
    EXPECT_TRUE (file.getFileName().startsWith ("Vocal ")) << file.getFileName();

    // A 440 Hz tone that starts 0.5 s (and a few samples) into the take, on the device's clock.
    const auto firstSample = device->getSamplePosition();
    const auto onset = firstSample + (juce::int64) (0.5 * rate) + 37;
    device->setInputGenerator (
        [onset] (float* const* channels, int numChannels, int numSamples, juce::int64 position)
        {
            for (int i = 0; i < numSamples; ++i)
            {
                const auto n = position + i - onset;
                const auto v = n >= 0 ? 0.5f * (float)std::sin (twoPi * 440.0 * (double)n / rate) : 0.0f;

                for (int ch = 0; ch < numChannels; ++ch)
                    channels[ch][i] = n == 0 ? 0.5f : v; // a non-zero first sample marks the onset exactly
            }
        });

    runBlocks (blocksFor (3.0));
    edit->getTransport().stop();
    EXPECT_FALSE (findInput ("wavein:0+1")->isRecording());
    EXPECT_TRUE (alerts.alerts.isEmpty()) << alerts.alerts.joinIntoString ("\n");

    const auto clips = getWaveClips (*track);
    ASSERT_EQ (clips.size(), 1u);
    auto* clip = clips.front();
    EXPECT_EQ (clip->getName(), file.getFileNameWithoutExtension());
    EXPECT_EQ (edit->resolveSource (clip->getSource()), file);
    EXPECT_DOUBLE_EQ (clip->getPosition().time.start, 1.0);
    // Recording advances in whole blocks, so the length may miss 3 seconds by up to one block.
    EXPECT_NEAR (clip->getPosition().time.getLength(), 3.0, (double)blockSize / rate);
    EXPECT_EQ (edit->getUndoManager().getUndoDescription(), "Record");

    juce::String soxiOut;
    EXPECT_EQ (runTool ({"soxi", "-b", file.getFullPathName()}).trim(), "24");
    EXPECT_EQ (runTool ({"soxi", "-r", file.getFullPathName()}).trim(), "48000");
    EXPECT_EQ (runTool ({"soxi", "-c", file.getFullPathName()}).trim(), "2");
    EXPECT_NEAR (runTool ({"soxi", "-D", file.getFullPathName()}).trim().getDoubleValue(), 3.0, 0.01);

    // numpy finds the onset and the pitch; the onset's edit time must be the one the tone was heard at.
    const auto numbers = juce::StringArray::fromTokens (runPython (R"(
import sys, wave, numpy as np
w = wave.open(sys.argv[1]); n = w.getnframes(); ch = w.getnchannels()
raw = np.frombuffer(w.readframes(n), dtype=np.uint8).reshape(-1, 3)
x = (raw[:, 0].astype(np.int32) | (raw[:, 1].astype(np.int32) << 8) | (raw[:, 2].astype(np.int32) << 16))
x = np.where(x >= 1 << 23, x - (1 << 24), x).reshape(-1, ch)[:, 0] / float(1 << 23)
onset = int(np.argmax(np.abs(x) > 0.01))
seg = x[onset:onset + 48000] * np.hanning(48000)
freq = np.argmax(np.abs(np.fft.rfft(seg, 480000))) * 48000 / 480000.0
print(onset, freq)
)",
                                                                   {file.getFullPathName()}),
                                                        " ", "");
    ASSERT_EQ (numbers.size(), 2) << numbers.joinIntoString (" ");
    const auto foundOnset = numbers[0].getLargeIntValue();
    EXPECT_NEAR (numbers[1].getDoubleValue(), 440.0, 0.5);

    // The tone reached the input at device sample `onset`; what was heard then lies the latencies earlier.
    const auto expectedEditSample = (juce::int64)std::llround (1.0 * rate) + (onset - firstSample) - delay;
    // The clip's start less its offset is the edit time of the file's first sample; adding the
    // onset found in the file gives its place in the edit. With a start of 1.0 and no offset, the
    // onset has to be 23781 samples into the file.
    const auto clipOnsetSample =
        (juce::int64)std::llround ((clip->getPosition().time.start - clip->getPosition().offset) * rate) + foundOnset;
    EXPECT_LE (std::abs (clipOnsetSample - expectedEditSample), 1);
}

// Records three passes over a loop and checks both the clip's take list and each take's file.
TEST_F (RecordingTest, LoopRecordingLeavesOneClipWithATakePerPassTheLastCurrent)
{
    // The loop and the latency are whole blocks, so three passes are exactly three loops of input.
    start (128, 128);
    arm ("wavein:0+1", *track);
    feedConstant (0.25f);

    const auto loopSamples = 192 * blockSize;
    auto& transport = edit->getTransport();
    transport.setLoopRange ({1.0, 1.0 + loopSamples / rate});
    transport.setLooping (true);
    transport.setPosition (1.0);
    ASSERT_TRUE (transport.record().wasOk());
    // The extra blocks cover the latency: the last samples of the third pass reach the input that
    // much after the transport has played them.
    runBlocks (3 * 192 + delay / blockSize);
    transport.stop();

    const auto clips = getWaveClips (*track);
    ASSERT_EQ (clips.size(), 1u);
    auto* clip = clips.front();
    EXPECT_DOUBLE_EQ (clip->getPosition().time.start, 1.0);
    EXPECT_NEAR (clip->getPosition().time.getLength(), loopSamples / rate, 1.0e-9);
    ASSERT_TRUE (clip->hasAnyTakes());
    EXPECT_EQ (clip->getTakeDescriptions().size(), 3);
    // Takes count from 0, so 2 is the third and last pass.
    EXPECT_EQ (clip->getCurrentTake(), 2);

    const auto takes = clip->state.getChildWithName (IDs::TAKES);
    ASSERT_EQ (takes.getNumChildren(), 3);

    for (const auto& take : takes)
    {
        const auto file = edit->resolveSource (take[IDs::source]);
        SCOPED_TRACE (file.getFullPathName());
        // An exact count per file shows that no sample is dropped at a wrap or written to the
        // wrong pass.
        EXPECT_EQ (runTool ({"soxi", "-s", file.getFullPathName()}).trim().getLargeIntValue(), loopSamples);
        EXPECT_NEAR (peakOf (readWav (file)[0]), 0.25f, 1.0e-4f);
    }
}

// Follows one input's destinations through adding, arming, moving, undoing, removing and refusal.
// A null undo manager must leave no undo step, while a given one must make the change undoable.
TEST_F (RecordingTest, RoutingLivesInInputDevicesWithTheUndoManagerTheCallerGives)
{
    start();
    auto* input = findInput ("wavein:0+1");
    ASSERT_NE (input, nullptr);
    EXPECT_TRUE (input->owner.getDeviceType() == InputDevice::DeviceType::waveDevice);

    auto second = edit->insertNewAudioTrack ({});
    auto folderTrack = edit->insertNewFolderTrack ({}, false);
    // Inserting the tracks may have marked the edit and filled the undo history, so both are
    // cleared to let the checks below speak for routing alone.
    edit->getUndoManager().clearUndoHistory();
    edit->resetChangedStatus();

    EXPECT_TRUE (input->setTarget (track->itemID, false, nullptr).wasOk());
    EXPECT_TRUE (input->setTarget (second->itemID, false, nullptr, 1).wasOk());
    input->setRecordingEnabled (second->itemID, true);
    EXPECT_FALSE (edit->hasChangedSinceSaved()) << "routing is session state";
    EXPECT_FALSE (edit->getUndoManager().canUndo());

    const auto destinations = input->getDestinations();
    ASSERT_EQ (destinations.size(), 2);
    EXPECT_EQ (destinations[0].targetID, track->itemID);
    // Setting a target does not arm it; only the second track was armed, by the separate call.
    EXPECT_FALSE (destinations[0].recordEnabled);
    EXPECT_EQ (destinations[1].targetID, second->itemID);
    EXPECT_TRUE (destinations[1].recordEnabled);
    EXPECT_EQ (destinations[1].index, 1);

    const auto instanceState = edit->state.getChildWithName (IDs::INPUTDEVICES).getChild (0);
    EXPECT_TRUE (instanceState.hasType (IDs::INPUTDEVICEINSTANCE));
    EXPECT_EQ (instanceState[IDs::deviceID].toString(), "wavein:0+1");
    EXPECT_EQ (instanceState.getChild (1)[IDs::targetID].toString(), second->itemID.toString());

    // Moving takes the input off every other track; with the undo manager that is one undoable step.
    EXPECT_TRUE (input->setTarget (track->itemID, true, &edit->getUndoManager()).wasOk());
    EXPECT_EQ (input->getDestinations().size(), 1);
    EXPECT_TRUE (edit->getUndoManager().undo());
    EXPECT_EQ (input->getDestinations().size(), 2);
    // Undoing the move has to bring back the armed state as well as the destination.
    EXPECT_TRUE (input->isRecordingEnabled (second->itemID));

    EXPECT_TRUE (input->removeTarget (second->itemID, nullptr));
    // The second removal finds nothing to remove and says so by returning false.
    EXPECT_FALSE (input->removeTarget (second->itemID, nullptr));

    // Refused: a track that is not an audio track, and a frozen one.
    EXPECT_TRUE (input->setTarget (folderTrack->itemID, false, nullptr).failed());
    second->state.setProperty (IDs::frozen, true, nullptr);
    const auto frozen = input->setTarget (second->itemID, false, nullptr);
    EXPECT_TRUE (frozen.failed());
    EXPECT_TRUE (frozen.getErrorMessage().contains ("frozen"));
    // The refused calls changed nothing, so the first track is still the only destination.
    EXPECT_EQ (input->getDestinations().size(), 1);

    // The same instance comes back from every call while the device list stays.
    EXPECT_EQ (findInput ("wavein:0+1"), input);
}

// Checks that record() fails before the transport starts, first for want of an armed input and
// then because the folder cannot be made.
TEST_F (RecordingTest, RecordRefusesWithNothingArmedAndWithAFolderItCannotMake)
{
    start();
    auto& transport = edit->getTransport();
    auto* input = findInput ("wavein:0+1");
    // The input has a target but is not armed, which must count as nothing to record.
    ASSERT_TRUE (input->setTarget (track->itemID, false, nullptr).wasOk());

    const auto unarmed = transport.record();
    EXPECT_EQ (unarmed.getErrorMessage(), "Nothing to record: no inputs are armed.");
    EXPECT_FALSE (transport.isPlaying());

    // A frozen target does not count as armed.
    input->setRecordingEnabled (track->itemID, true);
    track->state.setProperty (IDs::frozen, true, nullptr);
    EXPECT_TRUE (transport.record().failed());
    // Thawed again, so that the next refusal can only come from the folder.
    track->state.setProperty (IDs::frozen, false, nullptr);

    // A recordings folder below a file cannot be made, by anyone.
    const auto blocker = folder.getChildFile ("blocker");
    ASSERT_TRUE (blocker.replaceWithText ("a file"));
    const auto unwritable = blocker.getChildFile ("Song.zellbox");
    // The edit now claims to live below a plain file. No folder can be made there whatever the
    // user's rights, so the test also holds when run as root.
    edit->setEditFileRetriever ([unwritable] { return unwritable; });
    const auto refused = transport.record();
    EXPECT_TRUE (refused.failed());
    EXPECT_TRUE (refused.getErrorMessage().contains (blocker.getFullPathName())) << refused.getErrorMessage();
    EXPECT_FALSE (transport.isPlaying());
    EXPECT_FALSE (transport.isRecording());
}

TEST_F (RecordingTest, FileNamesKeepTrackNamesInsideTheFolder)
{
    struct Case
    {
        const char* trackName;
        const char* expected;
    };

    // Separators vanish, leading dots go and a run of dots shrinks to one: "a/b\c" gives "abc" and
    // "Take..1" gives "Take.1". Names with nothing usable left, such as ".." or blanks, take the
    // fallback "Track 3".
    const Case cases[]{{"Lead Vox", "Lead Vox"}, {"../../etc/passwd", "etcpasswd"},
                       {"a/b\\c", "abc"},        {"..", "Track 3"},
                       {"  \t ", "Track 3"},     {"/", "Track 3"},
                       {"Take..1", "Take.1"},    {".hidden", "hidden"}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.trackName);
        const auto base = makeRecordingBaseName (c.trackName, "Track 3");
        EXPECT_EQ (base, c.expected);
        EXPECT_FALSE (base.containsAnyOf ("/\\"));
        EXPECT_FALSE (base.contains (".."));
    }

    // Through a real take: the file stays in the recordings folder under the track's default name.
    start();
    track->setName ("../..");
    arm ("wavein:0+1", *track);
    edit->getTransport().setPosition (0.0);
    ASSERT_TRUE (edit->getTransport().record().wasOk());
    // Asked for while recording, so the path can be checked against the finished file after the
    // stop.
    const auto file = findInput ("wavein:0+1")->getRecordingFile (track->itemID);
    runBlocks (blocksFor (0.2));
    edit->getTransport().stop();
    EXPECT_EQ (file.getParentDirectory(), getSongFolder());
    EXPECT_TRUE (file.getFileName().startsWith (track->getDefaultName() + " ")) << file.getFileName();
    EXPECT_TRUE (file.existsAsFile());
}

// Runs a full recording for each row of a table and checks the clip's place, its length and the
// samples in its file.
TEST_F (RecordingTest, PunchCountInStereoAndRecordGainShapeTheTake)
{
    struct Case
    {
        const char* name;
        bool punch, stereo;
        int countInBars;
        float adjustmentDb;
        double recordPoint, runSeconds;       // from the record point
        double expectedStart, expectedLength; // the clip
        int expectedChannels;
        float expectedLeftPeak, expectedRightPeak; // of the file
    };

    // Inputs: 0.25 on the left and 0.125 on the right after the record point; 0.9 before it (the count-in).
    const Case cases[]{
        {"punch in and out", true, false, 0, 0.0f, 1.0, 2.5, 1.5, 1.0, 1, 0.25f, 0.0f},
        {"count-in", false, false, 1, 0.0f, 2.0, 1.0, 2.0, 1.0, 1, 0.25f, 0.0f},
        {"stereo pair", false, true, 0, 0.0f, 1.0, 1.0, 1.0, 1.0, 2, 0.25f, 0.125f},
        {"+6 dB (the peak about doubled)", false, false, 0, 6.0f, 1.0, 1.0, 1.0, 1.0, 1, 0.4988f, 0.0f},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        alerts.alerts.clear();
        start();

        useStereoPair (c.stereo);

        const auto deviceID = juce::String (c.stereo ? "wavein:0+1" : "wavein:0");
        auto* wave = engine.getDeviceManager().findWaveInputDevice (deviceID);
        ASSERT_NE (wave, nullptr);
        wave->setRecordAdjustmentDb (c.adjustmentDb);
        arm (deviceID, *track);

        // The mode is set on the engine, which outlives the case, so each case sets it, including
        // those that want none.
        engine.setCountInMode (c.countInBars);
        auto& transport = edit->getTransport();
        transport.setLoopRange ({1.5, 2.5});
        transport.setPunchEnabled (c.punch);
        transport.setPosition (c.recordPoint);
        ASSERT_TRUE (transport.record().wasOk());

        // The count-in lasts a bar at 120 BPM; what reaches the input before the record point was heard as
        // count-in, however late the input hands it over.
        const auto countInSamples = (juce::int64) (c.countInBars * 2.0 * rate);
        // The delay is added because a sample played at the record point is answered at the input
        // only after the latencies. Without it the first samples of the take would wrongly be
        // expected at 0.25.
        const auto recordStart = device->getSamplePosition() + countInSamples + delay;
        device->setInputGenerator (
            [recordStart] (float* const* channels, int numChannels, int numSamples, juce::int64 position)
            {
                for (int i = 0; i < numSamples; ++i)
                {
                    const bool countIn = position + i < recordStart;
                    channels[0][i] = countIn ? 0.9f : 0.25f;

                    if (numChannels > 1)
                        channels[1][i] = countIn ? 0.9f : 0.125f;
                }
            });

        runBlocks ((int)std::ceil ((double)countInSamples / blockSize) + blocksFor (c.runSeconds));
        transport.stop();
        EXPECT_TRUE (alerts.alerts.isEmpty()) << alerts.alerts.joinIntoString ("\n");

        const auto clips = getWaveClips (*track);
        ASSERT_EQ (clips.size(), 1u);
        const auto position = clips.front()->getPosition();
        EXPECT_NEAR (position.time.start, c.expectedStart, 1.0e-9);
        // A punched clip ends at the punch-out point exactly, while the others end where the
        // blocks stopped.
        EXPECT_NEAR (position.time.getLength(), c.expectedLength, c.punch ? 1.0e-9 : (double)blockSize / rate);

        const auto samples = readWav (edit->resolveSource (clips.front()->getSource()));
        ASSERT_EQ ((int)samples.size(), c.expectedChannels);
        // A single sample from before the record point would lift the peak to 0.9.
        EXPECT_NEAR (peakOf (samples[0]), c.expectedLeftPeak, 1.0e-3f);
        // The smallest sample is checked too, since a peak alone would not show a stretch of
        // silence.
        EXPECT_GT (*std::min_element (samples[0].begin(), samples[0].end()), c.expectedLeftPeak - 1.0e-3f)
            << "every sample is from after the record point";

        if (c.expectedChannels > 1)
            EXPECT_NEAR (peakOf (samples[1]), c.expectedRightPeak, 1.0e-3f);

        // The generator, the track and the edit go before the devices are closed, and the recorded
        // files last, so the next case starts with an empty folder.
        device->setInputGenerator ({});
        track = nullptr;
        edit.reset();
        engine.getDeviceManager().closeDevices();
        wave = nullptr;
        for (const auto& f : getRecordedFiles())
            f.deleteFile();
    }
}

// Holds up the writer until its buffer overflows, then checks that the loss is counted at once,
// reported once and only after the stop, and that the part which fitted is kept.
TEST_F (RecordingTest, StalledWriterOverrunIsCountedAndReportedAfterStop)
{
    start();
    arm ("wavein:0+1", *track);
    feedConstant (0.25f);

    ASSERT_TRUE (edit->getTransport().record().wasOk());
    auto* writer = context->getRecordingWriter();
    ASSERT_NE (writer, nullptr);
    writer->setPausedForTesting (true);
    ASSERT_EQ (device->processBlocks (blocksFor (3.0)), blocksFor (3.0)); // a 2 s FIFO cannot hold 3 s
    EXPECT_GT (writer->getNumOverruns(), 0);
    EXPECT_TRUE (alerts.alerts.isEmpty()) << "nothing is said while recording";
    // Released before the stop, so that the two seconds still queued can reach the file.
    writer->setPausedForTesting (false);
    edit->getTransport().stop();

    ASSERT_EQ (alerts.alerts.size(), 1);
    EXPECT_TRUE (alerts.alerts[0].contains ("could not be recorded")) << alerts.alerts[0];
    ASSERT_EQ (getWaveClips (*track).size(), 1u) << "what was written is kept";
    // Of the 3 seconds fed, the clip covers the 2 that the buffer could hold.
    EXPECT_NEAR (getWaveClips (*track).front()->getPosition().time.getLength(), 2.0, 0.05);
}

TEST_F (RecordingTest, DiscardingDeletesTheFilesAndMakesNoClip)
{
    start();
    // Starts from an empty history, so the final check shows that a discarded recording adds no
    // undo step.
    edit->getUndoManager().clearUndoHistory();
    arm ("wavein:0+1", *track);
    ASSERT_TRUE (edit->getTransport().record().wasOk());
    runBlocks (blocksFor (0.5));
    // Proves that there was a file to delete; otherwise the empty folder below would mean nothing.
    EXPECT_EQ (getRecordedFiles().size(), 1u);
    edit->getTransport().stop (true);
    EXPECT_TRUE (getRecordedFiles().empty());
    EXPECT_TRUE (getWaveClips (*track).empty());
    EXPECT_FALSE (edit->getUndoManager().canUndo());
}

TEST_F (RecordingTest, GrowingFileReadsUpToItsLastHeaderRefresh)
{
    start();
    arm ("wavein:0+1", *track);
    feedConstant (0.25f);
    ASSERT_TRUE (edit->getTransport().record().wasOk());
    const auto file = findInput ("wavein:0+1")->getRecordingFile (track->itemID);
    runBlocks (blocksFor (1.0));

    // The writer refreshes the header about once a second; read a copy, as a crash would leave it.
    juce::Thread::sleep (1500);
    const auto copy = folder.getChildFile ("copy.wav");
    ASSERT_TRUE (file.copyFileTo (copy));
    const auto samples = readWav (copy);
    ASSERT_EQ (samples.size(), 2u);
    EXPECT_GE ((double)samples[0].size() / rate, 0.99);
    EXPECT_NEAR (peakOf (samples[0]), 0.25f, 1.0e-3f);
    // Stopping comes last: it finishes the file, and the copy has to show the state before that.
    edit->getTransport().stop();
}

// Records in a forked child under a small file-size limit, so the limit and the damaged recording
// stay out of the test process. Failures inside the child could not reach the parent's test
// results, so they travel as exit codes.
TEST_F (RecordingTest, WriteErrorEndsTheFileKeepsWhatWasWrittenAndSaysSo)
{
    start();
    arm ("wavein:0+1", *track);

    // Root writes anywhere, so a full disk is a file-size limit in a child process.
    const auto child = childtest::forkChild (
        [&]
        {
            // By default this signal ends the process when the limit is hit. Ignored, it lets the
            // write return an error, which is the case under test.
            std::signal (SIGXFSZ, SIG_IGN);
            // Stereo in 24 bits at 48 kHz takes 288000 bytes a second, so 256 KiB are full after
            // about 0.9 seconds, well within the 2 seconds recorded.
            const rlimit small{256 * 1024, 256 * 1024};
            setrlimit (RLIMIT_FSIZE, &small);

            // _exit() ends the child at once, without running the destructors or exit handlers
            // copied from the parent.
            if (!edit->getTransport().record().wasOk())
                _exit (2);

            runBlocks (blocksFor (2.0));
            edit->getTransport().stop();
            const auto clips = getWaveClips (*track);

            if (alerts.alerts.size() != 1 || !alerts.alerts[0].contains ("could not write"))
                _exit (3);

            if (clips.size() != 1 || clips.front()->getPosition().time.getLength() < 0.5)
                _exit (4);

            const auto samples = readWav (edit->resolveSource (clips.front()->getSource()));
            // 20000 frames are about 0.4 seconds, less than half of what fits under the limit.
            _exit (!samples.empty() && samples[0].size() > 20000 ? 0 : 5);
        });

    const auto ending = childtest::waitForChild (child, 60000);
    ASSERT_TRUE (ending.ended);
    EXPECT_EQ (ending.exitCode, 0) << "2: record failed, 3: no message, 4: no clip, 5: the file does not read";
}

TEST_F (RecordingTest, MonitoredInputIsHeardNextBlockThroughTheTracksChain)
{
    start();
    useStereoPair (false);
    auto* wave = engine.getDeviceManager().findWaveInputDevice ("wavein:0");
    ASSERT_NE (wave, nullptr);
    // The input is given a target but not armed, so monitoring has to work without recording.
    ASSERT_TRUE (findInput ("wavein:0")->setTarget (track->itemID, false, nullptr).wasOk());
    feedConstant (0.25f);

    struct Case
    {
        MonitorMode mode;
        float faderDb, expectedLevel; // what reaches the left output, relative to the input
    };

    // The order matters: the unity case must come before the -6 dB case, which is measured against
    // it. A fader at -6.0206 dB halves the level.
    const Case cases[]{
        {MonitorMode::off, 0.0f, 0.0f}, {MonitorMode::on, 0.0f, 1.0f}, {MonitorMode::on, -6.0206f, 0.5f}};
    float unityLevel = 0.0f;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (toString (c.mode) + " at " + juce::String (c.faderDb) + " dB");
        wave->setMonitorMode (c.mode);
        track->getVolumePlugin()->setVolumeDb (c.faderDb);
        context->rebuildGraphNow(); // the message loop would do it on its next turn
        runBlocks (4);              // the fader ramps

        // Only the last 16 samples are looked at, so that a ramp earlier in the block does not
        // count.
        const auto level = device->getLastOutput().getMagnitude (0, blockSize - 16, 16);

        // Off must mean exact silence. At unity the level only has to exceed 0.1, since the
        // track's chain may scale it, and it is stored for the next case.
        if (c.expectedLevel == 0.0f)
            EXPECT_EQ (level, 0.0f);
        else if (c.expectedLevel == 1.0f)
            EXPECT_GT (unityLevel = level, 0.1f);
        else
            EXPECT_NEAR (level / unityLevel, c.expectedLevel, 0.01f);
    }
}

// Sends one impulse through tracks with different plugin delays and checks when it is heard and
// where it lies in the take.
TEST_F (RecordingTest, MonitoredInputThroughLatentChainsIsHeardAlignedAndItsTakeFollowsTheGraphLatency)
{
    engine.getPluginManager().createBuiltInType ({TestLatencyPlugin::xmlTypeName, [] (const PluginCreationInfo& info)
                                                  { return Plugin::Ptr (new TestLatencyPlugin (info)); }});

    struct Case
    {
        const char* name;
        bool monitored;
        int ownLatency, otherLatency, masterLatency; // the monitored track's chain, another track's, the master's
        int addedWhileRecording;                     // a latent plugin put on the monitored track during the take
        int graphLatency;                            // how late everything, the monitored input too, is heard
    };

    // The expected latency is the longer of the two track chains plus the master's: 300 against
    // 700 with 200 on the master gives 900. The last case starts at 0 and reaches 400 during the
    // take.
    const Case cases[]{
        {"no latency", true, 0, 0, 0, 0, 0},
        {"the track's own chain", true, 300, 0, 0, 0, 300},
        {"aligned to a later track", true, 300, 700, 0, 0, 700},
        {"a later track and the master", true, 0, 700, 200, 0, 900},
        {"not monitored", false, 300, 700, 200, 0, 900},
        {"a latent plugin added during the take", true, 0, 0, 0, 400, 400},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        start (96, 160);
        useStereoPair (false);

        auto* other = edit->insertNewAudioTrack ({}).get();
        const auto addLatency = [this] (PluginList& list, int samples)
        {
            if (samples == 0)
                return;

            auto plugin =
                list.insertPlugin (edit->getPluginCache().createNewPlugin (TestLatencyPlugin::xmlTypeName, {}), 0);
            ASSERT_NE (dynamic_cast<TestLatencyPlugin*> (plugin.get()), nullptr);
            // The delay is set after the plugin is inserted, so the graph has to be rebuilt before
            // it counts.
            dynamic_cast<TestLatencyPlugin*> (plugin.get())->delaySamples = samples;
        };

        addLatency (track->pluginList, c.ownLatency);
        addLatency (other->pluginList, c.otherLatency);
        addLatency (edit->getMasterPluginList(), c.masterLatency);
        arm ("wavein:0", *track);
        engine.getDeviceManager()
            .findWaveInputDevice ("wavein:0")
            ->setMonitorMode (c.monitored ? MonitorMode::on : MonitorMode::off);
        context->rebuildGraphNow();
        // Before the take, the latency still lacks what will be added: 400 - 400 = 0 in the last
        // case.
        ASSERT_EQ (context->getCurrentGraph()->latencySamples, c.graphLatency - c.addedWhileRecording);

        edit->getTransport().setPosition (1.0);
        ASSERT_TRUE (edit->getTransport().record().wasOk());

        // One full-scale sample reaches the input a little into the take.
        const auto firstSample = device->getSamplePosition();
        const auto impulse = firstSample + 10 * blockSize + 53;
        feedImpulseAt (impulse);

        juce::int64 heardAt = -1;

        for (int b = 0; b < 40; ++b)
        {
            // Block 4 comes before the impulse in block 10, so the new delay already applies when
            // the impulse arrives.
            if (b == 4 && c.addedWhileRecording > 0)
            {
                addLatency (track->pluginList, c.addedWhileRecording);
                context->rebuildGraphNow();
            }

            // Read before the block is run, since running it moves the position on.
            const auto blockStart = device->getSamplePosition();
            runBlocks (1);
            const auto& out = device->getLastOutput();

            // The search stops at the first hit, so a later loud sample cannot overwrite it.
            for (int i = 0; i < blockSize && heardAt < 0; ++i)
                if (out.getSample (0, i) > 0.5f)
                    heardAt = blockStart + i;
        }

        edit->getTransport().stop();
        EXPECT_EQ (context->getCurrentGraph()->latencySamples, c.graphLatency);
        // Without monitoring the impulse must not reach the output at all, so the start value of
        // -1 has to survive.
        EXPECT_EQ (heardAt, c.monitored ? impulse + c.graphLatency : -1);

        // The take lines up with what was heard when the sample arrived, whatever the chains delay.
        EXPECT_EQ (findImpulseInTake (*track),
                   (juce::int64)std::llround (1.0 * rate) + (impulse - firstSample) - delay - c.graphLatency);

        other = nullptr;
        endCase();
    }
}

// Changes the input latency after the device has started and checks that the take uses the new
// figure, both from a stop and while already playing.
TEST_F (RecordingTest, TakeIsPlacedByTheInputLatencyTheDeviceReportsWhenRecordingStarts)
{
    for (const bool alreadyPlaying : {false, true})
    {
        SCOPED_TRACE (alreadyPlaying ? "punched in while playing" : "from a stop");
        start (96, 160);
        arm ("wavein:0+1", *track);
        auto& transport = edit->getTransport();
        transport.setPosition (1.0);

        auto renderStart = device->getSamplePosition();

        if (alreadyPlaying)
        {
            transport.play();
            // Taken again after play(), because edit time 1.0 belongs to the first block rendered
            // from here. The 20 blocks run next then count as time passed, so one formula serves
            // both cases.
            renderStart = device->getSamplePosition();
            runBlocks (20);
        }

        // Under JACK the figure follows what the input is connected to; here the Null device changes it.
        device->setLatencies (300, 160);
        ASSERT_TRUE (transport.record().wasOk());

        const auto impulse = device->getSamplePosition() + 10 * blockSize + 53;
        feedImpulseAt (impulse);
        runBlocks (40);
        transport.stop();

        // The new latencies add up to 460 samples. Had the take kept the earlier input latency of
        // 96, the impulse would land 204 samples too late.
        EXPECT_EQ (findImpulseInTake (*track),
                   (juce::int64)std::llround (1.0 * rate) + (impulse - renderStart) - (300 + 160));
        endCase();
    }
}

// Reads and draws a take's thumbnail while it is still being recorded, so the data can only have
// come from the running writer.
TEST_F (RecordingTest, ThumbnailOfTheGrowingTakeFollowsTheWriter)
{
    start();
    arm ("wavein:0+1", *track);
    device->setInputGenerator (
        [] (float* const* channels, int numChannels, int numSamples, juce::int64 position)
        {
            for (int ch = 0; ch < numChannels; ++ch)
                for (int i = 0; i < numSamples; ++i)
                    channels[ch][i] = 0.5f * (float)std::sin (twoPi * 100.0 * (double)(position + i) / rate);
        });
    edit->getTransport().setPosition (2.0);
    ASSERT_TRUE (edit->getTransport().record().wasOk());
    const auto file = findInput ("wavein:0+1")->getRecordingFile (track->itemID);
    runBlocks (blocksFor (1.0));

    auto thumbnail = engine.getRecordingThumbnailManager().getThumbnailFor (file);
    // A second request for the same file must return the same object, not start another thumbnail.
    EXPECT_EQ (engine.getRecordingThumbnailManager().getThumbnailFor (file), thumbnail);
    EXPECT_DOUBLE_EQ (thumbnail->getPunchInTime(), 2.0);
    EXPECT_NEAR (thumbnail->getTotalLength(), 1.0, (double)blockSize / rate);

    // Drawn over the edit's 2..3 s, the take fills the picture; over 0..1 s, before the take, nothing is drawn.
    for (const auto& [range, expectPainted] : {std::pair{TimeRange{2.0, 3.0}, true}, {TimeRange{0.0, 1.0}, false}})
    {
        // The image starts out black and the waveform is drawn in white, so a bright pixel means
        // that something was painted there.
        juce::Image image (juce::Image::RGB, 100, 40, true);
        {
            // The inner scope ends the Graphics object before the pixels are read, so pending
            // drawing is finished.
            juce::Graphics g (image);
            g.setColour (juce::Colours::white);
            thumbnail->drawChannels (g, image.getBounds(), range, 1.0f);
        }
        EXPECT_EQ (image.getPixelAt (50, 10).getBrightness() > 0.5f, expectPainted); // the first channel's middle
    }

    edit->getTransport().stop();
}

} // namespace engine::test
