/*
 * Sends chord sketches into project files with a command-line tool and checks what it prints and
 * saves. The fixture writes a JSON sketch and an empty project into a temporary folder; the tests
 * pass a sketch, a project and an output file to the tool, with options for position, mode or key.
 * Python scripts then read the saved XML, and two tests also have a second tool render the same
 * sketch to MIDI, so that the notes can be compared. The tests are built only when the paths of
 * both tools are defined.
 */
#include "engine/EngineTestSupport.h"
#include "project/BandSendTestSupport.h"

#include "engine/model/EditFileOperations.h"
#include "riffmill/model/SongJson.h"

#include <gtest/gtest.h>

#if defined(ZELLBOX_SEND_BAND_PATH) && defined(ZELLBOX_RENDER_SONG_PATH)
// The band sent into a project by the command-line tool, as the main window's send places it, read back by readers
// no one here wrote: python's xml.etree on the saved project, mido on the band's own MIDI file.
namespace
{
using engine::test::runProgram;

riffmill::Section sectionOf (const juce::String& name, const juce::StringArray& roots)
{
    riffmill::Section section;
    // The name doubles as the id, so sections of one song need different names.
    section.id = name;

    for (const auto& root : roots)
    {
        riffmill::Chord chord;
        chord.note = root;
        // Only Bb is minor, as the home chord of the fixture's song in Bb minor; the other roots
        // become major chords.
        chord.quality = root == "Bb" ? "min" : "maj";
        // One chord fills one bar, so a section is as many bars long as it has roots: the
        // fixture's song has 2 + 2 + 1 = 5 bars and 5 chords.
        chord.barFraction = 1.0;
        section.chords.add (chord);
    }

    return section;
}

// Holds the temporary folder with the sketch and the empty project. GoogleTest builds a new
// fixture for each test, so no test sees another's files.
struct SendBandProgram : public ::testing::Test
{
    SendBandProgram()
    {
        folder.createDirectory();
        riffmill::Song song;
        song.bpm = 120;
        song.key = "Bb";
        song.mode = "minor";
        song.sections = {sectionOf ("Verse", {"Bb", "F"}), sectionOf ("Chorus", {"Eb", "Bb"}),
                         sectionOf ("Bridge", {"Gb"})};
        sketch = folder.getChildFile ("Night.json");
        // EXPECT is used here because the ASSERT macros return from the function, which a
        // constructor does not allow.
        EXPECT_TRUE (sketch.replaceWithText (juce::JSON::toString (riffmill::songToVar (song))));

        project = folder.getChildFile ("Song/Song.zellbox");
        project.getParentDirectory().createDirectory();
        // The empty state is written straight to XML, so no engine has to run for the tests that
        // need only a blank project.
        EXPECT_TRUE (project.replaceWithText (
            engine::Edit::createEmptyEditState ("0.1.0").createXml()->toString()));
    }

    // Also runs when an ASSERT ends a test early, so the folder goes in that case too.
    ~SendBandProgram() override { folder.deleteRecursively(); }

    // Initialised before the constructor body, which relies on it. The call only picks an unused
    // name; the constructor creates the directory.
    juce::File folder =
        juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("send-band", {});
    juce::File sketch, project;
};
} // namespace

TEST_F (SendBandProgram, TheBandLandsFourBarsLaterWithItsNotesMarkersAndChords)
{
    const auto out = project.getSiblingFile ("Sent.zellbox");
    juce::String output;
    ASSERT_EQ (runProgram ({ZELLBOX_SEND_BAND_PATH, sketch.getFullPathName(), project.getFullPathName(),
                            out.getFullPathName(), "--at", "8"},
                           output),
               0)
        << output;

    // A line per lane track with its key and its one clip, then the three sections and the five chords.
    const auto lines = juce::StringArray::fromLines (output.trim());
    // Two lane tracks and the two closing counts are the least that is accepted; stopping here
    // keeps the indices below from going under zero.
    ASSERT_GE (lines.size(), 4) << output;
    EXPECT_EQ (lines[lines.size() - 2], "markers 3") << output;
    EXPECT_EQ (lines[lines.size() - 1], "chords 5") << output;

    // The last two lines are the counts, so the loop ends before them. A lane line has three
    // fields parted by tabs: track name, lane key and number of clips.
    for (int i = 0; i < lines.size() - 2; ++i)
    {
        const auto fields = juce::StringArray::fromTokens (lines[i], "\t", {});
        ASSERT_EQ (fields.size(), 3) << lines[i];
        EXPECT_TRUE (fields[1].startsWith ("lane ")) << lines[i];
        EXPECT_EQ (fields[2], "1") << lines[i];
    }

    const auto midi = folder.getChildFile ("band.mid");
    // Renders the same sketch on its own as the reference. This reuses output, but lines is a
    // separate copy and still holds what the send printed.
    ASSERT_EQ (runProgram ({ZELLBOX_RENDER_SONG_PATH, sketch.getFullPathName(), midi.getFullPathName()}, output), 0)
        << output;
    // The 16 is the band's offset in beats: --at 8 is 8 seconds, and at 120 bpm a beat lasts 0.5
    // s, so 8 / 0.5 = 16 beats or four bars of 4/4.
    ASSERT_EQ (engine::test::runPython (bandsendtest::bandNotesAgree, {out.getFullPathName(), midi.getFullPathName(), "16"}, output), 0)
        << output;
    const auto tracks = juce::StringArray::fromLines (output.trim());
    // One result line is expected for each lane track the tool reported, so a track missing from
    // the comparison shows up here.
    EXPECT_EQ (tracks.size(), lines.size() - 2) << output;

    // A line that ends in ok still fails if it holds a 0 standing alone.
    for (const auto& track : tracks)
        EXPECT_TRUE (track.endsWith (" ok") && !track.contains (" 0 ")) << output;
}

TEST_F (SendBandProgram, AFeatureRecordingOfASixEightSongIsCopiedIntoTheSongFolderAndPlaced)
{
    // A second of a tone made by sox, the song's third feature track from its second bar.
    const auto take = folder.getChildFile ("Takes/Take 1.wav");
    // sox does not create missing folders, so this must come before it writes the take.
    take.getParentDirectory().createDirectory();
    juce::String output;
    ASSERT_EQ (runProgram ({"sox", "-n", "-r", "48000", "-b", "24", "-c", "1", take.getFullPathName(), "synth", "1",
                            "sine", "440", "vol", "0.5"},
                           output),
               0)
        << output;

    riffmill::Song song;
    song.bpm = 120;
    // Three beats with compound set give a 6/8 bar that is three quarters long, which the expected
    // clip start below depends on.
    song.beatsPerBar = 3;
    song.compound = true;
    song.sections = {sectionOf ("Verse", {"C", "G", "C", "G"})};
    // Index 2 is the third feature, which the tool prints and the project stores as "Feature 3".
    song.features[2].audio = take.getFullPathName();
    // Bars count from 1, so bar 2 starts (2 - 1) * 3 = 3 quarters into the band.
    song.features[2].startBar = 2;
    song.features[2].level = 50;
    const auto sixEight = folder.getChildFile ("SixEight.json");
    ASSERT_TRUE (sixEight.replaceWithText (juce::JSON::toString (riffmill::songToVar (song))));

    const auto out = project.getSiblingFile ("Sent.zellbox");
    ASSERT_EQ (runProgram ({ZELLBOX_SEND_BAND_PATH, sixEight.getFullPathName(), project.getFullPathName(),
                            out.getFullPathName(), "--at", "8"},
                           output),
               0)
        << output;
    // The track is named after the feature and the take's file name without its extension; the key
    // and a count of one clip follow.
    EXPECT_TRUE (output.contains ("Feature 3 - Take 1\tFeature 3\t1")) << output;

    // Bar 2 of three quarters a bar is beat 3 of the band, beat 19 of the project: 9.5 s.
    const char* const featureClip = R"(
import sys, xml.etree.ElementTree as ET
for track in ET.parse(sys.argv[1]).getroot().iter('TRACK'):
    if track.get('zellRiffmillBand') == 'Feature 3':
        for clip in track.iter('AUDIOCLIP'):
            print(clip.get('source'), '%.3f' % float(clip.get('start')))
)";
    ASSERT_EQ (engine::test::runPython (featureClip, {out.getFullPathName()}, output), 0) << output;
    // The copy is expected in ImportedAudio beside the saved project, under the take's own file
    // name.
    const auto copy = project.getSiblingFile ("ImportedAudio/Take 1.wav");
    EXPECT_TRUE (copy.existsAsFile());
    // The script prints three decimals, so the start can be compared as text; the leading space
    // keeps 19.500 from matching.
    EXPECT_TRUE (output.trim().endsWith (" 9.500")) << output;
    // The stored source must name the take but not its original folder, or the project would still
    // depend on the file outside the song.
    EXPECT_TRUE (output.contains ("Take 1.wav") && !output.contains (take.getParentDirectory().getFullPathName()))
        << output;
}

TEST_F (SendBandProgram, ReplaceAndAddMeetTheEarlierBandAndBadInputSaysWhy)
{
    // The three files form a chain: First holds a plain send, Second replaces the band in First,
    // and Third adds to Second. Each run needs the file the one before it saved.
    const auto first = project.getSiblingFile ("First.zellbox"), second = project.getSiblingFile ("Second.zellbox"),
               third = project.getSiblingFile ("Third.zellbox");
    juce::String output;
    ASSERT_EQ (runProgram ({ZELLBOX_SEND_BAND_PATH, sketch.getFullPathName(), project.getFullPathName(),
                            first.getFullPathName()},
                           output),
               0)
        << output;

    // Replacing prints the new lane tracks again; adding makes none, every clip going onto the earlier track.
    ASSERT_EQ (runProgram ({ZELLBOX_SEND_BAND_PATH, sketch.getFullPathName(), first.getFullPathName(),
                            second.getFullPathName(), "--mode", "1", "--at", "20"},
                           output),
               0)
        << output;
    // The tabs on both sides pin the whole field, so lane 10 cannot pass for lane 1, and the 1
    // after it is the new track's clip count.
    EXPECT_TRUE (output.contains ("\tlane 1\t1")) << output;
    ASSERT_EQ (runProgram ({ZELLBOX_SEND_BAND_PATH, sketch.getFullPathName(), second.getFullPathName(),
                            third.getFullPathName(), "--mode", "2", "--at", "40"},
                           output),
               0)
        << output;
    EXPECT_FALSE (output.contains ("\tlane ")) << output;

    const char* const clipsPerTrack = R"(
import sys, xml.etree.ElementTree as ET
for track in ET.parse(sys.argv[1]).getroot().iter('TRACK'):
    print(track.get('zellRiffmillBand'), len(list(track.iter('MIDICLIP'))))
)";
    // The script prints every track with its number of MIDI clips. Three clips on a track would
    // mean the first band outlived the replacement, one that the added clip went elsewhere.
    ASSERT_EQ (engine::test::runPython (clipsPerTrack, {third.getFullPathName()}, output), 0) << output;
    // The replaced band is gone; each of its lanes holds the replacing clip and the added one.
    for (const auto& line : juce::StringArray::fromLines (output.trim()))
        EXPECT_TRUE (line.endsWith (" 2")) << output;

    // A mode above the range, a negative position and a position that is no number: each must give
    // exit code 1 and a message that starts with the tool's name.
    for (const auto& bad : {juce::StringArray{"--mode", "3"}, juce::StringArray{"--at", "-1"},
                            juce::StringArray{"--at", "soon"}})
    {
        juce::StringArray command{ZELLBOX_SEND_BAND_PATH, sketch.getFullPathName(), project.getFullPathName(),
                                  third.getFullPathName()};
        command.addArray (bad);
        EXPECT_EQ (runProgram (command, output), 1) << bad.joinIntoString (" ");
        EXPECT_TRUE (output.startsWith ("zellbox-send-band: ")) << output;
    }

    // The project file stands in the sketch's place here: it exists and can be read, but it is XML
    // and not a song in JSON.
    EXPECT_EQ (runProgram ({ZELLBOX_SEND_BAND_PATH, project.getFullPathName(), project.getFullPathName(),
                            third.getFullPathName()},
                           output),
               1);
    EXPECT_TRUE (output.contains ("not a song sketch")) << output;
}
// The song's key chosen as C with a change to B at bar 5, a piano part at the top of the range, a channel-10 part and
// a "Drum kit" part; the sketch in D moves the key track, and with key choice 2 the piano, and says so.
TEST_F (SendBandProgram, TheKeyChoiceMovesTheKeyTrackAndTheOtherMidiPartsAndPrintsTheNotice)
{
    {
        // The block closes the edit and the engine before the tool opens the saved project.
        engine::Engine engine{nullptr, nullptr, std::make_unique<engine::test::HeadlessBehaviour>()};
        engine::Edit::Options options{engine, engine::Edit::createEmptyEditState ("0.1.0"), {}};
        auto edit = engine::Edit::createEdit (options);
        bandsendtest::chooseSongKey (*edit, 60);
        // Beat 16 is the start of bar 5 in 4/4, (5 - 1) * 4, and 71 is a B. The second key shows
        // that later changes move along with the first.
        edit->pitchSequence.insertPitch (16.0, 71, (int)engine::ScaleType::major, true);
        // From C to D is 2 semitones up, and 126 + 2 = 128 is past the highest MIDI note, 127, so
        // this note tests the limit.
        bandsendtest::addMidiClip (bandsendtest::addTrack (*edit, "Piano"), 0.0, 2.0, {126});
        // Channel 10 is the General MIDI drum channel, where a note number picks an instrument and
        // not a pitch, so moving it would change the sound played.
        bandsendtest::addMidiClip (bandsendtest::addTrack (*edit, "Percussion"), 0.0, 2.0, {60}, 10);
        bandsendtest::addMidiClip (bandsendtest::addTrack (*edit, "Drum kit"), 0.0, 2.0, {50});
        ASSERT_TRUE (engine::EditFileOperations::saveEdit (*edit, project).wasOk());
        // The edit refers to the engine and must go first; the plugins it leaves with the deleter
        // are then removed while the engine still exists.
        edit.reset();
        engine.getPluginDeleter().deleteAllNow();
    }

    riffmill::Song song;
    song.bpm = 120;
    song.key = "D";
    song.sections = {sectionOf ("Verse", {"D", "A"})};
    const auto inD = folder.getChildFile ("InD.json");
    ASSERT_TRUE (inD.replaceWithText (juce::JSON::toString (riffmill::songToVar (song))));

    const auto moved = project.getSiblingFile ("Moved.zellbox"), keyOnly = project.getSiblingFile ("KeyOnly.zellbox");
    juce::String output;
    ASSERT_EQ (runProgram ({ZELLBOX_SEND_BAND_PATH, inD.getFullPathName(), project.getFullPathName(),
                            moved.getFullPathName(), "--key", "2"},
                           output),
               0)
        << output;
    // The notice is the last line printed. Its count is 1 because only the piano's note moves; the
    // two drum parts are left out.
    EXPECT_EQ (juce::StringArray::fromLines (output.trim()).strings.getLast(),
               "Key track: C -> D, 1 MIDI notes moved with it.")
        << output;
    // Starts again from the project in C, not from Moved, so the key track goes from C to D once
    // more. With key choice 1 the notice has no note count.
    ASSERT_EQ (runProgram ({ZELLBOX_SEND_BAND_PATH, inD.getFullPathName(), project.getFullPathName(),
                            keyOnly.getFullPathName(), "--key", "1"},
                           output),
               0)
        << output;
    EXPECT_EQ (juce::StringArray::fromLines (output.trim()).strings.getLast(), "Key track: C -> D.") << output;

    // Prints the pitches of the key track, then the notes of the tracks without a band mark, which
    // are the song's own parts.
    const char* const keysAndNotes = R"(
import sys, xml.etree.ElementTree as ET
root = ET.parse(sys.argv[1]).getroot()
print('keys', ' '.join(p.get('pitch') for p in root.iter('PITCH')))
for track in root.iter('TRACK'):
    if track.get('zellRiffmillBand') is None:
        print(track.get('name'), ' '.join(n.get('p') for n in track.iter('NOTE')))
)";
    ASSERT_EQ (engine::test::runPython (keysAndNotes, {moved.getFullPathName()}, output), 0) << output;
    // The keys go from 60 to 62 and from 71 to 73, which is stored an octave lower as 61. The
    // piano's 128 is held at 127, while the drum notes 60 and 50 stay.
    EXPECT_EQ (output.trim(), "keys 62 61\nPiano 127\nPercussion 60\nDrum kit 50") << output;
    ASSERT_EQ (engine::test::runPython (keysAndNotes, {keyOnly.getFullPathName()}, output), 0) << output;
    // The same keys as above, but the piano keeps its 126.
    EXPECT_EQ (output.trim(), "keys 62 61\nPiano 126\nPercussion 60\nDrum kit 50") << output;

    // The band plays as rendered, not moved.
    const auto midi = folder.getChildFile ("band.mid");
    ASSERT_EQ (runProgram ({ZELLBOX_RENDER_SONG_PATH, inD.getFullPathName(), midi.getFullPathName()}, output), 0)
        << output;
    // No --at was given, so the offset is 0 beats. The sketch is already in D; moving the band by
    // the same 2 semitones would make it differ from the rendered file.
    ASSERT_EQ (engine::test::runPython (bandsendtest::bandNotesAgree, {moved.getFullPathName(), midi.getFullPathName(), "0"}, output), 0)
        << output;
    // Without this check the loop below could pass with no track compared.
    EXPECT_FALSE (output.trim().isEmpty());

    for (const auto& track : juce::StringArray::fromLines (output.trim()))
        EXPECT_TRUE (track.endsWith (" ok")) << output;

    // 3 is one past the highest key choice used above. Moved can be named as the output again
    // because its checks are done.
    EXPECT_EQ (runProgram ({ZELLBOX_SEND_BAND_PATH, inD.getFullPathName(), project.getFullPathName(),
                            moved.getFullPathName(), "--key", "3"},
                           output),
               1);
    EXPECT_TRUE (output.startsWith ("zellbox-send-band: --key takes 0")) << output;
}
#endif
