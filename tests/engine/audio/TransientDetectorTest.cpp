/*
 * Checks onset detection on a sound whose onsets are known by construction, then the clip's
 * manager that runs it in the background and maps between source and warp time. The fixture builds
 * the sound with sox before each test. The first test calls the detector directly and compares it
 * with the known times and with the aubioonset program. The second polls the manager while
 * messages run, then adds markers to the clip's state and reads the mapping in both directions.
 */
#include "engine/EngineTestSupport.h"

#include "engine/audio/AudioFileManager.h"
#include "engine/audio/TransientDetector.h"
#include "engine/audio/WarpTimeManager.h"

namespace engine::test
{
namespace
{
// Gives an empty string when the program cannot start, does not finish in time or exits with an
// error, so a caller cannot tell these from a program that printed nothing. Only standard output
// is captured, which keeps messages on the error stream out of the onset list.
juce::String run (const juce::StringArray& command)
{
    juce::ChildProcess process;

    if (!process.start (command, juce::ChildProcess::wantStdOut))
        return {};

    // Reads before waiting, so a program with much to print cannot block on a full pipe while we
    // wait for its exit.
    auto out = process.readAllProcessOutput();
    return process.waitForProcessToFinish (20000) && process.getExitCode() == 0 ? out : juce::String();
}

struct TransientFixture : public EngineFixture
{
    TransientFixture()
    {
        // Four short bursts of noise 0.5 s apart, from 0.25 s, in stereo 44.1 kHz silence (sox builds it).
        const auto burst = folder.getChildFile ("burst.wav").getFullPathName();
        const auto gap = folder.getChildFile ("gap.wav").getFullPathName();
        run ({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", burst, "synth", "0.03", "whitenoise", "vol", "0.8"});
        run ({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", gap, "trim", "0", "0.47"});
        // A burst of 0.03 s and a gap of 0.47 s make a 0.5 s period. Trimming 0.22 s shortens the
        // first gap to 0.25 s, which puts the bursts at 0.25, 0.75, 1.25 and 1.75 s.
        run ({"sox", gap, burst, gap, burst, gap, burst, gap, burst, gap, file.getFullPathName(), "trim", "0.22"});
    }

    ~TransientFixture() override { folder.deleteRecursively(); }

    // Has to stay above the file, whose initialiser uses it. Both are set before the constructor's
    // body runs sox.
    juce::File folder = getTempFolder ("transients");
    juce::File file = folder.getChildFile ("clicks.wav");
};

TEST_F (TransientFixture, OnsetsAreFoundWhereTheBurstsStartAndAsAubiosOwnToolFindsThem)
{
    ASSERT_TRUE (file.existsAsFile()) << "sox could not build the fixture";
    auto reader = engine.getAudioFileManager().createReaderFor (file);
    ASSERT_NE (reader, nullptr);

    const auto found = detectTransients (*reader);
    ASSERT_EQ (found.size(), 4);

    for (int i = 0; i < found.size(); ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_NEAR (found[i], 0.25 + 0.5 * i, 0.015);
    }

    // The same detector, run by its own program on the same file with the same settings.
    const auto theirs = juce::StringArray::fromLines (run ({"aubioonset", "-i", file.getFullPathName(), "-O", "hfc",
                                                            "-t", "0.3", "-M", "0.05", "-B", "1024", "-H", "512"})
                                                          .trim());
    // Stops here on a different count, because the loop below indexes both lists with one counter.
    ASSERT_EQ (theirs.size(), found.size());

    for (int i = 0; i < found.size(); ++i)
        EXPECT_NEAR (found[i], theirs[i].getDoubleValue(), 0.0015);

    // Asked to stop before the first block, it reads nothing.
    EXPECT_TRUE (detectTransients (*reader, [] { return true; }).isEmpty());
}

TEST_F (TransientFixture, TheClipsManagerSearchesOnceInTheBackgroundAndMapsThroughItsMarkers)
{
    auto& edit = createEdit();
    auto track = edit.insertNewAudioTrack ({});
    auto clip = track->insertWaveClip ("clicks", file.getFullPathName(), {{0.0, 2.0}, 0.0});
    ASSERT_NE (clip, nullptr);
    auto& manager = clip->getWarpTimeManager();

    // The first of the pair tells whether the search is over, the second holds the times. An empty
    // list alone would not tell a search still running from one that found nothing.
    EXPECT_FALSE (manager.getTransientTimes().first) << "the search runs off the message thread";
    ASSERT_TRUE (runMessagesUntil ([&] { return manager.getTransientTimes().first; }));
    EXPECT_EQ (manager.getTransientTimes().second.size(), 4);

    // Without stored markers the axes are the same; with them, linear between neighbours and clamped outside.
    EXPECT_DOUBLE_EQ (manager.sourceTimeToWarpTime (0.75), 0.75);
    juce::ValueTree list (IDs::WARPMARKERS);

    // The map runs at slope 2 up to source 1.0 and at slope 0.5 after it. Source 0.25 therefore
    // gives 0.5, and source 1.5 gives 2 + 0.5 * 0.5 = 2.25. Source 9.0 lies past the last marker
    // and stays at its warp time, 2.5.
    for (const auto& [source, warp] : {std::pair{0.0, 0.0}, {1.0, 2.0}, {2.0, 2.5}})
        list.appendChild (juce::ValueTree (IDs::WARPMARKER)
                              .setProperty (IDs::sourceTime, source, nullptr)
                              .setProperty (IDs::warpTime, warp, nullptr),
                          nullptr);

    // The manager was obtained before this, so it must pick up markers that arrive in the clip's
    // state later.
    clip->state.appendChild (list, nullptr);
    EXPECT_DOUBLE_EQ (manager.sourceTimeToWarpTime (0.25), 0.5);
    EXPECT_DOUBLE_EQ (manager.sourceTimeToWarpTime (1.5), 2.25);
    EXPECT_DOUBLE_EQ (manager.warpTimeToSourceTime (2.25), 1.5);
    EXPECT_DOUBLE_EQ (manager.sourceTimeToWarpTime (9.0), 2.5);
    EXPECT_DOUBLE_EQ (manager.warpTimeToSourceTime (-1.0), 0.0);

    // A clip of a file that cannot be read finishes with no transients.
    auto missing =
        track->insertWaveClip ("gone", folder.getChildFile ("gone.wav").getFullPathName(), {{3.0, 4.0}, 0.0});
    auto& other = missing->getWarpTimeManager();
    other.getTransientTimes();
    ASSERT_TRUE (runMessagesUntil ([&] { return other.getTransientTimes().first; }));
    EXPECT_TRUE (other.getTransientTimes().second.isEmpty());
}
} // namespace
} // namespace engine::test
