#pragma once

#include <juce_core/juce_core.h>

namespace riffmill
{
/** The deepest nesting of arrays and objects a library or exchange file may hold: far above any library's own
    (three levels), far below what would overflow the parser's stack. */
constexpr int maxLibraryJsonDepth = 64;

/** One user pattern library: its lane key, its file in the data folder and the keys of a style that name patterns
    of its lane. */
struct RiffmillLibraryFile
{
    juce::String key;
    juce::File file;
    juce::StringArray styleKeys;
};

/** The six user pattern libraries in the order drums, bass, guitar, piano, melody, fills, in the given folder. */
juce::Array<RiffmillLibraryFile> riffmillLibraryFiles (const juce::File& folder);

/** A library's lane name for the user: "Drums", "Bass", "Guitar", "Piano", "Melody", and "Drum fills" for any
    other key. */
juce::String laneDisplayName (const juce::String& key);

/** The top-level array of a JSON file; empty when the file is missing, is no regular file, cannot be read or holds
    no array. */
juce::Array<juce::var> readJsonArrayFile (const juce::File& file);

/** What a failed save tells the user: Couldn't save "<name>" - <what failed>. */
juce::String couldNotSaveText (const juce::String& name, const juce::Result& failure);

/** A library value as the file holds it: the framework's multi-line JSON, two spaces a level. */
juce::String libraryJsonText (const juce::var& value);

/** The data folder the user's libraries, styles and band rig live in, and what reading them found. A file that
    exists but holds no usable JSON is never written over unseen: before its first rewrite it is copied aside as
    "<name>.unreadable-<yyyyMMdd-HHmmss>" and the user is told once. Message thread. */
class LibraryFolder
{
public:
    explicit LibraryFolder (const juce::File& folder);

    /** The folder the files live in. */
    const juce::File& getFolder() const noexcept { return folder; }

    /** A file of that name in the folder. */
    juce::File file (const juce::String& name) const;

    /** The top-level value of the named file when it is an array (or, with wantArray off, an object); void when
        the file is missing or empty, which is no fault. A file that is there but does not parse or holds another
        kind of value also gives void, and is remembered to be kept aside before it is next written. */
    juce::var read (const juce::String& name, bool wantArray = true);

    /** Writes the value to the named file through a temporary sibling, creating the folder when missing. A file
        read as unreadable is copied aside first; when that copy fails nothing is written. A failure leaves the old
        file whole, gives what failed as the result's message and is told in a notice naming the file. */
    juce::Result write (const juce::String& name, const juce::var& value);

    /** The texts for the user gathered since the last call (files kept aside, failed writes), oldest first. */
    juce::StringArray takeNotices();

    /** The name a file is kept aside under when it was found unreadable at that time. */
    static juce::File asideFileFor (const juce::File& file, juce::Time when);

    /** The clock the dated names are taken from; the system's unless a test sets one. */
    std::function<juce::Time()> clock;

private:
    juce::File folder;
    juce::StringArray unreadable; // file names found unreadable and not kept aside yet
    juce::StringArray notices;
};
} // namespace riffmill
