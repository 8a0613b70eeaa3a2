/*
 * Checks key estimation, key naming and the comparison of a sketch's key with the song key against
 * known answers. Handmade notes go straight to `estimateKey`, while MIDI files written by a Python
 * script pass through `juce::MidiFile` and `keyNotesOfMidiFile` first, so reading and drum
 * filtering are covered on that path. Roots are pitch classes counted from C = 0, with a separate
 * minor flag, and `nameOf` turns a candidate into text so that one comparison covers both. The
 * sketch test works on one edit step by step: its later checks rely on the song key and the parts
 * set up before them.
 */
#include "../engine/EngineTestSupport.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/MidiClip.h"
#include "engine/model/MidiList.h"
#include "timeline/KeyEstimate.h"
#include "timeline/KeyNames.h"
#include "timeline/TimelineDrawing.h"
#include "tracks/TrackIdentifiers.h"

#include <juce_audio_basics/juce_audio_basics.h>

// The key that notes point to, the names and spellings of keys, and the sketch key against the song key.
namespace
{
using zell::KeyNote;

// Lets `keyUsesSharps` choose the spelling, so expected names here must use it too: root 1 reads
// "Db" in major but "C#m" in minor.
juce::String nameOf (const zell::KeyCandidate& key)
{
    return zell::keyLabel (key.root, key.minor, zell::keyUsesSharps (key.root, key.minor));
}

/** A line of notes, one a beat from beat 0, each lasting `length` beats. */
std::vector<KeyNote> melody (std::initializer_list<int> pitches, double length = 1.0)
{
    // Starts advance by one beat whatever the length is, so a `length` above 1 makes neighbouring
    // notes overlap and one below 1 leaves gaps.
    std::vector<KeyNote> notes;
    double at = 0.0;

    for (auto pitch : pitches)
    {
        notes.push_back ({at, at + length, pitch});
        at += 1.0;
    }

    return notes;
}

using KeyEstimateFixture = engine::test::EngineFixture;
} // namespace

TEST (KeyEstimate, EstimatesFollowTheWeightsTheBassAndTheTieOrder)
{
    // Zero-length notes count for nothing: no estimate at all.
    const auto none = zell::estimateKey ({{0.0, 0.0, 60}, {2.0, 1.0, 64}});
    // A note is start beat, end beat, pitch: the first ends where it starts and the second ends a
    // beat before it starts. Both must be dropped before counting, so `noteCount` is 0 and not 2.
    EXPECT_FALSE (none.valid);
    EXPECT_TRUE (none.ranked.empty());
    EXPECT_TRUE (none.alternatives.empty());
    EXPECT_EQ (none.noteCount, 0);

    // One long note: weighed as 4 beats (the same scores as a C of 4 beats beside the E), one note, no span.
    const auto one = zell::estimateKey ({{0.0, 10.0, 60}});
    EXPECT_TRUE (one.valid);
    EXPECT_EQ (one.noteCount, 1);
    // The span runs from the first note's start to the last note's start, so a lone note has none,
    // even one held for 10 beats.
    EXPECT_EQ (one.span, 0.0);
    EXPECT_TRUE (one.rough);
    // Twelve roots in two modes: every key is ranked even when a single note is all there is to go
    // by.
    EXPECT_EQ (one.ranked.size(), 24u);
    const auto capped = zell::estimateKey ({{0.0, 10.0, 60}, {0.0, 4.0, 64}});
    const auto even = zell::estimateKey ({{0.0, 4.0, 60}, {0.0, 4.0, 64}});
    // The cap of 4 beats applies to each note, not to the sum of a pitch class. Here C weighs 4 +
    // 4 = 8 against 4 for E; a cap on the sum would give 4 against 4, the same as `even`.
    const auto heavier = zell::estimateKey ({{0.0, 8.0, 60}, {0.0, 8.0, 64}, {0.0, 4.0, 60}});

    for (size_t i = 0; i < 24; ++i)
        EXPECT_DOUBLE_EQ (capped.ranked[i].score, even.ranked[i].score) << i;

    EXPECT_NE (heavier.ranked[0].score, even.ranked[0].score) << "two Cs weigh more than one";

    // Every pitch class alike: all 24 scores tie at 0 and keep their order, lower root first and major first.
    std::vector<KeyNote> chromatic;

    // Pitches 60 to 71 hold each pitch class once, all at the same time and of the same length, so
    // neither weight nor position favours a key.
    for (int pitch = 60; pitch < 72; ++pitch)
        chromatic.push_back ({0.0, 1.0, pitch});

    const auto tied = zell::estimateKey (chromatic);
    ASSERT_TRUE (tied.valid);
    EXPECT_EQ (nameOf (tied.ranked[0]) + " " + nameOf (tied.ranked[1]) + " " + nameOf (tied.ranked[2]) + " " +
                   nameOf (tied.ranked[3]),
               "C Cm Db C#m")
        << "C# major is written Db";
    // With the leading scores equal, the order alone picked the winner, and the estimate has to
    // say so.
    EXPECT_TRUE (tied.unsettled);

    // The white keys from C, then a short low note: A minor scores below C major, and only an A in the bass at the
    // close (with the heavier minor third) puts it first; the same line closing on a low C stays in C major.
    auto closingOnA = melody ({60, 62, 64, 65, 67, 69, 71});
    // The seven notes fill beats 0 to 7, so this one starts last and is also the lowest. Pitch 45
    // is an A (45 = 3 * 12 + 9), and at 0.01 beat it adds next to nothing to the weights: what it
    // changes is the closing bass.
    closingOnA.push_back ({7.0, 7.01, 45});
    const auto aMinor = zell::estimateKey (closingOnA);
    ASSERT_TRUE (aMinor.valid);
    EXPECT_EQ (nameOf (aMinor.best), "Am");
    EXPECT_EQ (nameOf (aMinor.ranked[1]), "C");
    // `ranked` is therefore not strictly in falling order of score: the winner stands first even
    // when the runner-up scores higher. Code that reads `ranked` must not take the first entry for
    // the highest score.
    EXPECT_GT (aMinor.ranked[1].score, aMinor.best.score) << "it won on the bass, not on the score";
    EXPECT_EQ (nameOf (aMinor.relative), "C");
    // The alternatives begin with the best key itself, followed here by its relative; the third is
    // left unchecked.
    ASSERT_EQ (aMinor.alternatives.size(), 3u);
    EXPECT_EQ (nameOf (aMinor.alternatives[0]) + " " + nameOf (aMinor.alternatives[1]), "Am C");
    EXPECT_TRUE (aMinor.rough) << "8 notes";
    // Starts run from beat 0 to beat 7; the last note's end at 7.01 does not count.
    EXPECT_EQ (aMinor.span, 7.0);

    auto closingOnC = closingOnA;
    // Only the pitch changes, to a low C (36 = 3 * 12), so timing and length cannot explain the
    // different result.
    closingOnC.back().pitch = 36;
    EXPECT_EQ (nameOf (zell::estimateKey (closingOnC).best), "C");
}

TEST (KeyNames, NamesSpellingsAndMembership)
{
    const struct
    {
        const char* name;
        int semitone;
    } names[] = {{"Bb", 10}, {"c#", 1}, {"Cb", 11}, {" e ", 4}, {"H", -1}, {"", -1}, {"C#m7b5", 0}, {"F#", 6}};

    // -1 stands for text that names no key. Case and surrounding spaces do not matter, and Cb
    // wraps below C to 11.
    for (const auto& c : names)
        EXPECT_EQ (zell::semitoneOfKeyName (c.name), c.semitone) << "\"" << c.name << "\"";

    EXPECT_EQ (zell::keyLabel (7, true, false), "Gm");
    EXPECT_EQ (zell::keyLabel (10, false, false), "Bb");
    EXPECT_EQ (zell::keyLabel (-3, true, true), "Am") << "folded up";
    EXPECT_EQ (zell::noteName (13, false), "Db");
    EXPECT_FALSE (zell::keyUsesSharps (7, true)) << "G minor is written with flats";
    EXPECT_TRUE (zell::keyUsesSharps (9, true));
    EXPECT_FALSE (zell::keyUsesSharps (5, false));

    // The text gives the shorter way round the octave: 10 becomes 10 - 12 = -2, "down 2", and 7
    // becomes -5. Six is equally far both ways and reads as up, even when given as -6.
    const struct
    {
        int shift;
        const char* text;
    } shifts[] = {{2, "up 2 semitones"},
                  {-1, "down 1 semitone"},
                  {10, "down 2 semitones"},
                  {7, "down 5 semitones"},
                  {-6, "up 6 semitones"}};

    for (const auto& c : shifts)
        EXPECT_EQ (zell::describeSemitoneShift (c.shift), c.text) << c.shift;

    // Membership: A minor (or aeolian) holds G and G#, not A# or C#; C major not A#; Dorian reads as major.
    engine::PitchSequence keys (engine::PitchSequence::createDefaultState(), nullptr);
    auto& key = *keys.getPitch (0);
    key.setPitch (69);
    key.setScale ((int)engine::ScaleType::minor);

    // Both scale types must count as minor. Pitch classes 7 and 8 are the natural and the raised
    // seventh of A minor, and both are accepted.
    for (auto scale : {engine::ScaleType::minor, engine::ScaleType::aeolian})
    {
        key.setScale ((int)scale);
        EXPECT_TRUE (zell::isMinorKey (key));
        EXPECT_TRUE (zell::isPitchClassInKey (7, key));
        EXPECT_TRUE (zell::isPitchClassInKey (8, key));
        EXPECT_FALSE (zell::isPitchClassInKey (10, key));
        EXPECT_FALSE (zell::isPitchClassInKey (1, key));
    }

    key.setPitch (60);
    key.setScale ((int)engine::ScaleType::major);
    EXPECT_FALSE (zell::isPitchClassInKey (10, key));
    EXPECT_TRUE (zell::isPitchClassInKey (-1, key)) << "B, folded";
    key.setScale ((int)engine::ScaleType::dorian);
    // A dorian scale on C has 3 (Eb) and not 4 (E), so the next two checks show that the major
    // mask is used in place of the scale's own notes.
    EXPECT_FALSE (zell::isMinorKey (key));
    EXPECT_TRUE (zell::isPitchClassInKey (4, key)) << "the major mask";
    EXPECT_FALSE (zell::isPitchClassInKey (3, key));
}

TEST_F (KeyEstimateFixture, SketchKeyAgainstTheSongKey)
{
    auto& edit = createEdit();
    auto& song = *edit.pitchSequence.getPitch (0);
    song.setPitch (60);

    // D against C would differ by 2 semitones, but a song key without the property set below gives
    // nothing to compare with.
    EXPECT_FALSE (zell::compareSketchKeyWithSongKey (edit, "D", false).differs) << "the song key was never chosen";

    song.state.setProperty (zell::songKeySetProperty, true, nullptr);

    // The project's other MIDI parts: not the band's, not the drums'.
    const auto addPart = [&] (const juce::String& name, int notes, int channel, bool band)
    {
        auto track = edit.insertNewAudioTrack ({});
        track->setName (name);

        if (band)
            track->state.setProperty (zell::IDs::zellRiffmillBand, true, nullptr);

        auto clip = track->insertMIDIClip ({0.0, 4.0});
        clip->getSequence().setMidiChannel (channel, nullptr);

        // One note a beat, rising from middle C. The parts get 3, 4, 5 and 6 notes, so a total of
        // 3 can only come from "Keys" alone.
        for (int i = 0; i < notes; ++i)
            clip->getSequence().addNote (60 + i, i, 1.0, 100, 0, nullptr);
    };
    addPart ("Keys", 3, 1, false);
    // On channel 1 with ordinary pitches, this part can be told as drums only by its track name;
    // "Kit" has a neutral name and is told by channel 10.
    addPart ("Drums", 4, 1, false);
    addPart ("Kit", 5, 10, false);
    addPart ("Band bass", 6, 1, true);

    // `shift` is the move from the song key, C, to the sketch key by the shorter way: Bb is 10, so
    // -2; G is 7, so -5; F#, at 6, goes up. C minor has the song's root, so its shift is 0 and
    // only the mode makes it differ.
    const struct
    {
        const char* sketch;
        bool minor;
        int shift;
        bool sameMode;
        const char* sketchName;
        bool sharps;
    } cases[] = {{"D", false, 2, true, "D", true},   {"Bb", false, -2, true, "Bb", false},
                 {"F#", false, 6, true, "F#", true}, {"G", false, -5, true, "G", true},
                 {"F", false, 5, true, "F", false},  {"C", true, 0, false, "Cm", true}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.sketch + juce::String (c.minor ? "m" : ""));
        const auto check = zell::compareSketchKeyWithSongKey (edit, c.sketch, c.minor);
        EXPECT_TRUE (check.differs);
        EXPECT_EQ (check.shift, c.shift);
        EXPECT_EQ (check.sameMode, c.sameMode);
        EXPECT_EQ (check.sketchKeyName, c.sketchName);
        EXPECT_EQ (check.sketchSharps, c.sharps);
        EXPECT_EQ (check.songKeyName, "C");
        EXPECT_EQ (check.otherPartNames, juce::StringArray ("Keys"));
        EXPECT_EQ (check.otherNoteCount, 3);
    }

    EXPECT_FALSE (zell::compareSketchKeyWithSongKey (edit, "C", false).differs);
    EXPECT_FALSE (zell::compareSketchKeyWithSongKey (edit, "H", false).differs) << "no key name";

    // The song key becomes F minor (65 = 5 * 12 + 5), so root and mode both match the first sketch
    // below.
    song.setPitch (65);
    song.setScale ((int)engine::ScaleType::minor);
    song.setSharp (false);
    EXPECT_FALSE (zell::compareSketchKeyWithSongKey (edit, "F", true).differs);
    EXPECT_EQ (zell::compareSketchKeyWithSongKey (edit, "C", true).songKeyName, "Fm");
}

// python3-mido writes a scale and a cadence (I-IV-V-I, minor i-iv-V-i with the raised seventh, each chord over its
// root in the bass) in each of the 24 keys, and a drum part on channel 10 that must not count; each file's notes
// name their key.
TEST (KeyEstimate, ScaleAndCadenceFilesFromMidoNameAll24Keys)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("keys", {});
    ASSERT_TRUE (folder.createDirectory());
    juce::String output;
    // At equal ticks the script sorts note-offs before note-ons. The fifth chord tone ends with
    // the V chord and starts again in the final chord at tick 6720; the other order would let the
    // old note's end cut off the new one. Sorted times are then turned into the deltas a MIDI file
    // stores. mido counts channels from 0, so its channel 9 is channel 10. The file name is root,
    // dash, minor flag, which the loop below relies on.
    ASSERT_EQ (engine::test::runPython (R"(
import sys, os, mido
folder = sys.argv[1]
for root in range(12):
    for minor in (0, 1):
        f = mido.MidiFile(type=1, ticks_per_beat=480)
        t = mido.MidiTrack(); f.tracks.append(t)
        steps = [0, 2, 3, 5, 7, 8, 11, 12] if minor else [0, 2, 4, 5, 7, 9, 11, 12]
        events = []
        tonic = 60 + root
        for i, s in enumerate(steps):
            events.append((i * 480, 480, tonic + s))
        third = 3 if minor else 4
        chords = [(0, [0, third, 7]), (5, [5, 8 if minor else 9, 12]), (7, [7, 11, 14]), (0, [0, third, 7])]
        at = 8 * 480
        for bass, tones in chords:
            events.append((at, 960, tonic - 24 + bass))
            for tone in tones:
                events.append((at, 960, tonic + tone))
            at += 960
        msgs = []
        for start, length, note in events:
            msgs.append((start, 1, mido.Message('note_on', note=note, velocity=90)))
            msgs.append((start + length, 0, mido.Message('note_off', note=note)))
        for beat in range(16):
            msgs.append((beat * 480, 1, mido.Message('note_on', channel=9, note=36 + (beat % 4), velocity=100)))
            msgs.append((beat * 480 + 100, 0, mido.Message('note_off', channel=9, note=36 + (beat % 4))))
        msgs.sort(key=lambda m: (m[0], m[1]))
        now = 0
        for stamp, _, message in msgs:
            t.append(message.copy(time=stamp - now)); now = stamp
        f.save(os.path.join(folder, '%d-%d.mid' % (root, minor)))
print('ok')
)",
                                        {folder.getFullPathName()}, output),
               0)
        << output;

    for (int root = 0; root < 12; ++root)
        for (bool minor : {false, true})
        {
            const auto expected = zell::keyLabel (root, minor, zell::keyUsesSharps (root, minor));
            SCOPED_TRACE (expected);
            juce::FileInputStream in (folder.getChildFile (juce::String (root) + "-" + (minor ? "1" : "0") + ".mid"));
            juce::MidiFile file;
            ASSERT_TRUE (in.openedOk() && file.readFrom (in));
            const auto notes = zell::keyNotesOfMidiFile (file);
            // 8 scale notes and 4 chords of 3 tones plus a bass make 24; the 16 drum hits would
            // bring it to 40.
            EXPECT_EQ (notes.size(), 24u) << "the drums are left out";
            const auto estimate = zell::estimateKey (notes);
            ASSERT_TRUE (estimate.valid);
            EXPECT_EQ (nameOf (estimate.best), expected);
            EXPECT_FALSE (estimate.rough);
        }

#ifdef ZELLBOX_ESTIMATE_KEY_PATH
    // The bench hook names the same key, and refuses what it cannot read.
    EXPECT_EQ (engine::test::runProgram (
                   {ZELLBOX_ESTIMATE_KEY_PATH, folder.getChildFile ("10-1.mid").getFullPathName()}, output),
               0)
        << output;
    // File "10-1" is root 10, minor. Its relative major lies 3 semitones higher, 13 folded to 1,
    // which is written Db.
    const auto lines = juce::StringArray::fromLines (output.trim());
    ASSERT_EQ (lines.size(), 4) << output;
    EXPECT_TRUE (lines[0].startsWith ("best Bbm 0.")) << output;
    EXPECT_TRUE (lines[1].startsWith ("relative Db ")) << output;
    EXPECT_TRUE (lines[2].startsWith ("alternatives Bbm Db ")) << output;
    EXPECT_EQ (lines[3], "rough 0 unsettled 0");

    const auto broken = folder.getChildFile ("broken.mid");
    ASSERT_TRUE (broken.replaceWithText ("not a MIDI file"));
    // Unreadable input must give both exit status 1 and a message, so a caller can detect it
    // without parsing the output.
    EXPECT_EQ (engine::test::runProgram ({ZELLBOX_ESTIMATE_KEY_PATH, broken.getFullPathName()}, output), 1);
    EXPECT_TRUE (output.contains ("cannot read")) << output;
#endif

    // Each input stream was closed at the end of its loop pass, so none of the files is still held
    // open by this test here.
    folder.deleteRecursively();
}
