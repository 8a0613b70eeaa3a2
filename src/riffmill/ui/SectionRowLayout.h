#pragma once

#include "riffmill/model/Song.h"

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace riffmill
{
/** Where a section row's controls go, for a row of a given width. */
struct SectionRowBounds
{
    juce::Rectangle<int> handle, barLabel, name, times, repeats, tempoLabel, tempo, meter, mute, patterns, duplicate,
        remove;
    std::vector<juce::Rectangle<int>> chords;
    juce::Rectangle<int> addChord;
    int height = 0;
};

/** Lays a row out: the top strip from the left (each control gets what it asks or what is left, Remove and
    Duplicate from the right of what remains), then the chord places of 78 x 30 every 84 pixels, wrapping 36 lower
    when one would pass the right margin, and "+ Chord" after them by the same rule. */
SectionRowBounds layoutSectionRow (int width, int chordCount);

/** The row's meter box ids: Follow song, 4/4, 3/4, 2/4, 6/8, 12/8, 2/2. */
enum SectionMeterId
{
    meterFollowSong = 1,
    meterFourFour = 4,
    meterThreeFour = 3,
    meterTwoFour = 2,
    meterSixEight = 6,
    meterTwelveEight = 12,
    meterTwoTwo = 22
};

/** Writes the meter fields a meter box id stands for. */
void applySectionMeter (Section& section, int meterId);

/** The meter box id that shows a section's meter fields. */
int sectionMeterId (const Section& section);

/** The tempo a row stores for what was typed: blank is -1 (follow the song), else the number limited to 20..300. */
int sectionTempoFromText (const juce::String& typed);

/** "bar S  (B bars)", or "bar)" for a single bar. */
juce::String barInfoText (int startBar, int bars);

/** A row's bar label numbers. */
struct SectionBarInfo
{
    int start = 1;
    int bars = 1;
};

/** The start and one-pass length of every section in order; a section without chords shows 1 bar and moves the
    next start on by its bar count times its repeats. */
std::vector<SectionBarInfo> sectionBarInfos (const juce::Array<Section>& sections);

/** Whether a section has its own choices for any of the lanes the Patterns pop-up sets (melody does not count). */
bool hasOwnPatterns (const LanePatterns& patterns);

/** The drop index for a mouse y: the first row whose middle lies below it, else the row count. rows hold each row's
    y and height in order. */
int rowDropIndexFor (const std::vector<juce::Range<int>>& rows, int mouseY);

/** The place a row at index from goes to when dropped at dropIndex among count rows. */
int rowMoveTarget (int from, int dropIndex, int count);
} // namespace riffmill
