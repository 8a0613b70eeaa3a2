/*
 * Builds a track with two clips and a reverb, duplicates it, renders source and copy one after the
 * other with the external renderer, and compares the two WAV files in numpy. The renderer reads
 * the project file, not the edit in memory, so each render must set the mutes and save before it
 * starts.
 */
#include "BounceTestSupport.h"

#include "engine/plugins/PluginCache.h"
#include "engine/plugins/ReverbPlugin.h"
#include "timeline/ClipClipboard.h"

// Heard: a duplicated track sounds as its source does. Each rendered alone (the other muted) by zellbox-render-edit
// from the saved song; numpy finds their difference below -90 dB.
namespace
{
using TrackCopiesSoundTest = bouncetest::SongFixture;
} // namespace

TEST_F (TrackCopiesSoundTest, ADuplicatedTrackSoundsAsItsSource)
{
#ifndef ZELLBOX_RENDER_EDIT_PATH
    GTEST_SKIP() << "zellbox-render-edit is not built";
#else
    auto& keys = addTrack ("Keys");
    const auto sine = bouncetest::makeSine (folder.getChildFile ("sine.wav"), 44100, 3.0, 440, 660);
    keys.insertWaveClip ("Sine", sine.getFullPathName(), {{0.5, 2.5}, 0.5});
    keys.insertWaveClip ("Sine", sine.getFullPathName(), {{3.0, 4.0}, 0.0});
    auto reverb = edit->getPluginCache().createNewPlugin (engine::ReverbPlugin::xmlTypeName, {});
    keys.pluginList.insertPlugin (reverb, 0);
    auto* own = dynamic_cast<engine::ReverbPlugin*> (reverb.get());
    ASSERT_NE (own, nullptr);
    // Changed before the duplication, so the copy has to carry the parameter values over as well
    // as the plugin.
    own->roomSizeParam->setParameter (0.9f, juce::sendNotificationSync);
    own->wetLevelParam->setParameter (0.8f, juce::sendNotificationSync);

    auto copy = zell::duplicateTrack (keys);
    ASSERT_NE (copy, nullptr);

    const auto renderAlone = [this] (engine::AudioTrack& muted, const juce::String& name)
    {
        // Assigns the mute both ways, so the second call also lifts the mute left by the first.
        for (auto* track : edit->getAudioTracks())
            track->setMute (track == &muted);

        EXPECT_TRUE (engine::EditFileOperations::saveEdit (*edit, project).wasOk());
        const auto file = folder.getChildFile (name + ".wav");
        juce::String output;
        EXPECT_EQ (engine::test::runProgram ({ZELLBOX_RENDER_EDIT_PATH, project.getFullPathName(),
                                              file.getFullPathName()},
                                             output),
                   0)
            << output;
        return file;
    };
    // The argument is the track to silence: muting the copy leaves the source to be heard.
    const auto source = renderAlone (*copy, "source");
    const auto duplicate = renderAlone (keys, "duplicate");

    // Prints shape equality, the source's RMS and the peak difference; the 1e-12 floor makes
    // identical files read -240 dB instead of failing on log10(0).
    const auto script = bouncetest::pythonWavReader() + R"(
a, b = read(sys.argv[1])[0], read(sys.argv[2])[0]
db = lambda x: 20 * np.log10(max(x, 1e-12))
print(a.shape == b.shape, db(np.sqrt(np.mean(a * a))), db(np.max(np.abs(a - b))))
)";
    juce::String measured;
    ASSERT_EQ (engine::test::runPython (script, {source.getFullPathName(), duplicate.getFullPathName()}, measured), 0)
        << measured;
    const auto figures = juce::StringArray::fromTokens (measured.trim(), " ", "");
    EXPECT_EQ (figures[0], "True") << measured;
    // Without this, two silent files would pass as equal.
    EXPECT_GT (figures[1].getDoubleValue(), -30.0) << "the source sounds: " << measured;
    EXPECT_LT (figures[2].getDoubleValue(), -90.0) << measured;
#endif
}
