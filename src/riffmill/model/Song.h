#pragma once

#include <juce_core/juce_core.h>

/*  The records of a Riffmill song sketch and of the band rendered from it.

    Every record is a plain value: copying one copies everything it holds, nothing is shared and nothing points
    back. The ranges given below are the valid values; the JSON reader (SongJson.h) clamps to them where it
    clamps. Message thread only: the records carry no lock. */

namespace riffmill
{
/** The lane choices of a song or of one section. Each member names a pattern (a built-in id or a user pattern's
    name) or, for the five "...Patch" members, a General MIDI program as decimal text. An empty member follows
    the level above (a section follows the song, the song follows the style); "off" silences the lane. */
struct LanePatterns
{
    juce::String pad;
    juce::String bass;
    juce::String piano;
    juce::String guitar;
    juce::String drums;
    juce::String fill;   ///< the fill the drums use in the section
    juce::String fillIn; ///< a fill played in the bar leading into the section
    juce::String padPatch;
    juce::String bassPatch;
    juce::String pianoPatch;
    juce::String guitarPatch;
    juce::String melody;
    juce::String melodyPatch;

    /** Exchanges all thirteen members with another record's. */
    void swapWith (LanePatterns& other) noexcept;

    /** True when every member is empty. */
    bool isEmpty() const;

    bool operator== (const LanePatterns&) const = default;
};

/** One chord of a section. */
struct Chord
{
    juce::String note = "C";      ///< root note name (ChordNames.h)
    juce::String quality = "maj"; ///< one of the nineteen quality ids (ChordNames.h)
    bool split = false;           ///< the chord takes half a bar
    bool fill = false;            ///< the drums play a fill on this chord
    juce::String fillName;        ///< the fill pattern for that fill; empty = the style's fill
    double barFraction = 0.0;     ///< length in bars when above 0; 0 = half a bar when split, else one bar
    int punch = 0;                ///< 0 none (the pattern plays), 1 hold, 2 shot (cut after 240 ticks), 3 rest
    juce::String bass;            ///< slash bass note name; empty = the root
    juce::String voicing;         ///< voicing name for this chord; empty = the style's
    int inversion = -1;           ///< -1 = none chosen
    juce::String pianoPat;        ///< piano pattern for this chord only; empty = the section's
    juce::String guitarPat;       ///< guitar pattern for this chord only
    juce::String drumsPat;        ///< drum pattern for this chord only

    /** The chord's length in bars: barFraction when above 0, else 0.5 for a split chord, else 1. */
    double lengthInBars() const;

    bool operator== (const Chord&) const = default;
};

/** One note of a section's melody. */
struct MelodyNote
{
    int start = 0;  ///< start step in sixteenths from the section's start, at least 0
    int pitch = 0;  ///< semitones from the key root in the octave starting at MIDI note 72, -48..48
    int length = 1; ///< length in sixteenth steps, at least 1

    bool operator== (const MelodyNote&) const = default;
};

/** One section of a song, played `repeats` times. */
struct Section
{
    juce::String id;                  ///< the section's name; a section read from JSON without one gets "Section"
    juce::Array<Chord> chords;        ///< the chords in order
    int repeats = 1;                  ///< times played, at least 1
    bool muted = false;               ///< left out of the rendered song
    int bars = 4;                     ///< length when the section has no chords (or they add up to nothing); not stored
    int bpm = -1;                     ///< own tempo; below 1 follows the song
    int beatsPerBar = -1;             ///< own bar length in quarter notes; below 1 follows the song
    int compound = -1;                ///< -1 follows the song, 0 no, 1 yes; -1 whenever beatsPerBar follows the song
    int cutTime = -1;                 ///< -1 follows the song, 0 no, 1 yes; -1 whenever beatsPerBar follows the song
    juce::String lyrics;              ///< the section's lyric lines
    LanePatterns lanePatterns;        ///< the section's own lane choices
    juce::Array<MelodyNote> melNotes; ///< the section's melody
    int melTake = 0;                  ///< the melody maker's take that wrote melNotes; 0 = none
    juce::String melSig;              ///< the melody signature of the chords the melody was written over

    /** The bars of one pass: the sum of the chords' lengths, or `bars` (at least 1) when there are no chords or
        they sum to nothing. */
    double barsPerRepeat() const;

    /** The section's whole length in bars: barsPerRepeat() times repeats (at least 1). */
    double lengthInBars() const;

    bool operator== (const Section&) const = default;
};

/** A MIDI part or an audio recording that plays straight through the song from a start bar. */
struct FeatureTrack
{
    juce::MemoryBlock midi; ///< a standard MIDI file's bytes; a track with MIDI data has no audio path
    juce::String audio;     ///< audio path, absolute or relative to the feature-audio folder
    juce::String name;
    int patch = 0;   ///< General MIDI program of the MIDI part, 0..127
    int level = 100; ///< 0..127
    bool muted = false;
    bool followKey = false;     ///< transpose the MIDI part from baseKey to the song's key
    juce::String baseKey;       ///< key the part was recorded in
    int startBar = 1;           ///< song bar the part begins on, at least 1
    bool keepPlace = false;     ///< bar fromBar of the file lands on startBar, moved later by leadBeats
    int fromBar = 1;            ///< with keepPlace: the file's bar that lands on startBar, at least 1
    double leadBeats = 0.0;     ///< with keepPlace: beats by which the part is moved later
    double audioBpm = 0.0;      ///< tempo the recording was made at; 0 = not set
    double audioStartSec = 0.0; ///< where the start bar's downbeat falls in the recording, at least 0
    double nudgeMs = 0.0;       ///< fine timing of the audio; positive plays later

    /** True when the track holds MIDI data or an audio path. */
    bool isUsed() const { return midi.getSize() > 0 || audio.isNotEmpty(); }

    bool operator== (const FeatureTrack&) const = default;
};

/** A short MIDI phrase that loops and is re-rooted to each chord at chosen bars. */
struct PatternBlock
{
    juce::MemoryBlock midi; ///< the phrase as a standard MIDI file; no data = an empty slot
    juce::String name;
    juce::String refNote = "C";      ///< root of the chord the phrase was written over
    juce::String refQuality = "maj"; ///< quality id of that chord
    int lengthBars = 1;              ///< loop length in bars, at least 1
    int patch = 25;                  ///< General MIDI program
    int level = 100;
    bool muted = false;
    int followMode = 1;      ///< 1 = re-rooted notes snap to the song's scale, 0 = no snapping
    juce::Array<int> atBars; ///< song bars (from 1) where the phrase plays once; empty = loops throughout

    bool operator== (const PatternBlock&) const = default;
};

/** One lane's row of the band mix. */
struct LaneMix
{
    int lowCut = 0; ///< 0..300, 0 = off
    int lows = 0;   ///< -12..12
    int mids = 0;   ///< -12..12
    int highs = 0;  ///< -12..12
    int comp = 0;   ///< 0..100
    int reverb = 0; ///< 0..100

    bool operator== (const LaneMix&) const = default;
};

/** The band's whole mix. */
struct BandMix
{
    enum Lane
    {
        padLane = 0,
        bassLane,
        pianoLane,
        guitarLane,
        melodyLane,
        drumsLane,
        numLanes
    };

    LaneMix lanes[numLanes]; ///< pad, bass, piano, guitar, melody, drums (melody before drums)
    bool duckBass = false;   ///< the bass ducks under the kick (band player only, not sent to the project)
    int reverbType = 0;      ///< the shared reverb: 0 room, 1 hall, 2 plate, 3 spring
    int reverbSize = 45;     ///< 0..100
    bool sendMix = true;     ///< a send to the project brings each lane's effects; false sends dry

    /** True when every lane value is 0, duckBass is off, reverbType is 0, reverbSize is 45 and sendMix is on. */
    bool isDefault() const;

    bool operator== (const BandMix&) const = default;
};

/** The Riffmill song sketch: the one document of the sketching workbench. */
struct Song
{
    static constexpr int numFeatureTracks = 4;
    static constexpr int numPatternBlockSlots = 4;

    juce::Array<Section> sections; ///< in playing order
    int barOffset = 0;             ///< bars of the whole song before the part being rendered; 0 when edited
    juce::String key = "C";        ///< key root as a note name
    juce::String mode = "major";   ///< "major" or "minor"
    int bpm = 100;                 ///< tempo; not clamped when read
    int beatsPerBar = 4;           ///< bar length in quarter notes, 2..7 (6/8 is 3 + compound, 12/8 is 6 + compound)
    bool compound = false;         ///< the bar is felt in dotted-quarter beats
    bool cutTime = false;          ///< 2/2; only ever true with beatsPerBar 4 and compound false
    double swing = -1.0;           ///< 0 straight towards 1; -1 = the style's own swing
    int looseness = 50;            ///< 0..100
    int dynamics = 50;             ///< 0..100
    int player = 0;                ///< 0 steady, 1 natural
    juce::String genre = "pop";
    int variation = 0;             ///< index of the chosen variation of the genre
    LanePatterns songLanePatterns; ///< song-wide lane choices
    bool mutePad = false, muteBass = false, mutePiano = false, muteGuitar = false, muteDrums = false,
         muteMelody = false;
    bool arranger = false; ///< full voicings
    int patchPad = 48;     ///< General MIDI programs of the lanes, 0..127
    int patchBass = 33;
    int patchPiano = 0;
    int patchGuitar = 25;
    int patchMelody = 73;
    bool soloPad = false, soloBass = false, soloPiano = false, soloGuitar = false, soloDrums = false;
    int lvlPad = 100, lvlBass = 100, lvlPiano = 100, lvlGuitar = 100, lvlDrums = 100; ///< 0..127, not clamped
    bool soloMelody = false;
    int lvlMelody = 100;
    bool addEnding = false;    ///< with an empty endingStyle: end with the "hold" ending
    juce::String endingStyle;  ///< the ending after the last section; empty = none (but see addEnding)
    bool endingChosen = false; ///< the user picked the ending; applying a style keeps it
    FeatureTrack features[numFeatureTracks];
    juce::Array<PatternBlock> patternBlocks; ///< a song read from JSON holds exactly four slots
    juce::String chart;                      ///< the song chart text last imported
    int melStyle = 0;                        ///< melody maker style, 0..2
    int melBusy = 1;                         ///< 0..2
    int melRange = 1;                        ///< 0..2
    int melTake = 1;                         ///< at least 1
    int capo = 0;                            ///< frets, 0..7; chords are shapes sounding capo semitones higher
    int capoShift = 0; ///< semitones the render preparation moved from capo into its copy; never stored
    BandMix bandMix;

    /** True when any feature track holds MIDI data or an audio path. */
    bool hasFeatureTracks() const;

    /** Whether the band plays an ending: the endingWord is neither empty nor "none" (isNoEnding). */
    bool hasEnding() const;

    bool operator== (const Song&) const = default;
};

/** The song's ending word: its endingStyle trimmed, or "hold" when that is empty and addEnding is set. */
juce::String endingWord (const Song& song);

/** True when an ending word means no ending: it is empty or "none" in any case. The renderer and the players
    decide with this one rule. */
bool isNoEnding (const juce::String& word);

/** One chord of a rendered band, placed in time. */
struct TimedChord
{
    juce::String label;     ///< the chord's name, with "/" and the slash bass when there is one
    double startBeat = 0.0; ///< beats from the song's start
    double lengthBeats = 0.0;

    bool operator== (const TimedChord&) const = default;
};

/** Where a run of one section name begins in a rendered band. */
struct SectionMark
{
    juce::String id; ///< the section's name
    double startBeat = 0.0;

    bool operator== (const SectionMark&) const = default;
};

/** A rendered band. */
struct Bed
{
    juce::MemoryBlock midiData;            ///< a type-1 standard MIDI file
    juce::Array<TimedChord> chords;        ///< the song's chords in time
    juce::Array<SectionMark> sectionMarks; ///< one mark where each run of a section name begins
    juce::StringArray trackNames;          ///< names of the generated tracks
    int trackCount = 0;
    int chordCount = 0; ///< the chord count the summary reports
    double lengthBars = 0.0;
    juce::String summary;    ///< one line describing the render for the user
    juce::String key = "C";  ///< the song's key root
    bool minor = false;      ///< the song's mode is minor
    bool oneSection = false; ///< holds only the selected section, for a send of that section

    bool operator== (const Bed&) const = default;
};
} // namespace riffmill
