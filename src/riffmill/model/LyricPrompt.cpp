/*
 * Turns a song's sections and a few free-text fields into one request for lyrics. buildLyricPrompt
 * first collects the section blocks from lyricPromptBlocks and gives up when there are none; only
 * then does it fill in defaults and lay out the lines. Each block joins a section's chord labels,
 * its role from lyricSectionRole and its length from lyricPromptBars. The song is only read, and
 * nothing is kept between calls.
 */
#include "riffmill/model/LyricPrompt.h"

#include "riffmill/model/ChordNames.h"

#include <cmath>

namespace riffmill
{
juce::String lyricStyleName (const juce::String& genreId)
{
    static const std::pair<const char*, const char*> names[] = {
        {"rock", "Rock"},
        {"jazz", "Jazz"},
        {"blues", "Blues"},
        {"country", "Country"},
        {"rnb", "R&B / Soul"},
        {"folk", "Folk / Acoustic"},
        {"orchestral", "Orchestral / Cinematic"},
        {"pop", "Pop"},
    };

    for (const auto& [id, name] : names)
        if (genreId == id)
            return name;

    return genreId;
}

juce::String lyricSectionRole (const juce::String& sectionId)
{
    const auto id = sectionId.toLowerCase();

    // Tested before the plain chorus, because an id such as "pre-chorus" contains "chorus" too and
    // would otherwise get the chorus role. The tests look for parts of the id, so "verse2" still
    // counts as a verse.
    if (id.contains ("pre") && id.contains ("chor"))
        return "Builds tension and anticipation toward the chorus";
    if (id.contains ("chorus"))
        return "The emotional and melodic peak - memorable and singable";
    if (id.contains ("verse"))
        return "Establishes the story and setting";
    if (id.contains ("bridge"))
        return "Provides contrast or a new perspective";
    if (id.contains ("intro"))
        return "Sets the mood and introduces the song";
    if (id.contains ("outro") || id.contains ("ending"))
        return "Brings the song to a close";

    return "Section of the song";
}

int lyricPromptBars (const Section& section)
{
    double bars = 0.0;

    // A positive barFraction wins over split. One whole-bar chord and one split chord add up to
    // 1.5 and are given as 2 bars; two split chords make exactly 1.
    for (const auto& chord : section.chords)
        bars += chord.barFraction > 0.0 ? chord.barFraction : (chord.split ? 0.5 : 1.0);

    // Thirds and fifths of a bar do not add up exactly; a rounding error must not add a bar.
    return juce::jmax (1, (int)std::ceil (bars - 1.0e-9));
}

juce::StringArray lyricPromptBlocks (const Song& song, bool includeMuted)
{
    juce::StringArray blocks;

    for (const auto& section : song.sections)
    {
        if (section.chords.isEmpty() || (section.muted && !includeMuted))
            continue;

        juce::StringArray labels;

        for (const auto& chord : section.chords)
            labels.add (chordLabel (chord));

        const auto chordList = labels.joinIntoString (", ");
        const auto bars = juce::String (lyricPromptBars (section)) + " bars";
        const juce::String optional = section.muted ? " (OPTIONAL - not in current arrangement)" : "";
        const bool isVerse = section.id.toLowerCase().contains ("verse");

        // The text shared by every repeat is worked out once above; only heading and role differ
        // between the blocks of one section.
        auto block = [&] (const juce::String& heading, const juce::String& role) {
            return "[" + heading + "]" + optional + "\n   Chords: " + chordList + "\n   Role: " + role +
                   "\n   Bars: " + bars;
        };

        // A count of 1, and also 0 or less, gives a single block whose heading is the bare id,
        // without a number.
        if (section.repeats < 2)
        {
            blocks.add (block (section.id, lyricSectionRole (section.id)));
            continue;
        }

        // A "verse" with 3 repeats gives [verse 1], [verse 2] and [verse 3], each with the full
        // chord list and the bars of one pass. Only the first keeps the section's normal role; the
        // later ones are asked to move the story on or bring contrast, so that the repeats do not
        // all get the same request.
        for (int i = 1; i <= section.repeats; ++i)
        {
            const auto role = i == 1 ? lyricSectionRole (section.id)
                                     : juce::String (isVerse ? "Develops the story - deepen the narrative, raise "
                                                               "emotional stakes"
                                                             : "Offers new contrast or a different emotional angle");
            blocks.add (block (section.id + " " + juce::String (i), role));
        }
    }

    return blocks;
}

std::optional<juce::String> buildLyricPrompt (const Song& song, const LyricPromptFields& fields)
{
    const auto blocks = lyricPromptBlocks (song, fields.includeMuted);

    if (blocks.isEmpty())
        return std::nullopt;

    // A field holding only blanks counts as missing, and other text loses its outer blanks.
    auto orDefault = [] (const juce::String& text, const char* fallback)
    {
        const auto trimmed = text.trim();
        return trimmed.isNotEmpty() ? trimmed : juce::String (fallback);
    };

    const auto title = orDefault (fields.title, "Untitled Song");
    const auto theme = orDefault (fields.theme, "(no theme specified)");
    const auto mood = orDefault (fields.mood, "(no mood specified)");
    const auto style = lyricStyleName (song.genre);

    juce::StringArray lines;
    lines.add ("Write complete song lyrics for a " + style + " song.");
    lines.add ({});
    lines.add ("SONG TITLE: \"" + title + "\"");
    lines.add ("KEY: " + song.key + " " + song.mode);
    lines.add ("STYLE: " + style);
    lines.add ("TEMPO: " + juce::String (song.bpm) + " BPM");
    lines.add ("THEME: " + theme);
    lines.add ("MOOD: " + mood);
    lines.add ({});
    lines.add ("SONG STRUCTURE AND CHORDS:");
    // All blocks go in as one entry, with an empty line between them, because the final join puts
    // only a single line break between entries.
    lines.add (blocks.joinIntoString ("\n\n"));
    lines.add ({});
    lines.add ("GUIDELINES:");
    lines.add ("- Verse 1 opens the story, Verse 2 (if present) develops and raises the stakes");
    lines.add ("- Pre-chorus builds urgency toward the chorus");
    lines.add ("- Chorus is the emotional and melodic peak - memorable and singable");
    lines.add ("- Bridge offers contrast or a new perspective");
    lines.add ("- Match tone to mood: " + mood);
    lines.add ("- Keep syllable counts consistent within sections");
    lines.add ("- Minor chords suggest darker lines, borrowed chords suggest emotional shifts");
    lines.add ({});
    lines.add ("IMPORTANT FORMATTING RULES - follow exactly:");
    lines.add ("- Return ONLY the lyrics, no commentary before or after");
    // The bracketed marker on its own line is the form splitLyricBlocks cuts pasted lyrics at, so
    // a changed wording here can keep the returned text from being matched to the song's sections.
    lines.add ("- Start each section with [Section Name] on its own line");
    lines.add ("- For multiple verses use [Verse 1], [Verse 2] etc.");
    lines.add ("- Write lyrics immediately after the marker, no blank line between");
    lines.add ("- Do NOT include chord symbols or music notation in the lyrics");
    lines.add ("- Do NOT use markdown formatting (no bold, italic, asterisks)");
    lines.add ("- Do NOT add parenthetical instructions like (repeat) or (chorus x2)");
    lines.add ("- Plain words only on each lyric line");

    return lines.joinIntoString ("\n");
}
} // namespace riffmill
