/*
 * Tests bouncing a track or a set of clips to a new audio file and a new track. Each test builds a
 * small edit on the shared song fixture, calls the bounce functions and then examines the returned
 * result, the edit, and the file itself through soxi, Python or direct sample reads. One test
 * follows names, sound and undo over two bounces in a row, one runs a table of special cases and
 * refusals, and the last drives the command-line program. Where a separate program does the
 * rendering or bouncing, the edit must be saved first, since that program reads the project from
 * disk.
 */
#include "BounceTestSupport.h"

#include "engine/model/WaveAudioClip.h"
#include "engine/plugins/CompressorPlugin.h"
#include "engine/plugins/PluginCache.h"
#include "plugins/MonoPlugin.h"
#include "timeline/BounceFiles.h"
#include "timeline/TrackBounce.h"

namespace
{
using namespace bouncetest;

struct TrackBounceTest : public SongFixture
{
    // The edit's state as XML, stored by the run step of the unwritable folder case so that its
    // check can prove nothing changed.
    juce::String before;

    /** The fixture's track "Drums": a 440 Hz sine at -12 dBFS from 0.5 s to 3.5 s through a compressor. */
    engine::AudioTrack& addDrums()
    {
        auto& drums = addTrack ("Drums");
        // The clip is 3.0 s long, like the file, with offset 0.0, so the sine fills it from end to
        // end.
        drums.insertWaveClip ("Sine", makeSine (folder.getChildFile ("sine.wav"), 44100, 3.0, 440).getFullPathName(),
                              {{0.5, 3.5}, 0.0});
        // Index 0 puts the compressor ahead of the plugins already in the track's list.
        drums.pluginList.insertPlugin (
            edit->getPluginCache().createNewPlugin (engine::CompressorPlugin::xmlTypeName, {}), 0);
        return drums;
    }

    // Works on the fixture's current edit, so the track must belong to that edit and not to one
    // replaced since.
    zell::BounceResult bounce (engine::AudioTrack& track)
    {
        return zell::bounceTrack (*edit, track, zell::renderWithoutWindow());
    }

    // Names come in the edit's track order, so comparing the joined string checks positions as
    // well as names.
    juce::StringArray trackNames() const
    {
        juce::StringArray names;

        for (auto* track : edit->getAudioTracks())
            names.add (track->getName());

        return names;
    }
};
} // namespace

// A drum track bounced twice: two bounces of "Drums" beside the recordings, each a 24-bit 44.1 kHz file of the range
// that sounds as the track rendered alone by zellbox-render-edit does, on a new track after it; the source is muted and
// one undo takes a whole bounce back while its file stays.
TEST_F (TrackBounceTest, DrumsBouncedTwiceSoundsAsTheTrackAlone)
{
    auto& drums = addDrums();
    // Saved before any bounce, so the reference render sees the project with Drums as its one
    // sounding track.
    ASSERT_TRUE (engine::EditFileOperations::saveEdit (*edit, project).wasOk());
    const auto alone = folder.getChildFile ("alone.wav");

#ifdef ZELLBOX_RENDER_EDIT_PATH
    juce::String output;
    ASSERT_EQ (engine::test::runProgram ({ZELLBOX_RENDER_EDIT_PATH, project.getFullPathName(), alone.getFullPathName()},
                                         output),
               0)
        << output;
#else
    // The skip leaves the test here: the level comparison below needs alone.wav, which that
    // program writes.
    GTEST_SKIP() << "zellbox-render-edit is not built";
#endif

    // Each bounce gets its own transaction. Without this, one undo could take back both bounces,
    // or the track set up above as well.
    edit->getUndoManager().beginNewTransaction();
    const auto first = bounce (drums);
    ASSERT_TRUE (first.done) << first.alert;
    edit->getUndoManager().beginNewTransaction();
    // The source still carries the mute from the first bounce here, and the second must succeed
    // all the same.
    const auto second = bounce (drums);
    ASSERT_TRUE (second.done) << second.alert;

    EXPECT_EQ (first.file, recordings.getChildFile ("Bounce Drums.wav"));
    EXPECT_EQ (second.file, recordings.getChildFile ("Bounce Drums2.wav"));
    // Both new tracks have the same name, so this proves their number and their place after the
    // source, not which bounce stands first.
    EXPECT_EQ (trackNames().joinIntoString ("|"), "Drums|Drums (bounce)|Drums (bounce)");
    EXPECT_TRUE (drums.isMuted (false));
    EXPECT_EQ (first.newClip->getName(), "Bounce Drums");
    EXPECT_NEAR (first.newClip->getStart(), 0.5, 1.0e-9);
    EXPECT_NEAR (first.newClip->getLength(), 3.0, 1.0e-3);

    for (const auto& file : {first.file, second.file})
    {
        EXPECT_EQ (soxi ("-b", file), "24");
        EXPECT_EQ (soxi ("-r", file), "44100");
        // 3.0 s at 44100 Hz is 132300 samples: the file covers the clip's range and leaves out the
        // 0.5 s before it.
        EXPECT_EQ (soxi ("-s", file), "132300");
    }

    // The bounce's level and pitch against the whole edit at 48 kHz: the sine's settled middle, so the render rate
    // and the compressor's attack do not count.
    const auto script = pythonWavReader() + R"(
b, rb = read(sys.argv[1])
a, ra = read(sys.argv[2])
b = b[int(1.0 * rb):int(2.5 * rb), 0]
a = a[int(1.5 * ra):int(3.0 * ra), 0]
rms = lambda x: 20 * np.log10(np.sqrt(np.mean(x * x)))
spectrum = np.abs(np.fft.rfft(b * np.hanning(len(b))))
print(rms(b) - rms(a), np.argmax(spectrum) * rb / len(b))
)";
    // The bounce starts at 0.5 s of the edit, so its seconds 1.0 to 2.5 are the edit's 1.5 to 3.0,
    // and both slices hold the same passage. The 1.5 s slice gives spectrum steps of about 0.67
    // Hz, so the 1 Hz tolerance on the pitch allows one step to either side.
    juce::String measured;
    ASSERT_EQ (engine::test::runPython (script, {first.file.getFullPathName(), alone.getFullPathName()}, measured), 0)
        << measured;
    // The first figure is the level difference in dB, the second the strongest frequency in Hz.
    const auto figures = juce::StringArray::fromTokens (measured.trim(), " ", "");
    EXPECT_NEAR (figures[0].getDoubleValue(), 0.0, 0.1) << measured;
    EXPECT_NEAR (figures[1].getDoubleValue(), 440.0, 1.0) << measured;

    // One undo takes the second bounce back whole: its track and the source's mute. The file stays.
    edit->getUndoManager().undo();
    EXPECT_EQ (trackNames().joinIntoString ("|"), "Drums|Drums (bounce)");
    EXPECT_TRUE (second.file.existsAsFile());
    // The mute came with the first bounce, so it is gone only after this second undo.
    edit->getUndoManager().undo();
    EXPECT_EQ (trackNames().joinIntoString ("|"), "Drums");
    EXPECT_FALSE (drums.isMuted (false));
}

// Runs a table of cases, each on a fresh edit and an empty Recordings folder: run sets up the
// tracks and bounces, check judges the result and what is left on disk.
TEST_F (TrackBounceTest, FileNamesAndRefusals)
{
    struct Case
    {
        const char* name;
        std::function<zell::BounceResult (TrackBounceTest&)> run;
        std::function<void (TrackBounceTest&, const zell::BounceResult&)> check;
    };

    // Made once for the whole table. The loop clears Recordings but not this file, so later cases
    // can still use it.
    const auto sine = makeSine (folder.getChildFile ("sine.wav"), 44100, 2.0, 440, 660);
    // The returned track belongs to the current edit, so the reference must not be kept beyond the
    // case that asked for it.
    const auto trackWithSine = [sine] (TrackBounceTest& t, const juce::String& name) -> engine::AudioTrack&
    {
        auto& track = t.addTrack (name);
        track.insertWaveClip ("Sine", sine.getFullPathName(), {{0.0, 2.0}, 0.0});
        return track;
    };

    const Case cases[] = {
        {"a name ending in a digit gets an underscore",
         [&] (TrackBounceTest& t)
         {
             // The first bounce takes "Bounce Take 2.wav", so the second needs a number. Added
             // directly it would read "Take 22"; the underscore makes it "Take 2_2".
             auto& take = trackWithSine (t, "Take 2");
             EXPECT_TRUE (t.bounce (take).done);
             return t.bounce (take);
         },
         [] (TrackBounceTest& t, const zell::BounceResult& r)
         { EXPECT_EQ (r.file, t.recordings.getChildFile ("Bounce Take 2_2.wav")); }},

        {"a track summed to mono gives one channel, the mean of the stereo render",
         [&] (TrackBounceTest& t)
         {
             auto& mono = trackWithSine (t, "Keys");
             mono.pluginList.insertPlugin (t.edit->getPluginCache().createNewPlugin (zell::MonoPlugin::xmlTypeName, {}),
                                           0);
             // The stereo reference is rendered before the bounce changes the edit. The check
             // reads it back as stereo.wav.
             t.renderTrack (mono, {0.0, 2.0}, "stereo");
             return t.bounce (mono);
         },
         [] (TrackBounceTest& t, const zell::BounceResult& r)
         {
             EXPECT_EQ (soxi ("-c", r.file), "1");
             EXPECT_FALSE (zell::stereoRenderSibling (r.file).exists());
             // Searches the folder by pattern too, so an intermediate file numbered or named a
             // little differently is also found.
             EXPECT_EQ (t.recordings.findChildFiles (juce::File::findFiles, false, "*stereo render*").size(), 0);
             juce::String out;
             ASSERT_EQ (engine::test::runPython (
                            pythonWavReader() + R"(
m = read(sys.argv[1])[0][:, 0]
s = read(sys.argv[2])[0].mean(axis=1)
print(len(m) == len(s), np.max(np.abs(m - s)), np.sqrt(np.mean(m * m)))
)",
                            {r.file.getFullPathName(), t.folder.getChildFile ("stereo.wav").getFullPathName()}, out),
                        0)
                 << out;
             const auto n = juce::StringArray::fromTokens (out.trim(), " ", "");
             // Equal lengths, the largest sample difference, then the level: without the last, two
             // silent files would pass as equal.
             EXPECT_EQ (n[0], "True") << out;
             EXPECT_LT (n[1].getDoubleValue(), 1.0e-5) << out;
             EXPECT_GT (n[2].getDoubleValue(), 0.05) << out;
         }},

        {"a name from outside stays a legal file inside Recordings",
         [&] (TrackBounceTest& t) { return t.bounce (trackWithSine (t, "../a:b/c")); },
         [] (TrackBounceTest& t, const zell::BounceResult& r)
         {
             ASSERT_TRUE (r.done) << r.alert;
             EXPECT_EQ (r.file.getParentDirectory(), t.recordings);
             EXPECT_FALSE (r.file.getFileName().containsAnyOf ("/:\\"));
             EXPECT_FALSE (r.file.getFileName().contains (".."));
             EXPECT_TRUE (r.file.getFileName().startsWith ("Bounce "));
             // Only the file name is cleaned; the new track keeps the source's name as it was
             // written.
             EXPECT_EQ (r.newTrack->getName(), "../a:b/c (bounce)");
         }},

        {"a Recordings folder that cannot be written says so and changes nothing",
         [&] (TrackBounceTest& t)
         {
             auto& track = trackWithSine (t, "Bass");
             // Root may write anywhere, so the folder is made impossible instead: a file stands in its place.
             t.recordings.deleteRecursively();
             EXPECT_TRUE (t.recordings.replaceWithText ("not a folder"));
             // Taken after the track and clip are added, so any difference found later comes from
             // the bounce.
             t.before = t.edit->state.toXmlString();
             return t.bounce (track);
         },
         [] (TrackBounceTest& t, const zell::BounceResult& r)
         {
             EXPECT_FALSE (r.done);
             EXPECT_TRUE (r.isWarning);
             EXPECT_TRUE (r.alert.startsWith ("Couldn't write \"" +
                                              t.recordings.getChildFile ("Bounce Bass.wav").getFullPathName()))
                 << r.alert;
             EXPECT_NE (r.alert, zell::bounceProducedNoAudio);
             EXPECT_EQ (t.edit->state.toXmlString(), t.before);
             EXPECT_EQ (t.recordings.loadFileAsString(), "not a folder");
         }},

        {"an empty track has nothing to bounce", [] (TrackBounceTest& t) { return t.bounce (t.addTrack ("Empty")); },
         [] (TrackBounceTest&, const zell::BounceResult& r)
         {
             EXPECT_EQ (r.alert, zell::nothingToBounce);
             // Having nothing to bounce is a plain notice, whereas the failed write above is
             // flagged as a warning.
             EXPECT_FALSE (r.isWarning);
         }},

        {"a track that renders silence produces no audio",
         [] (TrackBounceTest& t)
         {
             auto& silent = t.addTrack ("Silent");
             // The clip has no notes but does have a length, so there is a range to render and the
             // refusal comes from the silent result, not from an empty track.
             silent.insertMIDIClip ({0.0, 2.0});
             return t.bounce (silent);
         },
         [] (TrackBounceTest& t, const zell::BounceResult& r)
         {
             EXPECT_EQ (r.alert, zell::bounceProducedNoAudio);
             EXPECT_EQ (t.recordings.findChildFiles (juce::File::findFiles, false, "*.wav").size(), 0);
         }},

        {"clips on two tracks are refused",
         [&] (TrackBounceTest& t)
         {
             auto& a = trackWithSine (t, "A");
             auto& b = trackWithSine (t, "B");
             return zell::bounceClips (*t.edit, {a.getClips()[0], b.getClips()[0]}, zell::renderWithoutWindow());
         },
         [] (TrackBounceTest& t, const zell::BounceResult& r)
         {
             EXPECT_EQ (r.alert, zell::bounceOneTrackOnly);
             EXPECT_EQ (t.edit->getAudioTracks().size(), 2);
         }},

        {"a clip bounce hears an unselected clip inside the range and leaves the source unmuted",
         [&] (TrackBounceTest& t)
         {
             auto& track = t.addTrack ("Gtr");
             // The selected clips span 0.0 to 4.0 s, which gives 4 x 44100 = 176400 samples. The
             // clip from 1.5 to 2.5 s lies inside that range without being selected.
             auto early = track.insertWaveClip ("1", sine.getFullPathName(), {{0.0, 1.0}, 0.0});
             track.insertWaveClip ("2", sine.getFullPathName(), {{1.5, 2.5}, 0.0});
             auto late = track.insertWaveClip ("3", sine.getFullPathName(), {{3.0, 4.0}, 0.0});
             return zell::bounceClips (*t.edit, {early.get(), late.get()}, zell::renderWithoutWindow());
         },
         [] (TrackBounceTest& t, const zell::BounceResult& r)
         {
             ASSERT_TRUE (r.done) << r.alert;
             EXPECT_FALSE (t.edit->getAudioTracks()[0]->isMuted (false));
             EXPECT_EQ (soxi ("-s", r.file), "176400");
             const auto samples = readAudio (r.file);
             // Half a second from 1.6 s, well within the middle clip.
             EXPECT_GT (samples.getMagnitude (0, (int)(1.6 * 44100), 44100 / 2), 0.2f) << "the middle clip";
             // A quarter second from 2.6 s, between the middle clip's end at 2.5 s and the last
             // clip's start at 3.0 s.
             EXPECT_LT (samples.getMagnitude (0, (int)(2.6 * 44100), 44100 / 4), 1.0e-6f) << "the gap";
         }},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Replacing the edit drops the previous case's tracks, so track counts and indexes start
        // again from nothing.
        edit = makeEdit (engine::Edit::createEmptyEditState ("0.1.0"));
        recordings.deleteRecursively();
        // One case leaves a plain file at this path, which must be gone before the folder can be
        // created again.
        recordings.deleteFile();
        recordings.createDirectory();
        const auto result = c.run (*this);
        c.check (*this, result);
    }
}

// The command-line bounce: the path, length and channels of the new file, the project saved with the new track and
// the muted source; a refusal prints the alert and exits 1.
#ifdef ZELLBOX_BOUNCE_PATH
TEST_F (TrackBounceTest, CommandLineBounceSavesTheProject)
{
    addDrums();
    // Stays in the project for the refusal at the end, and shows that the new track goes directly
    // after Drums rather than last.
    addTrack ("Empty");
    ASSERT_TRUE (engine::EditFileOperations::saveEdit (*edit, project).wasOk());

    juce::String output;
    ASSERT_EQ (engine::test::runProgram ({ZELLBOX_BOUNCE_PATH, project.getFullPathName(), "Drums"}, output), 0)
        << output;
    // Splitting on tabs keeps the spaces in "Bounce Drums.wav" inside the first field.
    const auto fields = juce::StringArray::fromTokens (output.trim(), "\t", "");
    ASSERT_EQ (fields.size(), 3) << output;
    EXPECT_EQ (juce::File (fields[0]), recordings.getChildFile ("Bounce Drums.wav"));
    EXPECT_NEAR (fields[1].getDoubleValue(), 3.0, 1.0e-3);
    EXPECT_EQ (fields[2], "2");

    // The program changes the file on disk, not the edit held here, so the saved XML is what gets
    // checked.
    juce::String parsed;
    ASSERT_EQ (engine::test::runPython (R"(
import sys, xml.etree.ElementTree as ET
tracks = ET.parse(sys.argv[1]).getroot().iter('TRACK')
print('|'.join('%s:%s:%d' % (t.get('name'), t.get('mute', '0'), len(t.findall('AUDIOCLIP'))) for t in tracks))
)",
                                        {project.getFullPathName()}, parsed),
               0)
        << parsed;
    // Each entry is name:mute:number of audio clips, with a missing mute attribute read as 0.
    EXPECT_EQ (parsed.trim(), "Drums:1:1|Drums (bounce):0:1|Empty:0:0");

    EXPECT_EQ (engine::test::runProgram ({ZELLBOX_BOUNCE_PATH, project.getFullPathName(), "Empty"}, output), 1);
    EXPECT_EQ (output.trim(), zell::nothingToBounce);
}
#endif
