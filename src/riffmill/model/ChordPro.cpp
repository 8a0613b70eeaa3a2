/*
 * Carries lyrics between a song and an editable text, and renders a song as a ChordPro sheet. For
 * editing, each section becomes a bracketed heading with its words below; the edited text is split
 * back into blocks, and these are matched to sections by a simplified name. Matching returns
 * section indexes with the new words and leaves the song as it is, so the caller applies them. The
 * sheet builder works from the song alone, spreading each section's chords over its lyric lines
 * unless the words already hold chords.
 */
#include "riffmill/model/ChordPro.h"

#include "riffmill/model/ChordNames.h"
#include "riffmill/model/WholeTextFile.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace riffmill
{
namespace
{
// Brings all line endings to "\n" before splitting. The pair "\r\n" has to go first: replacing
// lone "\r" characters before it would turn each pair into two breaks and add empty lines.
juce::StringArray linesOf (const juce::String& text)
{
    return juce::StringArray::fromLines (text.replace ("\r\n", "\n").replaceCharacter ('\r', '\n'));
}

bool isDigitOrBlank (juce::juce_wchar c)
{
    return (c >= '0' && c <= '9') || c == ' ' || c == '\t';
}

/** Whether a lyric line already carries a chord in ChordPro's form, "[name]" (a chart import writes its chords into
    the words that way). */
bool holdsBracketedChord (const juce::String& line)
{
    for (int open = line.indexOfChar ('['); open >= 0; open = line.indexOfChar (open + 1, '['))
    {
        const int close = line.indexOfChar (open + 1, ']');

        // With no closing bracket after this point, no later opening bracket can be closed either,
        // so the search ends.
        if (close < 0)
            return false;

        const auto name = line.substring (open + 1, close);

        // A name with a blank, as in "[Verse 1]", does not count as a chord. In "[[C]" the first
        // try reads "[C" and is refused, then the inner bracket gives "C" and is accepted.
        if (name.isNotEmpty() && !name.containsAnyOf ("[ \t"))
            return true;
    }

    return false;
}

bool keysMatchLoosely (const juce::String& sectionKey, const juce::String& blockKey)
{
    // An empty key is contained in every key.
    return blockKey.isEmpty() || sectionKey.isEmpty() || sectionKey.contains (blockKey) ||
           blockKey.contains (sectionKey);
}
} // namespace

juce::String lyricsTextFromSong (const Song& song)
{
    juce::String text;

    for (const auto& section : song.sections)
    {
        text << "[" << section.id << "]\n";

        if (section.lyrics.trim().isNotEmpty())
            text << section.lyrics << "\n";

        text << "\n";
    }

    return text;
}

// Lines before the first heading belong to no block and are dropped. Blank lines straight after a
// heading vanish, because a block whose text is still empty is overwritten by the next line; later
// blank lines are kept.
juce::Array<LyricBlock> splitLyricBlocks (const juce::String& text)
{
    juce::Array<LyricBlock> blocks;

    for (const auto& line : linesOf (text))
    {
        const auto trimmed = line.trim();

        // The length test leaves "[]" as an ordinary line, since it holds no name.
        if (trimmed.length() > 2 && trimmed.startsWithChar ('[') && trimmed.endsWithChar (']'))
        {
            blocks.add ({trimmed.substring (1, trimmed.length() - 1).trim(), {}});
            continue;
        }

        if (blocks.isEmpty())
            continue;

        // Fetched anew for each line, because adding a block can move the array's storage and
        // leave an older reference dangling.
        auto& block = blocks.getReference (blocks.size() - 1);

        if (block.text.isEmpty())
            block.text = line;
        else
            block.text << "\n" << line;
    }

    return blocks;
}

// Strips the trailing number so that "Verse 2" and "verse" share the key "verse". A name made only
// of digits gives an empty key, which keysMatchLoosely accepts against any other.
juce::String lyricNameKey (const juce::String& name)
{
    auto key = name.trim().toLowerCase();

    while (key.isNotEmpty() && isDigitOrBlank (key.getLastCharacter()))
        key = key.dropLastCharacters (1);

    return key.trim();
}

// Blocks are served in text order and each takes at most one unclaimed section, so two "Verse"
// blocks fill the first and second verse in turn. A block that finds no free section is left out;
// a matched block without words still gives an assignment, with empty text.
juce::Array<LyricAssignment> matchLyricBlocks (const Song& song, const juce::Array<LyricBlock>& blocks)
{
    juce::Array<LyricAssignment> assignments;
    juce::StringArray sectionKeys;

    // Kept in step with song.sections, since an index into this list is returned as the section's
    // index.
    for (const auto& section : song.sections)
        sectionKeys.add (lyricNameKey (section.id));

    juce::Array<bool> claimed;
    claimed.insertMultiple (0, false, sectionKeys.size());

    for (const auto& block : blocks)
    {
        const auto blockKey = lyricNameKey (block.name);
        int found = -1;

        // Equal keys are tried over all sections before loose ones, so a "Chorus" block passes
        // over an earlier "Pre-Chorus" when a free "Chorus" follows.
        for (int i = 0; i < sectionKeys.size() && found < 0; ++i)
            if (!claimed[i] && sectionKeys[i] == blockKey)
                found = i;

        for (int i = 0; i < sectionKeys.size() && found < 0; ++i)
            if (!claimed[i] && keysMatchLoosely (sectionKeys[i], blockKey))
                found = i;

        if (found >= 0)
        {
            claimed.set (found, true);
            assignments.add ({found, block.text.trim()});
        }
    }

    return assignments;
}

juce::String lyricsAppliedText (int count)
{
    return juce::String (count) + " section" + (count == 1 ? "" : "s") + " updated - now Generate ChordPro.";
}

// Sorts a section into one of three kinds by the words in its id. "Pre-Chorus" counts as a chorus,
// and an id with neither word, such as "Intro", as a verse.
juce::String chordProKind (const juce::String& sectionId)
{
    const auto id = sectionId.toLowerCase();

    if (id.contains ("chorus"))
        return "chorus";

    if (id.contains ("bridge"))
        return "bridge";

    return "verse";
}

// Puts each chord in brackets directly before a word, spaced evenly by whole words. Two chords C
// and G on "Hello my old friend" give 4 words and a step of 2, so the result is "[C]Hello my
// [G]old friend".
juce::String placeChordsInLine (const juce::String& line, const juce::StringArray& chordNames)
{
    const int chordCount = chordNames.size();

    if (chordCount == 0)
        return line;

    // Built as UTF-8 bytes in one pass: indexing or appending to a juce::String walks it from its start each time.
    // Split at every single blank, so two blanks in a row leave an empty word between them.
    const std::string text = line.toStdString();
    std::vector<size_t> wordStarts{0};

    // Comparing single bytes is sound in UTF-8, where the byte of a blank never occurs inside a
    // longer character.
    for (size_t i = 0; i < text.size(); ++i)
        if (text[i] == ' ')
            wordStarts.push_back (i + 1);

    const int wordCount = (int)wordStarts.size();
    const int step = juce::jmax (1, wordCount / chordCount);

    std::string result;
    result.reserve (text.size() + (size_t)chordCount * 8);
    size_t copied = 0;

    for (int j = 0; j < chordCount; ++j)
    {
        // With more chords than words the step is 1 and the surplus gathers at the last word: C, F
        // and G on "Oh yes" give "[C]Oh [F][G]yes". Positions never decrease, so the text is
        // copied once, from front to back.
        const auto position = wordStarts[(size_t)juce::jmin (wordCount - 1, step * j)];

        if (position > copied)
        {
            result.append (text, copied, position - copied);
            copied = position;
        }

        result += '[';
        result += chordNames[j].toStdString();
        result += ']';
    }

    result.append (text, copied, std::string::npos);
    return juce::String::fromUTF8 (result.data(), (int)result.size());
}

// Sections with neither chords nor words are skipped, and when that leaves none the result is
// nullopt rather than a sheet of headers alone.
std::optional<juce::String> buildChordProSheet (const Song& song, const juce::String& titleIn)
{
    const auto title = titleIn.trim().isNotEmpty() ? titleIn.trim() : juce::String (chordProText::untitled);

    juce::StringArray lines;
    lines.add ("{title: " + title + "}");
    lines.add ("{key: " + song.key + (song.mode == "minor" ? " minor" : "") + "}");
    lines.add ("{tempo: " + juce::String (song.bpm) + "}");
    lines.add ("{comment: Style - " + song.genre + "}");
    lines.add ({});

    bool wroteSection = false;

    for (const auto& section : song.sections)
    {
        if (section.chords.isEmpty() && section.lyrics.trim().isEmpty())
            continue;

        wroteSection = true;
        const auto kind = chordProKind (section.id);
        lines.add ("{start_of_" + kind + ": " + section.id + "}");

        juce::StringArray names;

        for (const auto& chord : section.chords)
            names.add (chordSymbol (chord.note, chord.quality));

        juce::StringArray lyricLines;

        // Blank lines are left out so that no chords are dealt to a line without words.
        for (const auto& line : linesOf (section.lyrics))
            if (line.trim().isNotEmpty())
                lyricLines.add (line);

        const int chordCount = names.size();
        const int lineCount = lyricLines.size();

        if (std::any_of (lyricLines.begin(), lyricLines.end(), holdsBracketedChord))
        {
            // The chords already stand in the words: spreading them again would write each one twice.
            lines.addArray (lyricLines);
        }
        else if (lineCount == 0)
        {
            // Chords exist here for certain, as a section lacking both was skipped above.
            juce::StringArray bracketed;

            for (const auto& name : names)
                bracketed.add ("[" + name + "]");

            lines.add (bracketed.joinIntoString ("  "));
        }
        else
        {
            // Rounded up so that every chord finds a line: 5 chords on 2 lines give 3 and then 2.
            // Later lines may get none: 4 chords on 3 lines go 2, 2, 0, where the last range
            // starts and ends at 4. Without chords it is 0 and the lines pass through unchanged.
            const int perLine = (chordCount + lineCount - 1) / lineCount;

            for (int k = 0; k < lineCount; ++k)
            {
                const int first = k * perLine;
                const int end = juce::jmin ((k + 1) * perLine, chordCount);
                juce::StringArray taken;

                for (int c = first; c < end; ++c)
                    taken.add (names[c]);

                lines.add (placeChordsInLine (lyricLines[k], taken));
            }
        }

        lines.add ("{end_of_" + kind + "}");
        lines.add ({});
    }

    if (!wroteSection)
        return std::nullopt;

    return lines.joinIntoString ("\n");
}

juce::String suggestedChordProFileName (const juce::String& title)
{
    const auto name = title.trim().isNotEmpty() ? title.trim() : juce::String ("song");
    return juce::File::createLegalFileName (name) + ".cho";
}

// Adds the extension only to a bare name; one the user typed, such as ".txt", is kept.
juce::File chordProTargetFor (const juce::File& picked)
{
    return picked.getFileExtension().isEmpty() ? picked.withFileExtension (".cho") : picked;
}

bool writeChordProFile (const juce::File& target, const juce::String& sheet)
{
    return writeWholeTextFile (target, sheet);
}
} // namespace riffmill
