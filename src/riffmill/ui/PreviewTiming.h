#pragma once

#include "riffmill/model/Song.h"

#include <juce_core/juce_core.h>

#include <vector>

/*  The rules of the panel's band preview that need no window: what Play renders (the whole song or one part), and
    the timing of the band it hands over, its bar lines and chords in seconds, counted exactly as the renderer lays
    the song out (the same chord and repeat caps, the same lead-in bar), so the playhead lights what sounds and an
    edit that keeps the timing can be swapped into the playing band. Pure; message thread (the lead-in rule reads
    the style registries). */

namespace riffmill
{
/** One chord of the previewed band: when it sounds (seconds from the band's start) and where it is shown. */
struct ChordTimelineEntry
{
    double start = 0.0;
    double end = 0.0;
    int row = -1;   ///< index into the panel's section rows
    int chord = -1; ///< index into that row's chords

    bool operator== (const ChordTimelineEntry&) const = default;
};

/** What Play renders for a part: the song itself, or a copy that holds only the first section named part. */
struct PreviewSong
{
    Song song;
    int firstRow = 0;      ///< the row of the copy's first section
    bool wholeSong = true; ///< no part, or no section of that name
};

/** The song alone (part empty or naming no section), or a copy with only the first section named part, without
    an ending, whose barOffset is the bars of every section before it (sectionLengthBars), rounded. */
PreviewSong songForPreview (const Song& song, const juce::String& part);

/** The timing of a rendered preview. */
struct PreviewTiming
{
    /** The start of every bar, then the end of the last chord, then eight more bars of the song's meter. */
    std::vector<double> barTimes;
    /** Every chord of every pass, in playing order. */
    std::vector<ChordTimelineEntry> chords;
    /** Where the last chord ends. */
    double length = 0.0;
};

/** The timing of renderSong (preview.song): a lead-in bar when the render plays one; bar lines at every multiple of
    the section's bar from the start of each pass; tempos of at least 20 BPM. */
PreviewTiming previewTiming (const PreviewSong& preview);

/** The view top that shows a row of the section area: the row's top - 8 when it starts above the view, its bottom
    - view height + 8 when it ends below it (neither below 0), else viewTop unchanged. */
int viewTopShowingRow (int viewTop, int viewHeight, juce::Range<int> row);
} // namespace riffmill
