/*
 * Reads and changes the written melodies held in a song's sections. An index of -1 addresses the
 * whole song; another index outside the list reads as no melody and take 1, and writing or
 * clearing there does nothing. Writing stores the notes with their take and a signature of what
 * they were made from, and the info text compares that signature with a fresh one to spot outdated
 * melodies.
 */
#include "riffmill/ui/MelodyMakerRules.h"

#include "riffmill/engine/MelodyMaker.h"
#include "riffmill/ui/RiffmillNativePanelSongState.h"

namespace riffmill
{
namespace
{
constexpr int melodyLane = 4;

MelodyOptions optionsOf (const Song& song)
{
    return {song.melStyle, song.melBusy, song.melRange};
}

void writeSection (Song& song, const Song& source, int index, int take)
{
    auto& section = song.sections.getReference (index);
    section.melNotes = makeMelody (source, index, optionsOf (source), take);
    section.melTake = take;
    section.melSig = melodySignature (source, index);
}

// Leaves melTake alone, so the number of the cleared take can still be read and written again.
void clearSection (Section& section)
{
    section.melNotes.clear();
    section.melSig = {};
}
} // namespace

bool melodyWritten (const Song& song, int sectionIndex)
{
    // For the whole song, one section with notes is enough.
    if (sectionIndex == -1)
    {
        for (const auto& section : song.sections)
            if (!section.melNotes.isEmpty())
                return true;

        return false;
    }

    return juce::isPositiveAndBelow (sectionIndex, song.sections.size()) &&
           !song.sections.getReference (sectionIndex).melNotes.isEmpty();
}

int melodyTakeOf (const Song& song, int sectionIndex)
{
    // The whole song has a take of its own: writing a single section at take 5 leaves it
    // unchanged.
    if (sectionIndex == -1)
        return juce::jmax (1, song.melTake);

    if (!juce::isPositiveAndBelow (sectionIndex, song.sections.size()))
        return 1;

    return juce::jmax (1, song.sections.getReference (sectionIndex).melTake);
}

void writeMelodyTake (Song& song, int sectionIndex, int take)
{
    take = juce::jmax (1, take);
    // Sections are made from this copy, so none depends on notes already replaced earlier in the
    // same pass.
    const auto source = song;

    if (sectionIndex == -1)
    {
        song.melTake = take;

        for (int i = 0; i < song.sections.size(); ++i)
            writeSection (song, source, i, take);

        return;
    }

    if (juce::isPositiveAndBelow (sectionIndex, song.sections.size()))
        writeSection (song, source, sectionIndex, take);
}

bool clearMelodyAt (Song& song, int sectionIndex)
{
    // This also turns away an index out of range, so the lookup below needs no check of its own.
    if (!melodyWritten (song, sectionIndex))
        return false;

    if (sectionIndex == -1)
    {
        for (auto& section : song.sections)
            clearSection (section);
    }
    else
    {
        clearSection (song.sections.getReference (sectionIndex));
    }

    return true;
}

juce::String melodyInfoText (const Song& song)
{
    juce::String text;

    if (isLaneSilent (song, melodyLane))
        text << "NOTE: the Melody lane is muted or set to Off - turn it on to hear the melody.\n\n";

    for (int i = 0; i < song.sections.size(); ++i)
    {
        const auto& section = song.sections.getReference (i);
        text << section.id << ":   ";

        if (section.melNotes.isEmpty())
        {
            text << "no melody";
        }
        else
        {
            text << section.melNotes.size() << " notes, take " << juce::jmax (1, section.melTake);

            if (section.melSig != melodySignature (song, i))
                text << "    (the chords changed since - write it again)";
        }

        text << "\n";
    }

    if (song.sections.isEmpty())
        text << "Add a section with some chords first.";

    return text;
}
} // namespace riffmill
