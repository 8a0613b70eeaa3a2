/*
 * Checks what the conductor side of a render produces: raw bytes of tempo and meter events, bar
 * positions in ticks, the transposed copy of a song with a capo, and the text events that point to
 * audio recordings. Most tests build a small song with the shared render helpers, turn it into a
 * chord timeline and pass both to the function under test. A song change that affects bar lengths
 * has to come before the timeline is made. The audio folder is global state, so a scoped guard
 * restores it.
 */
#include "RenderTestSongs.h"

#include "riffmill/engine/ConductorEvents.h"
#include "riffmill/engine/TaggedMetaEvent.h"

using namespace riffmill;
using namespace rendertest;

namespace
{
// Gives space-separated hex pairs, so a failed comparison shows the differing byte directly.
juce::String hexOf (const juce::MidiMessage& message)
{
    return juce::String::toHexString (message.getRawData(), message.getRawDataSize());
}

/** Sets the feature audio folder for one test and puts the old one back. */
struct AudioFolder
{
    // The old folder is read in the initialiser list, before the body overwrites it; the other way
    // round the destructor would restore the new value.
    explicit AudioFolder (const juce::String& folder)
        : previous (featureAudioFolderText())
    {
        setFeatureAudioFolder (folder);
    }
    ~AudioFolder() { setFeatureAudioFolder (previous); }
    juce::String previous;
};
} // namespace

TEST (ConductorEvents, TempoMeterKeyAndChannelTables)
{
    // The last three bytes are microseconds per quarter note: 60,000,000 / 120 = 500,000 = 07 a1
    // 20. For 90 BPM, 666,666.67 is rounded up to 0a 2c 2b. Tempos below 20 BPM, negative ones
    // included, are raised to 20, which gives 3,000,000.
    const std::pair<int, const char*> tempos[] = {
        {120, "ff 51 03 07 a1 20"}, {10, "ff 51 03 2d c6 c0"}, {20, "ff 51 03 2d c6 c0"},
        {-5, "ff 51 03 2d c6 c0"},  {90, "ff 51 03 0a 2c 2b"}, {400, "ff 51 03 02 49 f0"},
    };
    for (const auto& [bpm, bytes] : tempos)
        EXPECT_EQ (hexOf (tempoEvent (bpm)), bytes) << bpm;

    struct Meter
    {
        int beats;
        bool compound, cutTime;
        const char* bytes;
    };
    // The fourth byte is the numerator and the fifth the denominator as a power of two, so 06 03
    // is 6/8 and 02 01 is 2/2. Compound changes 3 and 6 beats but leaves 4 at 4/4, and cut time
    // leaves 3 at 3/4. Simple meters are held within 2 to 7 beats: 9 becomes 7, and 1 becomes 2.
    const Meter meters[] = {
        {3, true, false, "ff 58 04 06 03 01 60"},  {6, true, false, "ff 58 04 0c 03 01 60"},
        {4, true, false, "ff 58 04 04 02 01 60"},  {4, false, true, "ff 58 04 02 01 01 60"},
        {3, false, true, "ff 58 04 03 02 01 60"},  {9, false, false, "ff 58 04 07 02 01 60"},
        {1, false, false, "ff 58 04 02 02 01 60"}, {5, false, false, "ff 58 04 05 02 01 60"},
    };
    for (const auto& m : meters)
        EXPECT_EQ (hexOf (meterEvent (m.beats, m.compound, m.cutTime)), m.bytes) << m.beats;

    struct Key
    {
        const char* key;
        bool minor;
        int sharps;
    };
    // Negative counts are flats. Names outside the key table give 0 whatever they would mean in
    // music: "Db" is not -5, and lower-case "a" is not 3.
    const Key keys[] = {{"C", false, 0},  {"C", true, -3},  {"D#", false, -3}, {"Eb", true, -6}, {"A", true, 0},
                        {"G#", true, -7}, {"C#", false, 7}, {"B", true, 2},    {"Db", false, 0}, {"a", false, 0}};
    for (const auto& k : keys)
        EXPECT_EQ (keySignatureSharps (k.key, k.minor), k.sharps) << k.key << (k.minor ? " minor" : " major");

    const std::pair<int, int> channels[] = {{0, 6}, {1, 9}, {2, 14}, {3, 15}, {7, 15}, {-2, 6}};
    for (const auto& [index, channel] : channels)
        EXPECT_EQ (featureTrackChannel (index), channel) << index;
}

TEST (ConductorEvents, BarStartsFollowTheMetersAndTheBarOffset)
{
    auto song = songOf ({section ("A", {"C", "F", "G", "C"}), section ("B", {"C", "F", "G", "C"})});
    song.sections.getReference (1).beatsPerBar = 3;
    auto timeline = makeChordTimeline (song);

    // Bars count from 1, and lower numbers are treated as bar 1. Bar 6 follows four bars of 1920
    // ticks and one of 1440. Bar 12 lies beyond the song's eight bars, so the last section's meter
    // is continued: 11 bars precede it, 4 long and 7 short.
    const std::pair<int, double> bars[] = {
        {6, 4 * 1920.0 + 1440.0},     {1, 0.0}, {0, 0.0}, {-3, 0.0}, {9, 4 * 1920.0 + 4 * 1440.0},
        {12, 4 * 1920.0 + 7 * 1440.0}};
    for (const auto& [bar, tick] : bars)
        EXPECT_DOUBLE_EQ (barStartTick (timeline, song, bar), tick) << bar;

    // A bar inside a long chord starts proportionally inside it.
    auto long_ = songOf ({section ("A", {"C"})});
    long_.sections.getReference (0).chords.getReference (0).barFraction = 3.0;
    // The chord lasts 3 * 1920 = 5760 ticks, and bar 3 begins after two thirds of it.
    EXPECT_DOUBLE_EQ (barStartTick (makeChordTimeline (long_), long_, 3), 3840.0);

    song.barOffset = 8;
    // The offset moves the origin to bar 9, so earlier bars get negative ticks: (3 - 1 - 8) * 1920
    // = -11520. Bar 10 is the second rendered bar.
    EXPECT_DOUBLE_EQ (barStartTick (timeline, song, 3), -11520.0);
    EXPECT_DOUBLE_EQ (barStartTick (timeline, song, 10), 1920.0);
}

TEST (ConductorEvents, CapoCopyIsTransposed)
{
    auto song = songOf ({section ("A", {"C", "F/A", "G"})});
    song.capo = 2;
    song.features[0].midi = midiOf ({{0, 480, 60, 90}});
    song.features[1].midi = midiOf ({{0, 480, 60, 90}});
    song.features[1].followKey = true;
    song.features[1].baseKey = "A";
    song.features[2].audio = "/take.wav";

    // The copy has the shift worked into its chords and key, so capo returns to 0 to keep it from
    // being applied twice. MIDI without followKey is made to follow from the old key C, or it
    // would stay behind; MIDI that already follows keeps its own base key.
    const auto copy = applyCapo (song);
    EXPECT_EQ (copy.capo, 0);
    EXPECT_EQ (copy.capoShift, 2);
    EXPECT_EQ (copy.key, "D");
    const auto& chords = copy.sections.getReference (0).chords;
    EXPECT_EQ (chords[0].note, "D");
    EXPECT_EQ (chords[1].note + "/" + chords[1].bass, "G/B");
    EXPECT_EQ (chords[2].bass, "");
    EXPECT_TRUE (copy.features[0].followKey);
    EXPECT_EQ (copy.features[0].baseKey, "C");
    EXPECT_EQ (copy.features[1].baseKey, "A");
    EXPECT_FALSE (copy.features[2].followKey);

    song.capo = -3;
    // The shift is taken modulo 12, so -3 becomes 9 and turns C into A. A capo of 12 comes out as
    // 0 and leaves everything but the capo field alone.
    EXPECT_EQ (applyCapo (song).key, "A");
    EXPECT_EQ (applyCapo (song).capoShift, 9);

    song.capo = 12;
    auto unchanged = song;
    unchanged.capo = 0;
    EXPECT_EQ (applyCapo (song), unchanged);
}

TEST (ConductorEvents, FeatureAudioFilesResolveWithoutOpeningAnything)
{
    const AudioFolder folder ("/srv/zellbox/audio");
    EXPECT_EQ (featureAudioFolder(), "/srv/zellbox/audio"); // the panel's view of the same folder

    struct Case
    {
        const char* path;
        const char* resolved; // empty: none
    };
    // Backslashes in a relative path become forward slashes. A drive letter or a leading double
    // backslash marks an absolute path of another system, which must not be joined to the folder
    // and so yields no file.
    const Case cases[] = {
        {"", ""},
        {"/home/me/take.wav", "/home/me/take.wav"},
        {"takes/one.wav", "/srv/zellbox/audio/takes/one.wav"},
        {"takes\\two.wav", "/srv/zellbox/audio/takes/two.wav"},
        {"C:\\Music\\take.wav", ""},
        {"\\\\server\\take.wav", ""},
    };

    for (const auto& c : cases)
    {
        FeatureTrack track;
        track.audio = c.path;
        EXPECT_EQ (featureAudioFile (track).getFullPathName(), c.resolved) << c.path;
    }

    // This guard remembers the folder set above. Locals are destroyed in reverse order, so it puts
    // that folder back first and the outer guard then restores the original one.
    const AudioFolder unset ("");
    FeatureTrack relative;
    relative.audio = "take.wav";
    EXPECT_EQ (featureAudioFile (relative), juce::File());
}

TEST (ConductorEvents, AudioReferencesAreFiniteAndSkipMissingRecordings)
{
    const juce::TemporaryFile take (".wav");
    // TemporaryFile only picks a name, so the file has to be written for the recording to count as
    // present. One letter is enough, which shows that no valid audio is needed for a reference.
    ASSERT_TRUE (take.getFile().replaceWithText ("x"));
    const auto path = take.getFile().getFullPathName();

    struct Case
    {
        const char* name;
        std::function<void (Song&)> change;
        juce::String reference; // "tick|text", empty for none
    };

    // Speed is song tempo over audio tempo: 120 / 80 = 1.5. An unusable audio tempo falls back to
    // the song's. In the name, the separators ; and = are replaced so that the text can still be
    // split. With a bar offset of 4, start bar 3 lies two bars before the rendered part... at tick
    // (3 - 1 - 4) * 1920 = -3840, or 4 seconds at 120 BPM; the event moves to tick 0 and the file
    // position to 4 * 2 = 8 seconds.
    const Case cases[] = {
        {"plain", [] (Song&) {},
         "0|ch=5;file=0.000000;speed=1.00000000;nudge=0.000000;level=100;bpm=120.0000;slot=1;name=;path=$"},
        {"own tempo, start and nudge",
         [] (Song& s)
         {
             s.features[0].audioBpm = 80.0;
             s.features[0].audioStartSec = 0.25;
             s.features[0].nudgeMs = 12.5;
             s.features[0].level = 300;
             s.features[0].startBar = 2;
             s.features[0].name = "a;b=c";
         },
         "1920|ch=5;file=0.250000;speed=1.50000000;nudge=0.012500;level=127;bpm=80.0000;slot=1;name=a,b-c;path=$"},
        {"song tempo 0 and no audio tempo", [] (Song& s) { s.bpm = 0; },
         "0|ch=5;file=0.000000;speed=1.00000000;nudge=0.000000;level=100;bpm=20.0000;slot=1;name=;path=$"},
        {"broken numbers",
         [] (Song& s)
         {
             s.features[0].audioBpm = std::numeric_limits<double>::quiet_NaN();
             s.features[0].audioStartSec = std::numeric_limits<double>::infinity();
             s.features[0].nudgeMs = std::numeric_limits<double>::quiet_NaN();
         },
         "0|ch=5;file=0.000000;speed=1.00000000;nudge=0.000000;level=100;bpm=120.0000;slot=1;name=;path=$"},
        {"start bar before the rendered part",
         [] (Song& s)
         {
             s.barOffset = 4;
             s.features[0].startBar = 3;
             s.features[0].audioBpm = 60.0;
         },
         "0|ch=5;file=8.000000;speed=2.00000000;nudge=0.000000;level=100;bpm=60.0000;slot=1;name=;path=$"},
        {"recorded at 480 BPM", [] (Song& s) { s.features[0].audioBpm = 480.0; },
         "0|ch=5;file=0.000000;speed=0.25000000;nudge=0.000000;level=100;bpm=480.0000;slot=1;name=;path=$"},
        {"recorded at 12 BPM", [] (Song& s) { s.features[0].audioBpm = 12.0; },
         "0|ch=5;file=0.000000;speed=10.00000000;nudge=0.000000;level=100;bpm=12.0000;slot=1;name=;path=$"},
        {"negative audio tempo", [] (Song& s) { s.features[0].audioBpm = -90.0; },
         "0|ch=5;file=0.000000;speed=1.00000000;nudge=0.000000;level=100;bpm=120.0000;slot=1;name=;path=$"},
        {"start bar after the end", [] (Song& s) { s.features[0].startBar = 1000000000; }, ""},
        {"muted", [] (Song& s) { s.features[0].muted = true; }, ""},
        {"missing file", [] (Song& s) { s.features[0].audio += ".gone"; }, ""},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto song = songOf ({section ("A", {"C", "F", "G", "C"})});
        song.features[0].audio = path;
        // The change runs after the path is set, because the missing file case appends to that
        // path.
        c.change (song);

        const auto timeline = makeChordTimeline (song);
        const auto references = audioReferences (timeline, song, 4 * 1920.0);
        juce::StringArray texts;
        for (const auto& r : references)
            texts.add (juce::String (r.tick) + "|" + r.text);

        EXPECT_EQ (texts.joinIntoString ("\n"), c.reference.replace ("$", path));

        for (const auto& r : references)
        {
            juce::StringPairArray pairs;
            // Reading the event back proves that the text survives the trip: nine pairs remain
            // even when the name is empty.
            ASSERT_TRUE (isAudioReferenceEvent (audioReferenceEvent (r.text), pairs));
            EXPECT_EQ (pairs.size(), 9);
            EXPECT_EQ (pairs["path"], path);
        }
    }
}
