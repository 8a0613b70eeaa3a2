/*
 * Provides fixed name lists and percussion rows in which position carries the meaning. A program's
 * index gives its name directly and, divided by 8, its family, so the two General MIDI lists have
 * to keep their order together. The name functions return lists by value, which callers may change
 * freely, while the percussion table is one shared constant.
 */
#include "riffmill/engine/GeneralMidiTables.h"

#include "riffmill/model/ChordNames.h"

namespace riffmill
{
juce::StringArray gmProgramNames()
{
    // The order is the data: the index is the zero-based program number, and each group must hold
    // exactly eight names. Index 33, for example, is "Electric Bass (finger)", and 33 / 8 = 4 is
    // "Bass" in gmFamilyNames.
    static const char* const names[] = {
        // Piano
        "Acoustic Grand Piano",
        "Bright Acoustic Piano",
        "Electric Grand Piano",
        "Honky-tonk Piano",
        "Electric Piano 1",
        "Electric Piano 2",
        "Harpsichord",
        "Clavi",
        // Chromatic Percussion
        "Celesta",
        "Glockenspiel",
        "Music Box",
        "Vibraphone",
        "Marimba",
        "Xylophone",
        "Tubular Bells",
        "Dulcimer",
        // Organ
        "Drawbar Organ",
        "Percussive Organ",
        "Rock Organ",
        "Church Organ",
        "Reed Organ",
        "Accordion",
        "Harmonica",
        "Tango Accordion",
        // Guitar
        "Acoustic Guitar (nylon)",
        "Acoustic Guitar (steel)",
        "Electric Guitar (jazz)",
        "Electric Guitar (clean)",
        "Electric Guitar (muted)",
        "Overdriven Guitar",
        "Distortion Guitar",
        "Guitar Harmonics",
        // Bass
        "Acoustic Bass",
        "Electric Bass (finger)",
        "Electric Bass (pick)",
        "Fretless Bass",
        "Slap Bass 1",
        "Slap Bass 2",
        "Synth Bass 1",
        "Synth Bass 2",
        // Strings
        "Violin",
        "Viola",
        "Cello",
        "Contrabass",
        "Tremolo Strings",
        "Pizzicato Strings",
        "Orchestral Harp",
        "Timpani",
        // Ensemble
        "String Ensemble 1",
        "String Ensemble 2",
        "Synth Strings 1",
        "Synth Strings 2",
        "Choir Aahs",
        "Voice Oohs",
        "Synth Voice",
        "Orchestra Hit",
        // Brass
        "Trumpet",
        "Trombone",
        "Tuba",
        "Muted Trumpet",
        "French Horn",
        "Brass Section",
        "Synth Brass 1",
        "Synth Brass 2",
        // Reed
        "Soprano Sax",
        "Alto Sax",
        "Tenor Sax",
        "Baritone Sax",
        "Oboe",
        "English Horn",
        "Bassoon",
        "Clarinet",
        // Pipe
        "Piccolo",
        "Flute",
        "Recorder",
        "Pan Flute",
        "Blown Bottle",
        "Shakuhachi",
        "Whistle",
        "Ocarina",
        // Synth Lead
        "Lead 1 (square)",
        "Lead 2 (sawtooth)",
        "Lead 3 (calliope)",
        "Lead 4 (chiff)",
        "Lead 5 (charang)",
        "Lead 6 (voice)",
        "Lead 7 (fifths)",
        "Lead 8 (bass + lead)",
        // Synth Pad
        "Pad 1 (new age)",
        "Pad 2 (warm)",
        "Pad 3 (polysynth)",
        "Pad 4 (choir)",
        "Pad 5 (bowed)",
        "Pad 6 (metallic)",
        "Pad 7 (halo)",
        "Pad 8 (sweep)",
        // Synth Effects
        "FX 1 (rain)",
        "FX 2 (soundtrack)",
        "FX 3 (crystal)",
        "FX 4 (atmosphere)",
        "FX 5 (brightness)",
        "FX 6 (goblins)",
        "FX 7 (echoes)",
        "FX 8 (sci-fi)",
        // Ethnic
        "Sitar",
        "Banjo",
        "Shamisen",
        "Koto",
        "Kalimba",
        "Bag pipe",
        "Fiddle",
        "Shanai",
        // Percussive
        "Tinkle Bell",
        "Agogo",
        "Steel Drums",
        "Woodblock",
        "Taiko Drum",
        "Melodic Tom",
        "Synth Drum",
        "Reverse Cymbal",
        // Sound Effects
        "Guitar Fret Noise",
        "Breath Noise",
        "Seashore",
        "Bird Tweet",
        "Telephone Ring",
        "Helicopter",
        "Applause",
        "Gunshot",
    };
    // Stops the build if a name is added or lost, which would shift the programs after it. Two
    // swapped names would still pass, because only the count is checked.
    static_assert (std::size (names) == 128);
    // Each call builds all 128 strings again, so code that needs names repeatedly does better to
    // keep the list.
    return juce::StringArray (names, (int)std::size (names));
}

juce::StringArray gmFamilyNames()
{
    // Must follow the order of the groups in gmProgramNames, because nothing but the position
    // links a family to its programs.
    return {"Piano",         "Chromatic Percussion",
            "Organ",         "Guitar",
            "Bass",          "Strings",
            "Ensemble",      "Brass",
            "Reed",          "Pipe",
            "Synth Lead",    "Synth Pad",
            "Synth Effects", "Ethnic",
            "Percussive",    "Sound Effects"};
}

const std::vector<PercussionInstrument>& percussionInstruments()
{
    // Columns are name, first note, second note, letter and colour. "Conga" plays 63, or 62 where
    // the grid shows 'm'; "Cowbell" has only 56, so its second note and letter are both 0. No note
    // occurs twice here or matches one of the fixed drum rows of DrumGroove and DrumFill, so a
    // note number identifies its row. Since callers use row numbers, a new instrument belongs at
    // the end: inserted earlier, it would shift the rows below it.
    static const std::vector<PercussionInstrument> rows = {
        {"Conga", 63, 62, 'm', 0xffd9894a},    {"Low conga", 64, 0, 0, 0xffc0703a},
        {"Bongo", 60, 61, 'l', 0xffe0a860},    {"Timbale", 65, 66, 'l', 0xffd0c060},
        {"Cowbell", 56, 0, 0, 0xffb8c8d8},     {"Agogo", 67, 68, 'l', 0xff9fc9b0},
        {"Shaker", 82, 70, 'm', 0xffa8b870},   {"Tambourine", 54, 0, 0, 0xffd8b8e8},
        {"Claves", 75, 76, 'w', 0xffe8c890},   {"Clap", 39, 0, 0, 0xffef7f7f},
        {"Triangle", 81, 80, 'm', 0xffc8e8f8},
    };
    return rows;
}

juce::StringArray noteNameList()
{
    // Takes the spelling from the chord names, so key choosers and chord names cannot drift apart.
    return noteNames();
}

} // namespace riffmill
