#include "../engine/EngineTestSupport.h"

#include "app/EngineBehaviours.h"
#include "engine/model/MidiControllerEvent.h"
#include "plugins/OwnPluginTypes.h"
#include "timeline/MidiFileImport.h"

// A MIDI file imported onto new tracks: a track per part named as the file names it, the SoundFont instrument first,
// one clip from the import time with the part's notes and programs, melodic parts on channel 1 and drums on 10.
namespace
{
struct MidiFileImportTest : public ::testing::Test
{
    MidiFileImportTest()
    {
        folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory)
                     .getNonexistentChildFile ("zellbox-midi-import", {}, false);
        folder.createDirectory();
        zell::registerOwnPluginTypes (engine);
        engine::Edit::Options options{engine, engine::Edit::createEmptyEditState ("0.1.0"), {}};
        edit = engine::Edit::createEdit (options);
        edit->tempoSequence.getTempo (0)->setBpm (120.0);
    }

    ~MidiFileImportTest() override
    {
        edit.reset();
        engine.getPluginDeleter().deleteAllNow();
        folder.deleteRecursively();
    }

    juce::File write (const juce::String& name, const juce::MidiFile& midi)
    {
        const auto file = folder.getChildFile (name);
        juce::FileOutputStream out (file);
        midi.writeTo (out, midi.getNumTracks() > 1 ? 1 : 0);
        return file;
    }

    static void addNote (juce::MidiMessageSequence& track, int channel, int pitch, double tick, double length)
    {
        track.addEvent (juce::MidiMessage::noteOn (channel, pitch, (juce::uint8)90), tick);
        track.addEvent (juce::MidiMessage::noteOff (channel, pitch), tick + length);
    }

    static juce::String describe (engine::AudioTrack& track)
    {
        juce::String text;
        text << track.getName() << " [" << (track.pluginList.size() > 0 ? track.pluginList[0]->getPluginType() : "")
             << "]";

        for (auto* clip : track.getClips())
            if (auto* midi = dynamic_cast<engine::MidiClip*> (clip))
            {
                text << " " << midi->getName() << " " << juce::String (midi->getPosition().getStart(), 2) << "-"
                     << juce::String (midi->getPosition().getEnd(), 2) << " ch" << midi->getSequence().getMidiChannel();

                for (auto* note : midi->getSequence().getNotesSorted())
                    text << " " << note->getNoteNumber() << "@" << note->getStartBeat() << "+" << note->getLengthBeats();

                for (auto* event : midi->getSequence().getControllerEvents())
                    text << " e" << event->getType() << "=" << (event->getControllerValue() >> 7) << "@"
                         << event->getBeatPosition();
            }

        return text;
    }

    juce::ScopedJuceInitialiser_GUI gui;
    engine::Engine engine{nullptr, nullptr, std::make_unique<zell::ZellEngineBehaviour>()};
    std::unique_ptr<engine::Edit> edit;
    juce::File folder;
};
} // namespace

TEST_F (MidiFileImportTest, ATypeOneFileMakesATrackPerPartNamedAsInTheFile)
{
    juce::MidiMessageSequence conductor, piano, drums;
    conductor.addEvent (juce::MidiMessage::tempoMetaEvent (600000), 0);
    piano.addEvent (juce::MidiMessage::textMetaEvent (3, " Piano (Acoustic Grand Piano) "), 0);
    piano.addEvent (juce::MidiMessage::textMetaEvent (4, "Acoustic Grand Piano"), 0);
    piano.addEvent (juce::MidiMessage::programChange (1, 4), 0);
    addNote (piano, 1, 60, 0, 480);
    addNote (piano, 1, 64, 960, 240);
    drums.addEvent (juce::MidiMessage::textMetaEvent (3, "Drums"), 0);
    addNote (drums, 10, 36, 480, 60);

    juce::MidiFile midi;
    midi.setTicksPerQuarterNote (480);
    midi.addTrack (conductor);
    midi.addTrack (piano);
    midi.addTrack (drums);
    const auto file = write ("Band.mid", midi);

    // At 2 s, beat 4 at 120 BPM; the file plays 2.5 beats (the piano's last note ends at tick 1200).
    const auto import = zell::importMidiFileOntoNewTracks (*edit, file, 2.0);
    ASSERT_TRUE (import.problem.isEmpty()) << import.problem;
    ASSERT_EQ (import.newTracks.size(), 2);
    EXPECT_EQ (describe (*import.newTracks[0]),
               "Piano (Acoustic Grand Piano) [soundFont] Acoustic Grand Piano 2.00-3.25 ch1 60@0+1 64@2+0.5 e4098=4@0");
    EXPECT_EQ (describe (*import.newTracks[1]), "Drums [soundFont] Band 2.00-3.25 ch10 36@1+0.125");
    // The file's tempo is not the project's.
    EXPECT_DOUBLE_EQ (edit->tempoSequence.getTempo (0)->getBpm(), 120.0);
    // One after the other, after the tracks that were there.
    const auto tracks = edit->getAudioTracks();
    EXPECT_EQ (tracks.indexOf (import.newTracks[1]), tracks.indexOf (import.newTracks[0]) + 1);
}

TEST_F (MidiFileImportTest, AFormatZeroFileOfThreeChannelsNamesTheLaterPartsAfterTheFile)
{
    juce::MidiMessageSequence all;
    all.addEvent (juce::MidiMessage::textMetaEvent (3, "Keys"), 0);
    addNote (all, 1, 60, 0, 480);
    addNote (all, 2, 48, 0, 480);
    addNote (all, 10, 38, 0, 120);
    juce::MidiFile midi;
    midi.setTicksPerQuarterNote (96);
    midi.addTrack (all);

    const auto import = zell::importMidiFileOntoNewTracks (*edit, write ("Song.mid", midi), 0.0);
    ASSERT_EQ (import.newTracks.size(), 3);
    EXPECT_EQ (import.newTracks[0]->getName(), "Keys");
    EXPECT_EQ (import.newTracks[1]->getName(), "Song 2");
    EXPECT_EQ (import.newTracks[2]->getName(), "Song 3");
    EXPECT_TRUE (describe (*import.newTracks[1]).contains (" ch1 48@0+5"));
    EXPECT_TRUE (describe (*import.newTracks[2]).contains (" ch10 38@0+1.25"));
}

TEST_F (MidiFileImportTest, AFileThatIsNoMidiFileMakesNothingAndSaysWhy)
{
    const auto file = folder.getChildFile ("Broken.mid");
    file.replaceWithText ("MThd but not really");
    const auto import = zell::importMidiFileOntoNewTracks (*edit, file, 0.0);
    EXPECT_TRUE (import.newTracks.isEmpty());
    EXPECT_TRUE (import.problem.contains ("Broken.mid")) << import.problem;
    EXPECT_TRUE (edit->getAudioTracks().isEmpty());
}

TEST (MissingSoundFontWarning, IsGivenOnceARunAfterTheFirstImportThatMadeTracks)
{
    const auto missing = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("no-such/gm.sf2");
    zell::MissingSoundFontWarning warning;
    EXPECT_FALSE (warning.isDue (0, missing)); // an import that made no track does not use the warning up
    EXPECT_TRUE (warning.isDue (2, missing));
    EXPECT_FALSE (warning.isDue (2, missing));

    // Found at the first import: no warning then or later, even when the font goes.
    juce::TemporaryFile font ("gm.sf2");
    ASSERT_TRUE (font.getFile().replaceWithText ("sf2"));
    zell::MissingSoundFontWarning found;
    EXPECT_FALSE (found.isDue (1, font.getFile()));
    EXPECT_FALSE (found.isDue (1, missing));
}
