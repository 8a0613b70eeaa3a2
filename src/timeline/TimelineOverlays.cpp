/*
 * Works out what is drawn over the timeline: notes arriving live, the passes of a loop recording,
 * the waveform analysis box and a handle's strip. LiveNoteStore gathers MIDI messages into notes
 * per track key; liveNoteRange then chooses the pitches a row spans, and liveNoteBar places each
 * note within them. AnalysisProgress is filled through add before AnalysisBoxTimer and
 * analysisBoxText read its counts.
 */
#include "timeline/TimelineOverlays.h"

#include <cmath>

namespace zell
{
void LiveNoteStore::addTrack (const juce::String& key)
{
    // Indexing creates an empty entry and keeps an existing one, so notesOf gives a known track an
    // empty list instead of null.
    notes[key];
    open[key];
}

void LiveNoteStore::take (const juce::String& key, const juce::Array<engine::TimedMidiMessage>& messages, double now)
{
    auto& list = notes[key];
    auto& held = open[key];

    for (const auto& timed : messages)
    {
        const auto& m = timed.message;
        const auto t = timed.editTime;

        // JUCE counts a note-on with velocity 0 as a note-off, so it ends the note in the branch
        // below.
        if (m.isNoteOn())
        {
            // A second note-on of a held number leaves the first one held, but it grows no more.
            list.push_back ({t, t, m.getNoteNumber(), true});
            // An index is kept, not a pointer, because a later push_back may move the notes in
            // memory.
            held[m.getNoteNumber()] = list.size() - 1;
        }
        else if (m.isNoteOff())
        {
            // A note-off whose note was never seen is ignored.
            if (auto it = held.find (m.getNoteNumber()); it != held.end())
            {
                if (it->second < list.size())
                {
                    list[it->second].end = t;
                    list[it->second].held = false;
                }

                held.erase (it);
            }
        }
    }

    // Runs even without new messages, so held notes grow with each call. A note that started at
    // 2.0 with now at 1.9 ends at 2.0, never before its start.
    for (const auto& [number, index] : held)
        if (index < list.size())
            list[index].end = std::max (now, list[index].start);
}

const std::vector<LiveNote>* LiveNoteStore::notesOf (const juce::String& key) const
{
    const auto it = notes.find (key);
    return it != notes.end() ? &it->second : nullptr;
}

void LiveNoteStore::clear()
{
    // Both go together, since the indices in open refer to the lists in notes.
    notes.clear();
    open.clear();
}

LiveNoteRange liveNoteRange (const std::vector<LiveNote>& list)
{
    // The bounds start crossed so that the first note sets both; an empty list falls through to
    // the middle, 63, and gives 57..69.
    int lo = 127, hi = 0;

    for (const auto& n : list)
    {
        lo = std::min (lo, n.note);
        hi = std::max (hi, n.note);
    }

    if (hi - lo > 10)
        return {lo, hi};

    // A narrow span is widened to 6 semitones either side of its middle, so a few close notes
    // don't become huge bars: 60..64 gives 56..68.
    const auto mid = (lo + hi) / 2;
    return {mid - 6, mid + 6};
}

juce::Rectangle<int> liveNoteBar (const LiveNote& n, LiveNoteRange range, int rowTop, int rowHeight, int headerWidth,
                                  double viewStart, double pixelsPerSecond)
{
    const auto d = range.divisions();
    const auto usable = rowHeight - 4;
    const auto noteHeight = std::max (usable / d, 1);
    const auto baseline = rowTop + rowHeight - 2;
    const auto x = headerWidth + (int)((n.start - viewStart) * pixelsPerSecond);
    // Both edges are mapped from time and then subtracted, so a note ending where the next begins
    // shares its pixel edge.
    const auto right = headerWidth + (int)((n.end - viewStart) * pixelsPerSecond);
    auto width = std::max (right - x, 2);

    if (width < 3)
        width = 2;

    // The + 1 turns the note's bottom edge into its top edge, so the lowest note stands on the
    // baseline.
    const auto y = baseline - (int)((double)(n.note - range.bottom + 1) / d * usable);
    return {x, y, width, noteHeight};
}

//==============================================================================
std::vector<RecordingPass> recordingPasses (double o, double m, double loopLength)
{
    std::vector<RecordingPass> passes;

    if (loopLength <= 0.0)
        return passes;

    // The last pass is cut at m: from 4 to 13 with a loop of 4 gives 4..8, 8..12 and 12..13. With
    // m at or before o the count is still 1, and the loop breaks without adding a pass.
    const auto count = std::max (1, (int)std::ceil ((m - o) / loopLength));

    for (int j = 0; j < count; ++j)
    {
        const auto from = o + j * loopLength, to = std::min (m, o + (j + 1) * loopLength);

        if (to <= from)
            break;

        passes.push_back ({from, to});
    }

    return passes;
}

juce::Rectangle<int> recordingWaveArea (juce::Rectangle<int> box)
{
    return {box.getX() + 2, box.getY() + 2, box.getWidth() < 5 ? 0 : box.getWidth() - 4,
            box.getHeight() < 5 ? 0 : box.getHeight() - 4};
}

//==============================================================================
void AnalysisProgress::add (double fraction, bool complete)
{
    ++withThumbnails;
    incomplete += complete ? 0 : 1;
    sumOfFractions += juce::jlimit (0.0, 1.0, fraction);
}

double AnalysisProgress::meanFraction() const noexcept
{
    return withThumbnails > 0 ? juce::jlimit (0.0, 1.0, sumOfFractions / withThumbnails) : 0.0;
}

juce::String analysisBoxText (const AnalysisProgress& p)
{
    return "Analysing waveforms... (" + juce::String (p.withThumbnails - p.incomplete) + " of " +
           juce::String (p.withThumbnails) + " ready)";
}

bool AnalysisBoxTimer::shouldShow (const AnalysisProgress& p, juce::uint32 nowMs)
{
    if (p.incomplete == 0 || p.withThumbnails == 0)
    {
        // Forgetting the start makes the next analysis wait out the full delay again.
        firstSeen = 0;
        return false;
    }

    // 0 means "none", so a counter that reads 0 is taken as 1.
    if (firstSeen == 0)
        firstSeen = std::max (nowMs, (juce::uint32)1);

    return nowMs - firstSeen >= delayMs;
}

juce::Rectangle<int> analysisBoxArea (int headerWidth, int panelWidth)
{
    // Half of the 340 width is 170, which centres the box on the panel unless it would come within
    // 12 pixels of the header.
    return {std::max (headerWidth + 12, panelWidth / 2 - 170), 46, 340, 50};
}

juce::Rectangle<int> handleStrip (int x, int height)
{
    // Seven pixels either side of x, plus x itself.
    return {x - 7, 0, 15, height};
}
} // namespace zell
