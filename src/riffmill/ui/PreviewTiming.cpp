/*
 * Narrows a song to the part to be previewed, then walks its rendered timeline once, turning beats
 * into seconds for bar lines and chords. The result of songForPreview feeds previewTiming, whose
 * clock runs over the whole band while its bar position restarts with each pass. The scroll rule
 * at the end stands apart from both.
 */
#include "riffmill/ui/PreviewTiming.h"

#include "riffmill/engine/SongRenderer.h"
#include "riffmill/model/ChartImport.h"

#include <cmath>

namespace riffmill
{
namespace
{
constexpr double gridTolerance = 0.000001;
constexpr int lowestTempo = 20; // the tempo meta event's floor
constexpr int barsAfterEnd = 8;

double secondsPerBeat (int bpm)
{
    // The floor also keeps 0 and negative tempos out of the division: 120 gives 0.5 s, while 10
    // counts as 20 and gives 3 s.
    return 60.0 / juce::jmax (lowestTempo, bpm);
}
} // namespace

PreviewSong songForPreview (const Song& song, const juce::String& part)
{
    PreviewSong preview;
    preview.song = song;

    if (part.isEmpty())
        return preview;

    double barsBefore = 0.0;

    for (int i = 0; i < song.sections.size(); ++i)
    {
        const auto& section = song.sections.getReference (i);

        if (section.id != part)
        {
            // Summed unrounded: three sections of 1.25 bars give 3.75 and an offset of 4, where
            // rounding each would give 3.
            barsBefore += sectionLengthBars (section);
            continue;
        }

        preview.song.sections.clearQuick();
        preview.song.sections.add (section);
        preview.song.endingStyle = {};
        preview.song.addEnding = false;
        preview.song.barOffset = juce::roundToInt (barsBefore);
        preview.firstRow = i;
        preview.wholeSong = false;
        return preview;
    }

    return preview;
}

PreviewTiming previewTiming (const PreviewSong& preview)
{
    const auto& song = preview.song;
    const auto timeline = renderedTimeline (song);
    PreviewTiming timing;
    double clock = 0.0;

    if (!timeline.empty() && playsLeadIn (song))
    {
        timing.barTimes.push_back (0.0);
        clock = timeline.front().meterBeats * secondsPerBeat (timeline.front().bpm);
    }

    // The slots of one pass share their section and pass number; bar lines count from each pass's start.
    int passSection = -1, passNumber = -1, chordIndex = -1;
    double position = 0.0;

    for (const auto& slot : timeline)
    {
        if (slot.sectionIndex != passSection || slot.pass != passNumber)
        {
            passSection = slot.sectionIndex;
            passNumber = slot.pass;
            chordIndex = -1;
            position = 0.0;
        }

        const double beatsPerBar = juce::jmax (1, slot.meterBeats);
        const double seconds = secondsPerBeat (slot.bpm);
        const double length = slot.lengthBeats;

        for (double line = std::ceil ((position - gridTolerance) / beatsPerBar) * beatsPerBar;
             line < position + length - gridTolerance; line += beatsPerBar)
            timing.barTimes.push_back (clock + (line - position) * seconds);

        const double end = clock + length * seconds;

        // The later pieces of a 12/8 chord lengthen the chord they belong to.
        if (slot.continued && !timing.chords.empty())
            timing.chords.back().end = end;
        else
            timing.chords.push_back ({clock, end, preview.firstRow + slot.sectionIndex, ++chordIndex});

        clock = end;
        position += length;
    }

    timing.length = clock;
    timing.barTimes.push_back (clock);

    const double songBar = juce::jlimit (2, 7, song.beatsPerBar) * secondsPerBeat (song.bpm);

    for (int i = 1; i <= barsAfterEnd; ++i)
        timing.barTimes.push_back (clock + i * songBar);

    return timing;
}

int viewTopShowingRow (int viewTop, int viewHeight, juce::Range<int> row)
{
    constexpr int margin = 8;

    if (row.getStart() < viewTop)
        return juce::jmax (0, row.getStart() - margin);

    // A view of 200 at 100 with a row from 250 to 340 moves to 340 - 200 + 8 = 148.
    if (row.getEnd() > viewTop + viewHeight)
        return juce::jmax (0, row.getEnd() - viewHeight + margin);

    return viewTop;
}
} // namespace riffmill
