#pragma once

#include "riffmill/model/Song.h"

#include <juce_core/juce_core.h>

#include <optional>

/*  The rules of the panel's toolbar that need no window: what the part box makes the current part, what Send offers
    and does, what the hidden live controls hand their hooks, and the one render of a part alone that
    Play and Send share, so the part sent is the part heard. Pure; message thread (rendering reads the style
    registries). */

namespace riffmill
{
/** The song, or with a part the first section of that name alone (songForPreview), rendered; a bed of a section
    alone is marked oneSection. A part that names no section renders the whole song. */
Bed renderPartAlone (const Song& song, const juce::String& part);

/** What Sync Play hands over: the whole song rendered when it turns on, an empty bed (key "C", major) when off. */
Bed syncPlayBed (const Song& song, bool on);

/** The current part for a choice of the part box: the text shown for an id above 1 (a section), else none. */
juce::String partForChoice (int selectedId, const juce::String& shownText);

/** The index of the first name that equals part exactly; -1 for an empty part or no match. */
int firstIndexNamed (const juce::StringArray& names, const juce::String& part);

/** The texts of Send's menu for a part, item ids from 1: "Send whole song", "Send section: " and the part. */
juce::StringArray sendMenuTexts (const juce::String& part);

/** What a Send menu id asks for: the whole song (1), the current part (2) or nothing (dismissed, other ids). */
enum class SendChoice
{
    nothing,
    wholeSong,
    part
};
SendChoice sendChoiceFor (int menuId);

/** The lowest melody note of a split box id (1 no split: 0; then C3, C4, C5 with middle C 60 = C4); none when the
    id is out of range. */
std::optional<int> splitPointFor (int selectedId);

/** The General MIDI program (from 0) of a lead box id, -1 for "Lead: Off"; none when the id is out of range. */
std::optional<int> leadVoiceFor (int selectedId);
} // namespace riffmill
