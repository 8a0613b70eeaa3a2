#include "engine/AllocationCounter.h"
#include "engine/playback/SeenOnAudioThread.h"
#include "plugins/SixLaneBand.h"
#include "riffmill/band/BandPlayerTestSupport.h"

#include <gtest/gtest.h>

namespace band::test
{

namespace
{
/** An instrument that keeps what it is sent and plays a constant 0.5 on both outputs. */
struct FakeInstrument : public juce::AudioProcessor
{
    FakeInstrument()
        : juce::AudioProcessor (BusesProperties().withOutput ("Out", juce::AudioChannelSet::stereo(), true))
    {
        received.reserve (4096);
    }

    ~FakeInstrument() override
    {
        if (deleted != nullptr)
            *deleted = true;
    }

    const juce::String getName() const override { return "Fake"; }
    void prepareToPlay (double rate, int block) override { preparedAt.push_back ({rate, block}); }
    void releaseResources() override { ++released; }

    void processBlock (juce::AudioBuffer<float>& audio, juce::MidiBuffer& midi) override
    {
        for (const auto m : midi)
            received.push_back (m.getMessage());

        for (int ch = 0; ch < audio.getNumChannels(); ++ch)
            juce::FloatVectorOperations::fill (audio.getWritePointer (ch), 0.5f, audio.getNumSamples());
    }

    double getTailLengthSeconds() const override { return 0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

    std::vector<juce::MidiMessage> received;
    std::vector<std::pair<double, int>> preparedAt;
    int released = 0;
    bool* deleted = nullptr;
};

juce::MemoryBlock sixLaneBand (int bars)
{
    const auto file = zell::test::makeSixLaneBand (bars);
    juce::MemoryBlock bytes;
    juce::MemoryOutputStream out (bytes, false);
    file.writeTo (out, 1);
    return bytes;
}

juce::File defaultFont()
{
    return juce::File::getSpecialLocation (juce::File::currentExecutableFile).getSiblingFile ("gm.sf2");
}
} // namespace

struct BandSoundSourcesTest : public BandPlayerFixture
{
};

TEST_F (BandSoundSourcesTest, ALaneInstrumentGetsChannelOneNotesAndTheVolumeOnlyAsGain)
{
    auto& p = makePlayer();
    ASSERT_TRUE (p.ensureStarted());
    auto fake = std::make_unique<FakeInstrument>();
    auto* bass = fake.get();
    bool deleted = false;
    bass->deleted = &deleted;
    p.setLaneInstrument (1, std::move (fake), "Fake Bass");
    EXPECT_EQ (p.getLaneInstrumentName (1), "Fake Bass");
    ASSERT_FALSE (bass->preparedAt.empty());
    EXPECT_EQ (bass->preparedAt.back(), (std::pair<double, int> (rate, 1024)));

    // Bass on band channel 1 with a program, its level 50 and a pan.
    juce::MidiFile file;
    file.setTicksPerQuarterNote (480);
    juce::MidiMessageSequence track;
    track.addEvent (juce::MidiMessage::programChange (2, 33));
    track.addEvent (juce::MidiMessage::controllerEvent (2, 7, 50));
    track.addEvent (juce::MidiMessage::controllerEvent (2, 10, 20));
    track.addEvent (juce::MidiMessage::noteOn (2, 40, (juce::uint8)127), 0);
    track.addEvent (juce::MidiMessage::noteOff (2, 40), 240);
    track.addEvent (juce::MidiMessage::noteOn (2, 43, (juce::uint8)1), 480);
    track.addEvent (juce::MidiMessage::noteOff (2, 43), 960);
    file.addTrack (track);
    juce::MemoryBlock bytes;
    juce::MemoryOutputStream out (bytes, false);
    file.writeTo (out, 1);
    out.flush();

    p.playLoop (bytes, 2.0);
    runTo (0.6);

    std::vector<int> notes;
    int programs = 0, volumes = 0, pans = 0;

    for (const auto& m : bass->received)
    {
        EXPECT_EQ (m.getChannel(), 1) << m.getDescription();
        programs += m.isProgramChange() ? 1 : 0;
        volumes += m.isControllerOfType (7) ? 1 : 0;
        pans += m.isControllerOfType (10) ? 1 : 0;

        if (m.isNoteOn())
            notes.push_back (m.getNoteNumber() * 1000 + m.getVelocity());
    }

    EXPECT_EQ (notes, (std::vector<int>{40127, 43001}));
    EXPECT_EQ (programs, 0);
    EXPECT_EQ (volumes, 0);
    EXPECT_EQ (pans, 1);

    // The only sound is the instrument's 0.5 at level 50 / 100.
    const auto& last = device->getLastOutput();
    EXPECT_FLOAT_EQ (last.getSample (0, 100), 0.25f);
    EXPECT_FLOAT_EQ (last.getSample (1, 100), 0.25f);

    // A device restart at a new rate prepares it again there before the next block.
    engine.getPropertyStorage().setXmlProperty (engine::SettingID::audiosettings,
                                                engine::test::nullDeviceSetup (96000.0, blockSize));
    engine.getDeviceManager().initialise (2, 2);
    device = engine.getDeviceManager().getNullDevice();
    ASSERT_NE (device, nullptr);
    EXPECT_EQ (bass->preparedAt.back().first, 96000.0);
    EXPECT_GE (bass->released, 1);
    device->processBlocks (2);
    EXPECT_FLOAT_EQ (device->getLastOutput().getSample (0, 10), 0.25f);

    // Replaced while the device is stopped: no wait for blocks that will not come.
    engine.getDeviceManager().closeDevices();
    device = nullptr;
    const auto started = juce::Time::getMillisecondCounterHiRes();
    p.setLaneInstrument (1, std::make_unique<FakeInstrument>(), "Other");
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - started, 250.0);
    EXPECT_TRUE (deleted);
    EXPECT_EQ (p.getLaneInstrumentName (1), "Other");
    p.setLaneInstrument (1, nullptr, "ignored");
    EXPECT_EQ (p.getLaneInstrumentName (1), "");
    p.setLaneInstrument (6, std::make_unique<FakeInstrument>(), "no lane");
    EXPECT_EQ (p.getLaneInstrumentName (6), "");
}

TEST_F (BandSoundSourcesTest, TheBandSoundFontIsChangedOnlyForAFontThatPlays)
{
    const auto folder = getTempFolder ("band-fonts");
    const auto notAFont = folder.getChildFile ("notes.sf2");
    ASSERT_TRUE (notAFont.replaceWithText ("RIFF but not a SoundFont"));
    const auto font = folder.getChildFile ("band.sf2");
    ASSERT_TRUE (defaultFont().copyFileTo (font));

    auto& p = makePlayer();

    struct Case
    {
        const char* name;
        juce::File file;
        bool accepted;
    };

    const Case beforeStart[] = {
        {"no file", juce::File(), false},
        {"a missing file", folder.getChildFile ("none.sf2"), false},
        {"a folder", folder, false},
        {"a file that is no SoundFont", notAFont, false},
        {"a SoundFont, before the band starts", font, true},
    };

    for (const auto& c : beforeStart)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (p.setBandSoundFont (c.file), c.accepted);
        EXPECT_EQ (p.getBandSoundFont(), c.accepted ? c.file.getFullPathName() : juce::String());
    }

    ASSERT_TRUE (p.ensureStarted());
    runBlock();
    EXPECT_EQ (log.first ('R'), -1);

    // While the band plays: a refused file changes nothing, an accepted one is swapped in at the next block.
    std::vector<Note> everyBeat;

    for (int beat = 0; beat < 8; ++beat)
        everyBeat.push_back ({0, 60, (double)beat, 0.9});

    p.playLoop (makeBand (everyBeat), 2.0);
    runTo (0.5);
    EXPECT_FALSE (p.setBandSoundFont (notAFont));
    EXPECT_EQ (p.getBandSoundFont(), font.getFullPathName());
    runBlock();
    const auto swappedFrom = log.block;
    ASSERT_TRUE (p.setBandSoundFont (defaultFont()));
    runBlock();
    EXPECT_EQ (log.first ('R', -1, -1, swappedFrom), swappedFrom);
    EXPECT_EQ (log.first ('p', 9, 0, swappedFrom), swappedFrom); // the drum kit again
    runTo (1.1);
    EXPECT_GT (device->getLastOutput().getMagnitude (0, 0, blockSize), 0.0f); // the next note on the new font

    // With no font to be had, nothing is posted and nothing plays.
    zell::SoundFontCache none (folder.getChildFile ("missing-gm.sf2"));
    SongPreviewPlayer silent (engine, &none);
    EXPECT_FALSE (silent.ensureStarted());
    silent.playLoop (makeBand ({{0, 60, 0, 8}}), 2.0);
    device->processBlocks (1);
    EXPECT_FALSE (silent.isPlaying());
}

TEST_F (BandSoundSourcesTest, TheCallbackAllocatesAndLocksNothingAfterItsFirstBlock)
{
    auto& p = makePlayer();
    p.setListener (nullptr);
    p.setOfflineParallel (false); // the live path: every source on the calling thread
    const auto band = sixLaneBand (8);
    p.playLoop (band, 2.0);
    runBlock();

    // Posts of every kind while it plays; each is taken by a counted block.
    std::vector<std::function<void()>> posts = {
        [&] { p.queueLoop (band); },
        [&] {
            p.queueFill (makeBand ({{9, 38, 0, 0.25}, {9, 38, 3, 0.25}}, 4), false);
        },
        [&] {
            p.replaceAtBoundary (band, {1.0, 3.0, 5.0});
        },
        [&] { p.queueLoopNow (band); },
        [&] { p.setChannelMuted (1, true); },
        [&] { p.setChannelMuted (1, false); },
        [&] { p.setChannelVolume (2, 80); },
        [&] { p.setLeadProgram (80); },
        [&] { p.postLeadNote (true, 72, 100); },
        [&] { p.postLeadNote (false, 72, 0); },
        [&] { p.postDrumHit (36, 120, true); },
        [&] { p.panic(); },
        [&] { p.setLooping (true); },
    };

    engine::test::SeenOnAudioThread seen (engine);

    for (int b = 0; b < 3000; ++b)
    {
        if (b % 50 == 0)
            posts[(size_t)(b / 50) % posts.size()]();

        const engine::test::ScopedAllocationCounter counter;
        ASSERT_EQ (device->processBlocks (1), 1);
        seen.add (counter.getCounts());
    }

    EXPECT_TRUE (seen.isClean()) << seen.describe();
    EXPECT_TRUE (p.isPlaying());
}

TEST_F (BandSoundSourcesTest, SourcesRenderedSideBySideSoundAsOneThreadRendersThem)
{
    // One thread block by block, the pool block by block, and runs of blocks asked for at once, which the player
    // renders ahead in stretches; a channel muted and unmuted between the runs, at the same blocks for all three.
    const auto band = sixLaneBand (8);
    constexpr int run = 37;
    const auto numBlocks = blockOf (9.0);
    std::vector<float> takes[3];

    for (int take = 0; take < 3; ++take)
    {
        auto& p = makePlayer();
        p.setOfflineParallel (take > 0);
        p.setPadSynths (1); // sample for sample: the pad's spread is compared below
        p.playLoop (band, 2.0);
        auto keep = [&] (const juce::AudioBuffer<float>& last)
        {
            for (int ch = 0; ch < 2; ++ch)
                takes[take].insert (takes[take].end(), last.getReadPointer (ch), last.getReadPointer (ch) + blockSize);
        };

        for (int b = 0; b < numBlocks;)
        {
            if (b > 0 && b % run == 0)
                p.setChannelMuted (1, (b / run) % 2 == 1);

            if (take == 2)
            {
                const auto n = std::min (run, numBlocks - b);
                ASSERT_EQ (device->processBlocks (n, keep), n);
                b += n;
            }
            else
            {
                runBlock();
                keep (device->getLastOutput());
                ++b;
            }
        }

        player.reset();
    }

    ASSERT_EQ (takes[0].size(), takes[1].size());
    ASSERT_EQ (takes[0].size(), takes[2].size());
    EXPECT_GT (*std::max_element (takes[0].begin(), takes[0].end()), 0.05f);
    EXPECT_TRUE (takes[0] == takes[1]);
    EXPECT_TRUE (takes[0] == takes[2]);
}

TEST_F (BandSoundSourcesTest, ThePadSpreadOverSeveralSynthesisersSoundsAsOneSynthesiser)
{
    // Block by block on one thread, then the pool in runs of blocks (stretches, and the blocks between them one
    // by one) with the pad's notes spread; a stop and a restart between, so releases and a replay take part too.
    const auto band = sixLaneBand (8);
    const auto numBlocks = blockOf (8.0);
    std::vector<float> takes[2];
    int synthsUsed = 0, corrected = 0;

    for (int take = 0; take < 2; ++take)
    {
        auto& p = makePlayer();
        p.setOfflineParallel (take == 1);
        p.setPadSynths (take == 1 ? 4 : 1);
        p.playLoop (band, 2.0);
        auto keep = [&] (const juce::AudioBuffer<float>& last)
        {
            for (int ch = 0; ch < 2; ++ch)
                takes[take].insert (takes[take].end(), last.getReadPointer (ch), last.getReadPointer (ch) + blockSize);
        };

        const int stopAt = blockOf (5.0), restartAt = blockOf (5.5);

        for (int b = 0; b < numBlocks;)
        {
            if (b == stopAt)
                p.stopBand();
            else if (b == restartAt)
                p.playLoop (band, 2.0);

            // Runs of 21 blocks (a stretch of 16, then 5 one by one), cut short at the stop and the restart.
            const auto next = b < stopAt ? stopAt : b < restartAt ? restartAt : numBlocks;
            const auto n = take == 0 ? 1 : std::min (21, next - b);
            ASSERT_EQ (device->processBlocks (n, keep), n);
            b += n;
        }

        if (take == 1)
        {
            synthsUsed = p.getPadSynthsInUse();
            corrected = p.getPadNotesCorrected();
        }

        player.reset();
    }

    ASSERT_EQ (takes[0].size(), takes[1].size());
    ASSERT_GT (*std::max_element (takes[0].begin(), takes[0].end()), 0.05f);
    EXPECT_EQ (synthsUsed, 4);
    EXPECT_GT (corrected, 0); // the pad's voices are panned apart
    float worst = 0.0f;

    for (size_t i = 0; i < takes[0].size(); ++i)
        worst = std::max (worst, std::abs (takes[0][i] - takes[1][i]));

    EXPECT_LT (juce::Decibels::gainToDecibels (worst, -200.0f), -90.0f);
}

} // namespace band::test
