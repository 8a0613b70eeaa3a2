/*
 * Runs three writers, a whole-file write, a render and a track freeze, each over a file that
 * already exists. A recorder collects the sync and rename calls made while the writer runs. The
 * recorded list is then checked for the order that replaces the target durably, and the target for
 * new content.
 */
#include "engine/FileSyncRecorder.h"
#include "engine/playback/PlaybackTestSupport.h"

#include "platform/WholeFileWriter.h"
#include "engine/model/AudioTrack.h"
#include "engine/playback/TrackFreezer.h"
#include "engine/render/Renderer.h"

namespace engine::test
{

struct FileSyncTest : public PlaybackFixture
{
};

TEST_F (FileSyncTest, EveryWriterSyncsItsFileBeforeTheRenameAndTheFolderAfterIt)
{
    auto& edit = createEdit();
    auto track = addTrack (edit);
    addWaveClip (*track, makeSine ("synced", 440.0, 0.5), 0.0, 0.5);
    const auto folder = getTempFolder ("Synced");

    struct Case
    {
        const char* name;
        juce::File target;
        std::function<bool()> write;
    };

    juce::WavAudioFormat wav;
    const Case cases[] = {
        {"writeWholeFile", folder.getChildFile ("whole.txt"),
         [&] { return zell::platform::writeWholeFile (folder.getChildFile ("whole.txt"), "new text", 8); }},
        {"a render", folder.getChildFile ("render.wav"),
         [&]
         {
             Renderer::Parameters parameters;
             parameters.edit = &edit;
             parameters.destFile = folder.getChildFile ("render.wav");
             parameters.audioFormat = &wav;
             parameters.time = {0.0, 0.5};
             return Renderer::renderToFile (parameters);
         }},
        {"a freeze", TrackFreezer::getFreezeFile (*track),
         [&]
         {
             track->setFrozen (true, FreezeType::individual);

             // The freeze goes on while messages are dispatched, so the loop pumps them in 5 ms
             // steps. The limit of 2000 steps, about 10 s, turns a freeze that never ends into a
             // failed case.
             for (int i = 0; i < 2000 && track->isFreezing(); ++i)
                 juce::MessageManager::getInstance()->runDispatchLoopUntil (5);

             return track->isFrozen (FreezeType::individual);
         }},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Written before the recorder exists, so the calls of this write are not among the events.
        ASSERT_TRUE (c.target.replaceWithText ("an older file"));
        const ScopedFileSyncRecorder recorder;
        ASSERT_TRUE (c.write());
        EXPECT_EQ (checkSyncedReplace (recorder.getEvents(), c.target), "");
        EXPECT_NE (c.target.loadFileAsString(), "an older file");
    }
}

} // namespace engine::test
