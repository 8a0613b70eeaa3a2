#include "../CollectingLogger.h"
#include "../tracks/ClipComponentTestSupport.h"
#include "../tracks/RecorderTestSupport.h"

#include "engine/model/EditFileOperations.h"
#include "engine/model/MidiClip.h"
#include "engine/playback/OfflineGraphRenderer.h"
#include "engine/plugins/MidiPatchBayPlugin.h"
#include "engine/plugins/PluginCache.h"
#include "plugins/SoundFontPlugin.h"
#include "timeline/TimelinePanel.h"
#include "timeline/TrackInputMenu.h"

// What the header's commands do to the sound: the MIDI channel filter heard live on the Null device through
// TimGM6mb, and a frozen audio track against its live render, both read back by numpy.
namespace
{
/** Peak in dB full scale of a float32 WAV's samples, and of the difference of two such files, as "a b diff". */
const char* const compareScript = R"(
import sys, numpy as np
def read(path):
    # A 32-bit float WAV: its channel count from the format chunk, its samples from the data chunk.
    data = open(path, 'rb').read()
    at, chunks = 12, {}
    while at + 8 <= len(data):
        name, size = data[at:at + 4], int.from_bytes(data[at + 4:at + 8], 'little')
        chunks[name] = data[at + 8:at + 8 + size]
        at += 8 + size + (size & 1)
    channels = int.from_bytes(chunks[b'fmt '][2:4], 'little')
    return np.frombuffer(chunks[b'data'], dtype='<f4').reshape(-1, channels).astype(np.float64)
def db(x):
    peak = np.max(np.abs(x)) if x.size else 0.0
    return 20 * np.log10(max(peak, 1e-12))
a, b = read(sys.argv[1]), read(sys.argv[2])
n = min(len(a), len(b))
print('%.1f %.1f %.1f %d' % (db(a), db(b), db(a[:n] - b[:n]), len(a) - len(b)))
)";

/** The recorder's Null device in manual mode with the program's own plugins and a timeline over the edit. */
struct HeaderSoundFixture : protected cliptest::GuiFirst, public recordertest::RecorderFixture
{
    HeaderSoundFixture()
    {
        zell::registerOwnPluginTypes (engine);
        EXPECT_NE (zell::SoundFontPlugin::getDefaultFont(), nullptr) << "no gm.sf2 beside the tests";
        startRecorder();
        panel = std::make_unique<TimelinePanel> (engine, *recorder);
        panel->setSize (1000, 600);
        panel->setEdit (edit.get());
    }

    ~HeaderSoundFixture() override
    {
        panel->setEdit (nullptr);
        panel.reset();
    }

    engine::AudioTrack& instrumentTrack (const juce::String& name)
    {
        auto& added = addTrack (name);
        added.pluginList.insertPlugin (edit->getPluginCache().createNewPlugin (zell::SoundFontPlugin::xmlTypeName, {}),
                                       0);
        panel->rebuildComponents();
        return added;
    }

    TrackHeaderComponent& headerOf (const engine::AudioTrack& t)
    {
        const auto row = panel->headerIndexOfTrack (t);
        EXPECT_GE (row, 0) << t.getName();
        return *panel->getTrackHeaders()[juce::jmax (0, row)];
    }

    /** Mon on the track's header, as a click on it does. */
    void monitor (engine::AudioTrack& t)
    {
        headerOf (t).monitorButton.triggerClick();
        pumpUntil ([&] { return recorder->isTrackMonitored (t); }, 2000);
        context->rebuildGraphNow();
    }

    /** The channel chosen in the track's input menu. */
    void chooseChannel (engine::AudioTrack& t, int channel)
    {
        panel->inputMenuAnswer (headerOf (t)) (200 + channel);
        context->rebuildGraphNow();
    }

    /** Runs the device until a block is silent, at most five seconds. */
    void ringOut()
    {
        for (int i = 0; i < (int)(5.0 * rate / blockSize); ++i)
        {
            device->processBlocks (1);

            if (device->getLastOutput().getMagnitude (0, blockSize) == 0.0f)
                return;
        }

        ADD_FAILURE() << "still sounding after five seconds";
    }

    /** What the device plays while a note is held for half a second from a block's start, then released and left to
        ring for a second, from silence. */
    juce::AudioBuffer<float> play (int channel, int note)
    {
        ringOut();
        const auto holdBlocks = (int)(0.5 * rate / blockSize), ringBlocks = (int)(1.0 * rate / blockSize);
        juce::AudioBuffer<float> heard (2, (holdBlocks + ringBlocks) * blockSize);
        int block = 0;
        const auto keep = [&] (const juce::AudioBuffer<float>& output)
        {
            for (int ch = 0; ch < 2; ++ch)
                heard.copyFrom (ch, block * blockSize, output, ch, 0, blockSize);

            ++block;
        };

        keysA->injectMidiMessage (juce::MidiMessage::noteOn (channel, note, (juce::uint8)100));
        EXPECT_EQ (device->processBlocks (holdBlocks, keep), holdBlocks);
        keysA->injectMidiMessage (juce::MidiMessage::noteOff (channel, note));
        EXPECT_EQ (device->processBlocks (ringBlocks, keep), ringBlocks);
        return heard;
    }

    /** A buffer as a 32-bit float WAV in the fixture's folder. */
    juce::File writeFloatWav (const juce::AudioBuffer<float>& buffer, const juce::String& name)
    {
        const auto file = folder.getChildFile (name + ".wav");
        file.deleteFile();
        juce::WavAudioFormat format;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            format.createWriterFor (file.createOutputStream().release(), rate, 2, 32, {}, 0));
        EXPECT_NE (writer, nullptr);

        if (writer != nullptr)
            writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());

        return file;
    }

    /** numpy's peaks of two buffers and of their difference, in dB full scale. */
    std::array<double, 3> compare (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b,
                                   const juce::String& name)
    {
        juce::String output;
        EXPECT_EQ (engine::test::runPython (compareScript,
                                            {writeFloatWav (a, name + "-a").getFullPathName(),
                                             writeFloatWav (b, name + "-b").getFullPathName()},
                                            output),
                   0)
            << output;
        const auto words = juce::StringArray::fromTokens (output.trim(), " ", {});
        EXPECT_EQ (words.size(), 4) << output;
        EXPECT_EQ (words[3], "0") << "lengths differ: " << output;
        return {words[0].getDoubleValue(), words[1].getDoubleValue(), words[2].getDoubleValue()};
    }

    std::unique_ptr<TimelinePanel> panel;
};
} // namespace

// A keyboard on channel 2 into a track filtered to channel 3 is silent, on 3 it sounds; 5 then takes the same patch
// bay and 3 falls silent; Omni removes the bay and every channel sounds. On a track set to 10 a note sent on channel
// 1 plays exactly what channel 10 plays on an unfiltered track.
TEST_F (HeaderSoundFixture, TheChannelFilterPassesOnlyItsChannelAndTenPlaysTheKit)
{
    auto& keys = instrumentTrack ("Keys");
    monitor (keys);
    const auto silent = [] (const juce::AudioBuffer<float>& b)
    { return b.getMagnitude (0, b.getNumSamples()) == 0.0f; };
    ASSERT_FALSE (silent (play (1, 60))) << "the unfiltered track does not sound";

    struct Case
    {
        int filter, sent;
        bool heard;
    };

    engine::Plugin* firstBay = nullptr;

    for (const auto& c : {Case{3, 2, false}, Case{3, 3, true}, Case{5, 3, false}, Case{5, 5, true},
                          Case{0, 2, true}})
    {
        SCOPED_TRACE ("filter " + juce::String (c.filter) + ", sent on " + juce::String (c.sent));
        chooseChannel (keys, c.filter);
        auto* bay = zell::findMidiPatchBay (keys);

        if (c.filter == 0)
        {
            EXPECT_EQ (bay, nullptr);
        }
        else
        {
            ASSERT_NE (bay, nullptr);
            EXPECT_EQ (keys.pluginList.getPlugins().getFirst(), bay);
            firstBay = firstBay != nullptr ? firstBay : bay;
            EXPECT_EQ (bay, firstBay) << "one patch bay, reused";
        }

        const auto heard = play (c.sent, 60);
        EXPECT_EQ (!silent (heard), c.heard) << heard.getMagnitude (0, heard.getNumSamples());
    }

    // Note 76 (a wood block in the kit) on channel 1 into a track set to 10, and on channel 10 into an open track.
    auto& drums = instrumentTrack ("Drums");
    chooseChannel (drums, 10);
    monitor (drums);
    const auto mapped = play (1, 76);
    auto& open = instrumentTrack ("Open");
    monitor (open);
    const auto direct = play (10, 76);
    const auto [mappedDb, directDb, differenceDb] = compare (mapped, direct, "kit");
    EXPECT_GT (mappedDb, -40.0);
    EXPECT_NEAR (mappedDb, directDb, 0.01);
    EXPECT_LT (differenceDb, -90.0);
}

// The filter is saved as one "midipatchbay" first in the track, and comes back so after reopening.
TEST_F (HeaderSoundFixture, TheFilterIsSavedFirstInTheTrackAndReopens)
{
    auto& keys = instrumentTrack ("Keys");
    chooseChannel (keys, 3);
    chooseChannel (keys, 5);
    const auto saved = folder.getChildFile ("filter.zellbox");
    ASSERT_TRUE (engine::EditFileOperations::saveEdit (*edit, saved).wasOk());

    juce::String output;
    ASSERT_EQ (engine::test::runPython (R"(
import sys, xml.etree.ElementTree as ET
root = ET.parse(sys.argv[1]).getroot()
for t in root.iter('TRACK'):
    if t.get('name') == 'Keys':
        plugins = t.findall('PLUGIN')
        types = [p.get('type') for p in plugins]
        mapping = plugins[0].get('mappings', '').split(',')
        print(types.count('midipatchbay'), types[0],
              ' '.join('%d->%s' % (c, mapping[c]) for c in range(1, 17) if mapping[c] != '0'))
)",
                                        {saved.getFullPathName()}, output),
               0)
        << output;
    EXPECT_EQ (output.trim(), "1 midipatchbay 5->5");

    juce::String error;
    auto state = engine::EditFileOperations::loadEditState (saved, error);
    ASSERT_TRUE (state.isValid()) << error;
    auto reopened = engine::Edit::createEdit ({engine, state, {}}, &error);
    ASSERT_NE (reopened, nullptr) << error;
    auto* track = reopened->getAudioTracks().getFirst();

    for (auto* t : reopened->getAudioTracks())
        if (t->getName() == "Keys")
            track = t;

    ASSERT_NE (zell::findMidiPatchBay (*track), nullptr);
    EXPECT_EQ (track->pluginList.getPlugins().getFirst()->getPluginType(), "midipatchbay");
    EXPECT_EQ (zell::getMidiInputChannel (*track), 5);
}

// The header's freeze of an audio track with an effect before its fader plays what the live track played, from
// its freeze file.
TEST_F (HeaderSoundFixture, AFrozenAudioTrackRendersAsTheLiveOne)
{
    const auto source = folder.getChildFile ("chord.wav");
    juce::AudioBuffer<float> chord (2, (int)(1.5 * rate));

    for (int i = 0; i < chord.getNumSamples(); ++i)
    {
        const auto t = i / rate;
        chord.setSample (0, i, (float)(0.3 * std::sin (2 * juce::MathConstants<double>::pi * 220.0 * t)));
        chord.setSample (1, i, (float)(0.2 * std::sin (2 * juce::MathConstants<double>::pi * 330.0 * t + 0.5)));
    }

    ASSERT_TRUE (writeFloatWav (chord, "chord").moveFileTo (source));
    auto& guitar = addTrack ("Guitar");
    auto clip = guitar.insertWaveClip ("chord", source.getFullPathName(), {{0.25, 1.5}, 0.1});
    ASSERT_NE (clip, nullptr);
    clip->setFadeIn (0.1);
    clip->setFadeOut (0.2);
    auto mono = edit->getPluginCache().createNewPlugin ("zellMono", {});
    guitar.pluginList.insertPlugin (mono, 0);
    guitar.getVolumePlugin()->setVolumeDb (-4.0f);
    panel->rebuildComponents();

    // An offline render wants the device's context freed.
    const auto render = [&]
    {
        edit->getTransport().freePlaybackContext();
        return engine::test::PlaybackFixture::renderOffline (*edit, {0.0, 2.0}, rate);
    };

    const auto live = render();
    CollectingLogger log;
    panel->toggleFreeze (&guitar);
    ASSERT_TRUE (pumpUntil ([&] { return !guitar.isFreezing(); }, 30000));
    ASSERT_TRUE (guitar.isFrozen (engine::FreezeType::individual)) << alerts.alerts.joinIntoString ("\n")
                                                                    << log.lines.joinIntoString ("\n");
    // The device plays again once the freeze is over (a context made earlier would have stopped it).
    EXPECT_TRUE (pumpUntil ([&] { return edit->getCurrentPlaybackContext() != nullptr; }, 5000));
    // What comes before the fader is in the freeze file now: switching the mono sum off is not heard.
    mono->setEnabled (false);
    const auto frozen = render();

    const auto [liveDb, frozenDb, differenceDb] = compare (live, frozen, "freeze");
    EXPECT_GT (liveDb, -20.0);
    EXPECT_NEAR (liveDb, frozenDb, 0.01);
    EXPECT_LT (differenceDb, -90.0);
}
