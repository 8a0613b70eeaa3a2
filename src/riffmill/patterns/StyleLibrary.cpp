/*
 * Converts user styles to and from JSON and passes the list to the engine after each load or save.
 * Two tables pair JSON keys with member pointers and drive both styleToVar and styleFromVar, so a
 * lane or program added there is written and read alike; the other fields are spelled out in both
 * functions. loadUserLibraries runs the style load and then the pattern loads into one struct.
 */
#include "riffmill/patterns/StyleLibrary.h"

#include "riffmill/model/JsonReading.h"
#include "riffmill/patterns/PatternLibraries.h"

namespace riffmill
{
namespace
{
constexpr auto styleFileName = "styles.json";

struct LaneKey
{
    const char* key;
    juce::String LanePatterns::*member;
};

// A user style never carries the five patch choices: its programs travel in pPad ... pMelody.
const LaneKey laneKeys[] = {
    {"pad", &LanePatterns::pad},       {"bass", &LanePatterns::bass},     {"piano", &LanePatterns::piano},
    {"guitar", &LanePatterns::guitar}, {"drums", &LanePatterns::drums},   {"fill", &LanePatterns::fill},
    {"fillIn", &LanePatterns::fillIn}, {"melody", &LanePatterns::melody},
};

struct ProgramKey
{
    const char* key;
    int StylePreset::*member;
};

const ProgramKey programKeys[] = {
    {"pPad", &StylePreset::pPad},       {"pBass", &StylePreset::pBass},     {"pPiano", &StylePreset::pPiano},
    {"pGuitar", &StylePreset::pGuitar}, {"pMelody", &StylePreset::pMelody},
};
} // namespace

juce::var styleToVar (const StylePreset& style)
{
    // The object is reference counted, and the var returned at the end takes it over, so nothing
    // deletes it here.
    auto* out = new juce::DynamicObject();
    out->setProperty ("genre", style.genre);
    out->setProperty ("variation", style.variation);

    for (const auto& lane : laneKeys)
        out->setProperty (lane.key, style.patterns.*lane.member);

    out->setProperty ("voicing", style.voicing);
    out->setProperty ("swing", style.swing);
    out->setProperty ("bpm", style.bpm);
    out->setProperty ("intro", style.intro);
    out->setProperty ("ending", style.ending);

    for (const auto& program : programKeys)
        out->setProperty (program.key, style.*program.member);

    return juce::var (out);
}

StylePreset styleFromVar (const juce::var& element)
{
    const auto in = jsonObjectReaderFor (element);
    StylePreset style;
    style.genre = in.getText ("genre");
    style.variation = in.getText ("variation");

    for (const auto& lane : laneKeys)
        style.patterns.*lane.member = in.getText (lane.key);

    style.voicing = in.getText ("voicing");
    // The fresh record's own values serve as fallbacks for swing, bpm and the programs, so the
    // defaults live in StylePreset alone.
    style.swing = in.getDouble ("swing", style.swing);
    style.bpm = in.getInt ("bpm", style.bpm);
    style.intro = in.getText ("intro");
    style.ending = in.getText ("ending");

    for (const auto& program : programKeys)
        style.*program.member = in.getInt (program.key, style.*program.member);

    return style;
}

void loadUserStyles (LibraryFolder& folder, juce::Array<StylePreset>& list)
{
    // Emptying comes before the read, so a file that yields no array leaves an empty list instead
    // of the previous styles, and the engine is handed that empty list too.
    list.clearQuick();
    const auto value = folder.read (styleFileName);

    if (const auto* elements = value.getArray())
        for (const auto& element : *elements)
            if (auto style = styleFromVar (element); style.genre.isNotEmpty() && style.variation.isNotEmpty())
                list.add (std::move (style));

    setUserStylePresets (list);
}

juce::Result saveUserStyles (LibraryFolder& folder, const juce::Array<StylePreset>& list)
{
    juce::Array<juce::var> elements;

    for (const auto& style : list)
        elements.add (styleToVar (style));

    // The result is held back until the engine has the list, so a failed write still reaches the
    // caller while the band plays the edited styles.
    const auto result = folder.write (styleFileName, elements);
    setUserStylePresets (list);
    return result;
}

UserLibraries loadUserLibraries (LibraryFolder& folder)
{
    UserLibraries libraries;
    loadUserStyles (folder, libraries.styles);
    loadUserDrumPatterns (folder, libraries.drums);
    loadUserFillPatterns (folder, libraries.fills);
    loadUserGuitarPatterns (folder, libraries.guitars);
    loadUserBassPatterns (folder, libraries.basses);
    loadUserPianoPatterns (folder, libraries.pianos);
    loadUserMelodies (folder, libraries.melodies);
    return libraries;
}
} // namespace riffmill
