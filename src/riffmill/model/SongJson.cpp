/*
 * Converts a Song to a tree of JSON values and back, and turns JSON text into such a tree. Text
 * goes through parseSongJsonText, which limits its nesting and repairs escaped characters, and the
 * result goes to songFromVar; songToVar builds the tree for the other direction. Each record has a
 * writing and a reading helper that must agree on key names and on the default an absent key
 * stands for, since the writers leave out many values that say nothing. The lane tables serve both
 * directions. MIDI bytes travel as base64 text, and their size is checked on the way in.
 */
#include "riffmill/model/SongJson.h"

#include "riffmill/model/JsonNesting.h"
#include "riffmill/model/JsonReading.h"
#include "riffmill/model/SongPatternLookups.h"

#include <cmath>
#include <string>
#include <limits>

namespace riffmill
{
namespace
{
using ObjectReader = JsonObjectReader;

ObjectReader readerFor (const juce::var& element)
{
    return jsonObjectReaderFor (element);
}

//==============================================================================
// The lane choices: the song carries six of them, a section all thirteen, in the records' order.

struct LaneKey
{
    // The writer and the reader both skip a row without this key when they handle the song-wide
    // choices.
    const char* songKey; // nullptr: not part of the song-wide form
    const char* sectionKey;
    // Applied as record.*lane.member, so one loop reaches each member of a song's or a section's
    // record.
    juce::String LanePatterns::*member;
};

// Both directions walk this table, so a new lane choice needs a row here to be stored at all.
// Changing a key makes sketches stored under the old one lose that choice when they are read.
const LaneKey laneKeys[] = {
    {"ovSongPad", "ovPad", &LanePatterns::pad},
    {"ovSongBass", "ovBass", &LanePatterns::bass},
    {"ovSongPiano", "ovPiano", &LanePatterns::piano},
    {"ovSongGuitar", "ovGuitar", &LanePatterns::guitar},
    {"ovSongDrums", "ovDrums", &LanePatterns::drums},
    {nullptr, "ovFill", &LanePatterns::fill},
    {nullptr, "ovFillIn", &LanePatterns::fillIn},
    {nullptr, "ovPadPatch", &LanePatterns::padPatch},
    {nullptr, "ovBassPatch", &LanePatterns::bassPatch},
    {nullptr, "ovPianoPatch", &LanePatterns::pianoPatch},
    {nullptr, "ovGuitarPatch", &LanePatterns::guitarPatch},
    {"ovSongMelody", "ovMelody", &LanePatterns::melody},
    {nullptr, "ovMelodyPatch", &LanePatterns::melodyPatch},
};

// The bounds apply when a mix is read; bandMixToVar writes the values as they stand.
struct LaneMixKey
{
    const char* key;
    int LaneMix::*member;
    int lowest, highest;
};

const LaneMixKey laneMixKeys[] = {
    {"lowCut", &LaneMix::lowCut, 0, 300}, {"lows", &LaneMix::lows, -12, 12}, {"mids", &LaneMix::mids, -12, 12},
    {"highs", &LaneMix::highs, -12, 12},  {"comp", &LaneMix::comp, 0, 100},  {"reverb", &LaneMix::reverb, 0, 100},
};

// Bounds the reader puts on what a broken or hostile sketch can ask the band to play.
constexpr int minBpm = 20, maxBpm = 400;
// Applies to the repeats of one section; the reader's lower bound is 1.
constexpr int maxRepeats = 64;

//==============================================================================
juce::String melodyNotesToText (const juce::Array<MelodyNote>& notes)
{
    // Each note becomes start, pitch and length with commas between, and notes are joined by
    // semicolons: the notes (0, 4, 2) and (4, 7, 4) give "0,4,2;4,7,4". No notes give an empty
    // text.
    juce::StringArray pieces;

    for (const auto& note : notes)
        pieces.add (juce::String (note.start) + "," + juce::String (note.pitch) + "," + juce::String (note.length));

    return pieces.joinIntoString (";");
}

juce::Array<MelodyNote> melodyNotesFromText (const juce::String& text)
{
    juce::Array<MelodyNote> notes;

    for (const auto& piece : juce::StringArray::fromTokens (text, ";", ""))
    {
        const auto fields = juce::StringArray::fromTokens (piece, ",", "");

        // A piece without exactly three fields is dropped by itself; the notes around it are still
        // read.
        if (fields.size() != 3)
            continue;

        MelodyNote note;
        // Out-of-range numbers are moved to the nearest valid value instead of losing the note: a
        // start of -3, a pitch of 60 and a length of 0 become 0, 48 and 1.
        note.start = juce::jmax (0, parseLeadingInt (fields[0].getCharPointer()));
        note.pitch = juce::jlimit (-48, 48, parseLeadingInt (fields[1].getCharPointer()));
        note.length = juce::jmax (1, parseLeadingInt (fields[2].getCharPointer()));
        notes.add (note);
    }

    return notes;
}

juce::String barsToText (const juce::Array<int>& bars)
{
    juce::StringArray pieces;

    for (auto bar : bars)
        pieces.add (juce::String (bar));

    return pieces.joinIntoString (",");
}

juce::Array<int> barsFromText (const juce::String& text)
{
    juce::Array<int> bars;

    // Bars count from 1, so a piece that gives 0 or less is left out. The order and any repeated
    // bars stay as written. An empty result has its own meaning in a PatternBlock: the phrase
    // loops throughout.
    for (const auto& piece : juce::StringArray::fromTokens (text, ",", ""))
        if (const auto bar = parseLeadingInt (piece.getCharPointer()); bar > 0)
            bars.add (bar);

    return bars;
}

//==============================================================================
// Writing

juce::var chordToVar (const Chord& chord)
{
    auto* object = new juce::DynamicObject();
    // The var takes a counted reference to the new object at once, so the object is freed with the
    // last var that holds it. The raw pointer is used just to fill it in while result keeps it
    // alive.
    juce::var result (object);

    object->setProperty ("note", chord.note);
    object->setProperty ("quality", chord.quality);
    object->setProperty ("split", chord.split);
    object->setProperty ("fill", chord.fill);

    // From here on a field is written when it departs from its default. chordFromVar supplies the
    // same defaults for absent keys, so the two functions have to change together.
    if (chord.fillName.isNotEmpty())
        object->setProperty ("fillName", chord.fillName);
    // Zero and negative lengths both mean that split decides, so neither is stored.
    if (chord.barFraction > 0.0)
        object->setProperty ("barFraction", chord.barFraction);
    if (chord.punch != 0)
        object->setProperty ("punch", chord.punch);
    if (chord.bass.isNotEmpty())
        object->setProperty ("bass", chord.bass);
    if (chord.voicing.isNotEmpty())
        object->setProperty ("voicing", chord.voicing);
    if (chord.inversion >= 0)
        object->setProperty ("inversion", chord.inversion);
    if (chord.pianoPat.isNotEmpty())
        object->setProperty ("pianoPat", chord.pianoPat);
    if (chord.guitarPat.isNotEmpty())
        object->setProperty ("guitarPat", chord.guitarPat);
    if (chord.drumsPat.isNotEmpty())
        object->setProperty ("drumsPat", chord.drumsPat);

    return result;
}

juce::var sectionToVar (const Section& section)
{
    auto* object = new juce::DynamicObject();
    juce::var result (object);

    object->setProperty ("id", section.id);
    object->setProperty ("repeats", section.repeats);
    object->setProperty ("muted", section.muted);
    object->setProperty ("lyrics", section.lyrics);

    // A tempo below 1 follows the song and is expressed by the missing key, which reads back as
    // -1.
    if (section.bpm > 0)
        object->setProperty ("bpm", section.bpm);

    // The compound and cut-time choices belong to a bar length of the section's own. Without one
    // they are not written, and sectionFromVar does not look for them either.
    if (section.beatsPerBar > 0)
    {
        object->setProperty ("beatsPerBar", section.beatsPerBar);

        if (section.compound >= 0)
            object->setProperty ("compound", section.compound);
        if (section.cutTime >= 0)
            object->setProperty ("cutTime", section.cutTime);
    }

    // An empty choice follows the song and gets no key; "off" is text like any other and is
    // stored, so a silenced lane stays silenced.
    for (const auto& lane : laneKeys)
        if (const auto& text = section.lanePatterns.*lane.member; text.isNotEmpty())
            object->setProperty (lane.sectionKey, text);

    // The signature describes the chords these notes were written over, so it is stored together
    // with them. The take number below is stored independently of the notes.
    if (!section.melNotes.isEmpty())
    {
        object->setProperty ("melNotes", melodyNotesToText (section.melNotes));
        object->setProperty ("melSig", section.melSig);
    }

    if (section.melTake > 0)
        object->setProperty ("melTake", section.melTake);

    juce::Array<juce::var> chords;
    for (const auto& chord : section.chords)
        chords.add (chordToVar (chord));

    // Written even when empty. The bars field has no key, so a section without chords reads back
    // with the record's default of 4 bars.
    object->setProperty ("chords", chords);
    return result;
}

juce::var featureToVar (const FeatureTrack& track)
{
    auto* object = new juce::DynamicObject();
    juce::var result (object);

    // The MIDI bytes and the audio path have separate keys; when usable MIDI is present,
    // readFeatureTrack ignores the path.
    if (track.midi.getSize() > 0)
        object->setProperty ("midi", midiToBase64 (track.midi));
    if (track.audio.isNotEmpty())
        object->setProperty ("audio", track.audio);

    object->setProperty ("name", track.name);
    object->setProperty ("patch", track.patch);
    object->setProperty ("level", track.level);
    object->setProperty ("muted", track.muted);
    object->setProperty ("followKey", track.followKey);
    object->setProperty ("baseKey", track.baseKey);
    object->setProperty ("startBar", track.startBar);

    // The file bar and the lead have a meaning just while keepPlace is on. When it is off they are
    // not stored and read back as 1 and 0.
    if (track.keepPlace)
    {
        object->setProperty ("keepPlace", true);
        object->setProperty ("fromBar", track.fromBar);
        object->setProperty ("leadBeats", track.leadBeats);
    }

    // These three values place a recording in time, so a track without an audio path does not
    // carry them.
    if (track.audio.isNotEmpty())
    {
        object->setProperty ("audioBpm", track.audioBpm);
        object->setProperty ("audioStartSec", track.audioStartSec);
        object->setProperty ("nudgeMs", track.nudgeMs);
    }

    return result;
}

juce::var patternBlockToVar (const PatternBlock& block, int slot)
{
    auto* object = new juce::DynamicObject();
    juce::var result (object);

    // The slot number has to be stored because songToVar leaves out empty slots. A phrase in slot
    // 2 with nothing in slots 0 and 1 is the first element of the array, yet returns to slot 2.
    object->setProperty ("slot", slot);
    object->setProperty ("midi", midiToBase64 (block.midi));
    object->setProperty ("name", block.name);
    object->setProperty ("refNote", block.refNote);
    object->setProperty ("refQuality", block.refQuality);
    object->setProperty ("lengthBars", block.lengthBars);
    object->setProperty ("patch", block.patch);
    object->setProperty ("level", block.level);
    object->setProperty ("muted", block.muted);
    object->setProperty ("followMode", block.followMode);
    object->setProperty ("atBars", barsToText (block.atBars));
    return result;
}

juce::var bandMixToVar (const BandMix& mix)
{
    auto* object = new juce::DynamicObject();
    juce::var result (object);

    juce::Array<juce::var> lanes;

    // The rows carry no lane name; their position is the lane, in the order of BandMix::Lane.
    // Reordering that enum would give stored mixes to the wrong lanes.
    for (const auto& lane : mix.lanes)
    {
        auto* row = new juce::DynamicObject();
        // The row can be added before it is filled because the var in the array refers to the same
        // object that the loop below writes to.
        lanes.add (juce::var (row));

        for (const auto& key : laneMixKeys)
            row->setProperty (key.key, lane.*key.member);
    }

    object->setProperty ("lanes", lanes);
    object->setProperty ("duckBass", mix.duckBass);
    object->setProperty ("reverbType", mix.reverbType);
    object->setProperty ("reverbSize", mix.reverbSize);
    object->setProperty ("sendMix", mix.sendMix);
    return result;
}

//==============================================================================
// Reading

Chord chordFromVar (const juce::var& element)
{
    const auto in = readerFor (element);
    Chord chord;

    chord.note = in.getText ("note", "C");
    chord.quality = in.getText ("quality", "maj");
    chord.split = in.getBool ("split", false);
    chord.fill = in.getBool ("fill", false);
    chord.fillName = in.getText ("fillName");
    chord.barFraction = in.getDouble ("barFraction", 0.0);
    chord.punch = in.getInt ("punch", 0, 0, 3);
    chord.bass = in.getText ("bass");
    chord.voicing = in.getText ("voicing");
    chord.inversion = in.getInt ("inversion", -1);
    chord.pianoPat = in.getText ("pianoPat");
    chord.guitarPat = in.getText ("guitarPat");
    chord.drumsPat = in.getText ("drumsPat");
    return chord;
}

Section sectionFromVar (const juce::var& element)
{
    const auto in = readerFor (element);
    Section section;

    section.id = in.getText ("id", "Section");
    section.repeats = in.getInt ("repeats", 1, 1, maxRepeats);
    section.muted = in.getBool ("muted", false);
    section.lyrics = in.getText ("lyrics");

    // Below 1 the section follows the song's tempo; a tempo of its own is kept playable.
    section.bpm = in.getInt ("bpm", -1);
    if (section.bpm >= 1)
        section.bpm = juce::jlimit (minBpm, maxBpm, section.bpm);

    section.beatsPerBar = in.getInt ("beatsPerBar", -1);

    // Keeps the rule that both values stay -1 while the bar length follows the song: a stored
    // "compound" without a usable "beatsPerBar" is ignored.
    if (section.beatsPerBar >= 1)
    {
        section.compound = in.getInt ("compound", -1);
        section.cutTime = in.getInt ("cutTime", -1);
    }

    for (const auto& lane : laneKeys)
        section.lanePatterns.*lane.member = in.getText (lane.sectionKey);

    section.melNotes = melodyNotesFromText (in.getText ("melNotes"));
    section.melTake = in.getInt ("melTake", 0);
    section.melSig = in.getText ("melSig");

    // A section without a chord array stays empty and takes its length from bars.
    if (const auto* chords = in.getArray ("chords"))
        for (const auto& chord : *chords)
            section.chords.add (chordFromVar (chord));

    return section;
}

void readFeatureTrack (const ObjectReader& in, FeatureTrack& track)
{
    // The result decides whether the audio path is read, which keeps a track from holding both. If
    // the MIDI text is missing or refused, the path is used instead.
    const bool broughtMidi = midiFromBase64 (in.get ("midi"), track.midi);

    track.audio = broughtMidi ? juce::String() : in.getText ("audio");
    track.name = in.getText ("name");
    track.patch = in.getInt ("patch", 0, 0, 127);
    track.level = in.getInt ("level", 100, 0, 127);
    track.muted = in.getBool ("muted", false);
    track.followKey = in.getBool ("followKey", false);
    track.baseKey = in.getText ("baseKey");
    track.startBar = in.getIntAtLeast ("startBar", 1, 1);
    track.keepPlace = in.getBool ("keepPlace", false);
    track.fromBar = in.getIntAtLeast ("fromBar", 1, 1);
    track.leadBeats = in.getDouble ("leadBeats", 0.0);
    track.audioBpm = in.getDouble ("audioBpm", 0.0);
    track.audioStartSec = juce::jmax (0.0, in.getDouble ("audioStartSec", 0.0));
    track.nudgeMs = in.getDouble ("nudgeMs", 0.0);
}

void readLegacyFeatureTrack (const ObjectReader& in, FeatureTrack& track)
{
    // The result can be ignored: a refused text leaves the block untouched, and songFromVar has
    // just reset the track. Fields without a key in this single-track form, such as the audio path
    // and keepPlace, keep the defaults from that reset.
    midiFromBase64 (in.get ("freeLaneMidi"), track.midi);
    track.name = in.getText ("freeLaneName");
    track.patch = in.getInt ("freeLanePatch", 0, 0, 127);
    track.level = in.getInt ("freeLaneLevel", 100, 0, 127);
    track.muted = in.getBool ("freeLaneMuted", false);
    track.followKey = in.getBool ("freeLaneFollowKey", false);
    track.baseKey = in.getText ("freeLaneBaseKey");
    track.startBar = in.getIntAtLeast ("freeLaneStartBar", 1, 1);
}

// The array must already hold its slots, because phrases replace existing elements and are never
// appended. When two elements name the same slot, the later usable one wins.
void readPatternBlocks (const juce::Array<juce::var>& elements, juce::Array<PatternBlock>& blocks)
{
    for (const auto& element : elements)
    {
        const auto in = readerFor (element);
        const auto slot = in.getInt ("slot", -1);

        // A missing slot number arrives as -1 and is rejected here together with numbers past the
        // last slot.
        if (!juce::isPositiveAndBelow (slot, blocks.size()))
            continue;

        PatternBlock block;

        // The second test also drops a text that decodes to no bytes, since a block without data
        // means an empty slot. In either case the slot keeps what it held.
        if (!midiFromBase64 (in.get ("midi"), block.midi) || block.midi.isEmpty())
            continue;

        block.name = in.getText ("name");
        block.refNote = in.getText ("refNote", "C");
        block.refQuality = in.getText ("refQuality", "maj");
        block.lengthBars = in.getIntAtLeast ("lengthBars", 1, 1);
        block.patch = in.getInt ("patch", 25);
        block.level = in.getInt ("level", 100);
        block.muted = in.getBool ("muted", false);
        block.followMode = in.getInt ("followMode", 1);
        block.atBars = barsFromText (in.getText ("atBars"));
        blocks.set (slot, std::move (block));
    }
}

BandMix bandMixFromObject (const ObjectReader& in)
{
    BandMix mix;

    if (const auto* lanes = in.getArray ("lanes"))
    {
        // Rows beyond the sixth are ignored, and lanes without a row keep the zeros of a fresh
        // BandMix.
        for (int i = 0; i < juce::jmin ((int)BandMix::numLanes, lanes->size()); ++i)
        {
            const auto row = readerFor (lanes->getReference (i));

            for (const auto& key : laneMixKeys)
                mix.lanes[i].*key.member = row.getInt (key.key, 0, key.lowest, key.highest);
        }
    }

    mix.duckBass = in.getBool ("duckBass", false);
    mix.reverbType = in.getInt ("reverbType", 0, 0, 3);
    mix.reverbSize = in.getInt ("reverbSize", 45, 0, 100);
    mix.sendMix = in.getBool ("sendMix", true);
    return mix;
}

/** A song-wide melody choice that names a user drum groove (an older panel stored those there) and no melody
    pattern is dropped, so the melody lane follows the style. */
juce::String repairedSongMelody (const juce::String& name)
{
    // The word "off" silences the lane and is not a pattern name, so it must not reach the lookups
    // below.
    if (name.isEmpty() || name == "off")
        return name;

    // Both tests are needed. A name shared by a melody pattern and a drum groove is kept as the
    // melody, and a name that neither lookup knows is kept as well.
    if (!isMelodyPatternName (name) && isUserDrumPatternName (name))
        return {};

    return name;
}

int hexValue (juce::juce_wchar c)
{
    return juce::CharacterFunctions::getHexDigitValue (c);
}

/** The code unit of a "\\uXXXX" escape starting at p (which points at the backslash), or -1. */
int escapedCodeUnit (juce::String::CharPointerType p)
{
    // At the end of the text the first test already fails, so the character after the terminator
    // is not read.
    if (*p != '\\' || *(p + 1) != 'u')
        return -1;

    int value = 0;

    // Reads four hex digits and gives up at the first other character, the terminator included, so
    // a cut-off escape gives -1 without reading past the end. The digits d83c build up as 13, 216,
    // 3459 and 55356, which is 0xd83c.
    for (int i = 2; i < 6; ++i)
    {
        const auto digit = hexValue (*(p + i));

        if (digit < 0)
            return -1;

        value = value * 16 + digit;
    }

    return value;
}

/** The framework's JSON parser turns each half of an escaped surrogate pair ("\\ud83c\\udfb8", as every
    standard writer, the framework's own included, writes characters beyond the first 65536) into a character of
    its own, which corrupts the text. Such pairs are replaced here by the character they stand for. */
juce::String joinEscapedSurrogatePairs (const juce::String& text)
{
    // Most texts hold no such escape and skip the copy altogether.
    if (!text.contains ("\\u"))
        return text;

    std::u32string joined;
    // Joining turns twelve characters into one and nothing grows, so the length of the input is
    // enough.
    joined.reserve ((size_t)text.length());
    bool inString = false, changed = false;

    for (auto p = text.getCharPointer(); !p.isEmpty();)
    {
        const auto c = *p;

        if (!inString)
        {
            // The opening quote is only noted here; it is copied by the common lines at the end of
            // the loop, as is the closing one.
            inString = c == '"';
        }
        else if (c == '"')
        {
            inString = false;
        }
        else if (c == '\\')
        {
            const auto high = escapedCodeUnit (p);

            if (high >= 0xd800 && high <= 0xdbff)
            {
                // The first escape was complete, so p + 6 is at worst the terminator, for which
                // the helper returns -1. A high half without a low half after it falls through and
                // is copied unchanged.
                const auto low = escapedCodeUnit (p + 6);

                if (low >= 0xdc00 && low <= 0xdfff)
                {
                    // Each half carries ten bits. For d83c and dfb8 that is 65536 + (60 << 10) +
                    // 952 = 127928, or 0x1f3b8, the guitar character.
                    joined += (char32_t)(0x10000 + ((high - 0xd800) << 10) + (low - 0xdc00));
                    // Steps over both escapes, six characters each.
                    p += 12;
                    changed = true;
                    continue;
                }
            }

            // Any other escape is copied whole, so an escaped backslash or quote is never taken for more.
            joined += (char32_t)c;
            ++p;

            // A text that ends in a lone backslash stops here, before the character after it would
            // be read.
            if (p.isEmpty())
                break;

            joined += (char32_t)*p;
            ++p;
            continue;
        }

        joined += (char32_t)c;
        ++p;
    }

    if (!changed)
        return text;

    // CharPointer_UTF32 finds the end of the text by its terminating zero, which c_str() provides.
    return juce::String (
        juce::CharPointer_UTF32 (reinterpret_cast<const juce::CharPointer_UTF32::CharType*> (joined.c_str())));
}
} // namespace

//==============================================================================
juce::String midiToBase64 (const juce::MemoryBlock& block)
{
    // This is standard base64. MemoryBlock::toBase64Encoding writes a different format of JUCE's
    // own, which midiFromBase64 could not decode.
    return juce::Base64::toBase64 (block.getData(), block.getSize());
}

bool midiFromBase64 (const juce::var& value, juce::MemoryBlock& block)
{
    // An array or an object in place of the text is refused before it is turned into a string.
    if (!isJsonScalar (value))
        return false;

    const auto text = value.toString();

    if (text.isEmpty())
        return false;

    // Four characters carry three bytes; refuse an over-long text before decoding any of it.
    if ((size_t)text.length() > (maxSongMidiBytes + 2) / 3 * 4)
        return false;

    juce::MemoryOutputStream decoded;

    // The length test above rounds up to whole groups of four, so the decoded size needs its own
    // test. With a limit of 10 bytes it would let 16 characters through, and those can carry 12
    // bytes.
    if (!juce::Base64::convertFromBase64 (decoded, text) || decoded.getDataSize() > maxSongMidiBytes)
        return false;

    // The block is assigned after the last test, so a false result leaves the caller's bytes as
    // they were.
    block = decoded.getMemoryBlock();
    return true;
}

juce::var parseSongJsonText (const juce::String& text)
{
    // Has to come before the parse: the framework's parser calls itself for each nested level, so
    // very deep text would use up the stack.
    if (jsonNestingDepth (text, maxSongJsonDepth) > maxSongJsonDepth)
        return {};

    juce::var result;

    // A failed parse gives a void var, just as text nested too deeply does, and songFromVar
    // answers that with false.
    if (juce::JSON::parse (joinEscapedSurrogatePairs (text), result).failed())
        return {};

    return result;
}

juce::var songToVar (const Song& song)
{
    auto* object = new juce::DynamicObject();
    juce::var result (object);

    object->setProperty ("key", song.key);
    object->setProperty ("mode", song.mode);
    object->setProperty ("bpm", song.bpm);
    object->setProperty ("beatsPerBar", song.beatsPerBar);
    object->setProperty ("compound", song.compound);

    if (song.cutTime)
        object->setProperty ("cutTime", true);

    object->setProperty ("swing", song.swing);

    // The numbers in these conditions must equal the defaults in songFromVar. If one side changed
    // alone, a song holding the omitted value would read back with another one.
    if (song.looseness != 50)
        object->setProperty ("looseness", song.looseness);
    if (song.player != 0)
        object->setProperty ("player", song.player);
    if (song.dynamics != 50)
        object->setProperty ("dynamics", song.dynamics);

    object->setProperty ("genre", song.genre);
    object->setProperty ("variation", song.variation);
    object->setProperty ("arranger", song.arranger);
    object->setProperty ("addEnding", song.addEnding);

    if (song.endingStyle.isNotEmpty())
        object->setProperty ("endingStyle", song.endingStyle);
    if (song.endingChosen)
        object->setProperty ("endingChosen", true);

    object->setProperty ("patchPad", song.patchPad);
    object->setProperty ("patchBass", song.patchBass);
    object->setProperty ("patchPiano", song.patchPiano);
    object->setProperty ("patchGuitar", song.patchGuitar);
    object->setProperty ("patchMelody", song.patchMelody);

    object->setProperty ("soloPad", song.soloPad);
    object->setProperty ("soloBass", song.soloBass);
    object->setProperty ("soloPiano", song.soloPiano);
    object->setProperty ("soloGuitar", song.soloGuitar);
    object->setProperty ("soloDrums", song.soloDrums);
    object->setProperty ("soloMelody", song.soloMelody);

    object->setProperty ("lvlPad", song.lvlPad);
    object->setProperty ("lvlBass", song.lvlBass);
    object->setProperty ("lvlPiano", song.lvlPiano);
    object->setProperty ("lvlGuitar", song.lvlGuitar);
    object->setProperty ("lvlDrums", song.lvlDrums);
    object->setProperty ("lvlMelody", song.lvlMelody);

    object->setProperty ("mutePad", song.mutePad);
    object->setProperty ("muteBass", song.muteBass);
    object->setProperty ("mutePiano", song.mutePiano);
    object->setProperty ("muteGuitar", song.muteGuitar);
    object->setProperty ("muteDrums", song.muteDrums);
    object->setProperty ("muteMelody", song.muteMelody);

    // Unlike a section's choices, the six song-wide ones are written even when empty.
    for (const auto& lane : laneKeys)
        if (lane.songKey != nullptr)
            object->setProperty (lane.songKey, song.songLanePatterns.*lane.member);

    if (song.hasFeatureTracks())
    {
        juce::Array<juce::var> features;
        // Once one track is used, the empty ones are written too, because the reader assigns
        // tracks by position. With just the third in use, the first two elements hold its place.
        for (const auto& track : song.features)
            features.add (featureToVar (track));

        object->setProperty ("features", features);

        // Older readers know only the single feature track of these keys.
        if (const auto& first = song.features[0]; first.midi.getSize() > 0)
        {
            object->setProperty ("freeLaneMidi", midiToBase64 (first.midi));
            object->setProperty ("freeLaneName", first.name);
            object->setProperty ("freeLanePatch", first.patch);
            object->setProperty ("freeLaneLevel", first.level);
            object->setProperty ("freeLaneMuted", first.muted);
            object->setProperty ("freeLaneFollowKey", first.followKey);
            object->setProperty ("freeLaneBaseKey", first.baseKey);
            object->setProperty ("freeLaneStartBar", first.startBar);
        }
    }

    juce::Array<juce::var> blocks;
    for (int i = 0; i < song.patternBlocks.size(); ++i)
        if (song.patternBlocks.getReference (i).midi.getSize() > 0)
            blocks.add (patternBlockToVar (song.patternBlocks.getReference (i), i));

    if (!blocks.isEmpty())
        object->setProperty ("patternBlocks", blocks);

    if (song.chart.isNotEmpty())
        object->setProperty ("chart", song.chart);

    object->setProperty ("melStyle", song.melStyle);
    object->setProperty ("melBusy", song.melBusy);
    object->setProperty ("melRange", song.melRange);
    object->setProperty ("melTake", song.melTake);

    if (song.capo > 0)
        object->setProperty ("capo", song.capo);

    // songFromVar starts from a fresh BandMix, so a missing key restores exactly the mix that
    // isDefault accepts.
    if (!song.bandMix.isDefault())
        object->setProperty ("bandMix", bandMixToVar (song.bandMix));

    juce::Array<juce::var> sections;
    for (const auto& section : song.sections)
        sections.add (sectionToVar (section));

    object->setProperty ("sections", sections);
    return result;
}

bool songFromVar (const juce::var& value, Song& song)
{
    const auto* object = value.getDynamicObject();

    // The one way to fail, and it comes before the first assignment, so the song is unchanged.
    // Missing fields are no failure: an empty object gives true and a song without sections, which
    // a caller has to check for itself.
    if (object == nullptr)
        return false;

    const ObjectReader in{*object};

    song.key = in.getText ("key", "C");
    song.mode = in.getText ("mode", "major");
    song.bpm = in.getInt ("bpm", 100, minBpm, maxBpm);
    song.beatsPerBar = in.getInt ("beatsPerBar", 4, 2, 7);
    song.compound = in.getBool ("compound", false);
    // Uses the bar length and compound flag just read, so it must stay below them. Cut time stored
    // with 3 beats to the bar, or with compound set, reads as false.
    song.cutTime = in.getBool ("cutTime", false) && song.beatsPerBar == 4 && !song.compound;

    // Below 0 the style's own swing applies, as -1 says.
    song.swing = in.getDouble ("swing", -1.0);
    // The two halves are limited separately: -5 becomes -1, -0.3 stays, and 1.5 becomes 1.
    song.swing = song.swing < 0.0 ? juce::jmax (-1.0, song.swing) : juce::jmin (1.0, song.swing);

    song.looseness = in.getInt ("looseness", 50, 0, 100);
    song.player = in.getInt ("player", 0, 0, 1);
    song.dynamics = in.getInt ("dynamics", 50, 0, 100);
    song.genre = in.getText ("genre", "pop");
    song.variation = in.getInt ("variation", 0);
    song.arranger = in.getBool ("arranger", false);
    song.addEnding = in.getBool ("addEnding", false);
    song.endingStyle = in.getText ("endingStyle");
    song.endingChosen = in.getBool ("endingChosen", false);

    song.patchPad = in.getInt ("patchPad", 48);
    song.patchBass = in.getInt ("patchBass", 33);
    song.patchPiano = in.getInt ("patchPiano", 0);
    song.patchGuitar = in.getInt ("patchGuitar", 25);
    song.patchMelody = in.getInt ("patchMelody", 73);

    song.soloPad = in.getBool ("soloPad", false);
    song.soloBass = in.getBool ("soloBass", false);
    song.soloPiano = in.getBool ("soloPiano", false);
    song.soloGuitar = in.getBool ("soloGuitar", false);
    song.soloDrums = in.getBool ("soloDrums", false);
    song.soloMelody = in.getBool ("soloMelody", false);

    song.lvlPad = in.getInt ("lvlPad", 100);
    song.lvlBass = in.getInt ("lvlBass", 100);
    song.lvlPiano = in.getInt ("lvlPiano", 100);
    song.lvlGuitar = in.getInt ("lvlGuitar", 100);
    song.lvlDrums = in.getInt ("lvlDrums", 100);
    song.lvlMelody = in.getInt ("lvlMelody", 100);

    song.mutePad = in.getBool ("mutePad", false);
    song.muteBass = in.getBool ("muteBass", false);
    song.mutePiano = in.getBool ("mutePiano", false);
    song.muteGuitar = in.getBool ("muteGuitar", false);
    song.muteDrums = in.getBool ("muteDrums", false);
    song.muteMelody = in.getBool ("muteMelody", false);

    song.chart = in.getText ("chart");
    song.melStyle = in.getInt ("melStyle", 0, 0, 2);
    song.melBusy = in.getInt ("melBusy", 1, 0, 2);
    song.melRange = in.getInt ("melRange", 1, 0, 2);
    song.melTake = in.getIntAtLeast ("melTake", 1, 1);
    song.capo = in.getInt ("capo", 0, 0, 7);

    // The caller's song may hold an earlier mix, which must not survive a sketch that stores none.
    song.bandMix = BandMix();
    if (const auto* mix = in.getObject ("bandMix"))
        song.bandMix = bandMixFromObject ({*mix});

    for (const auto& lane : laneKeys)
        if (lane.songKey != nullptr)
            song.songLanePatterns.*lane.member = in.getText (lane.songKey);

    // Must follow the loop above, which fills in the melody choice it checks.
    song.songLanePatterns.melody = repairedSongMelody (song.songLanePatterns.melody);

    // Clears tracks left from an earlier song. The array may have fewer than four elements, and a
    // refused MIDI text leaves a track's bytes alone, so old data would otherwise show through.
    for (auto& track : song.features)
        track = FeatureTrack();

    if (const auto* features = in.getArray ("features"))
    {
        for (int i = 0; i < juce::jmin (Song::numFeatureTracks, features->size()); ++i)
            readFeatureTrack (readerFor (features->getReference (i)), song.features[i]);
    }
    else if (in.has ("freeLaneMidi"))
    {
        // Used just when there is no "features" array. songToVar writes both forms for a first
        // track with MIDI, and the array, which holds more, takes precedence.
        readLegacyFeatureTrack (in, song.features[0]);
    }

    song.patternBlocks.clearQuick();
    // readPatternBlocks fills existing slots only, so the four empty ones have to be in place
    // before it runs.
    song.patternBlocks.insertMultiple (0, PatternBlock(), Song::numPatternBlockSlots);

    if (const auto* blocks = in.getArray ("patternBlocks"))
        readPatternBlocks (*blocks, song.patternBlocks);

    // Sections are appended below, so those of the previous song have to go first. Without a
    // "sections" array the song ends up with none.
    song.sections.clearQuick();

    if (const auto* sections = in.getArray ("sections"))
        for (const auto& section : *sections)
            song.sections.add (sectionFromVar (section));

    return true;
}
} // namespace riffmill
