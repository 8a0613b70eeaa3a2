#include "engine/playback/RoutingTestSupport.h"
#include "engine/playback/TrackFreezer.h"

namespace engine::test
{

struct FreezeTest : public RoutingFixture
{
    static juce::String soxi (const juce::String& option, const juce::File& file)
    {
        juce::ChildProcess process;

        if (!process.start (juce::StringArray{"soxi", option, file.getFullPathName()}, juce::ChildProcess::wantStdOut))
            return {};

        auto text = process.readAllProcessOutput().trim();
        return process.waitForProcessToFinish (10000) && process.getExitCode() == 0 ? text : juce::String();
    }
};

TEST_F (FreezeTest, AFrozenTrackPlaysItsFileUpToTheFaderAndTheFaderStaysLive)
{
    constexpr double offlineRate = 44100.0;
    auto& edit = createEdit();
    auto track = addTrack (edit);
    addWaveClip (*track, makeSine ("freeze", 440.0, 1.0), 0.1, 0.5);
    auto* halve = insert<TestLatencyPlugin> (*track, "testLatency", 0); // before the fader
    halve->delaySamples = 0;
    halve->polarity = 0.5f;
    track->getVolumePlugin()->setVolumeDb (-6.0f);
    const auto live = renderOffline (edit, {0.0, 0.8}, offlineRate);

    // Freezing needs the live context freed.
    edit.getTransport().ensureContextAllocated();
    track->setFrozen (true, FreezeType::individual);
    EXPECT_FALSE (track->isFrozen (FreezeType::individual));
    edit.getTransport().freePlaybackContext();

    const auto file = TrackFreezer::getFreezeFile (*track);
    EXPECT_FALSE (file.exists());
    track->setFrozen (true, FreezeType::individual);
    ASSERT_TRUE (track->isFrozen (FreezeType::individual));
    ASSERT_TRUE (file.existsAsFile());
    EXPECT_EQ (file.getFileName(), "freeze_" + track->itemID.toString() + ".wav");
    EXPECT_EQ (soxi ("-r", file), "44100");
    EXPECT_EQ (soxi ("-c", file), "2");
    EXPECT_NEAR (soxi ("-D", file).getDoubleValue(), 0.6, 0.001) << "from 0 to the clip's end";

    struct Case
    {
        const char* name;
        float preFaderGain, faderDb;
        bool deleteFile;
        float expectedScale; // of the unfrozen render
    };

    const Case cases[] = {
        {"a change before the fader is not heard", 0.25f, -6.0f, false, 1.0f},
        {"the fader is live", 0.25f, -12.0f, false, 0.5f},
        {"a missing freeze file plays live", 0.25f, -6.0f, true, 0.5f},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        halve->polarity = c.preFaderGain;
        track->getVolumePlugin()->setVolumeDb (c.faderDb);

        if (c.deleteFile)
            ASSERT_TRUE (file.deleteFile());

        const auto out = renderOffline (edit, {0.0, 0.8}, offlineRate);
        ASSERT_EQ (out.getNumSamples(), live.getNumSamples());
        float worst = 0.0f;

        for (int i = 0; i < out.getNumSamples(); ++i)
            worst = std::max (worst, std::abs (out.getSample (0, i) - live.getSample (0, i) * c.expectedScale));

        EXPECT_LT (worst, 2.0e-3f);
    }
}

TEST_F (FreezeTest, ATrackWithNothingToRenderStaysUnfrozen)
{
    auto& edit = createEdit();
    auto empty = addTrack (edit);
    auto notesNoInstrument = addTrack (edit);
    notesNoInstrument->insertMIDIClip ({0.0, 1.0})->getSequence().addNote (60, 0.0, 1.0, 100, 0, nullptr);

    for (auto* track : {empty.get(), notesNoInstrument.get()})
    {
        track->setFrozen (true, FreezeType::individual);
        EXPECT_FALSE (track->isFrozen (FreezeType::individual));
        EXPECT_FALSE (TrackFreezer::getFreezeFile (*track).exists());
    }
}

} // namespace engine::test
