#include "engine/model/TempoSequence.h"
#include "riffmill/band/BandPlayerTestSupport.h"

#include <gtest/gtest.h>

namespace band::test
{

struct SyncedBandTest : public BandPlayerFixture
{
    /** An edit with a "soundFont" track playing a note on every beat for 16 bars, and its live context. */
    engine::Edit& makeProject()
    {
        auto& edit = createEdit();
        auto track = addTrack (edit);
        track->pluginList.insertPlugin (edit.getPluginCache().createNewPlugin ("soundFont", {}), 0);
        auto clip = track->insertMIDIClip ({0.0, 32.0});

        for (int beat = 0; beat < 64; ++beat)
            clip->getSequence().addNote (60, beat, 0.25, 110, 0, nullptr);

        projectTrack = track.get();
        startLive (edit);
        return edit;
    }

    /** Onsets (first sample above the threshold after 100 ms below it) of channel 0. */
    static std::vector<int> onsets (const std::vector<float>& samples, float threshold)
    {
        std::vector<int> found;
        int quiet = (int)rate;

        for (size_t i = 0; i < samples.size(); ++i)
        {
            if (std::abs (samples[i]) > threshold)
            {
                if (quiet >= (int)(0.1 * rate))
                    found.push_back ((int)i);

                quiet = 0;
            }
            else
            {
                ++quiet;
            }
        }

        return found;
    }

    std::vector<float> runAndKeep (double seconds)
    {
        std::vector<float> kept;

        for (int b = 0; b < blockOf (seconds); ++b)
        {
            runBlock();
            const auto& last = device->getLastOutput();
            kept.insert (kept.end(), last.getReadPointer (0), last.getReadPointer (0) + blockSize);
        }

        return kept;
    }

    engine::AudioTrack* projectTrack = nullptr;
};

// A 2-bar synced band: a kick on every beat, a pad note held through both bars.
juce::MemoryBlock syncedKicks()
{
    std::vector<Note> notes{{0, 60, 0.0, 8.0}};

    for (int beat = 0; beat < 8; ++beat)
        notes.push_back ({9, 36, (double)beat, 0.25});

    return makeBand (notes);
}

TEST_F (SyncedBandTest, TheBandFollowsTheTransportItsJumpsBarLinesAndTempo)
{
    auto& edit = makeProject();
    auto& transport = edit.getTransport();
    projectTrack->setMute (true);
    auto& p = makePlayer();
    p.playSynced (syncedKicks(), edit, 8.0, 4.0);
    runTo (0.2);
    EXPECT_EQ (log.first ('n'), -1); // the transport stands still

    transport.play();
    const auto started = log.block;
    runTo (log.block * blockSize / rate + 4.6);
    EXPECT_FALSE (p.isPlaying()); // synced playback is not block playback

    // Eight kicks a loop: at 4 s the loop starts again with the pad chased.
    EXPECT_EQ (log.count ('n', 9, 36, started, started + blockOf (4.0) - 1), 8);
    const auto wrapped = log.first ('n', 0, 60, started + 1);
    EXPECT_NEAR (wrapped, started + blockOf (4.0), 1);

    // A jump back: the pad is chased again at once, the drums are not.
    runTo (log.block * blockSize / rate + 0.1);
    transport.setPosition (1.1);
    const auto jumped = log.block;
    runTo (log.block * blockSize / rate + 0.2);
    const auto chased = log.first ('r', 0, -1, jumped);
    ASSERT_NE (chased, -1);
    EXPECT_LE (chased, jumped + 4);
    EXPECT_EQ (log.first ('n', 0, 60, jumped), chased);
    EXPECT_EQ (log.count ('n', 9, 36, chased, chased + 1), 0); // beat 2.2: no kick due, none chased

    // The next synced block takes over at the next bar line of the transport (beat 4, 2 s).
    p.queueSynced (makeBand ({{2, 64, 0.0, 8.0}}));
    const auto queued = log.block;
    const auto positionAtQueue = transport.getPosition();
    runTo (log.block * blockSize / rate + 1.5);
    EXPECT_NEAR (log.first ('n', 2, 64, queued), queued + blockOf (2.0 - positionAtQueue), 2);

    // Twice as slow: a bar of the new block lasts 4 s, its note held on.
    edit.tempoSequence.getTempo (0)->setBpm (60.0);
    p.queueSynced (syncedKicks());
    const auto slowed = log.block;
    runTo (log.block * blockSize / rate + 12.0);
    std::vector<int> kicks;

    for (const auto& s : log.sent)
        if (s.block > slowed && s.kind == 'n' && s.channel == 9)
            kicks.push_back (s.block);

    ASSERT_GE (kicks.size(), 10u); // the loop point in it: its downbeat kick is played, not lost

    for (size_t i = 1; i < kicks.size(); ++i)
        EXPECT_NEAR (kicks[i] - kicks[i - 1], blockOf (1.0), 1) << i;

    // Stopping lets the edit go at once: deleting it right after is safe, and the band plays on idle.
    p.stopSynced();
    edits.clear();
    runBlock();
    runBlock();
    EXPECT_NE (log.first ('A', -1, -1, slowed), -1);
}

TEST_F (SyncedBandTest, BandKicksAndTheProjectsNotesLineUpWithinABlock)
{
    int firstHeard[2] = {-1, -1};
    std::vector<int> kickBlocks;

    for (int pass = 0; pass < 2; ++pass)
    {
        auto& edit = makeProject();
        auto& p = makePlayer();
        // First the project alone, then the band alone: a kick every second beat.
        projectTrack->setMute (pass == 1);
        p.setMasterGain (pass == 0 ? 0.0f : 1.0f);
        p.playSynced (makeBand ({{9, 36, 0.0, 0.25}, {9, 36, 2.0, 0.25}, {9, 36, 4.0, 0.25}, {9, 36, 6.0, 0.25}}), edit,
                      8.0, 4.0);
        runBlock();
        edit.getTransport().play();
        const auto heard = onsets (runAndKeep (8.0), 0.01f);
        ASSERT_FALSE (heard.empty()) << pass;
        firstHeard[pass] = heard.front();

        for (const auto& s : log.sent)
            if (pass == 1 && s.kind == 'n' && s.channel == 9)
                kickBlocks.push_back (s.block);

        p.stopSynced();
        player.reset();
        edits.clear();
        engine.getDeviceManager().closeDevices();
        device = nullptr;
    }

    // The engine plays its notes to the sample, so the project's first note places all the others.
    EXPECT_LE (std::abs (firstHeard[1] - firstHeard[0]), blockSize);
    ASSERT_EQ (kickBlocks.size(), 8u);

    for (size_t k = 0; k < kickBlocks.size(); ++k)
        EXPECT_NEAR (kickBlocks[k], (firstHeard[0] + (int)k * (int)rate) / blockSize, 1) << k;
}

} // namespace band::test
