/*
 * Drives a SongPreviewPlayer one audio block at a time and checks in which block each message goes
 * out. Each case in the table starts playback or posts hits, makes a change at a chosen time, runs
 * on and searches the fixture's log: first gives the block of the first match from a given block
 * on, or -1 for none, and count gives the number of matches. Notes are written in beats and run
 * times in seconds, at half a second a beat, so a bar of four beats lasts 2 s.
 */
#include "riffmill/band/BandPlayerTestSupport.h"

#include <gtest/gtest.h>

namespace band::test
{

struct SongPreviewPlayerTest : public BandPlayerFixture
{
};

// Two bars (4 s): a pad note held past the end (the file is longer than the snapped block), bass on every beat.
const auto twoBars = []
{
    // A note is channel, number, start and length in beats. Nine beats are 4.5 s, half a second
    // past the loop point at 4 s.
    std::vector<Note> notes{{0, 60, 0.0, 9.0}};

    for (int beat = 0; beat < 8; ++beat)
        notes.push_back ({1, 40, (double)beat, 0.5});

    return makeBand (notes);
};

TEST_F (SongPreviewPlayerTest, BlockPlaybackFollowsItsEdgeCasesBlockByBlock)
{
    const auto bar = 2.0;
    const auto fill = makeBand ({{9, 38, 0.0, 0.25}, {9, 38, 3.0, 0.25}}, 4.0); // one bar, snare at 0 and 1.5 s
    // At 8 s, its end, the first note is still held, while the second is over after 0.25 s. The
    // boundary case needs both kinds to tell which notes are picked up midway.
    const auto other = makeBand ({{2, 64, 0.0, 16.0}, {2, 67, 0.0, 0.5}});

    struct Case
    {
        const char* name;
        std::function<void (SongPreviewPlayerTest&, SongPreviewPlayer&)> run;
    };

    const Case cases[] = {
        {"two playLoop calls before a block: only the second plays",
         [&] (auto& t, auto& p)
         {
             p.playLoop (makeBand ({{1, 40, 0, 1}}), bar);
             p.playLoop (makeBand ({{1, 50, 0, 1}}), bar);
             t.runTo (0.1);
             EXPECT_EQ (t.log.first ('n', 1, 40), -1);
             EXPECT_EQ (t.log.first ('n', 1, 50), 0);
             EXPECT_TRUE (p.isPlaying());
         }},
        {"queueLoop then queueLoopNow: the second switches in the next block, held notes chased",
         [&] (auto& t, auto& p)
         {
             p.playLoop (twoBars(), bar);
             t.runTo (0.6);
             p.queueLoop (makeBand ({{3, 70, 0, 1}}));
             p.queueLoopNow (makeBand ({{0, 60, 0.0, 8.0}, {2, 64, 0.0, 8.0}}));
             // Taken before the block runs, so the searches from here on see what the switch sent
             // and not the notes started at 0 s.
             const auto at = t.log.block;
             t.runBlock();
             EXPECT_EQ (t.log.first ('n', 2, 64, at), at); // started where the new block holds it
             EXPECT_EQ (t.log.first ('f', 0, 60, at), -1); // held in both: rings on
             EXPECT_EQ (t.log.first ('n', 0, 60, at), -1);
             // This passes the bar lines at 2 and 4 s, so a queued block that had survived would
             // have sounded by now.
             t.runTo (6.0);
             EXPECT_EQ (t.log.first ('n', 3, 70), -1); // the queued block lost
         }},
        {"the 4 s loop point releases held notes and starts again",
         [&] (auto& t, auto& p)
         {
             p.playLoop (twoBars(), bar);
             t.runTo (4.1);
             EXPECT_EQ (t.log.first ('r', 0, -1), blockOf (4.0) - 1); // the block that reaches 4 s
             // The search starts at block 1 to skip the pad's first start in block 0. The bass
             // count below is one note for each of the eight beats.
             EXPECT_EQ (t.log.first ('n', 0, 60, 1), blockOf (4.0));
             EXPECT_EQ (t.log.count ('n', 1, 40, 0, blockOf (4.0)), 8);
         }},
        {"setLooping false stops 1.5 s after the block, letting the last notes ring",
         [&] (auto& t, auto& p)
         {
             p.playLoop (twoBars(), bar);
             p.setLooping (false);
             t.runTo (6.0);
             // The block ends at 4 s, and 4 + 1.5 = 5.5 s. The pad's written end at 4.5 s lies
             // within that tail, so its channel needs no release.
             EXPECT_EQ (t.log.first ('A', -1, -1, 1), blockOf (5.5));
             EXPECT_EQ (t.log.first ('r', 0), -1);
             EXPECT_FALSE (p.isPlaying());
         }},
        {"a fill at 50 % of a bar starts at once, at the same point of its own bar, then the block resumes",
         [&] (auto& t, auto& p)
         {
             p.playLoop (twoBars(), bar);
             // The second bar began at 2 s, so 3 s is 1 s into it, or 50 %. Laid over that bar,
             // the fill has its snares at 2 s, already passed, and at 3.5 s.
             t.runTo (3.0);
             p.queueFill (fill, false);
             t.runTo (4.1);
             EXPECT_EQ (t.log.first ('n', 9, 38), blockOf (3.5)); // its 1.5 s snare; the one at 0 was passed
             EXPECT_EQ (t.log.count ('n', 9, 38, 0, blockOf (4.1)), 1);
             // The bass has a beat at 3 s itself, so the search begins one block later; its beat
             // at 3.5 s must stay silent under the fill.
             EXPECT_EQ (t.log.first ('n', 1, 40, blockOf (3.0) + 1), blockOf (4.0)); // the bass waits for the resume
         }},
        {"a fill at 80 % of a bar waits for the next bar line",
         [&] (auto& t, auto& p)
         {
             p.playLoop (twoBars(), bar);
             // 1.6 of 2 s is 80 %. The fill then takes the whole bar from 2 to 4 s, with snares at
             // 2 and 3.5 s, which gives the count of two.
             t.runTo (1.6);
             p.queueFill (fill, false);
             t.runTo (4.1);
             EXPECT_EQ (t.log.first ('n', 9, 38), blockOf (2.0));
             EXPECT_EQ (t.log.count ('n', 9, 38, 0, blockOf (4.0)), 2);
             EXPECT_EQ (t.log.first ('n', 1, 40, blockOf (2.0)), blockOf (4.0)); // resumes from its start
         }},
        {"an ending at 10 % of a bar waits for the bar line, the loop point here, and stops 1.5 s after it",
         [&] (auto& t, auto& p)
         {
             p.playLoop (twoBars(), bar);
             // 2.2 s is 0.2 s into the second bar, or 10 %. Unlike the fill at 50 %, the ending is
             // not joined midway: it starts at 4 s, lasts one bar to 6 s, and the stop follows at
             // 6 + 1.5 = 7.5 s.
             t.runTo (2.2);
             p.queueFill (fill, true);
             t.runTo (8.0);
             EXPECT_EQ (t.log.first ('n', 9, 38), blockOf (4.0));
             EXPECT_EQ (t.log.first ('A', -1, -1, blockOf (4.0)), blockOf (7.5));
             EXPECT_EQ (t.log.first ('n', 1, 40, blockOf (4.0) + 1), -1);
             EXPECT_FALSE (p.isPlaying());
         }},
        {"replaceAtBoundary 0, 4 and 8 s from 5.5 s switches in the block passing 7.96 s",
         [&] (auto& t, auto& p)
         {
             p.playLoop (makeBand ({{1, 40, 0.0, 0.5}}, 16.0), bar); // four bars
             t.runTo (5.5);
             // From 5.5 s the next listed boundary is 8 s, and the switch comes 0.04 s ahead of
             // it.
             p.replaceAtBoundary (other, {0.0, 4.0, 8.0});
             t.runTo (8.1);
             const auto switched = t.log.first ('n', 2, 64);
             // The index of the first block whose end reaches 7.96 s. If that time lay 100.3
             // blocks in, ceil(100.3 - 1) = 100, the block that spans 100 to 101.
             EXPECT_EQ (switched, (int)std::ceil ((7.96 * rate - blockSize) / blockSize));
             EXPECT_EQ (t.log.first ('n', 2, 67), blockOf (8.0)); // over at the switch time: not chased
             // The new block takes over at the same position, close to its own end, so it starts
             // again at 8 s and its held note sounds a second time.
             EXPECT_EQ (t.log.first ('n', 2, 64, switched + 1), blockOf (8.0));
         }},
        {"a boundary swap during the intro replaces the block that follows it",
         [&] (auto& t, auto& p)
         {
             // The intro's four beats last 2 s, which is where the block after it begins.
             p.playIntroThenLoop (makeBand ({{0, 50, 0, 1}}, 4.0), makeBand ({{1, 40, 0, 1}}), bar, true);
             t.runTo (0.5);
             p.replaceAtBoundary (other, {0.0});
             t.runTo (2.5);
             EXPECT_EQ (t.log.first ('n', 0, 50), 0);
             EXPECT_EQ (t.log.first ('n', 2, 64), blockOf (2.0));
             EXPECT_EQ (t.log.first ('n', 1, 40), -1);
         }},
        {"a fill during the intro waits for the intro's end, a bar line, and the song follows it",
         [&] (auto& t, auto& p)
         {
             p.playIntroThenLoop (makeBand ({{0, 50, 0, 1}}, 4.0), twoBars(), bar, false);
             t.runTo (0.5);
             p.queueFill (fill, false);
             // The intro ends at 2 s and the fill's bar at 4 s, so the song's block starts only
             // then, from its beginning.
             t.runTo (4.1);
             EXPECT_EQ (t.log.first ('n', 9, 38), blockOf (2.0)); // its first hit too
             EXPECT_EQ (t.log.first ('n', 1, 40), blockOf (4.0));
         }},
        {"a block queued during a fill waits for the resume block's first bar line",
         [&] (auto& t, auto& p)
         {
             p.playLoop (twoBars(), bar);
             t.runTo (1.6);
             p.queueFill (fill, false);
             t.runTo (2.5);
             // The fill runs from 2 to 4 s. The resumed block starts at 4 s and plays one full bar
             // before the queued one takes over at 6 s.
             p.queueLoop (makeBand ({{3, 70, 0, 1}}));
             t.runTo (6.1);
             EXPECT_EQ (t.log.first ('n', 1, 40, blockOf (2.0)), blockOf (4.0));
             EXPECT_EQ (t.log.first ('n', 3, 70), blockOf (6.0));
         }},
        {"panic silences every channel in the next block and playback goes on",
         [&] (auto& t, auto& p)
         {
             p.playLoop (twoBars(), bar);
             t.runTo (0.3);
             p.panic();
             const auto at = t.log.block;
             t.runBlock();

             for (int ch = 0; ch < 16; ++ch)
                 EXPECT_EQ (t.log.first ('s', ch, -1), at);

             t.runTo (0.6);
             // The bass beat at 0.5 s is the first one after the panic and shows that the position
             // kept moving.
             EXPECT_EQ (t.log.first ('n', 1, 40, at + 1), blockOf (0.5));
         }},
        {"a muted bass sounds no new notes and releases its own; it comes back with the next note",
         [&] (auto& t, auto& p)
         {
             p.playLoop (twoBars(), bar);
             t.runTo (0.25);
             p.setChannelMuted (1, true);
             t.runTo (1.25);
             EXPECT_EQ (t.log.first ('r', 1), blockOf (0.25));
             // Only the beat at 0 s sounded; those at 0.5 and 1 s fell into the mute.
             EXPECT_EQ (t.log.count ('n', 1, 40, 0, blockOf (1.25)), 1);
             p.setChannelMuted (1, false);
             t.runTo (1.6);
             // Unmuting at 1.25 s falls between two beats, so the bass returns with the one at 1.5
             // s.
             EXPECT_EQ (t.log.first ('n', 1, 40, 1), blockOf (1.5));
         }},
        {"volumes are clamped to 0..127 and a drum hit of velocity 0 plays at 1",
         [&] (auto& t, auto& p)
         {
             ASSERT_TRUE (p.ensureStarted());
             p.setChannelVolume (0, 200);
             p.setChannelVolume (2, -5);
             // In MIDI a note-on of velocity 0 means note-off, so without the lower limit of 1
             // this hit would be silent.
             p.postDrumHit (36, 0, true);
             // Note 300 is beyond the MIDI range and is expected as 127, with its velocity of 90
             // unchanged.
             p.postDrumHit (300, 90, true);
             t.runBlock();
             EXPECT_NE (t.log.first ('c', 0, 7), -1);
             EXPECT_EQ (t.log.sent[(size_t)t.log.first ('c', 0, 7)].value, 0 + 127);
             EXPECT_EQ (t.log.sent.back().value, 90);
             EXPECT_EQ (t.log.sent.back().number, 127);
             const auto hit = std::find_if (t.log.sent.begin(), t.log.sent.end(),
                                            [] (auto& s) { return s.kind == 'n' && s.number == 36; });
             ASSERT_NE (hit, t.log.sent.end());
             EXPECT_EQ (hit->value, 1);
             EXPECT_EQ (hit->channel, 9);
             const auto low = std::find_if (t.log.sent.begin(), t.log.sent.end(),
                                            [] (auto& s) { return s.kind == 'c' && s.channel == 2; });
             ASSERT_NE (low, t.log.sent.end());
             EXPECT_EQ (low->value, 0);
         }},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto& p = makePlayer();
        c.run (*this, p);
        // The player goes before the device runs one more block, so the next case begins with a
        // new one. The expected block numbers count from the start of each case.
        player.reset();
        device->processBlocks (1);
    }
}

} // namespace band::test
