/*
 * Converts the six kinds of user pattern to and from JSON objects, and loads and saves the library
 * file of each kind. One template holds the file handling, and a constant per kind supplies the
 * file name, the reader and the engine's setter; the public load and save functions only forward
 * to these. Loading and saving both end by handing the list to the engine, so its patterns follow
 * the caller's list. The reader and writer of a kind must agree on keys and defaults, or a pattern
 * changes on its way through the file.
 */
#include "riffmill/patterns/PatternLibraries.h"

#include "riffmill/engine/UserPatternRegistry.h"
#include "riffmill/model/JsonReading.h"

namespace riffmill
{
namespace
{
/** A list of integers: each element of an array read as an integer (0 for what is no plain value); no list for
    anything else. */
juce::Array<int> readInts (const juce::var& value)
{
    juce::Array<int> ints;

    // An element that is no number still takes its place as 0, so lists that are matched by
    // position, such as steps and degrees, do not slip against each other.
    if (const auto* array = value.getArray())
        for (const auto& element : *array)
            ints.add (jsonToInt (element, 0));

    return ints;
}

// An empty list becomes an empty JSON array, not a missing value.
juce::var intsToVar (const juce::Array<int>& ints)
{
    juce::Array<juce::var> array;

    for (const auto value : ints)
        array.add (value);

    return array;
}

/** One step list of a record with its key. */
template <typename Record>
struct StepKey
{
    const char* key;
    // A pointer to member lets one loop fill or write the lists of a record without naming them.
    juce::Array<int> Record::*member;
};

// Used for both reading and writing, so a lane added here is loaded and saved at once. A renamed
// key would no longer find the steps that existing files hold under the old one.
const StepKey<UserDrumPattern> drumKeys[] = {
    {"kick", &UserDrumPattern::kick},         {"snare", &UserDrumPattern::snare},
    {"hat", &UserDrumPattern::hat},           {"ride", &UserDrumPattern::ride},
    {"openHat", &UserDrumPattern::openHat},   {"sideStick", &UserDrumPattern::sideStick},
    {"rideBell", &UserDrumPattern::rideBell},
};

// The same arrangement for fills. These names are file keys, not the editor's rows, which number
// only five.
const StepKey<UserFillPattern> fillKeys[] = {
    {"snare", &UserFillPattern::snare},         {"tomHi", &UserFillPattern::tomHi},
    {"tomMid", &UserFillPattern::tomMid},       {"tomLo", &UserFillPattern::tomLo},
    {"crash", &UserFillPattern::crash},         {"sideStick", &UserFillPattern::sideStick},
    {"crashBell", &UserFillPattern::crashBell},
};

template <typename Record, size_t n>
void readSteps (const JsonObjectReader& in, Record& record, const StepKey<Record> (&keys)[n])
{
    // Assigns rather than appends, so a key that holds no array leaves its list empty.
    for (const auto& key : keys)
        record.*key.member = readInts (in.get (key.key));
}

template <typename Record, size_t n>
void writeSteps (juce::DynamicObject& out, const Record& record, const StepKey<Record> (&keys)[n])
{
    for (const auto& key : keys)
        out.setProperty (key.key, intsToVar (record.*key.member));
}

// The object comes back without an owner; each caller must wrap it in a juce::var, whose reference
// count then frees it. The name is set first and so stands first in the saved record.
juce::DynamicObject* namedObject (const juce::String& name)
{
    auto* object = new juce::DynamicObject();
    object->setProperty ("name", name);
    return object;
}

/** The whole of one library's file round: read into the list, or the list written; the engine's copy after. */
template <typename Record>
struct Library
{
    // The same names stand in riffmillLibraryFiles, and the two places must agree or they would
    // point at different files.
    const char* fileName;
    Record (*fromVar) (const juce::var&);
    // The engine's setter for this kind of pattern; the reference it returns is not used here.
    const juce::Array<Record>& (*hand) (const juce::Array<Record>&);

    void load (LibraryFolder& folder, juce::Array<Record>& list) const
    {
        // Cleared before reading, so a missing or unusable file leaves an empty list and not the
        // previous one.
        list.clearQuick();
        const auto value = folder.read (fileName);

        // Entries without a name are passed over, because songs and styles refer to patterns by
        // name. They are not in the list, so the next save leaves them out of the file too.
        if (const auto* elements = value.getArray())
            for (const auto& element : *elements)
                if (auto record = fromVar (element); record.name.isNotEmpty())
                    list.add (std::move (record));

        // Runs even when nothing was read, so that the engine drops patterns from an earlier load.
        hand (list);
    }

    juce::Result save (LibraryFolder& folder, const juce::Array<Record>& list) const
    {
        juce::Array<juce::var> elements;

        // The record type selects the patternToVar overload, so a new kind of pattern needs its
        // own overload before this compiles.
        for (const auto& record : list)
            elements.add (patternToVar (record));

        const auto result = folder.write (fileName, elements);
        // The engine gets the list even when the write failed, so an edited pattern still plays in
        // this session; the result tells the caller that the file was not updated.
        hand (list);
        return result;
    }
};

// The template argument ties reader, setter and list type together, so pairing the wrong kinds
// does not compile.
const Library<UserDrumPattern> drums{"drum_patterns.json", drumPatternFromVar, setUserDrumPatterns};
const Library<UserFillPattern> fills{"fill_patterns.json", fillPatternFromVar, setUserFillPatterns};
const Library<UserGuitarPattern> guitars{"guitar_patterns.json", guitarPatternFromVar, setUserGuitarPatterns};
const Library<UserBassPattern> basses{"bass_patterns.json", bassPatternFromVar, setUserBassPatterns};
const Library<UserPianoPattern> pianos{"piano_patterns.json", pianoPatternFromVar, setUserPianoPatterns};
const Library<UserMelodyPattern> melodies{"riffmill_melodies.json", melodyPatternFromVar, setUserMelodyPatterns};
} // namespace

//==============================================================================
juce::var patternToVar (const UserDrumPattern& pattern)
{
    auto* out = namedObject (pattern.name);
    writeSteps (*out, pattern, drumKeys);

    // Written only when there is something in it. The note number becomes the property name, so
    // note 54 is stored under "54" and turned back into a number when read.
    if (!pattern.perc.empty())
    {
        auto* perc = new juce::DynamicObject();

        for (const auto& [note, steps] : pattern.perc)
            perc->setProperty (juce::String (note), intsToVar (steps));

        out->setProperty ("perc", juce::var (perc));
    }

    return juce::var (out);
}

juce::var patternToVar (const UserFillPattern& pattern)
{
    auto* out = namedObject (pattern.name);
    writeSteps (*out, pattern, fillKeys);
    return juce::var (out);
}

juce::var patternToVar (const UserGuitarPattern& pattern)
{
    auto* out = namedObject (pattern.name);
    out->setProperty ("steps", intsToVar (pattern.steps));
    out->setProperty ("voices", intsToVar (pattern.voices));
    return juce::var (out);
}

juce::var patternToVar (const UserBassPattern& pattern)
{
    auto* out = namedObject (pattern.name);
    out->setProperty ("steps", intsToVar (pattern.steps));
    out->setProperty ("degs", intsToVar (pattern.degs));
    return juce::var (out);
}

juce::var patternToVar (const UserPianoPattern& pattern)
{
    auto* out = namedObject (pattern.name);
    out->setProperty ("voicing", pattern.voicing);
    out->setProperty ("lhSteps", intsToVar (pattern.lhSteps));
    out->setProperty ("lhVoices", intsToVar (pattern.lhVoices));
    out->setProperty ("rhSteps", intsToVar (pattern.rhSteps));
    out->setProperty ("rhTones", intsToVar (pattern.rhTones));

    // The two optional keys are left out at their defaults. The reader gives an empty list and
    // false for missing keys, so the round trip changes nothing.
    if (!pattern.steps.isEmpty())
        out->setProperty ("steps", intsToVar (pattern.steps));

    if (pattern.rollLh)
        out->setProperty ("rollLh", true);

    return juce::var (out);
}

juce::var patternToVar (const UserMelodyPattern& pattern)
{
    auto* out = namedObject (pattern.name);
    out->setProperty ("bars", pattern.bars);
    // Only the newer key is written, so a record read from the older steps-per-bar key is
    // converted by the next save.
    out->setProperty ("spBeat", pattern.spBeat);
    out->setProperty ("steps", intsToVar (pattern.steps));
    out->setProperty ("degs", intsToVar (pattern.degs));
    out->setProperty ("octs", intsToVar (pattern.octs));
    out->setProperty ("lens", intsToVar (pattern.lens));
    return juce::var (out);
}

//==============================================================================
UserDrumPattern drumPatternFromVar (const juce::var& element)
{
    const auto in = jsonObjectReaderFor (element);
    UserDrumPattern pattern;
    pattern.name = in.getText ("name");
    readSteps (in, pattern, drumKeys);

    // Members that hold no array are ignored. Steps are appended and not assigned, so two property
    // names that yield the same note number end up in one list.
    if (auto* perc = in.get ("perc").getDynamicObject())
        for (const auto& member : perc->getProperties())
            if (member.value.isArray())
                pattern.perc[parseLeadingInt (member.name.toString().getCharPointer())].addArray (
                    readInts (member.value));

    return pattern;
}

UserFillPattern fillPatternFromVar (const juce::var& element)
{
    const auto in = jsonObjectReaderFor (element);
    UserFillPattern pattern;
    pattern.name = in.getText ("name");
    readSteps (in, pattern, fillKeys);
    return pattern;
}

UserGuitarPattern guitarPatternFromVar (const juce::var& element)
{
    const auto in = jsonObjectReaderFor (element);
    UserGuitarPattern pattern;
    pattern.name = in.getText ("name");
    pattern.steps = readInts (in.get ("steps"));
    pattern.voices = readInts (in.get ("voices"));

    // One voice per step; a missing one strums.
    pattern.voices.resize (juce::jmin (pattern.voices.size(), pattern.steps.size()));

    // Surplus voices are already cut, so this only fills up: steps 0, 4, 8 with the single voice 2
    // end as voices 2, 6, 6. Both lists then have the same length and can be walked by one index.
    while (pattern.voices.size() < pattern.steps.size())
        pattern.voices.add (6);

    return pattern;
}

UserBassPattern bassPatternFromVar (const juce::var& element)
{
    const auto in = jsonObjectReaderFor (element);
    UserBassPattern pattern;
    pattern.name = in.getText ("name");
    pattern.steps = readInts (in.get ("steps"));
    // Unlike the guitar reader, this one keeps both lists at the lengths the file gives them.
    pattern.degs = readInts (in.get ("degs"));
    return pattern;
}

UserPianoPattern pianoPatternFromVar (const juce::var& element)
{
    const auto in = jsonObjectReaderFor (element);
    UserPianoPattern pattern;
    pattern.name = in.getText ("name");
    // A record without this key reads as "close".
    pattern.voicing = in.getText ("voicing", "close");
    pattern.lhSteps = readInts (in.get ("lhSteps"));
    pattern.lhVoices = readInts (in.get ("lhVoices"));
    pattern.rhSteps = readInts (in.get ("rhSteps"));
    pattern.rhTones = readInts (in.get ("rhTones"));
    pattern.rollLh = in.getBool ("rollLh", false);
    pattern.steps = readInts (in.get ("steps"));
    return pattern;
}

// The steps per beat come out as 4 or 2 whichever key the file has: a spBeat of 3 reads as 2, an
// spb of 16 as 4, and a record with neither as 2.
UserMelodyPattern melodyPatternFromVar (const juce::var& element)
{
    const auto in = jsonObjectReaderFor (element);
    UserMelodyPattern pattern;
    pattern.name = in.getText ("name");
    pattern.bars = in.getInt ("bars", 4, 1, 8);

    // Older files kept the steps per bar instead: 16 meant sixteenths.
    if (in.has ("spBeat"))
        pattern.spBeat = in.getInt ("spBeat", 2) == 4 ? 4 : 2;
    else
        pattern.spBeat = in.getInt ("spb", 8) == 16 ? 4 : 2;

    pattern.steps = readInts (in.get ("steps"));
    pattern.degs = readInts (in.get ("degs"));
    pattern.octs = readInts (in.get ("octs"));
    pattern.lens = readInts (in.get ("lens"));
    return pattern;
}

//==============================================================================
void loadUserDrumPatterns (LibraryFolder& folder, juce::Array<UserDrumPattern>& list)
{
    // Loading replaces the caller's list and the engine's patterns together. It is also what marks
    // an unusable file to be kept aside before the next save, so it should come before the first
    // save.
    drums.load (folder, list);
}
void loadUserFillPatterns (LibraryFolder& folder, juce::Array<UserFillPattern>& list)
{
    fills.load (folder, list);
}
void loadUserGuitarPatterns (LibraryFolder& folder, juce::Array<UserGuitarPattern>& list)
{
    guitars.load (folder, list);
}
void loadUserBassPatterns (LibraryFolder& folder, juce::Array<UserBassPattern>& list)
{
    basses.load (folder, list);
}
void loadUserPianoPatterns (LibraryFolder& folder, juce::Array<UserPianoPattern>& list)
{
    pianos.load (folder, list);
}
void loadUserMelodies (LibraryFolder& folder, juce::Array<UserMelodyPattern>& list)
{
    melodies.load (folder, list);
}

// Like the savers below, this rewrites the whole file from the list. A pattern that is in the file
// but not in the list is lost, so the list must be the complete library and not just the changed
// entries.
juce::Result saveUserDrumPatterns (LibraryFolder& folder, const juce::Array<UserDrumPattern>& list)
{
    return drums.save (folder, list);
}
juce::Result saveUserFillPatterns (LibraryFolder& folder, const juce::Array<UserFillPattern>& list)
{
    return fills.save (folder, list);
}
juce::Result saveUserGuitarPatterns (LibraryFolder& folder, const juce::Array<UserGuitarPattern>& list)
{
    return guitars.save (folder, list);
}
juce::Result saveUserBassPatterns (LibraryFolder& folder, const juce::Array<UserBassPattern>& list)
{
    return basses.save (folder, list);
}
juce::Result saveUserPianoPatterns (LibraryFolder& folder, const juce::Array<UserPianoPattern>& list)
{
    return pianos.save (folder, list);
}
juce::Result saveUserMelodies (LibraryFolder& folder, const juce::Array<UserMelodyPattern>& list)
{
    return melodies.save (folder, list);
}

// Worth asking before storeUserFillPattern, which replaces a fill of the same name without a
// question.
bool hasUserFillPattern (const juce::Array<UserFillPattern>& list, const juce::String& name)
{
    return detail::findByName (list, name) != nullptr;
}

juce::Result storeUserFillPattern (LibraryFolder& folder, juce::Array<UserFillPattern>& list,
                                   const UserFillPattern& fill)
{
    // Names are compared exactly, upper and lower case included, and the first match is taken. The
    // fill needs a name: one without would be written but passed over at the next load.
    auto* found = std::find_if (list.begin(), list.end(), [&] (const auto& f) { return f.name == fill.name; });

    // A replaced fill keeps its place in the list; a new one goes to the end.
    if (found != list.end())
        *found = fill;
    else
        list.add (fill);

    // The list keeps the change even if this fails, so a later successful save still writes it.
    return saveUserFillPatterns (folder, list);
}
} // namespace riffmill
