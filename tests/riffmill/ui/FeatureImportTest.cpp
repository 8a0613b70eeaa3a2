#include "app/Toast.h"
#include "riffmill/engine/ConductorEvents.h"
#include "riffmill/engine/SongRenderer.h"
#include "riffmill/model/SketchFiles.h"
#include "riffmill/model/SongJson.h"
#include "riffmill/ui/FeatureAudioFiles.h"
#include "riffmill/ui/FeatureTrackWindow.h"
#include "riffmill/ui/RiffmillNativePanel.h"

#include "../../engine/EngineTestSupport.h"
#include "../engine/RenderTestSongs.h"
#include "../model/ModelTestHost.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <thread>

namespace
{
/** Writes a MIDI file with python3-mido: one note, the "ZBPS" tags given (FF 7F events, in order) and, when
    chords are given, chord-name markers a bar apart and no note. */
const char* const writeTagged = R"(
import sys, json, mido
path, tags, chords = sys.argv[1], json.loads(sys.argv[2]), json.loads(sys.argv[3])
song = mido.MidiFile(ticks_per_beat=480)
track = mido.MidiTrack()
song.tracks.append(track)
for tag in tags:
    track.append(mido.MetaMessage('sequencer_specific', data=list(b'ZBPS' + tag.encode()), time=0))
for i, name in enumerate(chords):
    track.append(mido.MetaMessage('marker', text=name, time=0 if i == 0 else 1920))
if not chords:
    track.append(mido.Message('note_on', note=60, velocity=100, time=0))
    track.append(mido.Message('note_off', note=60, velocity=0, time=480))
song.save(path)
)";

/** A Band-in-a-Box file for a recording: 120 BPM 4/4, eight bars of part codes (the last bar 2 s), a count-in
    marker and chord markers from bar 3, and a bass note in every bar. */
const char* const writeBandInABox = R"(
import sys, mido
song = mido.MidiFile(ticks_per_beat=480)
track = mido.MidiTrack()
song.tracks.append(track)
track.append(mido.MetaMessage('set_tempo', tempo=500000, time=0))
track.append(mido.MetaMessage('time_signature', numerator=4, denominator=4, time=0))
track.append(mido.MetaMessage('sequencer_specific', data=[0, 0, 0, 0x6a, 0, 6] + [0, 1, 1, 2, 2, 1, 1, 0], time=0))
track.append(mido.MetaMessage('marker', text='Count-In', time=0))
now = 0
for bar in range(8):
    if bar >= 2:
        track.append(mido.MetaMessage('marker', text=['C', 'F', 'G', 'Am', 'C', 'G'][bar - 2], time=bar * 1920 - now))
        now = bar * 1920
    track.append(mido.Message('note_on', note=36, velocity=90, time=bar * 1920 - now))
    track.append(mido.Message('note_off', note=36, velocity=0, time=400))
    now = bar * 1920 + 400
song.save(sys.argv[1])
)";

juce::String run (const juce::StringArray& command)
{
    juce::String output;
    const auto status = engine::test::runProgram (command, output);
    EXPECT_EQ (status, 0) << command.joinIntoString (" ") << ": " << output;
    return output.trim();
}

/** soxi's answer for one of its options ("-b", "-r", "-c", "-s") on a file. */
juce::String soxi (const juce::String& option, const juce::File& file)
{
    return run ({"soxi", option, file.getFullPathName()});
}

/** A song whose "Verse 1" starts after barsBefore bars of intro. */
riffmill::Song verseAfter (int barsBefore)
{
    auto song = rendertest::songOf ({rendertest::section ("Intro", {"C"}, barsBefore),
                                     rendertest::section ("Verse 1", {"F", "G"})});
    song.key = "D";
    song.bpm = 96;
    return song;
}

/** A windowless panel over a fresh data folder whose recordings go to its "Feature Audio". */
class FeatureImportTest : public ::testing::Test
{
protected:
    FeatureImportTest()
    {
        in.createDirectory();
        riffmill::setFeatureAudioFolder (audioFolder.getFullPathName());
        panel = std::make_unique<RiffmillNativePanel>();
        panel->previewCallAfter = [] (int, std::function<void()>) {};
        show (verseAfter (8));
    }

    ~FeatureImportTest() override
    {
        panel.reset();
        zell::Toast::deleteAllLiveToasts();
        riffmill::scratchSketchFile().deleteFile();
        riffmill::setFeatureAudioFolder (earlierAudioFolder);
    }

    void show (const riffmill::Song& song)
    {
        panel->getState().song = song;
        panel->rebuildFromSong();
        panel->clearUndoHistory();
        zell::Toast::deleteAllLiveToasts();
    }

    juce::String lastToast() const
    {
        const auto& toasts = zell::Toast::liveToasts();
        return toasts.isEmpty() ? juce::String() : toasts.getLast()->getText();
    }

    int undoSteps() { return panel->getSongState().history.undoCount(); }
    riffmill::FeatureTrack& track (int index) { return panel->featureTrackAt (index); }

    juce::File tagged (const juce::String& name, const juce::StringArray& tags, const juce::StringArray& chords = {})
    {
        const auto file = in.getChildFile (name + ".mid");
        const auto list = [] (const juce::StringArray& texts)
        {
            juce::Array<juce::var> items;
            for (const auto& t : texts)
                items.add (t);
            return juce::JSON::toString (juce::var (items), true);
        };
        juce::String output;
        EXPECT_EQ (engine::test::runPython (writeTagged, {file.getFullPathName(), list (tags), list (chords)}, output), 0)
            << output;
        return file;
    }

    /** A recording made by sox: a tone of seconds at rate with channels, into file (its format by its name). */
    static juce::File sox (const juce::File& file, double seconds, int rate, int channels, int frequency = 440)
    {
        run ({"sox", "-n", "-r", juce::String (rate), "-c", juce::String (channels), "-b", "16",
              file.getFullPathName(), "synth", juce::String (seconds), "sine", juce::String (frequency)});
        return file;
    }

    juce::StringArray keptFiles() const
    {
        juce::StringArray names;
        for (const auto& f : audioFolder.findChildFiles (juce::File::findFiles, false))
            names.add (f.getFileName());
        names.sort (false);
        return names;
    }

    riffmill::test::ModelTestHost host;
    juce::ScopedJuceInitialiser_GUI gui;
    const juce::String earlierAudioFolder = riffmill::featureAudioFolderText();
    const juce::File in = riffmill::modelDataFolder().getChildFile ("in");
    const juce::File audioFolder = riffmill::modelDataFolder().getChildFile ("Feature Audio");
    std::unique_ptr<RiffmillNativePanel> panel;
};
} // namespace

// A part saved from a project lines up by its tag, against its section where the sketch has it; a Band-in-a-Box
// part skips its count-in unless a tag places it; anything else plays from bar 1. Each import is one undo step.
TEST_F (FeatureImportTest, MidiPartsLandWhereTheyBelong)
{
    struct Case
    {
        const char* name;
        int barsBeforeVerse;
        juce::StringArray tags, chords;
        int startBar, fromBar;
        double leadBeats;
        const char* toast;
    };

    const Case cases[] = {
        {"Intro", 8, {"bar=12;barsFromSection=-4;path=Verse 1"}, {}, 5, 1, 0.0,
         "Feature Track 1: Intro - at bar 5 (4 bars before Verse 1), where it was in Zellbox."},
        {"Early", 4, {"bar=3;beat=1;barsFromSection=-6;path=Verse 1"}, {}, 1, 1, 1.0 - 4 * 2,
         "Feature Track 1: Early - at bar -1 (6 bars before Verse 1), where it was in Zellbox."},
        {"Placed", 8, {"bar=7;beat=1.5"}, {}, 7, 1, 1.5, "Feature Track 1: Placed - at bar 7, where it was in Zellbox."},
        {"Negative beat", 8, {"bar=7;beat=-2"}, {}, 7, 1, 0.0,
         "Feature Track 1: Negative beat - at bar 7, where it was in Zellbox."},
        {"Second tag", 8, {"bar=0;beat=3", "bar=4;beat=1"}, {}, 4, 1, 1.0,
         "Feature Track 1: Second tag - at bar 4, where it was in Zellbox."},
        {"No such section", 8, {"bar=6;barsFromSection=2;path=Bridge"}, {}, 6, 1, 0.0,
         "Feature Track 1: No such section - at bar 6, where it was in Zellbox."},
        {"Into", 8, {"bar=2;barsFromSection=1;path=verse1"}, {}, 10, 1, 0.0,
         "Feature Track 1: Into - at bar 10 (1 bar into verse1), where it was in Zellbox."},
        {"At the start", 8, {"bar=2;path=Verse 1"}, {}, 9, 1, 0.0,
         "Feature Track 1: At the start - at bar 9 (the start of Verse 1), where it was in Zellbox."},
        {"Chords", 8, {}, {"C", "F", "G", "C"}, 1, 3, 0.0,
         "Feature Track 1: Chords - a Band-in-a-Box part: its count-in skipped."},
        {"Tagged chords", 8, {"bar=2"}, {"C", "F", "G", "C"}, 2, 1, 0.0,
         "Feature Track 1: Tagged chords - at bar 2, where it was in Zellbox."},
        {"Plain", 8, {}, {}, 1, 1, 0.0, "Feature Track 1: Plain"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        show (verseAfter (c.barsBeforeVerse));
        const auto file = tagged (c.name, c.tags, c.chords);
        panel->importFeatureFile (0, file);

        const auto& t = track (0);
        EXPECT_EQ (t.startBar, c.startBar);
        EXPECT_EQ (t.fromBar, c.fromBar);
        EXPECT_DOUBLE_EQ (t.leadBeats, c.leadBeats);
        EXPECT_TRUE (t.keepPlace);
        EXPECT_EQ (t.name, c.name);
        EXPECT_EQ (t.baseKey, "D");
        EXPECT_EQ (t.level, 100);
        juce::MemoryBlock bytes;
        ASSERT_TRUE (file.loadFileAsData (bytes));
        EXPECT_EQ (t.midi, bytes);
        EXPECT_EQ (lastToast(), c.toast);
        EXPECT_EQ (undoSteps(), 1);
    }
}

// A second part over a track keeps only its level; everything else starts again. An empty track gets 100.
TEST_F (FeatureImportTest, AnImportReplacesTheTrackButItsLevel)
{
    panel->importFeatureFile (2, tagged ("First", {"bar=3"}));
    auto& t = track (2);
    EXPECT_EQ (t.level, 100);
    t.level = 64;
    t.patch = 33;
    t.muted = true;
    t.followKey = true;

    sox (in.getChildFile ("Take.wav"), 0.5, 8000, 1);
    panel->importFeatureFile (2, in.getChildFile ("Take.wav"));
    EXPECT_EQ (t.audio, "Take.wav");
    EXPECT_TRUE (t.midi.isEmpty()) << "a recording makes it an audio track";

    panel->importFeatureFile (2, tagged ("Second", {}));
    EXPECT_EQ (t.level, 64);
    EXPECT_EQ (t.patch, 0);
    EXPECT_FALSE (t.muted);
    EXPECT_FALSE (t.followKey);
    EXPECT_TRUE (t.audio.isEmpty());
    EXPECT_EQ (t.startBar, 1);
    EXPECT_EQ (undoSteps(), 3);

    panel->undo();
    EXPECT_EQ (track (2).audio, "Take.wav");
}

// A file that cannot be taken changes nothing, leaves no undo step and says why.
TEST_F (FeatureImportTest, RefusedFilesChangeNothing)
{
    const auto empty = in.getChildFile ("empty.mid");
    ASSERT_TRUE (empty.create());
    const auto text = in.getChildFile ("notes.mid");
    ASSERT_TRUE (text.replaceWithText ("not a MIDI file"));
    const auto huge = in.getChildFile ("huge.mid");
    ASSERT_TRUE (huge.create());
    std::filesystem::resize_file (huge.getFullPathName().toStdString(), riffmill::maxSongMidiBytes + 1);
    const auto pipe = in.getChildFile ("pipe.mid");
    ASSERT_EQ (::mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);
    const auto junk = in.getChildFile ("junk.wav");
    ASSERT_TRUE (junk.replaceWithText ("RIFF but nothing more"));
    const auto silent = in.getChildFile ("nothing.flac");
    ASSERT_TRUE (silent.replaceWithText ("fLaC"));

    struct Case
    {
        juce::File file;
        const char* toast;
    };

    const Case cases[] = {
        {in.getChildFile ("missing.mid"), "Couldn't read that MIDI file."},
        {empty, "Couldn't read that MIDI file."},
        {huge, "Couldn't read that MIDI file."},
        {pipe, "Couldn't read that MIDI file."},
        {text, "That isn't a readable MIDI file."},
        {junk, "Couldn't read that audio file."},
        {silent, "Couldn't read that audio file."},
        {in.getChildFile ("missing.wav"), "Couldn't read that audio file."},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.file.getFileName());
        zell::Toast::deleteAllLiveToasts();
        panel->importFeatureFile (1, c.file);
        EXPECT_EQ (lastToast(), c.toast);
        EXPECT_FALSE (track (1).isUsed());
        EXPECT_EQ (undoSteps(), 0);
    }

    // A Feature Audio folder that cannot be made: a file stands in its place.
    ASSERT_TRUE (audioFolder.replaceWithText ("in the way"));
    sox (in.getChildFile ("Take.wav"), 0.5, 8000, 1);
    panel->importFeatureFile (1, in.getChildFile ("Take.wav"));
    EXPECT_EQ (lastToast(), "Couldn't copy that recording into the Feature Audio folder.");
    EXPECT_FALSE (track (1).isUsed());
    EXPECT_EQ (undoSteps(), 0);
}

// Other formats become 24-bit WAV files at the source's rate, mono kept and more than two channels cut to two;
// one converted before, or already in the folder, is used again.
TEST_F (FeatureImportTest, RecordingsAreConvertedToWavOnce)
{
    struct Case
    {
        const char* source;
        int rate, channels;
        const char* kept;
        const char* keptChannels;
    };

    const Case cases[] = {
        {"Take.FLAC", 44100, 1, "Take (flac).wav", "1"},
        {"Six.flac", 48000, 6, "Six (flac).wav", "2"},
        {"Stereo.aiff", 22050, 2, "Stereo (aiff).wav", "2"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.source);
        const auto source = sox (in.getChildFile (c.source), 1.0, c.rate, c.channels);
        panel->importFeatureFile (0, source);
        EXPECT_EQ (track (0).audio, c.kept);
        EXPECT_EQ (track (0).name, source.getFileNameWithoutExtension());
        EXPECT_DOUBLE_EQ (track (0).audioBpm, 96.0);
        EXPECT_DOUBLE_EQ (track (0).audioStartSec, 0.0);
        EXPECT_EQ (lastToast(), "Feature Track 1: " + source.getFileNameWithoutExtension());

        const auto kept = audioFolder.getChildFile (c.kept);
        EXPECT_EQ (soxi ("-b", kept), "24");
        EXPECT_EQ (soxi ("-r", kept), juce::String (c.rate));
        EXPECT_EQ (soxi ("-c", kept), c.keptChannels);
        EXPECT_EQ (soxi ("-s", kept), soxi ("-s", source));
    }

    // The same source again finds its conversion; another recording of that name gets " 2".
    const auto files = keptFiles();
    panel->importFeatureFile (0, in.getChildFile ("Take.FLAC"));
    EXPECT_EQ (track (0).audio, "Take (flac).wav");
    EXPECT_EQ (keptFiles(), files);
    const auto other = in.getChildFile ("other");
    ASSERT_TRUE (other.createDirectory());
    panel->importFeatureFile (0, sox (other.getChildFile ("Take.flac"), 2.0, 44100, 1));
    EXPECT_EQ (track (0).audio, "Take (flac) 2.wav");

    // An MP3 made by lame converts; once it lies in the folder it is used as it is.
    const auto wav = sox (in.getChildFile ("for lame.wav"), 1.0, 44100, 2);
    const auto mp3 = in.getChildFile ("Song.mp3");
    run ({"lame", "--quiet", wav.getFullPathName(), mp3.getFullPathName()});
    panel->importFeatureFile (1, mp3);
    EXPECT_EQ (track (1).audio, "Song (mp3).wav");
    EXPECT_EQ (soxi ("-b", audioFolder.getChildFile ("Song (mp3).wav")), "24");

    ASSERT_TRUE (mp3.copyFileTo (audioFolder.getChildFile ("Kept.mp3")));
    panel->importFeatureFile (2, audioFolder.getChildFile ("Kept.mp3"));
    EXPECT_EQ (track (2).audio, "Kept.mp3");
    EXPECT_FALSE (audioFolder.getChildFile ("Kept (mp3).wav").exists());
}

// A WAV keeps its name; the same file again is found, another of that name (even of the same size and time) is
// kept beside it as " (2)".
TEST_F (FeatureImportTest, WavRecordingsAreCopiedByTheirBytes)
{
    const auto first = sox (in.getChildFile ("Song.wav"), 0.5, 8000, 1, 440);
    panel->importFeatureFile (0, first);
    panel->importFeatureFile (1, first);
    EXPECT_EQ (track (0).audio, "Song.wav");
    EXPECT_EQ (track (1).audio, "Song.wav");
    EXPECT_EQ (keptFiles(), juce::StringArray ({"Song.wav"}));
    EXPECT_TRUE (audioFolder.getChildFile ("Song.wav").hasIdenticalContentTo (first));

    const auto elsewhere = in.getChildFile ("elsewhere");
    ASSERT_TRUE (elsewhere.createDirectory());
    const auto second = sox (elsewhere.getChildFile ("Song.wav"), 0.5, 8000, 1, 660);
    ASSERT_EQ (second.getSize(), first.getSize());
    ASSERT_TRUE (second.setLastModificationTime (audioFolder.getChildFile ("Song.wav").getLastModificationTime()));
    panel->importFeatureFile (2, second);
    EXPECT_EQ (track (2).audio, "Song (2).wav");
    panel->importFeatureFile (3, second);
    EXPECT_EQ (track (3).audio, "Song (2).wav");
    EXPECT_EQ (keptFiles(), juce::StringArray ({"Song (2).wav", "Song.wav"}));
}

// A recording with its Band-in-a-Box chord file beside it plays from past the count-in at the file's tempo; the
// band's file names it for the player.
TEST_F (FeatureImportTest, ABandInABoxRecordingSkipsItsCountIn)
{
    const auto take = sox (in.getChildFile ("Band.wav"), 16.0, 8000, 1);
    const auto lone = in.getChildFile ("alone");
    ASSERT_TRUE (lone.createDirectory());
    ASSERT_TRUE (take.copyFileTo (lone.getChildFile ("Solo.wav")));
    juce::String output;
    ASSERT_EQ (engine::test::runPython (writeBandInABox, {in.getChildFile ("Band.mid").getFullPathName()}, output), 0)
        << output;

    panel->importFeatureFile (0, take);
    EXPECT_DOUBLE_EQ (track (0).audioBpm, 120.0);
    EXPECT_DOUBLE_EQ (track (0).audioStartSec, 4.0);
    EXPECT_EQ (lastToast(), "Feature Track 1: Band - a Band-in-a-Box track: lined up past its count-in.");

    panel->importFeatureFile (1, lone.getChildFile ("Solo.wav"));
    EXPECT_DOUBLE_EQ (track (1).audioBpm, 96.0);
    EXPECT_DOUBLE_EQ (track (1).audioStartSec, 0.0);

    const auto read = rendertest::readBedWithMido (riffmill::renderSong (panel->currentSong()));
    const auto events = rendertest::pairsText (read["conductor"]["zbau"]);
    EXPECT_TRUE (events.contains ("ch=5;file=4.000000;speed=0.80000000;nudge=0.000000;level=100;bpm=120.0000;slot=1;"
                                  "name=Band;path=" +
                                  audioFolder.getChildFile ("Band.wav").getFullPathName()))
        << events;
    EXPECT_TRUE (events.contains ("slot=2;name=Solo;path=" + audioFolder.getChildFile ("Solo.wav").getFullPathName()))
        << events;
}

// Ten seconds or more convert behind the progress window, to the very file the work writes in place.
TEST_F (FeatureImportTest, ALongRecordingConvertsBehindTheProgressWindow)
{
    const auto source = sox (in.getChildFile ("Long.flac"), 30.0, 96000, 2);
    const auto picture =
        juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("zellbox-feature-convert.png");
    picture.deleteFile();

    // Watches for the window while the message thread waits in its loop; shoots it once it has had time to draw.
    struct Watch : public juce::Timer
    {
        void timerCallback() override
        {
            for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows(); ++i)
            {
                auto* window = juce::TopLevelWindow::getTopLevelWindow (i);

                if (window->isShowing() && window->getName() == "Turning the recording into a WAV for the Feature Track")
                {
                    if (seen++ == 20 && picture != juce::File())
                    {
                        juce::String output;
                        engine::test::runProgram ({"import", "-window", "root", picture.getFullPathName()}, output,
                                                  20000);
                    }
                }
            }
        }

        int seen = 0;
        juce::File picture;
    } watch;

    watch.picture = picture;
    for (const auto* name : {"shown", "in place"})
        ASSERT_TRUE (audioFolder.getChildFile (name).createDirectory());
    watch.startTimer (1);
    const auto made = riffmill::convertFeatureAudio (source, audioFolder.getChildFile ("shown"));
    watch.stopTimer();
    EXPECT_GT (watch.seen, 0) << "no progress window";
    EXPECT_EQ (made, audioFolder.getChildFile ("shown").getChildFile ("Long (flac).wav").getFullPathName());

    // Off the message thread the same work runs in place.
    juce::String inPlace;
    std::thread worker ([&] { inPlace = riffmill::convertFeatureAudio (source, audioFolder.getChildFile ("in place")); });
    worker.join();
    EXPECT_TRUE (juce::File (made).hasIdenticalContentTo (juce::File (inPlace)));
    EXPECT_EQ (soxi ("-s", juce::File (made)), "2880000");
}
