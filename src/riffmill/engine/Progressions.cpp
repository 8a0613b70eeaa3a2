/*
 * Turns Roman-numeral progressions into chords in a key and assembles them into a starter song. A
 * genre and mode select a progression set, a section role selects a list of candidate texts from
 * it, and each text is split into bars whose numerals are read one at a time. buildStarterSong
 * drives that path for each role in the chosen form, repeating the chords until the section has
 * its bars. Fixed presets and tempo suggestions stand beside this path and use their own tables.
 * The functions keep no state between calls.
 */
#include "riffmill/engine/Progressions.h"

#include "riffmill/engine/ChordVocabulary.h"
#include "riffmill/engine/PatternCatalogue.h"
#include "riffmill/engine/StyleCatalogue.h"
#include "riffmill/model/ChordNames.h"

#include <cmath>
#include <cstring>

namespace riffmill
{
namespace
{
// The two spellings of a numeral must have equal length, because chordFromNumeral measures the
// upper one to find where the suffix starts, whichever of them matched.
struct NumeralShape
{
    const char* upper;
    const char* lower;
    int degree;
};

// Longest shapes first, so that "VIIdim" reads as VII and never as V with a longer suffix.
constexpr NumeralShape numeralShapes[] = {
    {"VII", "vii", 7}, {"III", "iii", 3}, {"IV", "iv", 4}, {"VI", "vi", 6},
    {"II", "ii", 2},   {"V", "v", 5},     {"I", "i", 1},
};

/** The quality a suffix gives, or an empty text when the suffix is not one the reader accepts. */
juce::String qualityForSuffix (const juce::String& suffix, bool lowerCase)
{
    if (suffix.isEmpty())
        return lowerCase ? "min" : "maj";
    if (suffix == "7")
        return lowerCase ? "min7" : "dom7";
    if (suffix == "9")
        return lowerCase ? "min9" : "dom9";
    if (suffix == "6")
        return lowerCase ? "min6" : "6";
    // These suffixes are already quality names, so they pass through unchanged and the case of the
    // numeral has no effect: "iisus4" and "IIsus4" both give "sus4".
    if (suffix == "maj7" || suffix == "maj9" || suffix == "add9" || suffix == "sus2" || suffix == "sus4" ||
        suffix == "7sus4")
        return suffix;
    if (suffix == "7b5")
        return "halfdim";
    if (suffix == "dim" || suffix == "o")
        return "dim";
    if (suffix == "13")
        return "dom13";

    return {};
}

// A fraction of zero or less counts as a whole bar. Each chord therefore adds a positive length,
// which the filling loop in buildStarterSong needs in order to advance.
double barLength (const Chord& chord)
{
    return chord.barFraction > 0.0 ? chord.barFraction : 1.0;
}
} // namespace

// Expects a key made by the progressionKey function, not a raw genre name. The result refers into
// the catalogue. An unknown key falls back to "pop", so both catalogues must hold that entry, or
// at() throws.
const ProgressionSet& progressionSetFor (const juce::String& progressionKey, bool minor)
{
    const auto& catalogue = minor ? minorProgressions() : majorProgressions();

    if (const auto found = catalogue.find (progressionKey); found != catalogue.end())
        return found->second;

    return catalogue.at ("pop");
}

// The "A" and "B" lists are optional and borrow the verse and bridge lists when empty. The other
// lists are returned even if empty, so callers must cope with that. Roles not named here get the
// verse list.
const juce::StringArray& progressionListForRole (const ProgressionSet& set, const juce::String& role)
{
    if (role == "Intro")
        return set.intro;
    if (role == "Chorus")
        return set.chorus;
    if (role == "Bridge")
        return set.bridge;
    if (role == "Blues")
        return set.blues;
    if (role == "A")
        return set.a.isEmpty() ? set.verse : set.a;
    if (role == "B")
        return set.b.isEmpty() ? set.bridge : set.b;

    return set.verse;
}

// Returns false and leaves output untouched when the token is not understood. One leading
// accidental is accepted, so "bbVII" fails because "bVII" matches no shape. Mixed case fails too:
// "Iv" matches "I", and the left-over "v" is no known suffix.
bool chordFromNumeral (const juce::String& token, const juce::String& key, const juce::String& mode, Chord& output,
                       const juce::String& colourKey)
{
    auto rest = token.trim();

    if (rest.isEmpty())
        return false;

    int accidental = 0;

    if (rest.startsWithChar ('b'))
        accidental = -1;
    else if (rest.startsWithChar ('#'))
        accidental = 1;

    if (accidental != 0)
        rest = rest.substring (1);

    const NumeralShape* shape = nullptr;
    bool lowerCase = false;

    for (const auto& candidate : numeralShapes)
    {
        if (rest.startsWith (candidate.upper))
        {
            shape = &candidate;
            break;
        }

        if (rest.startsWith (candidate.lower))
        {
            shape = &candidate;
            lowerCase = true;
            break;
        }
    }

    if (shape == nullptr)
        return false;

    const auto suffix = rest.substring ((int)std::strlen (shape->upper));
    auto quality = qualityForSuffix (suffix, lowerCase);

    if (quality.isEmpty())
        return false;

    const bool minor = isMinorMode (mode);

    // Colouring replaces the quality of plain numerals only. A written suffix wins, so "V7" stays
    // "dom7" whatever the genre.
    if (colourKey.isNotEmpty() && suffix.isEmpty())
        quality = colourQuality (colourKey, lowerCase, shape->degree, accidental, minor);

    output = Chord();
    // The accidental shifts the degree within the scale of the current mode. In C major the
    // seventh degree lies 11 semitones up, so "bVII" gives 10, which is B flat.
    output.note = noteAt (noteIndex (key), accidental + scaleSemitones (minor)[(size_t)shape->degree - 1]);
    output.quality = quality;
    return true;
}

// Tokens that cannot be read are skipped without an error, and a bar left with no chords adds
// nothing, so the result can be shorter than the text or empty.
juce::Array<Chord> chordsFromProgression (const juce::String& progression, const juce::String& key,
                                          const juce::String& mode, const juce::String& colourGenre)
{
    const auto colourKey = colourGenre.isNotEmpty() ? progressionKey (colourGenre) : juce::String();

    juce::StringArray bars;
    bars.addTokens (progression, "|", "");

    juce::Array<Chord> result;

    for (const auto& bar : bars)
    {
        juce::StringArray pieces;
        pieces.addTokens (bar.trim(), " \t\r\n", "");
        pieces.removeEmptyStrings (true);

        juce::Array<Chord> barChords;

        for (const auto& piece : pieces)
        {
            Chord chord;

            if (chordFromNumeral (piece, key, mode, chord, colourKey))
                barChords.add (chord);
        }

        if (barChords.size() >= 2)
            for (auto& chord : barChords)
                chord.barFraction = 1.0 / barChords.size();

        result.addArray (barChords);
    }

    return result;
}

// Each entry pairs a role, which selects the chords and the length, with a name, which becomes the
// section id. Names differ within a form while roles repeat. An unknown form gets the longest
// layout, with a bridge.
std::vector<FormEntry> starterForm (const StarterSpec& spec)
{
    std::vector<FormEntry> form;

    if (spec.introBars > 0)
        form.emplace_back ("Intro", "Intro");

    if (spec.form == "vc")
        form.insert (form.end(),
                     {{"Verse", "Verse"}, {"Chorus", "Chorus"}, {"Verse", "Verse 2"}, {"Chorus", "Chorus 2"}});
    else if (spec.form == "aaba")
        form.insert (form.end(), {{"A", "A"}, {"A", "A 2"}, {"B", "B"}, {"A", "A 3"}});
    else if (spec.form == "blues")
        form.insert (form.end(), {{"Blues", "Verse"}, {"Blues", "Verse 2"}, {"Blues", "Solo"}, {"Blues", "Verse 3"}});
    else
        form.insert (form.end(), {{"Verse", "Verse"},
                                  {"Chorus", "Chorus"},
                                  {"Verse", "Verse 2"},
                                  {"Chorus", "Chorus 2"},
                                  {"Bridge", "Bridge"},
                                  {"Chorus", "Chorus 3"}});

    return form;
}

// Lists each role once in order of first appearance. The "blues" form without an intro yields just
// "Blues", although it has four sections.
juce::StringArray starterSectionNames (const StarterSpec& spec)
{
    juce::StringArray roles;

    for (const auto& [role, name] : starterForm (spec))
        roles.addIfNotAlreadyThere (role);

    return roles;
}

int starterSectionBars (const StarterSpec& spec, const juce::String& role)
{
    // starterForm leaves the intro out when introBars is zero or less, so the lower limit matters
    // only to a caller asking about "Intro" directly.
    if (role == "Intro")
        return juce::jlimit (1, 8, spec.introBars);
    if (role == "Blues")
        return 12;

    return 8;
}

juce::StringArray progressionForSection (const StarterSpec& spec, const juce::String& mode, const juce::String& role)
{
    return progressionListForRole (progressionSetFor (progressionKey (spec.genre), isMinorMode (mode)), role);
}

// The first text of each pair is the id that presetProgression compares against, so the two must
// change together. The second is the label.
std::vector<std::pair<juce::String, juce::String>> progressionPresets()
{
    return {{"I-V-vi-IV", "I - V - vi - IV  (pop)"},
            {"50s", "I - vi - IV - V  (doo-wop)"},
            {"I-IV-V", "I - IV - V"},
            {"ii-V-I", "ii - V - I  (jazz)"},
            {"vi-IV-I-V", "vi - IV - I - V"},
            {"12-bar-blues", "12-bar blues"}};
}

// An id that matches no branch gives an empty array.
juce::Array<Chord> presetProgression (const juce::String& presetId, const juce::String& key, const juce::String& mode)
{
    juce::Array<Chord> chords;
    // Without a quality, the choice is left to addDiatonicChord. With one, it applies to each
    // degree in the list.
    const auto addDegrees = [&] (std::initializer_list<int> degrees, const char* quality = nullptr)
    {
        for (const int degree : degrees)
            addDiatonicChord (chords, key, mode, degree,
                              quality != nullptr ? std::optional<juce::String> (quality) : std::nullopt);
    };

    if (presetId == "I-V-vi-IV")
        addDegrees ({1, 5, 6, 4});
    else if (presetId == "50s")
        addDegrees ({1, 6, 4, 5});
    else if (presetId == "I-IV-V")
        addDegrees ({1, 4, 5});
    else if (presetId == "ii-V-I")
    {
        // The qualities are given outright, so they are the same in major and minor keys.
        addDiatonicChord (chords, key, mode, 2, juce::String ("min7"));
        addDiatonicChord (chords, key, mode, 5, juce::String ("dom7"));
        addDiatonicChord (chords, key, mode, 1, juce::String ("maj7"));
    }
    else if (presetId == "vi-IV-I-V")
        addDegrees ({6, 4, 1, 5});
    else if (presetId == "12-bar-blues")
        addDegrees ({1, 1, 1, 1, 4, 4, 1, 1, 5, 4, 1, 5}, "dom7");

    return chords;
}

// Tries the preset's own tempo, then a word in the variation name, then the genre, and finally
// settles on 100.
int suggestedTempo (const juce::String& genre, int variation)
{
    const auto& catalogue = styleCatalogue();
    const auto entry = catalogue.find (genre);
    const int builtIn = entry != catalogue.end() ? (int)entry->second.size() : 0;

    // Variation numbers run through the built-in styles first and then the presets. With 4
    // built-in styles, variation 5 is preset 1. A preset tempo below 1 counts as unset and falls
    // through to the name.
    if (variation >= builtIn)
    {
        const auto presets = stylePresetsForGenre (genre);

        if (variation - builtIn < presets.size() && presets[variation - builtIn]->bpm >= 1)
            return presets[variation - builtIn]->bpm;
    }

    const auto names = variationNamesForGenre (genre);
    // The inner jmax keeps the upper limit from becoming -1 when there are no names.
    const auto name = names[juce::jlimit (0, juce::jmax (0, names.size() - 1), variation)].toLowerCase();

    // Words of the variation name that suggest a tempo, in the order they are looked for.
    const std::pair<const char*, int> byWord[] = {{"ballad", 72}, {"smooth", 72}, {"bossa", 120}, {"two-step", 168},
                                                  {"honky", 112}, {"train", 112}, {"dance", 118}, {"driving", 118}};

    // The first match in table order wins, not the first word in the name: "driving bossa" gives
    // 120.
    for (const auto& [word, bpm] : byWord)
        if (name.contains (word))
            return bpm;

    const std::pair<const char*, int> byGenre[] = {{"rock", 120}, {"country", 104}, {"blues", 84},     {"jazz", 132},
                                                   {"folk", 96},  {"rnb", 88},      {"orchestral", 76}};
    const auto lowerGenre = genre.toLowerCase();

    for (const auto& [genreName, bpm] : byGenre)
        if (lowerGenre == genreName)
            return bpm;

    return 100;
}

Song buildStarterSong (const StarterSpec& spec)
{
    Song song;
    song.genre = spec.genre;
    song.variation = juce::jmax (0, spec.variation);
    song.key = spec.key;
    song.mode = isMinorMode (spec.mode) ? "minor" : "major";
    song.bpm = juce::jlimit (30, 300, spec.bpm);
    song.beatsPerBar = juce::jlimit (2, 12, spec.beatsPerBar);
    // Tests the limited beatsPerBar, so that value must be set first.
    song.compound = spec.compound && (song.beatsPerBar == 3 || song.beatsPerBar == 6);
    song.endingStyle = spec.ending == "none" ? juce::String() : spec.ending;
    song.endingChosen = true;

    const auto colourGenre = spec.colourful ? spec.genre : juce::String();
    std::map<juce::String, juce::Array<Chord>> chordsByRole;

    // Chords are worked out once per role and kept, so "Verse" and "Verse 2" get the same ones.
    // The returned reference stays valid as roles are added, because std::map does not move its
    // elements.
    const auto chordsForRole = [&] (const juce::String& role) -> const juce::Array<Chord>&
    {
        if (const auto found = chordsByRole.find (role); found != chordsByRole.end())
            return found->second;

        juce::Array<Chord> chords;
        const auto candidates = progressionForSection (spec, song.mode, role);

        if (const int n = candidates.size(); n > 0)
        {
            const auto choice = spec.progressionChoice.find (role);
            const int c = choice != spec.progressionChoice.end() ? choice->second : 0;
            // The double remainder wraps any choice into range, negative ones included. With 3
            // candidates, -1 gives (-1 + 3) % 3 = 2, the last one.
            const auto progression =
                chordsFromProgression (candidates[((c % n) + n) % n], song.key, song.mode, colourGenre);

            // Fractions such as 1/3 may add up to slightly less than a whole bar. Without this
            // small allowance, a section that is already full could receive one more chord.
            const double target = starterSectionBars (spec, role) - 0.000001;
            double total = 0.0;

            // Repeats the progression and cuts it off when the section is full: 3 bars into 8
            // plays twice whole, then its first 2 bars. The pass limit keeps the loop finite.
            for (int pass = 0; pass < 64 && !progression.isEmpty() && total < target; ++pass)
            {
                for (const auto& chord : progression)
                {
                    if (total >= target)
                        break;

                    chords.add (chord);
                    total += barLength (chord);
                }
            }
        }

        // A section is never left without chords. When no candidate gives any, it holds a single
        // chord on the first degree.
        if (chords.isEmpty())
            chords.add (diatonicChord (song.key, song.mode, 1));

        return chordsByRole.emplace (role, std::move (chords)).first->second;
    };

    for (const auto& [role, name] : starterForm (spec))
    {
        Section section;
        section.id = name;
        section.chords = chordsForRole (role);
        section.repeats = 1;
        section.muted = false;
        section.bpm = -1;
        section.beatsPerBar = -1;
        section.compound = -1;
        section.cutTime = -1;

        double bars = 0.0;
        for (const auto& chord : section.chords)
            bars += barLength (chord);

        // The length comes from the chords actually placed, so the fallback section is not
        // recorded as 8 bars. Rounding matters, since truncating a sum such as 7.9999999 would
        // lose a bar.
        section.bars = (int)std::lround (bars);
        song.sections.add (section);
    }

    return song;
}

} // namespace riffmill
