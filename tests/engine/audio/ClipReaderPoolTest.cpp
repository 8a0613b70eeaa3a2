/*
 * Exercises the readers that stream clip audio for playback and the block pool and open files they
 * share through the audio file manager. Live tests run audio blocks by hand, faster than real
 * time, while a separate reader thread loads the data, so they poll for the expected block counts
 * before relying on them. Block counts show what is loaded, and offline renders or synchronous
 * readers supply the samples that live output must match. Other tests use the readers directly to
 * check sharing, a rewritten file and a full pool.
 */
#include "engine/audio/AudioFileManager.h"
#include "engine/audio/ClipStreamReader.h"
#include "engine/playback/LivePlaybackFixture.h"

namespace engine::test
{

/** Live readers hold blocks only near the playhead, share one decoder and one set of blocks per file, and keep the
    open files under the manager's bound. */
struct ClipReaderPoolTest : public LivePlaybackFixture
{
    // The readers and the playing graph share this one manager, so its counts cover everything the
    // test has open.
    AudioFileManager& files() { return engine.getAudioFileManager(); }

    /** A 16-bit sine at the device rate, of the given channels; every file of a test its own frequency. */
    juce::File makeTake (const juce::String& name, double frequency, double seconds, int channels = 1)
    {
        // The same name gives the same path, so a second call overwrites the earlier take; the
        // test of a rewritten file relies on this.
        auto file = getTempFolder ("pool").getChildFile (name + ".wav");
        EXPECT_TRUE (
            runSox ({"-n", "-r", juce::String ((int)rate), "-b", "16", "-c", juce::String (channels),
                     file.getFullPathName(), "synth", juce::String (seconds), "sine", juce::String (frequency)}));
        return file;
    }

    /** Polls until the condition holds, for at most five seconds. */
    static bool eventually (const std::function<bool()>& condition)
    {
        for (int i = 0; i < 5000; ++i)
        {
            if (condition())
                return true;

            juce::Thread::sleep (1);
        }

        // One last look after the final sleep, so a condition met during it still counts.
        return condition();
    }

    // Looks in the graph that is current at the call, so the clip must already be part of it.
    // Fetch the reader again after anything that could replace the graph.
    static const ClipStreamReader& readerOf (EditPlaybackContext& context, const Clip& clip)
    {
        auto* node = context.getCurrentGraph()->findWaveClip (clip.itemID);
        EXPECT_NE (node, nullptr);
        return *node->getReader();
    }

    /** A count summed over every clip reader of the playing graph. */
    static int sumOverReaders (EditPlaybackContext& context, int (ClipStreamReader::*count)() const noexcept)
    {
        // The count is passed as a member function pointer, so underruns and held blocks share a
        // single walk over the graph.
        int n = 0;

        for (auto& track : context.getCurrentGraph()->tracks)
            for (auto& clip : track->waveClips)
                n += (*clip->getReader().*count)();

        return n;
    }

    static int underrunsOf (EditPlaybackContext& context)
    {
        return sumOverReaders (context, &ClipStreamReader::getNumUnderruns);
    }

    static int blocksHeldIn (EditPlaybackContext& context)
    {
        return sumOverReaders (context, &ClipStreamReader::getNumBlocksHeld);
    }

    /** Runs blocks until the playhead has reached the given seconds. */
    std::vector<float> runTo (EditPlaybackContext& context, double seconds)
    {
        std::vector<float> out;

        // The render time is taken as the start of the last block, so adding one block gives where
        // the next one starts. The loop ends once that point reaches the target, which can
        // overshoot by part of a block.
        while (context.getPlayheadSnapshot().renderTime + blockSize / rate < seconds)
        {
            const auto more = runBlocks (1);
            out.insert (out.end(), more.begin(), more.end());
        }

        return out;
    }
};

TEST_F (ClipReaderPoolTest, BlocksAndOpenFilesFollowTheClipsNearThePlayheadNotTheClipCount)
{
    // There are 32 clips, each with its own file. Loading them all would take 96 blocks, while the
    // four clips near the playhead need 12.
    constexpr int numTracks = 4, clipsPerTrack = 8, maxOpen = 6;
    constexpr double spacing = 30.0, length = 1.5; // 72,000 frames: three blocks of a mono file
    files().setMaxOpenFiles (maxOpen);

    auto& edit = createEdit();
    std::vector<std::vector<WaveAudioClip::Ptr>> clips (numTracks);

    for (int t = 0; t < numTracks; ++t)
    {
        auto track = addTrack (edit);

        for (int c = 0; c < clipsPerTrack; ++c)
            clips[(size_t)t].push_back (addWaveClip (*track,
                                                     makeTake ("take" + juce::String (t * clipsPerTrack + c),
                                                               200.0 + 50.0 * (t * clipsPerTrack + c), length),
                                                     c * spacing, length));
    }

    auto& context = startLive (edit);
    EXPECT_EQ (files().getNumBlocksInUse(), 0) << "nothing is loaded before playback nears it";
    EXPECT_LE (files().getNumOpenFiles(), maxOpen);

    // A column is the clip at the same place on every track, so its clips are wanted at the same
    // time: column 2 starts at 60 s on all four.
    auto heldByColumn = [&] (int c)
    {
        int held = 0;

        for (auto& track : clips)
            held += readerOf (context, *track[(size_t)c]).getNumBlocksHeld();

        return held;
    };

    auto& transport = edit.getTransport();
    transport.play();
    EXPECT_GT (peakOf (runBlocks (4)), 0.5f);
    // One column of four clips with three blocks each makes 12. The equal pool total on the next
    // line shows that no other column holds any.
    ASSERT_TRUE (eventually ([&] { return heldByColumn (0) == numTracks * 3; }));
    EXPECT_EQ (files().getNumBlocksInUse(), numTracks * 3)
        << files().getNumBlocksInUse() << " blocks for " << numTracks * clipsPerTrack << " clips";

    // A jump moves the blocks to the clips there and gives back the ones left behind.
    transport.setPosition (2 * spacing);
    EXPECT_GT (peakOf (runBlocks (1)), 0.5f) << "the clips at the new place were loaded before the jump";
    runBlocks (4);
    // The blocks left behind are returned by the reader thread some time after the jump, hence the
    // polling for both halves.
    ASSERT_TRUE (eventually ([&] { return heldByColumn (0) == 0 && heldByColumn (2) == numTracks * 3; }));
    EXPECT_EQ (files().getNumBlocksInUse(), numTracks * 3);
    EXPECT_LE (files().getNumOpenFiles(), maxOpen);
    EXPECT_EQ (underrunsOf (context), 0);

    transport.stop();
    // Dropping the edits releases their graph and with it the readers, whose blocks and files must
    // then be gone.
    edits.clear();
    EXPECT_EQ (files().getNumBlocksInUse(), 0) << "a graph that goes gives its blocks back";
    EXPECT_EQ (files().getNumOpenFiles(), 0);
}

TEST_F (ClipReaderPoolTest, AFarClipIsLoadedAsThePlayheadNearsItPlaysExactlyAndIsGivenBackOnceItHasPassed)
{
    auto& edit = createEdit();
    auto track = addTrack (edit);
    auto clip = addWaveClip (*track, makeTake ("far", 441.0, 1.0), 20.0, 1.0);
    // The reference starts half a second before the clip and ends half a second after it, so the
    // comparison covers silence, the start, the sound and the end.
    const auto expected = renderOffline (edit, {19.5, 21.5}, rate, blockSize);

    auto& context = startLive (edit);
    auto& reader = readerOf (context, *clip);
    edit.getTransport().play();
    runTo (context, 9.0);
    // Gives the reader thread time to load the clip too early, if it were going to; checking at
    // once would pass either way.
    juce::Thread::sleep (20);
    EXPECT_EQ (reader.getNumBlocksHeld(), 0) << "11 s ahead is beyond the read-ahead window";

    runTo (context, 12.0);
    // At 12 s the clip is 8 s ahead and inside the window. One second at the device rate spans two
    // blocks.
    ASSERT_TRUE (eventually ([&] { return reader.getNumBlocksHeld() == 2; }));

    runTo (context, 19.5);
    // The playhead moves in whole blocks and rarely stops exactly on 19.5 s. This is how many
    // samples past it the next block starts, and the comparison shifts the reference by that much.
    const auto playedFrom =
        (int)std::llround ((context.getPlayheadSnapshot().renderTime + blockSize / rate - 19.5) * rate);
    const auto played = runTo (context, 21.5);
    EXPECT_GT (expected.getMagnitude (0, 0, expected.getNumSamples()), 0.5f);

    // Ends with the shorter of the two, since the live run starts late by the offset and may
    // overshoot at the end.
    for (int i = 0; i + playedFrom < expected.getNumSamples() && i < (int)played.size(); ++i)
        ASSERT_NEAR (played[(size_t)i], expected.getSample (0, i + playedFrom), 1.0e-6f) << "sample " << i;

    EXPECT_EQ (reader.getNumUnderruns(), 0);

    // The clip ended at 21 s, so by now it is 2.5 s behind and its blocks are due back.
    runTo (context, 23.5);
    EXPECT_TRUE (eventually ([&] { return reader.getNumBlocksHeld() == 0 && files().getNumBlocksInUse() == 0; }));
}

TEST_F (ClipReaderPoolTest, ALoopWrapFindsTheClipAtTheLoopStartLoaded)
{
    auto& edit = createEdit();
    auto track = addTrack (edit);
    auto clip = addWaveClip (*track, makeTake ("loop", 330.0, 1.0), 0.0, 1.0);
    auto& transport = edit.getTransport();
    transport.setLoopRange ({0.0, 14.0});
    transport.setLooping (true);

    auto& context = startLive (edit);
    auto& reader = readerOf (context, *clip);
    // Rounds up to whole blocks, so a run lasts at least as long as asked and the positions below
    // are very slightly late.
    auto runFor = [this] (double seconds) { return runBlocks ((int)std::ceil (seconds * rate / blockSize)); };
    transport.play();
    // The blocks run far faster than real time, and on a busy machine the start's short wait for the clip can end
    // before it is loaded; the underruns counted here are the wrap's.
    ASSERT_TRUE (eventually ([&] { return reader.getNumBlocksHeld() == 2; }));
    EXPECT_GT (peakOf (runFor (1.0)), 0.9f);

    // Played and more than 2 s behind, with the wrap still beyond the window: given back.
    runFor (2.5);
    // The playhead is at 3.5 s, with 10.5 s to go before the loop end.
    ASSERT_TRUE (eventually ([&] { return reader.getNumBlocksHeld() == 0; }));

    // The window reaches past the loop end, so the clip is wanted again before the wrap.
    runFor (1.5);
    // At 5 s the wrap is 9 s away, which is near enough for the clip at the loop start to be
    // wanted.
    ASSERT_TRUE (eventually ([&] { return reader.getNumBlocksHeld() == 2; }));
    // The runs so far add up to 13.9 s, so the next one of 0.6 s crosses the loop end at 14 s
    // about 0.1 s in.
    runFor (8.9);
    const auto wrapped = runFor (0.6);
    const auto afterWrap = (size_t)(0.2 * rate); // well after the wrap, before the clip ends
    // The peak is taken from 0.2 s into that run, which is about 0.1 s into the repeated clip and
    // well before its end at 1 s.
    EXPECT_GT (peakOf (wrapped, afterWrap, afterWrap + 4096), 0.9f);
    EXPECT_EQ (reader.getNumUnderruns(), 0);
}

// A pool block holds one channel, so three stretches of a stereo file cost six blocks and those of
// a mono file three. A reader counts stretches, and so reports 3 for both.
TEST_F (ClipReaderPoolTest, AFileTakesAPoolBlockPerChannelAndItsClipsShareThem)
{
    struct Case
    {
        const char* name;
        int channels;
    };

    for (const auto& c : {Case{"mono", 1}, Case{"stereo", 2}})
    {
        SCOPED_TRACE (c.name);
        const auto file = makeTake (c.name, 500.0, 2.0, c.channels); // 96,000 frames: three blocks
        // The readers made with true serve as the synchronous reference, and those made with false
        // load through the reader thread.
        ClipStreamReader sync (files(), file, true), first (files(), file, false), second (files(), file, false);
        ASSERT_TRUE (first.prime (0, 2000));
        ASSERT_TRUE (eventually ([&] { return first.getNumBlocksHeld() == 3; }));
        EXPECT_EQ (files().getNumBlocksInUse(), 3 * c.channels);

        // A second clip of the file holds the same decoded blocks.
        ASSERT_TRUE (second.prime (0, 2000));
        ASSERT_TRUE (eventually ([&] { return second.getNumBlocksHeld() == 3; }));
        // The total doesn't move although two readers now hold everything, and the three readers
        // of this file keep a single file open.
        EXPECT_EQ (files().getNumBlocksInUse(), 3 * c.channels);
        EXPECT_EQ (files().getNumOpenFiles(), 1);

        juce::AudioBuffer<float> expected (2, 1000), got (2, 1000);
        // Starts 500 frames before the end of the second block and ends 500 into the third, so the
        // read has to join two blocks.
        const juce::int64 start = 2 * ClipStreamReader::blockFrames - 500; // across a block boundary
        ASSERT_TRUE (sync.readFrames (start, 1000, expected.getArrayOfWritePointers()));
        ASSERT_TRUE (second.readFrames (start, 1000, got.getArrayOfWritePointers()));
        // The second channel must carry sound for the mono file as well, so a mono source has to
        // fill both outputs.
        EXPECT_GT (expected.getMagnitude (1, 0, 1000), 0.5f);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 1000; ++i)
                ASSERT_EQ (got.getSample (ch, i), expected.getSample (ch, i)) << ch << ", " << i;
    }

    // The readers go out of scope after each case, and the last holder of a block returns it to
    // the pool.
    EXPECT_EQ (files().getNumBlocksInUse(), 0);
}

TEST_F (ClipReaderPoolTest, MoreFilesThanTheOpenFileBoundStillPlayEveryFile)
{
    constexpr int numTracks = 5, maxOpen = 2;
    auto& edit = createEdit();

    for (int t = 0; t < numTracks; ++t)
        addWaveClip (*addTrack (edit), makeTake ("bound" + juce::String (t), 300.0 + 170.0 * t, 2.0), 0.0, 2.0);

    const TimeRange range{0.0, 1.5};
    // Rendered before the bound is lowered, so that the later runs compare against a render
    // without that limit.
    const auto expected = renderOffline (edit, range, rate, blockSize);
    // A single full-scale sine can't go above 1.0, so a higher peak shows that several tracks are
    // sounding together.
    ASSERT_GT (expected.getMagnitude (0, 0, expected.getNumSamples()), 1.0f);

    files().setMaxOpenFiles (maxOpen);
    const auto bounded = renderOffline (edit, range, rate, blockSize);
    EXPECT_LE (files().getNumOpenFiles(), maxOpen);

    // Closing and reopening files must not change a single sample, hence exact equality; live
    // output below is allowed a tiny tolerance.
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < expected.getNumSamples(); ++i)
            ASSERT_EQ (bounded.getSample (ch, i), expected.getSample (ch, i)) << ch << ", " << i;

    auto& context = startLive (edit);
    edit.getTransport().play();

    // Blocks run faster than real time here, so the reader thread is given the time it would have had.
    ASSERT_TRUE (eventually ([&] { return blocksHeldIn (context) == numTracks * 3; }));
    const auto played = runTo (context, range.end);
    EXPECT_LE (files().getNumOpenFiles(), maxOpen);
    // Without this count, a file that was late because of the bound would show up only as a sample
    // mismatch.
    EXPECT_EQ (underrunsOf (context), 0);

    // Play starts at zero, as the rendered range does, so both sides use the same index.
    for (int i = 0; i < expected.getNumSamples(); ++i)
        ASSERT_NEAR (played[(size_t)i], expected.getSample (0, i), 1.0e-6f) << "sample " << i;
}

// The reader made first stays alive with blocks of the old content. The new readers must not be
// handed those, even though the path is the same.
TEST_F (ClipReaderPoolTest, AFileRewrittenOnDiskIsDecodedAfreshNotFromTheSharedBlocks)
{
    const auto file = makeTake ("rewritten", 500.0, 1.0);
    ClipStreamReader before (files(), file, false);
    ASSERT_TRUE (before.prime (0, 2000));
    ASSERT_TRUE (eventually ([&] { return before.getNumBlocksHeld() == 2; }));

    juce::Thread::sleep (1100); // a modification time of its own, even at one-second resolution
    makeTake ("rewritten", 1000.0, 2.0);
    EXPECT_FALSE (before.isUpToDate());

    ClipStreamReader sync (files(), file, true), after (files(), file, false);
    // Two seconds at 48 kHz make 96,000 frames; the old take had half as many, so the length comes
    // from the new file.
    EXPECT_EQ (after.getInfo().lengthInSamples, 96000);
    ASSERT_TRUE (after.prime (0, 2000));

    juce::AudioBuffer<float> expected (2, 1000), got (2, 1000);
    ASSERT_TRUE (sync.readFrames (100, 1000, expected.getArrayOfWritePointers()));
    ASSERT_TRUE (after.readFrames (100, 1000, got.getArrayOfWritePointers()));

    // The new take has twice the old frequency, so samples from the old blocks couldn't match.
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ (got.getSample (0, i), expected.getSample (0, i)) << i;
}

TEST_F (ClipReaderPoolTest, WithThePoolAtItsBoundABlockDueSoonerTakesTheRoomOfOneDueLater)
{
    files().setMaxBlocks (4);
    const auto laterFile = makeTake ("later", 400.0, 4.0), soonerFile = makeTake ("sooner", 800.0, 1.0);
    ClipStreamReader later (files(), laterFile, false), sooner (files(), soonerFile, false),
        sync (files(), soonerFile, true);

    ClipStreamReader::Window laterWindow, soonerWindow;
    laterWindow.add (0, 192000, 6.0); // six blocks, due in 6 s
    later.requestWindow (laterWindow);
    // Six blocks are wanted but the pool allows four, so the request is filled only in part.
    ASSERT_TRUE (eventually ([&] { return later.getNumBlocksHeld() == 4; }));
    EXPECT_EQ (files().getNumBlocksInUse(), 4) << "the bound holds";

    soonerWindow.add (0, 48000, 0.0); // two blocks, due now
    sooner.requestWindow (soonerWindow);
    // The pool is full, so both of these blocks have to come from the other reader: 4 - 2 leaves
    // it with two.
    ASSERT_TRUE (eventually ([&] { return sooner.getNumBlocksHeld() == 2; }));
    // Waits for the reader thread to go quiet, so that giving up one block too many would be
    // noticed.
    juce::Thread::sleep (50);
    EXPECT_EQ (later.getNumBlocksHeld(), 2) << "the blocks due last made the room, and only those";
    // Still four blocks made in total: the room was reused and not added to.
    EXPECT_EQ (files().getNumBlocksMade(), 4);
    // This range reaches just into the second block, and with no waiting allowed it succeeds only
    // if the first two blocks are still held.
    EXPECT_TRUE (later.waitUntilLoaded (ClipStreamReader::blockFrames + 10, 0)) << "its soonest blocks stay";

    juce::AudioBuffer<float> expected (2, 1000), got (2, 1000);
    ASSERT_TRUE (sync.readFrames (40000, 1000, expected.getArrayOfWritePointers()));
    // Frame 40,000 lies in the second of the two reused blocks. The two files differ in frequency,
    // so leftovers from the other file would show here.
    ASSERT_TRUE (sooner.readFrames (40000, 1000, got.getArrayOfWritePointers()));

    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ (got.getSample (0, i), expected.getSample (0, i)) << i;
}

} // namespace engine::test
