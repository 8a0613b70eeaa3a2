#pragma once

#include "riffmill/model/Song.h"

#include <juce_core/juce_core.h>

#include <utility>
#include <vector>

/*  The rules behind the project's chords becoming a sketch, the song-structure templates and the song options of the
    Riffmill menus, as plain functions of the song. No state: any thread (the panel calls them on the message
    thread). */

namespace riffmill
{
/** The question before the project's chords replace an edited scratch sketch. */
inline constexpr const char* keepBeforeProjectChordsMessage =
    "Keep this sketch? Save it to your library before continuing, or discard it.";

/** The title of the notice about the project's meter. */
inline constexpr const char* projectMeterNoticeTitle = "Riffmill - time signature";

/** Whether the band can play a project's time signature: a whole number x of quarter notes to the bar, and 3 or 6
    of them for n/8 with n divisible by 3 (6/8, 12/8), else 2, 3 or 4 (2/4, 3/4, 4/4, 2/2, 4/8, 8/8). */
bool isPlayableProjectMeter (int numerator, int denominator);

/** What the panel tells about the project's first time signature and the meter changes after it; empty when there
    is nothing to tell (or no time signature, a numerator or denominator of 0). */
juce::String projectMeterNotice (int numerator, int denominator, int laterChanges);

/** The sections one chord text per line makes: a line without a chord is skipped; a section is named by its
    line's entry in names when that is not empty, else "Section " and one more than the sections made so far. */
juce::Array<Section> sectionsFromChordLines (const juce::StringArray& names, const juce::StringArray& lines);

/** A new song of those sections: the default song with the natural player, the tempo and beats per bar when above
    0, the compound flag, and the key and mode of the first chord (minor for "min...", "dim" and "halfdim"). */
Song songFromProjectSections (const juce::Array<Section>& sections, int bpm, int beatsPerBar, bool compound);

/** A song-structure template's sections, as (name, progression preset) in order; empty for an unknown form id
    ("verse-chorus", "vcvcb", "aaba"). */
std::vector<std::pair<juce::String, juce::String>> songStructureTemplate (const juce::String& formId);

/** Sets the song's ending: its style ("none" leaves none), addEnding cleared, and with userChoice the mark that the
    user chose it (a style's sound then leaves it alone). A style's sound and the Ending menu both end here. */
void applyEndingStyle (Song& song, const juce::String& style, bool userChoice);

/** The ending the Ending menu ticks: the style, else "hold" with addEnding, else "none". */
juce::String effectiveEnding (const Song& song);

/** The count-in levels of the Count-in volume menu, in menu order (Full, Medium, Soft, Very soft). */
inline constexpr int countInMenuLevels[] = {100, 70, 45, 20};

/** Which of them the menu ticks for a level: 0 above 85, 1 from 56, 2 from 21, else 3. */
int countInMenuIndex (int level);
} // namespace riffmill
