// The song starter's roman-numeral progressions, by progression key and section role. Kept as data on
// purpose: these rows are musical content and are read by index, so their order matters.

#include "riffmill/engine/Progressions.h"

namespace riffmill
{
// Seven rows of twelve bars, shared by the nine keys of majorProgressions. In each row bar 5 is on
// the fourth degree and bar 7 is home again, so a new row has to keep twelve cells and that
// outline to match the rest.
const juce::StringArray& majorBluesRows()
{
    // Two chords in one cell share that bar: in the fourth row bar 4 is v7 then I7, and bars 11
    // and 12 hold I7 VI7 and ii7 V7. That row therefore has fifteen chords but still twelve bars.
    static const juce::StringArray rows{
        "I7 | IV7 | I7 | I7 | IV7 | IV7 | I7 | I7 | V7 | IV7 | I7 | V7",
        "I7 | I7 | I7 | I7 | IV7 | IV7 | I7 | I7 | V7 | IV7 | I7 | V7",
        "I7 | IV7 | I7 | I7 | IV7 | IV7 | I7 | VI7 | ii7 | V7 | I7 | V7",
        "I7 | IV7 | I7 | v7 I7 | IV7 | #ivdim | I7 | VI7 | ii7 | V7 | I7 VI7 | ii7 V7",
        "I7 | I7 | I7 | I7 | IV7 | IV7 | I7 | I7 | V7 | V7 | I7 | V7",
        "I9 | IV9 | I9 | I9 | IV9 | IV9 | I9 | I9 | V9 | IV9 | I9 | V9",
        "I7 | IV7 | I7 | I7 | IV7 | IV7 | I7 | I7 | V7 | IV7 | I7 | I7",
    };
    // Six rows finish on the fifth degree, which pulls back to bar 1 when the form repeats; the
    // last finishes on I7 and so comes to rest.
    return rows;
}

// Four rows of twelve bars for minor keys, each with V7 in bar 10. Bar 9 prepares it with VI7 in
// three rows and with ii7b5 in the third.
const juce::StringArray& minorBluesRows()
{
    // Lower case marks a minor chord and upper case a major or dominant one, so i7 and I7 are
    // different chords and a change of case changes the harmony. In the last row i and iv turn
    // into ninths while VI7 and V7 stay sevenths.
    static const juce::StringArray rows{
        "i7 | iv7 | i7 | i7 | iv7 | iv7 | i7 | i7 | VI7 | V7 | i7 | V7",
        "i7 | i7 | i7 | i7 | iv7 | iv7 | i7 | i7 | VI7 | V7 | i7 | i7",
        "i7 | iv7 | i7 | i7 | iv7 | iv7 | i7 | i7 | ii7b5 | V7 | i7 | V7",
        "i9 | iv9 | i9 | i9 | iv9 | iv9 | i9 | i9 | VI7 | V7 | i9 | V7",
    };
    return rows;
}

// Builds the major-key catalogue on the first call and hands out the same map afterwards. Its nine
// keys are the ones minorProgressions fills too, so a key added here needs a partner there if it
// is to be found in both modes.
const std::map<juce::String, ProgressionSet>& majorProgressions()
{
    // The lambda runs on the spot and fills the map before it becomes const. The language sets up
    // a function's static once, even if two threads arrive together.
    static const std::map<juce::String, ProgressionSet> catalogue = []
    {
        std::map<juce::String, ProgressionSet> c;

        {
            // The subscript creates the set on first use, and the reference lets the lists below
            // be written straight into the map; without the ampersand they would fill a copy that
            // is thrown away. A key used in two blocks would have its earlier lists replaced, not
            // extended.
            auto& s = c["pop"];
            // Introductions are four bars long here and in every other key of both catalogues;
            // verse, chorus and bridge rows are eight.
            s.intro = {
                "I | V | vi | IV", "I | IV | I | V",   "IV | V | I | I",
                "vi | IV | I | V", "I | iii | IV | V", "IV | IV | I | V",
            };
            s.verse = {
                "I | V | vi | IV | I | V | IV | IV",   "I | vi | IV | V | I | vi | IV V | I",
                "vi | IV | I | V | vi | IV | I | V",   "I | IV | vi | V | I | IV | V | V",
                "I | iii | IV | V | I | iii | IV | V", "I | I | IV | IV | vi | vi | IV V | I",
                "IV | I | V | vi | IV | I | V | V",    "I | V | vi | iii | IV | I | IV | V",
                "I | ii | IV | I | I | ii | IV | V",   "vi | V | IV | V | vi | V | IV | V",
                "I | IV | I | IV | vi | V | IV | IV",  "I | bVII | IV | I | I | bVII | IV | V",
            };
            s.chorus = {
                "IV | I | V | vi | IV | I | V | V",   "I | V | vi | IV | I | V | IV | IV",
                "IV | V | vi | I | IV | V | I | I",   "vi | IV | I | V | vi | IV | V | V",
                "I | IV | vi | V | I | IV | V | I",   "IV | IV | I | I | V | V | vi | V",
                "I | V | IV | IV | I | V | IV V | I", "ii | IV | I | V | ii | IV | V | V",
                "IV | I | ii | V | IV | I | V | I",   "I | vi | ii | V | I | vi | IV V | I",
            };
            s.bridge = {
                "vi | IV | I | V | vi | IV | V | V",       "ii | IV | I | V | ii | IV | V | V",
                "IV | V | iii | vi | IV | V | V | V",      "vi | V | IV | V | vi | V | IV | V",
                "bVI | bVII | I | I | bVI | bVII | V | V", "iii | vi | IV | I | iii | vi | IV | V",
                "IV | iv | I | vi | IV | iv | V | V",      "vi | iii | IV | I | ii | ii | V | V",
            };
            // The assignment copies the shared rows, so this set owns its list. Each block calls
            // the same function, which is why an edit in majorBluesRows reaches all nine keys.
            s.blues = majorBluesRows();
        }

        {
            auto& s = c["rock"];
            s.intro = {
                "I | bVII | IV | I", "I | I | IV | V",        "I | bIII | IV | I",
                "IV | V | I | I",    "I | bVII | bVI | bVII", "I | IV | bVII | IV",
            };
            // A flat before the numeral lowers the root by a semitone from the major scale: in C,
            // bVII is B flat, bIII is E flat and bVI is A flat. Six of these ten rows use such a
            // chord, and dropping the flat would move its root.
            s.verse = {
                "I | bVII | IV | I | I | bVII | IV | I",   "I | I | IV | IV | I | I | V | V",
                "I | bIII | IV | I | I | bIII | IV | IV",  "I | bVII | IV | IV | I | bVII | V | V",
                "I | IV | I | V | I | IV | V | V",         "I | I | bVII | IV | I | I | bVII | IV",
                "vi | IV | I | V | vi | IV | V | V",       "I | bVI | bVII | I | I | bVI | bVII | V",
                "I | IV | bVII | IV | I | IV | bVII | IV", "I | V | IV | I | I | V | IV | V",
            };
            s.chorus = {
                "IV | I | V | I | IV | I | V | V",         "I | bVII | IV | IV | I | bVII | IV | V",
                "IV | V | I | I | IV | V | I | I",         "I | V | IV | IV | I | V | IV | I",
                "bVI | bVII | I | I | bVI | bVII | I | I", "IV | IV | I | I | V | IV | I | I",
                "I | V | vi | IV | I | V | IV | IV",       "IV | bVII | I | I | IV | bVII | V | V",
            };
            s.bridge = {
                "vi | V | IV | V | vi | V | IV | V",     "IV | bVII | I | I | IV | bVII | V | V",
                "ii | V | IV | V | ii | V | IV | V",     "bVI | bVII | I | I | bVI | bVII | V | V",
                "bIII | IV | I | I | bIII | IV | V | V", "IV | V | vi | vi | IV | V | V | V",
            };
            s.blues = majorBluesRows();
        }

        {
            auto& s = c["country"];
            s.intro = {
                "I | IV | V | I", "V | IV | I | I",  "I | I | V | V",
                "IV | I | V | I", "I | II7 | V | I", "IV | V | I | I",
            };
            // In the fourth row I7 adds a flat seventh to the home chord and so becomes the
            // dominant of the IV that follows, C7 to F in C. The seventh row does the same for V
            // with II7, D7 to G.
            s.verse = {
                "I | I | IV | I | I | I | V | V",      "I | I | IV | IV | V | V | I | I",
                "I | IV | I | V | I | IV | V | I",     "I | I7 | IV | IV | I | I | V | V",
                "I | vi | IV | V | I | vi | IV V | I", "I | I | V | V | IV | IV | I | I",
                "I | IV | I | I | I | II7 | V | V",    "I | iii | IV | I | I | iii | IV V | I",
                "IV | I | IV | I | IV | I | V | V",    "I | I | IV | I | V | IV | I | I",
                "I | V | I | IV | I | V | I | I",
            };
            // The sixth row sinks from IV to iv before returning to I, a change of case alone. In
            // C the A of F major falls to the A flat of F minor and then to the G of the home
            // chord.
            s.chorus = {
                "IV | I | V | I | IV | I | V | V",   "IV | IV | I | I | V | V | I | I",
                "I | IV | I | V | I | IV | V | I",   "IV | V | I | vi | IV | V | I | I",
                "IV | I | II7 | V | IV | I | V | I", "I | I7 | IV | iv | I | V | I | I",
                "vi | IV | I | V | vi | IV | V | V", "IV | I | vi | V | IV | I | V | I",
                "I | V | vi | IV | I | V | IV | IV",
            };
            // The sixth row is a chain of falling fifths with two bars on each chord: III7, vi,
            // II7, V, or E7, A minor, D7, G in C.
            s.bridge = {
                "vi | IV | I | V | vi | IV | V | V",    "IV | V | vi | V | IV | V | V | V",
                "ii | V | I | I | ii | V | V | V",      "IV | I | II7 | V | IV | I | II7 | V",
                "vi | vi | IV | IV | I | I | V | V",    "III7 | III7 | vi | vi | II7 | II7 | V | V",
                "IV | iv | I | vi | II7 | II7 | V | V",
            };
            s.blues = majorBluesRows();
        }

        {
            // Apart from the blues list this set is plain triads, without sevenths or flats. Its
            // one chord from outside the key is the iv in the last bridge row.
            auto& s = c["folk"];
            s.intro = {
                "I | IV | I | V",  "I | I | IV | I", "IV | I | V | I",
                "I | vi | IV | V", "I | V | IV | I", "IV | V | I | I",
            };
            s.verse = {
                "I | IV | I | V | I | IV | V | I",     "I | V | vi | IV | I | V | IV | IV",
                "I | I | IV | I | I | I | V | V",      "vi | IV | I | V | vi | IV | V | V",
                "I | iii | IV | I | I | iii | IV | V", "I | ii | IV | I | I | ii | V | V",
                "IV | I | IV | V | IV | I | V | I",    "I | V | IV | I | I | V | IV | V",
                "I | vi | ii | V | I | vi | IV V | I", "I | IV | vi | IV | I | IV | V | V",
            };
            // The second row closes on vi, which shares two notes with I (C and E in the key of
            // C), so it sounds near home without arriving there.
            s.chorus = {
                "IV | I | V | I | IV | I | V | V",   "IV | V | I | I | IV | V | vi | vi",
                "I | IV | V | IV | I | IV | V | I",  "vi | IV | I | V | vi | IV | V | V",
                "IV | I | IV | V | IV | I | V | I",  "I | V | vi | IV | I | V | IV | IV",
                "ii | IV | I | V | ii | IV | V | I", "IV | vi | V | I | IV | vi | V | V",
            };
            s.bridge = {
                "vi | IV | V | I | vi | IV | V | V",    "IV | V | vi | V | IV | V | V | V",
                "ii | IV | I | V | ii | IV | V | V",    "vi | V | IV | I | vi | V | IV | V",
                "iii | vi | IV | V | iii | vi | V | V", "IV | iv | I | vi | ii | ii | V | V",
            };
            s.blues = majorBluesRows();
        }

        {
            auto& s = c["50s"];
            // The last row plays its four chords twice at two to a bar, and so is still four bars
            // long.
            s.intro = {
                "I | vi | IV | V", "I | vi | ii | V", "I | I | IV | V", "IV | V | I | I", "I vi | IV V | I vi | IV V",
            };
            s.verse = {
                "I | vi | IV | V | I | vi | IV | V",
                "I | vi | ii | V | I | vi | ii | V",
                "I | I | IV | IV | I | I | V | V",
                "I | IV | I | V | I | IV | V | I",
                "I vi | IV V | I vi | IV V | I vi | IV V | I | I",
                "I | I7 | IV | iv | I | vi | ii V | I",
                "I | vi | IV | V | IV | V | I | I",
                "I | III7 | IV | iv | I | VI7 | II7 V7 | I",
            };
            // All six rows end on I, so a chorus in this key closes by itself, while half of the
            // pop choruses end elsewhere.
            s.chorus = {
                "IV | V | I | vi | IV | V | I | I",   "IV | IV | I | I | V | V | I | I",
                "IV | iv | I | vi | ii | V | I | I",  "I | vi | IV | V | I | vi | IV V | I",
                "IV | V | iii | vi | ii | V | I | I", "IV | I | II7 | V | IV | I | V | I",
            };
            // The first row stands twice more in the jazz block. Each is separate text, so editing
            // one leaves the others as they are.
            s.bridge = {
                "III7 | III7 | VI7 | VI7 | II7 | II7 | V7 | V7", "IV | iv | I | V | IV | iv | V | V",
                "vi | II7 | ii | V | vi | II7 | V | V",          "IV | IV | I | I | II7 | II7 | V | V",
                "iii | vi | ii | V | iii | vi | V | V",
            };
            s.blues = majorBluesRows();
        }

        {
            auto& s = c["rnb"];
            // In this key V is written V9 everywhere outside the blues list. The maj matters as
            // well: Imaj7 has B over C and can rest, while I7 has B flat and leans towards IV.
            s.intro = {
                "Imaj7 | IVmaj7 | Imaj7 | IVmaj7", "ii7 | V9 | Imaj7 | Imaj7", "IVmaj7 | iii7 | ii7 | V9",
                "vi7 | ii7 | V9 | Imaj7",          "Imaj7 | vi7 | ii7 | V9",
            };
            // Two rows move by step: the third walks down IV, iii, ii, I, and the sixth climbs ii,
            // iii, IV, V and then does it again.
            s.verse = {
                "Imaj7 | iii7 | vi7 | IVmaj7 | Imaj7 | iii7 | ii7 | V9",
                "ii7 | V9 | Imaj7 | vi7 | ii7 | V9 | Imaj7 | Imaj7",
                "IVmaj7 | iii7 | ii7 | Imaj7 | IVmaj7 | iii7 | ii7 | V9",
                "vi7 | ii7 | V9 | Imaj7 | vi7 | ii7 | V9 | V9",
                "Imaj7 | IVmaj7 | Imaj7 | IVmaj7 | iii7 | vi7 | ii7 | V9",
                "ii7 | iii7 | IVmaj7 | V9 | ii7 | iii7 | IVmaj7 | V9",
                "Imaj7 | I7 | IVmaj7 | iv7 | iii7 | vi7 | ii7 | V9",
                "vi9 | IVmaj7 | Imaj7 | V9 | vi9 | IVmaj7 | ii7 | V9",
            };
            // The last row puts a dominant before its target twice over, III7 before vi7 and I7
            // before IVmaj7. In the seventh row #ivdim stands a semitone above the IV it follows,
            // F sharp after F in C.
            s.chorus = {
                "IVmaj7 | V9 | iii7 | vi7 | IVmaj7 | V9 | Imaj7 | Imaj7",
                "ii7 | iii7 | IVmaj7 | V9 | ii7 | iii7 | IVmaj7 | IVmaj7",
                "IVmaj7 | Imaj7 | ii7 | V9 | IVmaj7 | Imaj7 | ii7 V9 | Imaj7",
                "vi7 | IVmaj7 | Imaj7 | V9 | vi7 | IVmaj7 | V9 | V9",
                "IVmaj7 | iv7 | iii7 | vi7 | ii7 | V9 | Imaj7 | Imaj7",
                "Imaj7 | vi7 | IVmaj7 | V9 | Imaj7 | vi7 | IVmaj7 V9 | Imaj7",
                "IV | #ivdim | I | vi | ii7 | V9 | I | I",
                "IVmaj7 | III7 | vi7 | I7 | IVmaj7 | III7 | vi7 | V9",
            };
            s.bridge = {
                "vi7 | V9 | IVmaj7 | V9 | vi7 | V9 | IVmaj7 | V9",
                "ii7 | V9 | iii7 | vi7 | ii7 | V9 | V9 | V9",
                "IVmaj7 | iv7 | iii7 | vi7 | ii7 | ii7 | V9 | V9",
                "bVImaj7 | bVII9 | Imaj7 | Imaj7 | bVImaj7 | bVII9 | V9 | V9",
                "iii7 | VI7 | ii7 | V9 | iii7 | VI7 | ii7 | V9",
            };
            s.blues = majorBluesRows();
        }

        {
            auto& s = c["jazz"];
            // In the last row bII7 takes the place of V7. The two chords share their third and
            // seventh, B and F in C, and the root then falls a semitone to I.
            s.intro = {
                "ii7 | V7 | Imaj7 | V7",      "Imaj7 | vi7 | ii7 | V7",
                "iii7 | VI7 | ii7 | V7",      "Imaj7 VI7 | ii7 V7 | Imaj7 VI7 | ii7 V7",
                "ii7 | bII7 | Imaj7 | Imaj7",
            };
            // In the eighth row the roots slide home by semitones once bIII is reached: E flat, D,
            // D flat, then the C that starts the next round.
            s.verse = {
                "Imaj7 | vi7 | ii7 | V7 | Imaj7 | vi7 | ii7 | V7",
                "ii7 | V7 | Imaj7 | Imaj7 | ii7 | V7 | Imaj7 | VI7",
                "Imaj7 | IV7 | iii7 | VI7 | ii7 | V7 | Imaj7 | V7",
                "iii7 | VI7 | ii7 | V7 | iii7 | VI7 | ii7 V7 | Imaj7",
                "Imaj7 | I7 | IVmaj7 | iv7 | iii7 | VI7 | ii7 | V7",
                "Imaj7 | VI7 | ii7 | V7 | iii7 | VI7 | ii7 V7 | Imaj7",
                "ii7 | V7 | iii7 | VI7 | ii7 | V7 | Imaj7 | Imaj7",
                "Imaj7 | bIIImaj7 | ii7 | bII7 | Imaj7 | bIIImaj7 | ii7 | bII7",
                "IVmaj7 | bVII7 | Imaj7 | vi7 | ii7 | V7 | Imaj7 | V7",
            };
            // The third row doubles its pace in bars 3 and 4, with iii7 VI7 and ii7 V7, and so
            // fits ten chords into eight bars.
            s.chorus = {
                "IVmaj7 | iv7 | iii7 | vi7 | ii7 | V7 | Imaj7 | V7",
                "Imaj7 | VI7 | ii7 | V7 | Imaj7 | VI7 | ii7 V7 | Imaj7",
                "ii7 | V7 | iii7 VI7 | ii7 V7 | ii7 | V7 | Imaj7 | Imaj7",
                "IVmaj7 | IVmaj7 | iii7 | VI7 | ii7 | V7 | Imaj7 | Imaj7",
                "iv7 | bVII7 | Imaj7 | Imaj7 | iv7 | bVII7 | Imaj7 | V7",
                "Imaj7 | vi7 | ii7 | bII7 | Imaj7 | vi7 | ii7 bII7 | Imaj7",
            };
            s.bridge = {
                "III7 | III7 | VI7 | VI7 | II7 | II7 | V7 | V7",
                "iv7 | bVII7 | Imaj7 | Imaj7 | ii7 | V7 | Imaj7 | V7",
                "ii7 | V7 | Imaj7 | VI7 | ii7 | V7 | V7 | V7",
                "IVmaj7 | IVmaj7 | iv7 | iv7 | iii7 | VI7 | ii7 | V7",
                "vi7 | II7 | ii7 | V7 | vi7 | II7 | ii7 | V7",
                "bVImaj7 | bVImaj7 | V7 | V7 | bVImaj7 | bVImaj7 | V7 | V7",
            };
            // These five rows close on Imaj7. In the last one #idim and #iidim fill the gaps
            // between Imaj7, ii7 and iii7, so that the roots rise by semitones: C, C sharp, D, D
            // sharp, E in C.
            s.a = {
                "Imaj7 vi7 | ii7 V7 | iii7 vi7 | ii7 V7 | Imaj7 | IV7 | ii7 V7 | Imaj7",
                "Imaj7 | vi7 | ii7 | V7 | iii7 | VI7 | ii7 V7 | Imaj7",
                "Imaj7 | I7 | IVmaj7 | iv7 | iii7 | VI7 | ii7 V7 | Imaj7",
                "ii7 | V7 | Imaj7 | vi7 | ii7 | V7 | Imaj7 | Imaj7",
                "Imaj7 | #idim | ii7 | #iidim | iii7 | VI7 | ii7 V7 | Imaj7",
            };
            // All four rows stop on V7, which leads directly into a row that begins on Imaj7.
            s.b = {
                "III7 | III7 | VI7 | VI7 | II7 | II7 | V7 | V7",
                "iv7 | bVII7 | iii7 | VI7 | ii7 | V7 | ii7 | V7",
                "IVmaj7 | IVmaj7 | iv7 | bVII7 | iii7 | VI7 | ii7 | V7",
                "vi7 | II7 | ii7 | V7 | vi7 | II7 | ii7 | V7",
            };
            s.blues = majorBluesRows();
        }

        {
            // The key and one of the lists share a name. This entry is a whole set with its own
            // eight-bar sections, while the list called blues holds the twelve-bar rows that the
            // other keys carry too.
            auto& s = c["blues"];
            s.intro = {
                "V7 | IV7 | I7 | V7",
                "I7 | IV7 | I7 | V7",
                "I7 VI7 | ii7 V7 | I7 VI7 | ii7 V7",
                "IV7 | IV7 | I7 | V7",
            };
            s.verse = {
                "I7 | V7 | IV7 | IV7 | I7 | V7 | I7 IV7 | I7 V7", "I7 | IV7 | I7 | V7 | I7 | IV7 | I7 V7 | I7",
                "I7 | I7 | IV7 | IV7 | I7 | V7 | I7 | V7",        "I7 | I7 | IV7 | I7 | V7 | IV7 | I7 | V7",
                "I7 | IV7 | I7 | I7 | IV7 | IV7 | V7 | V7",
            };
            // The first row is the same as bars 5 to 12 of the first row in majorBluesRows, the
            // form without its opening four bars.
            s.chorus = {
                "IV7 | IV7 | I7 | I7 | V7 | IV7 | I7 | V7",     "IV7 | I7 | V7 | I7 | IV7 | I7 | V7 | V7",
                "IV7 | #ivdim | I7 | VI7 | ii7 | V7 | I7 | V7", "IV7 | IV7 | I7 | VI7 | II7 | V7 | I7 | I7",
                "IV7 | IV7 | I7 | I7 | V7 | V7 | I7 | I7",      "I7 | IV7 | I7 | VI7 | ii7 | V7 | I7 | V7",
            };
            // Five rows finish on V7. The last one puts II7 V7 into bar 7 and finishes on I7.
            s.bridge = {
                "IV7 | IV7 | I7 | I7 | II7 | II7 | V7 | V7", "IV7 | iv7 | I7 | VI7 | II7 | V7 | I7 | V7",
                "VI7 | VI7 | II7 | II7 | V7 | V7 | I7 | V7", "IV7 | IV7 | I7 | I7 | V7 | V7 | V7 | V7",
                "II7 | II7 | V7 | V7 | IV7 | IV7 | V7 | V7", "IV7 | IV7 | iv7 | iv7 | I7 | VI7 | II7 V7 | I7",
            };
            s.blues = majorBluesRows();
        }

        {
            auto& s = c["orchestral"];
            s.intro = {
                "I | IV | I | V", "I | vi | IV | V", "vi | IV | I | V", "IV | I | V | V", "I | bVI | bVII | I",
            };
            // No bar is split in this key's intro, verse, chorus or bridge rows, so the harmony
            // changes once a bar at most.
            s.verse = {
                "I | vi | IV | V | I | vi | IV | V", "I | iii | vi | IV | I | iii | IV | V",
                "vi | IV | I | V | vi | IV | V | V", "I | V | vi | iii | IV | I | ii | V",
                "I | IV | vi | V | I | IV | V | I",  "I | bVI | bVII | I | I | bVI | bVII | V",
                "IV | I | vi | V | IV | I | V | V",  "I | I | vi | vi | IV | IV | V | V",
            };
            s.chorus = {
                "IV | I | V | vi | IV | I | V | V",         "I | V | vi | iii | IV | I | IV | V",
                "IV | V | vi | I | IV | V | I | I",         "vi | V | IV | I | vi | V | IV | V",
                "bVI | bVII | I | vi | bVI | bVII | V | V", "IV | V | iii | vi | ii | V | I | I",
            };
            // In the fourth row the roots rise by fifths, bVI, bIII, bVII, IV, or A flat, E flat,
            // B flat, F in C. The III7 chains under 50s and jazz run the other way.
            s.bridge = {
                "vi | iii | IV | I | ii | V | V | V", "ii | V | iii | vi | ii | V | V | V",
                "IV | iv | I | vi | IV | iv | V | V", "bVI | bIII | bVII | IV | bVI | bIII | V | V",
                "vi | IV | ii | V | vi | IV | V | V",
            };
            s.blues = majorBluesRows();
        }
        // Callers see the map as const, so they have to look keys up with find or at; the
        // subscript used above does not compile on it.
        return c;
    }();
    return catalogue;
}

// The minor-key map, with the same nine keys as the major one. Degrees are spelt against the minor
// scale, as is usual: VI, III and VII stand without the flat that the major rows give those
// chords, so a row moved between the maps has to be respelt.
const std::map<juce::String, ProgressionSet>& minorProgressions()
{
    static const std::map<juce::String, ProgressionSet> catalogue = []
    {
        std::map<juce::String, ProgressionSet> c;

        {
            auto& s = c["pop"];
            s.intro = {
                "i | VI | III | VII", "i | VI | VII | i", "i | iv | VI | V", "VI | VII | i | i", "i | VII | VI | VII",
            };
            // The seventh row uses both v and V. In C minor the first is G minor and the second G
            // major, whose B natural leads up to C and brings the row home.
            s.verse = {
                "i | VI | III | VII | i | VI | III | VII",  "i | VII | VI | VII | i | VII | VI | V",
                "i | iv | VI | V | i | iv | VI | V",        "VI | VII | i | i | VI | VII | i | i",
                "i | III | VII | VI | i | III | VII | VII", "i | i | VI | VI | iv | iv | V | V",
                "i | iv | v | i | i | iv | VI V | i",       "i | VI | iv | V | i | VI | iv | V",
            };
            // Two of the seven rows end on VII, a whole step below home, rather than on V or i.
            s.chorus = {
                "VI | VII | i | i | VI | VII | V | V",    "VI | III | VII | i | VI | III | VII | VII",
                "iv | VI | VII | i | iv | VI | V | V",    "i | VI | III | VII | i | VI | VII | VII",
                "III | VII | i | VI | III | VII | V | V", "VI | VII | III | i | VI | VII | i | i",
                "iv | i | VII | III | iv | i | V | V",
            };
            // bII keeps its flat here, because the minor scale's own second degree lies a whole
            // step above home: in C minor that is D, while bII stands on D flat.
            s.bridge = {
                "iv | v | VI | VII | iv | v | VI | V",     "VI | VII | III | V | VI | VII | V | V",
                "III | VII | iv | V | III | VII | iv | V", "iv | i | V | V | iv | i | VI | V",
                "VI | iv | i | V | VI | iv | V | V",       "bII | bII | i | i | VI | VI | V | V",
            };
            s.blues = minorBluesRows();
        }

        {
            auto& s = c["rock"];
            s.intro = {
                "i | VII | VI | VII", "i | i | VI | VII", "i | III | VII | i", "i | iv | i | VII", "VI | VII | i | i",
            };
            // V does not occur in these seven rows. VII does its work of leading back, and five
            // rows end on it.
            s.verse = {
                "i | VII | VI | VII | i | VII | VI | VII", "i | i | VII | VII | VI | VI | VII | VII",
                "i | III | iv | i | i | III | iv | VI",    "i | VI | VII | i | i | VI | VII | VII",
                "i | iv | VII | i | i | iv | VI | VII",    "i | i | iv | iv | i | i | VI VII | i",
                "i | bII | i | VII | i | bII | VI | VII",
            };
            s.chorus = {
                "VI | VII | i | i | VI | VII | i | i",     "III | VII | VI | VI | III | VII | VI | VII",
                "i | VII | VI | V | i | VII | VI | V",     "VI | III | VII | i | VI | III | VII | VII",
                "iv | VI | VII | i | iv | VI | VII | VII", "VI | VII | III | III | VI | VII | i | i",
            };
            // Here V returns, and all five rows hold it for their last two bars.
            s.bridge = {
                "iv | VII | III | VI | iv | VII | V | V",  "VI | VII | i | i | VI | VII | V | V",
                "III | VII | iv | VI | III | VII | V | V", "iv | iv | i | i | VI | VI | V | V",
                "VI | VII | III | V | VI | VII | V | V",
            };
            s.blues = minorBluesRows();
        }

        {
            auto& s = c["country"];
            s.intro = {
                "i | iv | V | i",
                "i | VII | i | V",
                "VI | VII | i | i",
                "i | VI | VII | i",
            };
            // The second row takes four bars over i, VII, VI, V, then shortens the repeat by
            // putting VI V into bar 7, so that bar 8 can be i.
            s.verse = {
                "i | i | iv | i | i | i | V | V",      "i | VII | VI | V | i | VII | VI V | i",
                "i | iv | i | V | i | iv | V | i",     "i | VI | VII | i | i | VI | V | V",
                "i | i | VII | VII | VI | VI | V | V", "i | III | VII | i | i | III | V | V",
            };
            s.chorus = {
                "VI | VII | i | i | VI | VII | V | V",   "iv | i | V | i | iv | i | V | V",
                "III | VII | i | i | VI | VII | i | i",  "iv | VI | VII | i | iv | VI | V | V",
                "VI | III | VII | i | VI | III | V | i",
            };
            // The last row falls by fifths through iv, VII, III and VI, or F minor, B flat, E flat
            // and A flat in C minor, before iv leads to three bars of V.
            s.bridge = {
                "iv | iv | i | i | VI | VI | V | V",
                "III | VII | VI | V | III | VII | V | V",
                "VI | VII | III | VI | iv | iv | V | V",
                "iv | VII | III | VI | iv | V | V | V",
            };
            s.blues = minorBluesRows();
        }

        {
            auto& s = c["folk"];
            s.intro = {
                "i | VII | i | VII",
                "i | iv | i | V",
                "i | VI | VII | i",
                "i | III | VII | i",
            };
            // The last two rows have a major IV in a minor key, F with A natural in C minor, where
            // earlier rows have iv with A flat. Making the case uniform would lose that
            // difference.
            s.verse = {
                "i | VII | i | VII | i | VII | VI | V", "i | iv | i | V | i | iv | V | i",
                "i | III | VII | i | i | III | iv | V", "i | VI | III | VII | i | VI | VII | VII",
                "i | i | iv | iv | VI | VII | i | i",   "i | IV | i | IV | i | IV | VII | i",
                "i | VII | IV | i | i | VII | IV | IV",
            };
            s.chorus = {
                "III | VII | i | i | III | VII | iv | V", "VI | VII | i | i | VI | VII | V | V",
                "iv | i | VII | III | iv | i | V | V",    "VI | III | VII | i | VI | III | VII | VII",
                "i | IV | VII | III | i | IV | V | V",
            };
            // The second row ends v, V, V. The two chords share a root and differ in their third,
            // so a comparison that ignored case would take them for one held chord.
            s.bridge = {
                "VI | VII | III | VI | iv | VII | V | V",
                "iv | v | VI | VII | iv | v | V | V",
                "III | VII | VI | V | III | VII | V | V",
                "iv | i | VI | III | iv | i | V | V",
            };
            s.blues = minorBluesRows();
        }

        {
            auto& s = c["50s"];
            s.intro = {
                "i | VI | iv | V",
                "i | iv | V | i",
                "i VI | iv V | i VI | iv V",
            };
            // The fourth row is the minor form of the fifth major verse row: three rounds of i VI
            // and iv V at two chords a bar, then two bars of i.
            s.verse = {
                "i | VI | iv | V | i | VI | iv | V",     "i | iv | i | V | i | iv | V | i",
                "i | i | iv | iv | i | i | V | V",       "i VI | iv V | i VI | iv V | i VI | iv V | i | i",
                "i | III | iv | V | i | III | iv V | i",
            };
            // Three rows end on i; the last ends on two bars of V and leaves the chorus open.
            s.chorus = {
                "iv | V | i | VI | iv | V | i | i",
                "iv | iv | i | i | V | V | i | i",
                "VI | V | i | i | VI | V | i | i",
                "iv | i | V | i | iv | i | V | V",
            };
            s.bridge = {
                "III | III | VI | VI | iv | iv | V | V",
                "iv | VII | III | VI | iv | V | V | V",
                "VI | VI | iv | iv | V | V | V | V",
            };
            s.blues = minorBluesRows();
        }

        {
            auto& s = c["rnb"];
            s.intro = {
                "i7 | iv7 | i7 | iv7",
                "i9 | VImaj7 | ii7b5 | V7",
                "i7 | VII7 | VImaj7 | V7",
                "iv7 | VII7 | IIImaj7 | VImaj7",
            };
            // The fourth row visits all seven degrees by fifths, iv, VII, III, VI, ii, V, i, and
            // holds the last for two bars. In C minor the roots are F, B flat, E flat, A flat, D,
            // G, C.
            s.verse = {
                "i7 | iv7 | i7 | iv7 | VImaj7 | V7 | i7 | i7",
                "i9 | VImaj7 | ii7b5 | V7 | i9 | VImaj7 | ii7b5 | V7",
                "i7 | VII7 | VImaj7 | V7 | i7 | VII7 | VImaj7 | V7",
                "iv7 | VII7 | IIImaj7 | VImaj7 | ii7b5 | V7 | i7 | i7",
                "i7 | IV7 | i7 | IV7 | i7 | IV7 | VII7 | VII7",
                "i7 | i7 | iv7 | iv7 | VImaj7 | VImaj7 | V7 | V7",
            };
            s.chorus = {
                "VImaj7 | VII7 | i7 | i7 | VImaj7 | VII7 | V7 | V7",
                "iv7 | VII7 | IIImaj7 | VImaj7 | iv7 | V7 | i7 | i7",
                "VImaj7 | V7 | i7 | iv7 | VImaj7 | V7 | i7 | i7",
                "IIImaj7 | VImaj7 | iv7 | V7 | IIImaj7 | VImaj7 | V7 | V7",
                "iv9 | VII7 | i7 | i7 | iv9 | VII7 | V7 | V7",
            };
            // The place of a flat matters: in bIImaj7 it lowers the root, while in ii7b5 it lowers
            // the fifth, giving D, F, A flat, C in C minor.
            s.bridge = {
                "VImaj7 | VII7 | IIImaj7 | V7 | VImaj7 | VII7 | V7 | V7",
                "iv7 | i7 | VImaj7 | V7 | iv7 | i7 | V7 | V7",
                "IIImaj7 | VII7 | VImaj7 | V7 | iv7 | iv7 | V7 | V7",
                "bIImaj7 | bIImaj7 | i7 | i7 | VImaj7 | VImaj7 | V7 | V7",
            };
            s.blues = minorBluesRows();
        }

        {
            auto& s = c["jazz"];
            s.intro = {
                "ii7b5 | V7 | i7 | V7",
                "i7 | iv7 | ii7b5 | V7",
                "i7 VImaj7 | ii7b5 V7 | i7 VImaj7 | ii7b5 V7",
            };
            s.verse = {
                "ii7b5 | V7 | i7 | i7 | ii7b5 | V7 | i7 | V7", "i7 | iv7 | VII7 | IIImaj7 | VImaj7 | ii7b5 | V7 | i7",
                "i7 | i7 | iv7 | iv7 | ii7b5 | V7 | i7 | V7",  "i7 | VImaj7 | ii7b5 | V7 | i7 | VImaj7 | ii7b5 | V7",
                "i7 | bII7 | i7 | V7 | i7 | bII7 | V7 | i7",
            };
            // The third row equals bars 5 to 12 of the first row in minorBluesRows, and the blues
            // key below opens its choruses with it as well.
            s.chorus = {
                "iv7 | VII7 | IIImaj7 | VImaj7 | ii7b5 | V7 | i7 | V7",
                "VImaj7 | ii7b5 | V7 | i7 | VImaj7 | ii7b5 | V7 | V7",
                "iv7 | iv7 | i7 | i7 | VI7 | V7 | i7 | V7",
                "IIImaj7 | VImaj7 | ii7b5 | V7 | IIImaj7 | VImaj7 | V7 | i7",
            };
            s.bridge = {
                "iv7 | VII7 | IIImaj7 | IIImaj7 | VImaj7 | ii7b5 | V7 | V7",
                "VImaj7 | V7 | i7 | i7 | VImaj7 | V7 | V7 | V7",
                "bIImaj7 | bIImaj7 | i7 | i7 | ii7b5 | ii7b5 | V7 | V7",
            };
            // The first two rows repeat the second and third verse rows as separate text, so a
            // change meant for both has to be made twice.
            s.a = {
                "i7 | iv7 | VII7 | IIImaj7 | VImaj7 | ii7b5 | V7 | i7",
                "i7 | i7 | iv7 | iv7 | ii7b5 | V7 | i7 | V7",
                "i7 | VImaj7 | ii7b5 | V7 | i7 | VImaj7 | ii7b5 V7 | i7",
            };
            // The first row is also the first chorus row. All three end on V7, ready for a row
            // that starts on i7.
            s.b = {
                "iv7 | VII7 | IIImaj7 | VImaj7 | ii7b5 | V7 | i7 | V7",
                "VImaj7 | VImaj7 | ii7b5 | V7 | VImaj7 | VImaj7 | V7 | V7",
                "IIImaj7 | IIImaj7 | VImaj7 | VImaj7 | ii7b5 | ii7b5 | V7 | V7",
            };
            s.blues = minorBluesRows();
        }

        {
            auto& s = c["blues"];
            s.intro = {
                "V7 | iv7 | i7 | V7",
                "i7 | iv7 | i7 | V7",
                "VI7 | V7 | i7 | i7",
            };
            s.verse = {
                "i7 | iv7 | i7 | V7 | i7 | iv7 | i7 V7 | i7",
                "i7 | i7 | iv7 | i7 | VI7 | V7 | i7 | i7",
                "i7 | V7 | iv7 | iv7 | i7 | V7 | i7 | V7",
                "i7 | i7 | iv7 | iv7 | i7 | VI7 | V7 | V7",
            };
            s.chorus = {
                "iv7 | iv7 | i7 | i7 | VI7 | V7 | i7 | V7",
                "iv7 | i7 | VI7 | V7 | iv7 | i7 | V7 | V7",
                "VI7 | V7 | i7 | i7 | VI7 | V7 | i7 | V7",
            };
            // III7 in the last row is a dominant chord, E flat with D flat in C minor, where the
            // rnb and jazz rows have IIImaj7 with D natural.
            s.bridge = {
                "iv7 | iv7 | i7 | i7 | VI7 | VI7 | V7 | V7",
                "VI7 | VI7 | iv7 | iv7 | V7 | V7 | V7 | V7",
                "iv7 | VII7 | III7 | VI7 | ii7b5 | V7 | V7 | V7",
            };
            s.blues = minorBluesRows();
        }

        {
            auto& s = c["orchestral"];
            s.intro = {
                "i | VI | III | VII",
                "i | iv | VI | V",
                "VI | VII | i | i",
                "i | III | VI | V",
            };
            s.verse = {
                "i | VI | III | VII | i | VI | iv | V",  "i | iv | VI | V | i | iv | VI | V",
                "i | III | VII | VI | i | III | iv | V", "i | i | VI | VI | III | III | VII | VII",
                "i | VII | VI | V | i | VII | VI | V",   "VI | III | VII | i | VI | III | VII | V",
            };
            // Only the last of these rows closes on i; the other four end on V and need something
            // to follow them.
            s.chorus = {
                "VI | VII | i | i | VI | VII | V | V",   "VI | III | VII | i | VI | III | iv | V",
                "iv | VI | VII | i | iv | VI | V | V",   "III | VII | i | VI | III | VII | V | V",
                "i | VI | III | VII | i | VI | VII | i",
            };
            s.bridge = {
                "iv | v | VI | VII | iv | v | V | V",
                "VI | VII | III | VI | iv | iv | V | V",
                "bII | bII | i | i | VI | VI | V | V",
                "III | VII | iv | VI | iv | iv | V | V",
            };
            s.blues = minorBluesRows();
        }
        return c;
    }();
    return catalogue;
}

} // namespace riffmill
