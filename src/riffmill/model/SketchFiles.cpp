/*
 * Maps sketch names to files in the data folder and turns songs into JSON text and back. Writing
 * goes from a Song through sketchVar to text and then to writeSketchFile; readSketchFile goes the
 * other way, with a check at each step. sketchFileFor cleans a name before it becomes a path, so a
 * typed text and its stored name lead to the same file. Nothing is remembered between calls: the
 * data folder is asked for anew each time, so a newly installed host takes effect at once.
 */
#include "riffmill/model/SketchFiles.h"

#include "platform/WholeFileReader.h"
#include "riffmill/model/ModelHost.h"
#include "riffmill/model/SongJson.h"
#include "riffmill/model/WholeTextFile.h"

namespace riffmill
{
juce::String cleanSketchName (const juce::String& typed)
{
    // Illegal characters are dropped, not replaced: "Verse/Chorus" becomes "VerseChorus", so two
    // different typed texts can end up as one name.
    const auto name = juce::File::createLegalFileName (typed).trim();

    // Trimmed again after the cut: the file is found by the cleaned name, and cleaning must give the same name twice.
    return name.isEmpty() ? juce::String ("Untitled") : name.substring (0, 64).trimEnd();
}

juce::File sketchesFolder()
{
    return modelDataFile ("Sketches");
}

juce::File scratchSketchFile()
{
    return modelDataFile ("scratch_sketch.json");
}

juce::File legacySketchFile()
{
    return modelDataFile ("riffmill_native.json");
}

juce::File sketchFileFor (const juce::String& name)
{
    // A cleaned name holds no separator, so the file stays directly in "Sketches".
    return modelDataFile ("Sketches/" + cleanSketchName (name) + ".json");
}

juce::StringArray listSketchNames()
{
    juce::StringArray names;
    const auto folder = sketchesFolder();

    if (!folder.isDirectory())
        return names;

    // The folder listing matches without regard to case; only what sketchFileFor would name counts.
    for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, "*.json"))
        if (file.getFileName().endsWith (".json"))
            names.add (file.getFileNameWithoutExtension());

    names.sort (true);
    return names;
}

namespace
{
juce::var sketchVar (const Song& song, const juce::String& lyricTitle, const juce::String& lyricTheme,
                     const juce::String& lyricMood)
{
    auto value = songToVar (song);

    // The lyric fields go beside the song's own properties at the top level, which is where
    // readSketchFile looks for them.
    if (auto* object = value.getDynamicObject())
    {
        object->setProperty ("lyricTitle", lyricTitle);
        object->setProperty ("lyricTheme", lyricTheme);
        object->setProperty ("lyricMood", lyricMood);
    }

    return value;
}
} // namespace

juce::String sketchJsonText (const Song& song, const juce::String& lyricTitle, const juce::String& lyricTheme,
                             const juce::String& lyricMood)
{
    return juce::JSON::toString (sketchVar (song, lyricTitle, lyricTheme, lyricMood), false, 15);
}

juce::String projectSketchJsonText (const Song& song, const juce::String& lyricTitle, const juce::String& lyricTheme,
                                    const juce::String& lyricMood, const juce::String& sketchName)
{
    auto value = sketchVar (song, lyricTitle, lyricTheme, lyricMood);

    if (auto* object = value.getDynamicObject())
        object->setProperty ("sketchName", sketchName);

    return juce::JSON::toString (value, false, 15);
}

bool writeSketchFile (const juce::File& file, const juce::String& jsonText)
{
    return writeWholeTextFile (file, jsonText);
}

std::optional<SketchContent> readSketchFile (const juce::File& file, juce::String* error)
{
    // Gives each failing check one way out: the reason is stored only if the caller passed a place
    // for it, and the result is empty.
    const auto fail = [error] (const juce::String& reason) -> std::optional<SketchContent>
    {
        if (error != nullptr)
            *error = reason;
        return std::nullopt;
    };

    juce::String text;

    if (const auto read = zell::platform::readWholeTextFile (file, maxSketchFileBytes, text); read.failed())
        return fail ("\"" + file.getFullPathName() + "\" cannot be read: " + read.getErrorMessage() + ".");

    const auto value = parseSongJsonText (text);

    if (!value.isObject())
        return fail ("\"" + file.getFullPathName() + "\" is not a song sketch: it holds no JSON object.");

    SketchContent content;

    // A song without sections is refused even if it parses, so a caller that gets content can
    // count on at least one section.
    if (!songFromVar (value, content.song) || content.song.sections.isEmpty())
        return fail ("\"" + file.getFullPathName() + "\" is not a song sketch: it holds no section.");

    // A file without these fields still loads, because a missing property falls back to a void var
    // whose text is empty.
    content.lyricTitle = value.getProperty ("lyricTitle", {}).toString();
    content.lyricTheme = value.getProperty ("lyricTheme", {}).toString();
    content.lyricMood = value.getProperty ("lyricMood", {}).toString();
    return content;
}

// A lighter test than readSketchFile, as it builds no Song. A file that is missing or cannot be
// read counts as having no sections, which lets SketchSession::saveSketch write an empty song
// there.
bool sketchFileHasSections (const juce::File& file)
{
    juce::String text;

    if (zell::platform::readWholeTextFile (file, maxSketchFileBytes, text).failed())
        return false;

    const auto sections = parseSongJsonText (text).getProperty ("sections", {});
    return sections.isArray() && sections.size() > 0;
}

bool folderFoldsCase (const juce::File& folder)
{
    // The random part keeps the probe from meeting an existing file, and the letters of the fixed
    // part make sure that the upper-case spelling differs.
    const auto probeName =
        "zellbox-case-probe-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt()) + ".tmp";
    const auto probe = folder.getChildFile (probeName);

    if (!folder.isDirectory() || !probe.create().wasOk())
        return false;

    // Only the first spelling was created, so finding the upper-case one means both lead to the
    // same file. This must be asked before the probe is deleted.
    const bool folds = folder.getChildFile (probeName.toUpperCase()).exists();
    probe.deleteFile();
    return folds;
}
} // namespace riffmill
