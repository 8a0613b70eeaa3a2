/*
 * Renders the same edits with one thread and with several and demands identical results, sample
 * for sample or byte for byte, and checks that a render of chosen tracks leaves the other tracks'
 * files unopened. The two fixtures build edits whose tracks feed each other through routings,
 * sends and folders, so a parallel render has to respect that order. The first has its edit
 * rendered twice in turn; the second builds a new edit for each render. The comparisons also check
 * that the serial result has sound or enough data, since two empty results would be equal too.
 */
#include "engine/RenderThreadPool.h"
#include "engine/model/FolderTrack.h"
#include "engine/playback/RoutingTestSupport.h"
#include "engine/render/Renderer.h"
#include "plugins/OwnPluginTypes.h"
#include "plugins/SixLaneBand.h"

#include <sys/inotify.h>
#include <unistd.h>

namespace engine::test
{

/** A song whose tracks render on the pool: plain clips with fades and gains, effects, an instrument, a track
    routed into a bus, a submix folder, a send and its return, a muted track. */
struct ParallelRenderTest : public RoutingFixture
{
    static constexpr double renderRate = 44100.0;

    Edit& makeSong()
    {
        auto& edit = createEdit();
        const auto low = makeSine ("low", 110.0, 3.0), high = makeSine ("high", 1375.0, 3.0);
        const char* effects[] = {"compressor", "chorus", "4bandEq", "phaser", "airwindows_drive", "delay"};

        // The clips overlap but start and fade differently: clip 0 runs from 0 to 2.0 s at -6 dB
        // with no fade-in, clip 9 from 0.9 to 2.9 s at -15 dB with a fade-in of 0.45 s. All end
        // inside the 3 s that the tests render.
        for (int i = 0; i < 10; ++i)
        {
            auto track = addTrack (edit);
            auto clip = addWaveClip (*track, i % 2 == 0 ? low : high, 0.1 * i, 2.0, 0.01 * i);
            clip->setGainDB (-6.0f - (float)i);
            clip->setFadeIn (0.05 * i);
            clip->setFadeOut (0.1);

            if (i < (int)std::size (effects))
                insert<Plugin> (*track, effects[i], 0);
        }

        auto keys = addTrack (edit);
        addTestSine (*keys);
        auto& notes = keys->insertMIDIClip ({0.0, 2.5})->getSequence();

        // Each note lasts 0.75 beats and the next starts after 0.5, so neighbours sound together
        // for a quarter of a beat and the instrument needs more than one voice.
        for (int n = 0; n < 8; ++n)
            notes.addNote (57 + n, 0.5 * n, 0.75, 100, 0, nullptr);

        auto bus = addTrack (edit);
        addWaveClip (*bus, high, 0.3, 1.0);
        // The tracks taken by number are clip tracks from the loop above, with their effects: 1
        // plays through the bus, 2 also sends to bus 4 and 3 is muted.
        EXPECT_TRUE (edit.getAudioTracks()[1]->getOutput().setOutputToTrack (bus.get()));

        auto folder = edit.insertNewFolderTrack ({}, true);
        auto child = addTrack (edit);
        edit.moveTrack (child.get(), {folder.get(), nullptr});
        addWaveClip (*child, low, 0.2, 1.5);

        addSend (*edit.getAudioTracks()[2], 4, 0)->setGainDb (-10.0f);
        auto ret = addTrack (edit);
        addReturn (*ret, 4);
        insert<Plugin> (*ret, "reverb", 1);

        edit.getAudioTracks()[3]->setMute (true);
        return edit;
    }
};

TEST_F (ParallelRenderTest, RenderingTracksInParallelGivesTheSameSamplesAsOneByOne)
{
    auto& edit = makeSong();
    const auto allTracks = edit.getAllTracks();

    struct Case
    {
        const char* name;
        std::vector<int> chosen; // indices into the edit's tracks; empty for all
    };

    const Case cases[] = {
        {"every track", {}},
        {"chosen tracks and what feeds them", {1, 4, 5, 11}},
        {"the return alone", {(int)allTracks.size() - 1}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        OfflineRenderOptions options;

        // The indices count through getAllTracks(), which includes folder tracks, unlike the
        // getAudioTracks() numbers in makeSong().
        for (auto index : c.chosen)
            options.tracksToDo.setBit (index);

        // Both renders use the same edit and so the same plugins, one after the other; they can
        // match only if a render starts the plugins afresh. renderOffline() takes the options by
        // value, so just this flag differs between the calls.
        options.renderInParallel = false;
        const auto serial = renderOffline (edit, {0.0, 3.0}, renderRate, 512, options);
        options.renderInParallel = true;
        const auto parallel = renderOffline (edit, {0.0, 3.0}, renderRate, 512, options);

        ASSERT_EQ (serial.getNumSamples(), parallel.getNumSamples());
        ASSERT_GT (serial.getMagnitude (0, 0, serial.getNumSamples()), 0.01f);

        // The samples must be equal, not merely close: adding floats in another order can change
        // the last bits, and a tolerance would hide that.
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < serial.getNumSamples(); ++i)
                ASSERT_EQ (serial.getSample (ch, i), parallel.getSample (ch, i)) << "channel " << ch << " sample " << i;
    }
}

TEST_F (ParallelRenderTest, AParallelExportIsTheSameFileAsASerialOne)
{
    auto& edit = makeSong();
    juce::WavAudioFormat wav;
    const auto folder = getTempFolder ("exports");
    juce::MemoryBlock files[2];

    for (int parallel = 0; parallel < 2; ++parallel)
    {
        Renderer::Parameters parameters;
        parameters.edit = &edit;
        parameters.destFile = folder.getChildFile (parallel ? "parallel.wav" : "serial.wav");
        parameters.audioFormat = &wav;
        parameters.bitDepth = 24;
        parameters.sampleRateForAudio = 48000.0;
        parameters.time = {0.0, 3.0};
        parameters.renderInParallel = parallel == 1;
        juce::String error;
        ASSERT_TRUE (Renderer::renderToFile (parameters, &error)) << error;
        ASSERT_TRUE (parameters.destFile.loadFileAsData (files[parallel]));
    }

    // The audio alone is 3 s x 48000 frames x 6 bytes (two channels of 3 bytes), 864000 bytes; the
    // header makes the file larger than that.
    EXPECT_GT (files[0].getSize(), (size_t)(3 * 48000 * 6));
    EXPECT_TRUE (files[0] == files[1]);
}

TEST_F (ParallelRenderTest, ARenderOfChosenTracksOpensNoFileOfTheTracksItLeavesOut)
{
    auto& edit = createEdit();
    const juce::File files[] = {makeSine ("chosen", 220.0, 1.0), makeSine ("left out", 330.0, 1.0)};

    for (const auto& file : files)
        addWaveClip (*addTrack (edit), file, 0.0, 1.0);

    // The kernel tells of every open of the two files from here on.
    const auto watcher = inotify_init1 (IN_NONBLOCK);
    ASSERT_GE (watcher, 0);
    int watches[2]{}, opens[2]{};

    // The watches start after the files have been written and put on their tracks, so opens made
    // by that work are not counted.
    for (int i = 0; i < 2; ++i)
        watches[i] = inotify_add_watch (watcher, files[i].getFullPathName().toRawUTF8(), IN_OPEN);

    OfflineRenderOptions options;
    options.edit = &edit;
    options.time = {0.0, 1.0};
    options.tracksToDo.setBit (0);
    juce::String error;
    auto renderer = OfflineGraphRenderer::create (options, error);
    ASSERT_NE (renderer, nullptr) << error;
    juce::AudioBuffer<float> block (2, 512);
    // One block is rendered as well, so a file opened at its first read counts just like one
    // opened in create().
    renderer->renderNext (block, 512);

    alignas (inotify_event) char events[4096];

    // The descriptor does not block, so read() returns -1 once the queue is empty and the loop
    // ends. One read can return several events of different sizes, hence the step of header plus
    // len.
    for (ssize_t length; (length = read (watcher, events, sizeof (events))) > 0;)
        for (ssize_t at = 0; at < length;)
        {
            const auto* event = reinterpret_cast<const inotify_event*> (events + at);

            for (int i = 0; i < 2; ++i)
                opens[i] += event->wd == watches[i] ? 1 : 0;

            at += (ssize_t)sizeof (inotify_event) + event->len;
        }

    close (watcher);
    // The kernel may merge identical events that have not been read yet, so this count shows that
    // the file was opened, not how often.
    EXPECT_GT (opens[0], 0);
    EXPECT_EQ (opens[1], 0);
}

/** The six-lane band on six "soundFont" tracks, tied together: two lanes send to a reverb return, one is routed
    into another that holds a latent effect, and two play in a submix folder. */
struct ParallelBandRenderTest : public RoutingFixture
{
    ParallelBandRenderTest() { zell::registerOwnPluginTypes (engine); }

    /** A new edit each time, so no synthesiser starts with what an earlier render left in it. */
    std::pair<Edit*, double> makeBand()
    {
        auto& edit = createEdit();
        const auto seconds = zell::test::addMidiFileAsTracks (edit, zell::test::makeSixLaneBand (8));
        const auto lanes = edit.getAudioTracks();
        EXPECT_EQ (lanes.size(), 6);

        addSend (*lanes[0], 2)->setGainDb (-6.0f);
        addSend (*lanes[3], 2)->setGainDb (-9.0f);
        auto ret = addTrack (edit);
        addReturn (*ret, 2);
        insert<Plugin> (*ret, "reverb", 1);

        EXPECT_TRUE (lanes[1]->getOutput().setOutputToTrack (lanes[2]));
        // 700 samples is longer than a block of 512, so the delay that lines up the other lanes
        // reaches across block borders.
        insert<TestLatencyPlugin> (*lanes[2], TestLatencyPlugin::xmlTypeName, 1)->delaySamples = 700;

        auto folder = edit.insertNewFolderTrack ({}, true);
        edit.moveTrack (lanes[4], {folder.get(), nullptr});
        // This names lanes[4] as the track before it, so lanes[4] has to be in the folder already.
        edit.moveTrack (lanes[5], {folder.get(), lanes[4]});
        // The 2 s after the end of the notes leave room for releases and the reverb's tail.
        return {&edit, seconds + 2.0};
    }
};

TEST_F (ParallelBandRenderTest, AnyNumberOfThreadsGivesTheSerialRenderSampleForSample)
{
    const auto [serialEdit, seconds] = makeBand();
    OfflineRenderOptions serialOptions;
    serialOptions.renderInParallel = false;
    const auto serial = renderOffline (*serialEdit, {0.0, seconds}, 44100.0, 512, serialOptions);
    ASSERT_GT (serial.getMagnitude (0, 0, serial.getNumSamples()), 0.1f);

    for (const int threads : {1, 2, 8})
    {
        SCOPED_TRACE (juce::String (threads) + " threads");
        // The pool gets 0, 1 or 7 threads, as the rendering thread counts as one. It is declared
        // ahead of the render because the options hold only a pointer to it.
        RenderThreadPool pool (threads - 1);
        OfflineRenderOptions options;
        options.threads = &pool;
        const auto parallel = renderOffline (*makeBand().first, {0.0, seconds}, 44100.0, 512, options);
        ASSERT_EQ (serial.getNumSamples(), parallel.getNumSamples());

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < serial.getNumSamples(); ++i)
                ASSERT_EQ (serial.getSample (ch, i), parallel.getSample (ch, i)) << "channel " << ch << " sample " << i;
    }
}

} // namespace engine::test
