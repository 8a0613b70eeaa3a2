/*
 * Moves patterns and styles between the user's libraries and single JSON exchange files. An export
 * collects the matching entries lane by lane, wraps them in an object with a format name and a
 * version, and writes that to the target. An import checks nesting, format and version before it
 * merges the patterns into the lane libraries, giving clashing ones a free name. A style import
 * then points the style at the renamed patterns and stores it last. Both imports end by adding the
 * folder's remaining notices to the message.
 */
#include "riffmill/patterns/ExchangeFiles.h"

#include "platform/WholeFileReader.h"
#include "riffmill/model/JsonNesting.h"
#include "riffmill/model/WholeTextFile.h"
#include "riffmill/patterns/StyleLibrary.h"

#include <cmath>
#include <limits>

namespace riffmill
{
namespace
{
// The importers compare both format names exactly, so changing either makes them refuse files
// exported earlier.
constexpr auto patternFormat = "Zellbox Riffmill patterns";
constexpr auto styleFormat = "Zellbox Riffmill style";
constexpr auto stylesFileName = "styles.json";

// A missing key, or a value that is no object, gives empty text, so callers test for emptiness
// rather than for type.
juce::String textOf (const juce::var& object, const char* key)
{
    return object.getProperty (key, {}).toString();
}

juce::String nameOf (const juce::var& pattern)
{
    return textOf (pattern, "name");
}

// The imports take two entries as the same when these texts match, so the order of the properties
// counts as well as their values.
juce::String oneLine (const juce::var& value)
{
    return juce::JSON::toString (value, true);
}

/** The file's top-level value; void when it is too big, nested too deep, unreadable or no JSON. */
juce::var readExchangeFile (const juce::File& file)
{
    juce::String text;

    // The depth is measured on the raw text first, because JUCE's parser recurses at each nested
    // level and a deep enough file would exhaust the stack.
    if (zell::platform::readWholeTextFile (file, maxExchangeFileBytes, text).failed() ||
        jsonNestingDepth (text, maxLibraryJsonDepth) > maxLibraryJsonDepth)
        return {};

    juce::var value;
    // Void has no "format" property, so the importers turn such a file away with their ordinary
    // wrong-format message.
    return juce::JSON::parse (text, value).wasOk() ? value : juce::var();
}

/** "version" as an integer, 0 when missing; a number beyond the int range is clamped to it first. */
int versionOf (const juce::var& exchange)
{
    const auto version = exchange.getProperty ("version", 0);

    if (version.isDouble() || version.isInt() || version.isInt64())
    {
        const auto number = static_cast<double> (version);

        if (std::isnan (number))
            return 0;

        // Casting a double outside the int range is undefined, so the clamp comes first: 1e12
        // becomes 2147483647 and is refused as newer. The cast drops fractions, so 1.9 counts as
        // version 1.
        return static_cast<int> (juce::jlimit (static_cast<double> (std::numeric_limits<int>::min()),
                                               static_cast<double> (std::numeric_limits<int>::max()), number));
    }

    // A version stored as text counts by its leading digits; text without them gives 0, which the
    // importers accept like version 1.
    return version.toString().getIntValue();
}

juce::var exchangeObject (const char* format, const juce::var& style, const juce::var& patterns)
{
    // The returned var takes over this reference-counted object. A void style leaves the "style"
    // key out, which is how a pattern file is built.
    auto* exchange = new juce::DynamicObject();
    exchange->setProperty ("format", format);
    exchange->setProperty ("version", 1);

    if (!style.isVoid())
        exchange->setProperty ("style", style);

    exchange->setProperty ("patterns", patterns);
    return juce::var (exchange);
}

bool writeExchangeFile (const juce::File& target, const juce::var& exchange, juce::String& reason)
{
    const auto parent = target.getParentDirectory();

    // Tested apart from the write, so that a missing folder gets its own reason instead of the
    // general one about a full disk.
    if (!parent.isDirectory())
    {
        reason = "the folder " + parent.getFullPathName() + " doesn't exist.";
        return false;
    }

    if (!writeWholeTextFile (target, libraryJsonText (exchange)))
    {
        reason = "Zellbox couldn't write the file there (is the disk full, or the folder read-only?).";
        return false;
    }

    return true;
}

/** Every entry of the library whose name is one of the names, in library order. */
juce::Array<juce::var> patternsNamed (const juce::File& library, const juce::StringArray& names)
{
    // Library entries that share a name are all taken, so the exported count can be higher than
    // the number of names.
    juce::Array<juce::var> taken;

    for (const auto& entry : readJsonArrayFile (library))
        if (names.contains (nameOf (entry)))
            taken.add (entry);

    return taken;
}

/** The notices the folder gathered that the message does not tell already, after an empty line. */
juce::String untoldNotices (LibraryFolder& folder, const juce::StringArray& told)
{
    // A notice drops out only when its text equals one in told exactly, so callers pass failure
    // texts on unaltered.
    auto notices = folder.takeNotices();

    for (const auto& text : told)
        notices.removeString (text);

    return notices.isEmpty() ? juce::String() : "\n\n" + notices.joinIntoString ("\n");
}

juce::String patternImportText (const PatternImportResult& result, const juce::String& fileName)
{
    // failedWrites has to be empty too; otherwise a save that failed would be reported as a file
    // without patterns.
    if (result.added == 0 && result.skipped == 0 && result.failedWrites.isEmpty())
        return "There were no patterns in " + fileName + ".";

    juce::StringArray lines (result.failedWrites);

    // A failed library names itself in place of the count; the count stays for the libraries that were written.
    if (result.added > 0 || result.failedWrites.isEmpty())
    {
        juce::String count;
        count << result.added << (result.added == 1 ? " pattern was" : " patterns were") << " added to your libraries";

        if (result.renamed < 1)
            count << ".";
        else
        {
            count << " - " << result.renamed << " renamed, as you had a different one with the same name:";

            // Cutting at the first bar keeps a name that contains one whole: "lane|A|B" gives the
            // lane "lane" and the name "A|B".
            for (const auto& [key, newName] : result.renames)
                count << "\n   " << laneDisplayName (key.upToFirstOccurrenceOf ("|", false, false)) << ": "
                      << key.fromFirstOccurrenceOf ("|", false, false) << "  ->  " << newName;
        }

        lines.add (count);
    }

    if (result.skipped > 0)
        lines.add (juce::String (result.skipped) + (result.skipped == 1 ? " was" : " were") +
                   " already in your library, exactly the same.");

    auto text = lines.joinIntoString ("\n");

    // The hint also holds for skipped patterns, as those are in the library already; it is left
    // out when nothing but failures came back.
    if (result.added > 0 || result.skipped > 0)
        text << "\n\nThey're in each lane's pattern menu, and in the pattern editors under Start from > Your "
                "patterns.";

    return text;
}
} // namespace

std::vector<PatternPickItem> gatherPatternPickItems (const juce::File& dataFolder)
{
    std::vector<PatternPickItem> items;

    // Each item keeps its lane key beside the name, as exportPatternFile matches on both and one
    // name may stand in several lanes.
    for (const auto& row : riffmillLibraryFiles (dataFolder))
        for (const auto& entry : readJsonArrayFile (row.file))
            if (const auto name = nameOf (entry); name.isNotEmpty())
                items.push_back ({row.key, laneDisplayName (row.key), name});

    return items;
}

// Merges each lane into a working list and writes its library once, at the end. An entry equal to
// the last one of its name is skipped; a different one gets the first free numbered name. Added
// and renamed counts and the renames join the result only after the lane's write succeeds, so
// importStyleFile never points a style at a pattern that wasn't saved. Skipped entries count at
// once, since they need no write.
PatternImportResult mergeImportedPatterns (LibraryFolder& folder, const juce::var& patterns)
{
    PatternImportResult result;

    for (const auto& row : riffmillLibraryFiles (folder.getFolder()))
    {
        const auto lane = patterns.getProperty (row.key, {});
        const auto* imported = lane.getArray();

        // The loop follows the library's own rows, so lanes the file holds under other keys are
        // ignored.
        if (imported == nullptr || imported->isEmpty())
            continue;

        const auto fileName = row.file.getFileName();
        juce::Array<juce::var> working;

        // Additions go into a copy of the list, which leaves the one just read unchanged until the
        // write.
        if (const auto held = folder.read (fileName); held.isArray())
            working = *held.getArray();

        int added = 0, renamed = 0;
        std::map<juce::String, juce::String> renames;
        // Where each name stands last in the working list; patterns appended below join it, so they take part in
        // the clash and sameness tests of the values after them.
        std::map<juce::String, int> lastOfName;

        for (int i = 0; i < working.size(); ++i)
            lastOfName[nameOf (working.getReference (i))] = i;

        for (const auto& value : *imported)
        {
            const auto name = nameOf (value);

            // Past this check the value is an object, which the setProperty call on its clone
            // relies on.
            if (value.getDynamicObject() == nullptr || name.isEmpty())
                continue;

            // The last entry of the same name decides whether the pattern is there already.
            const auto found = lastOfName.find (name);
            const bool clash = found != lastOfName.end();
            const bool same = clash && oneLine (working.getReference (found->second)) == oneLine (value);

            if (same)
            {
                ++result.skipped;
                continue;
            }

            auto newName = name;

            if (clash)
            {
                // The condition itself assigns newName, so the body stays empty. With "Groove" and
                // "Groove 2" held, a different "Groove" becomes "Groove 3".
                for (int number = 2; lastOfName.count (newName = name + " " + juce::String (number)) > 0; ++number)
                {
                }

                ++renamed;
                renames[row.key + "|" + name] = newName;
            }

            // Copied vars share one object, so without the clone the new name would also change
            // the caller's parsed file.
            auto copy = value.clone();
            copy.getDynamicObject()->setProperty ("name", newName);
            // Taken before the add, the size is the index the copy is about to get.
            lastOfName[newName] = working.size();
            working.add (copy);
            ++added;
        }

        // With nothing new the library isn't rewritten.
        if (added == 0)
            continue;

        if (const auto written = folder.write (fileName, working); written.failed())
        {
            result.failedWrites.add (couldNotSaveText (fileName, written));
            continue;
        }

        result.added += added;
        result.renamed += renamed;
        // The keys begin with the lane key, so equal names renamed in two lanes don't collide.
        result.renames.insert (renames.begin(), renames.end());
    }

    return result;
}

// Returns how many patterns went out with the style, or -1 with the reason set. 0 is a success:
// the style is written even when none of the patterns it names is found.
int exportStyleFile (const juce::File& dataFolder, const juce::String& genre, const juce::String& variation,
                     const juce::File& target, juce::String& reason)
{
    const auto stylesFile = dataFolder.getChildFile (stylesFileName);
    const auto styles = readJsonArrayFile (stylesFile);
    juce::var style;

    // Without a break, the last of several styles with the same genre and variation is the one
    // exported.
    for (const auto& element : styles)
        if (textOf (element, "genre") == genre && textOf (element, "variation") == variation)
            style = element;

    if (style.isVoid())
    {
        reason = "it wasn't found in your style library (" + stylesFile.getFullPathName() + ", " +
                 juce::String (styles.size()) + " styles).";
        return -1;
    }

    auto* lanes = new juce::DynamicObject();
    // This var owns the lanes object from here on, so the early ways out need no clean-up and the
    // raw pointer stays valid while it lives.
    const juce::var patterns (lanes);
    int count = 0;

    for (const auto& row : riffmillLibraryFiles (dataFolder))
    {
        juce::StringArray names;

        for (const auto& key : row.styleKeys)
            if (const auto name = textOf (style, key.toRawUTF8()); name.isNotEmpty())
                names.addIfNotAlreadyThere (name);

        if (names.isEmpty())
            continue;

        if (const auto taken = patternsNamed (row.file, names); !taken.isEmpty())
        {
            lanes->setProperty (row.key, taken);
            count += taken.size();
        }
    }

    return writeExchangeFile (target, exchangeObject (styleFormat, style, patterns), reason) ? count : -1;
}

// Returns the number of patterns written, or 0 with the reason set. Here 0 can mean failure,
// unlike in exportStyleFile, because a file without patterns is refused before anything is
// written.
int exportPatternFile (const juce::File& dataFolder, const std::vector<PatternPickItem>& ticked,
                       const juce::File& target, juce::String& reason)
{
    auto* lanes = new juce::DynamicObject();
    const juce::var patterns (lanes);
    int count = 0;

    for (const auto& row : riffmillLibraryFiles (dataFolder))
    {
        juce::StringArray names;

        for (const auto& item : ticked)
            if (item.lane == row.key)
                names.add (item.name);

        if (names.isEmpty())
            continue;

        if (const auto taken = patternsNamed (row.file, names); !taken.isEmpty())
        {
            lanes->setProperty (row.key, taken);
            count += taken.size();
        }
    }

    if (count == 0)
    {
        reason = "none of the patterns you ticked were found in your libraries.";
        return 0;
    }

    return writeExchangeFile (target, exchangeObject (patternFormat, {}, patterns), reason) ? count : 0;
}

// Patterns are merged before the style is stored, because only the merge knows their new names.
// False means the file was refused; a save that fails is told in the message and still returns
// true.
bool importStyleFile (LibraryFolder& folder, const juce::File& file, juce::String& message)
{
    const auto exchange = readExchangeFile (file);
    const auto styleValue = exchange.getProperty ("style", {});
    auto* style = styleValue.getDynamicObject();
    const auto notAStyle = file.getFileName() + " isn't a Riffmill style file.";

    if (textOf (exchange, "format") != styleFormat || style == nullptr)
    {
        message = notAStyle;
        return false;
    }

    // A missing version reads as 0 and passes along with 1.
    if (versionOf (exchange) >= 2)
    {
        message = "That style was made by a newer Zellbox - update Zellbox to import it.";
        return false;
    }

    // The style is rebuilt in an object of its own, because its pattern names and variation may
    // change below.
    auto* copyObject = new juce::DynamicObject();
    const juce::var copy (copyObject);

    for (const auto& [key, value] : style->getProperties())
        copyObject->setProperty (key, value.clone());

    // The style reader drops a style without genre or variation; one stored would never reach the menus.
    if (const auto read = styleFromVar (copy); read.genre.isEmpty() || read.variation.isEmpty())
    {
        message = notAStyle;
        return false;
    }

    // Each refusal stands above this call, so a refused file leaves the libraries as they were.
    const auto merged = mergeImportedPatterns (folder, exchange.getProperty ("patterns", {}));

    // A style naming "Groove" in a lane where the merge stored it as "Groove 2" must name "Groove
    // 2" too, or it would play the user's different "Groove". This has to come before the sameness
    // test, which compares the style as it would be stored.
    for (const auto& row : riffmillLibraryFiles (folder.getFolder()))
        for (const auto& key : row.styleKeys)
            if (copyObject->hasProperty (key))
                if (const auto renamed = merged.renames.find (row.key + "|" + textOf (copy, key.toRawUTF8()));
                    renamed != merged.renames.end())
                    copyObject->setProperty (key, renamed->second);

    juce::Array<juce::var> styles;

    if (const auto held = folder.read (stylesFileName); held.isArray())
        styles = *held.getArray();

    const auto genre = textOf (copy, "genre"), variation = textOf (copy, "variation");
    const auto copyText = oneLine (copy);
    juce::StringArray variations;
    bool same = false;

    for (const auto& element : styles)
    {
        if (textOf (element, "genre") != genre)
            continue;

        // Only variations of the same genre are gathered, so an equal variation name under another
        // genre is no clash.
        variations.add (textOf (element, "variation"));

        // Each match overwrites the flag, so the last held style of this genre and variation
        // decides.
        if (variations.strings.getLast() == variation)
            same = oneLine (element) == copyText;
    }

    juce::StringArray told (merged.failedWrites);
    juce::String first;

    if (same)
        first = "You already have the style " + genre + " / " + variation + ".";
    else
    {
        auto finalVariation = variation;

        if (variations.contains (finalVariation))
        {
            // With "Slow" held, a different "Slow" becomes "Slow (imported)", and the next one
            // "Slow (imported 2)".
            finalVariation = variation + " (imported)";

            for (int number = 2; variations.contains (finalVariation); ++number)
                finalVariation = variation + " (imported " + juce::String (number) + ")";

            // copy refers to this same object, so the entry added below carries the new variation.
            copyObject->setProperty ("variation", finalVariation);
        }

        styles.add (copy);

        // The failure text also goes into told, which keeps untoldNotices from repeating it.
        if (const auto written = folder.write (stylesFileName, styles); written.failed())
            told.add (first = couldNotSaveText (stylesFileName, written));
        else
            first = "Imported the style " + genre + " / " + finalVariation +
                    " - pick it from the Genre and Variation menus.";
    }

    message = first;

    if (merged.added >= 1)
    {
        message << "  " << merged.added << " of its patterns were added to your libraries";
        message << (merged.renamed < 1 ? juce::String (".")
                                       : " (" + juce::String (merged.renamed) +
                                             " renamed, as you had a different one with the same name).");
    }

    for (const auto& failure : merged.failedWrites)
        message << "  " << failure;

    message << untoldNotices (folder, told);
    return true;
}

// Accepts style files as well, but takes just their patterns and leaves the style itself out. True
// means the file was accepted, even when a library couldn't be saved; the message then names the
// failure.
bool importPatternFile (LibraryFolder& folder, const juce::File& file, juce::String& message)
{
    const auto exchange = readExchangeFile (file);

    if (const auto format = textOf (exchange, "format"); format != patternFormat && format != styleFormat)
    {
        message = file.getFileName() + " isn't a Riffmill pattern or style file.";
        return false;
    }

    if (versionOf (exchange) >= 2)
    {
        message = "That file was made by a newer Zellbox - update Zellbox to import it.";
        return false;
    }

    // A file without "patterns" passes void here, which matches no lane and ends in the message
    // that there were none.
    const auto merged = mergeImportedPatterns (folder, exchange.getProperty ("patterns", {}));
    message = patternImportText (merged, file.getFileName()) + untoldNotices (folder, merged.failedWrites);
    return true;
}

juce::String patternFileNameFor (const std::vector<PatternPickItem>& ticked)
{
    // front() is reached with exactly one item; an empty list takes the general name.
    const auto base = ticked.size() == 1 ? ticked.front().name : juce::String ("My Riffmill patterns");
    return juce::File::createLegalFileName (base) + patternFileExtension;
}

juce::String styleFileNameFor (const juce::String& genre, const juce::String& variation)
{
    return juce::File::createLegalFileName (genre + " - " + variation) + styleFileExtension;
}

juce::File withExchangeExtension (const juce::File& chosen, const juce::String& extension)
{
    // The comparison ignores case, so an upper-case extension is kept. A different extension is
    // replaced, not added to.
    return chosen.hasFileExtension (extension) ? chosen : chosen.withFileExtension (extension);
}
} // namespace riffmill
