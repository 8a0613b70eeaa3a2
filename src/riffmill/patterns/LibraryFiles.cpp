/*
 * Reads and rewrites the JSON files of the data folder, keeping a copy of a file it could not use
 * before replacing it. The reading helper sorts a file into absent, parsed or unusable;
 * LibraryFolder::read remembers the unusable names and LibraryFolder::write looks them up. The
 * copy therefore depends on a read of the same name, through the same object, before the write.
 * Texts for the user pile up along the way until they are taken.
 */
#include "riffmill/patterns/LibraryFiles.h"

#include "platform/CallSlot.h"
#include "platform/WholeFileReader.h"
#include "platform/WholeFileWriter.h"
#include "riffmill/model/JsonNesting.h"
#include "riffmill/model/WholeTextFile.h"

namespace riffmill
{
namespace
{
constexpr juce::int64 maxLibraryBytes = 256 * 1024 * 1024;

// Absent and unusable are kept apart because only an unusable file has content that a rewrite
// would destroy.
enum class FileRead
{
    absent, ///< missing, empty, or no regular file: nothing there to lose
    parsed,
    unusable
};

FileRead readJson (const juce::File& file, juce::var& value)
{
    value = juce::var();

    if (!file.existsAsFile())
        return FileRead::absent;

    juce::String text;

    if (zell::platform::readWholeTextFile (file, maxLibraryBytes, text).failed())
        return FileRead::unusable;

    if (text.trim().isEmpty())
        return FileRead::absent;

    // The depth is measured on the raw text first, and the order of the two tests matters: the
    // parser recurses, so it must not see text nested deeper than the limit.
    if (jsonNestingDepth (text, maxLibraryJsonDepth) > maxLibraryJsonDepth || juce::JSON::parse (text, value).failed())
    {
        value = juce::var();
        return FileRead::unusable;
    }

    return FileRead::parsed;
}
} // namespace

juce::Array<RiffmillLibraryFile> riffmillLibraryFiles (const juce::File& folder)
{
    const auto row = [&folder] (const char* key, const char* name, juce::StringArray styleKeys) {
        return RiffmillLibraryFile{key, folder.getChildFile (name), std::move (styleKeys)};
    };

    // Only the fills library serves two style keys, so code that follows a style's references must
    // go through styleKeys and not assume that it equals the lane key.
    return {
        row ("drums", "drum_patterns.json", {"drums"}),       row ("bass", "bass_patterns.json", {"bass"}),
        row ("guitar", "guitar_patterns.json", {"guitar"}),   row ("piano", "piano_patterns.json", {"piano"}),
        row ("melody", "riffmill_melodies.json", {"melody"}), row ("fills", "fill_patterns.json", {"fill", "fillIn"})};
}

juce::String laneDisplayName (const juce::String& key)
{
    // Keys are matched against the lower-case form of each name, so "bass" gives "Bass", while
    // "fills" matches none and falls through to the last return.
    for (const auto* name : {"Drums", "Bass", "Guitar", "Piano", "Melody"})
        if (key == juce::String (name).toLowerCase())
            return name;

    return "Drum fills";
}

// Remembers nothing about a file it cannot use, unlike LibraryFolder::read. A caller that means to
// rewrite the file must read it through the folder object, or no copy is kept aside.
juce::Array<juce::var> readJsonArrayFile (const juce::File& file)
{
    juce::var value;

    if (readJson (file, value) == FileRead::parsed)
        if (const auto* array = value.getArray())
            return *array;

    return {};
}

juce::String couldNotSaveText (const juce::String& name, const juce::Result& failure)
{
    return "Couldn't save \"" + name + "\" - " + failure.getErrorMessage() + ".";
}

juce::String libraryJsonText (const juce::var& value)
{
    return juce::JSON::toString (value, false, 15);
}

//==============================================================================
LibraryFolder::LibraryFolder (const juce::File& folderToUse)
    : folder (folderToUse)
{
}

juce::File LibraryFolder::file (const juce::String& name) const
{
    // Without a data folder the result is the empty file, which write tests for before it touches
    // the disk.
    return folder == juce::File() ? juce::File() : folder.getChildFile (name);
}

juce::var LibraryFolder::read (const juce::String& name, bool wantArray)
{
    juce::var value;
    auto outcome = readJson (file (name), value);

    // A file of another shape holds something this program did not write; a rewrite from nothing would lose it.
    if (outcome == FileRead::parsed && !(wantArray ? value.isArray() : value.getDynamicObject() != nullptr))
        outcome = FileRead::unusable;

    // Each read replaces the earlier verdict, so a file repaired in the meantime is no longer
    // copied aside, and a name is listed at most once.
    unreadable.removeString (name);

    if (outcome != FileRead::parsed)
    {
        if (outcome == FileRead::unusable)
            unreadable.add (name);

        return {};
    }

    return value;
}

juce::File LibraryFolder::asideFileFor (const juce::File& target, juce::Time when)
{
    return target.getSiblingFile (target.getFileName() + ".unreadable-" + when.formatted ("%Y%m%d-%H%M%S"));
}

// The order is fixed: make the folder, copy an unreadable file aside, and only then replace it.
// Each failure returns through the same helper, which records the notice and hands back the
// result.
juce::Result LibraryFolder::write (const juce::String& name, const juce::var& value)
{
    const auto target = file (name);
    const auto fail = [this, &name] (const juce::String& whatFailed)
    {
        auto failure = juce::Result::fail (whatFailed);
        notices.add (couldNotSaveText (name, failure));
        return failure;
    };

    if (target == juce::File())
        return fail ("there is no data folder to keep it in");

    if (!folder.isDirectory() && folder.createDirectory().failed())
        return fail ("the folder " + folder.getFullPathName() + " cannot be made");

    // If the file has been deleted since it was read, there is nothing left to copy.
    if (unreadable.contains (name) && target.existsAsFile())
    {
        auto aside = asideFileFor (target, zell::askSlot (clock, juce::Time::getCurrentTime()));

        // The dated name is only exact to the second, so a second copy within that second gets a
        // numbered name and does not replace the first.
        if (aside.exists())
            aside = aside.getNonexistentSibling (false);

        if (!zell::platform::keepAside (target, aside))
            return fail ("the file there could not be read and no copy of it could be kept, so it was left as it is");

        // Forgotten only once the copy exists: a failed copy is tried again at the next write, and
        // a finished one is not repeated even if the write below fails.
        unreadable.removeString (name);
        notices.add ("\"" + name + "\" could not be read, so it was kept as \"" + aside.getFileName() +
                     "\" before being saved anew.");
    }

    if (!writeWholeTextFile (target, libraryJsonText (value)))
        return fail ("it could not be written in " + folder.getFullPathName() +
                     " (check that the folder is writable and has space); the file there is unchanged");

    return juce::Result::ok();
}

juce::StringArray LibraryFolder::takeNotices()
{
    auto taken = std::move (notices);
    // A moved-from array has no promised content, so it is cleared to start the next round empty.
    notices.clear();
    return taken;
}
} // namespace riffmill
