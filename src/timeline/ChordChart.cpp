/*
 * Reads the chord track into plain values in beats and turns those into a line of names, MIDI
 * notes or a song chart; chord text goes the other way, into a list for the track. The functions
 * that take an edit or a track only read from it and pass vectors on, so the chart and note rules
 * work without an engine. chordChartOf filters and sorts again, since it accepts chords from any
 * source. No state is kept between calls.
 */
#include "timeline/ChordChart.h"

#include "engine/model/ChordClip.h"
#include "engine/model/ChordTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/MarkerManager.h"
#include "engine/model/TempoSequence.h"
#include "riffmill/model/ChordText.h"
#include "timeline/ChordSymbols.h"
#include "timeline/TimelineDrawing.h"

#include <algorithm>
#include <cmath>

namespace
{
// nearbyint rounds halves to the even neighbour in the default rounding mode.
int roundHalfToEven (double value)
{
    return (int)std::nearbyint (value);
}

void sortByStart (std::vector<zell::ChordTrackChord>& chords)
{
    std::stable_sort (chords.begin(), chords.end(),
                      [] (const auto& a, const auto& b) { return a.startBeat < b.startBeat; });
}
} // namespace

std::vector<zell::ChordTrackChord> zell::listChordTrackChords (engine::ChordTrack* track,
                                                               const engine::TempoSequence& tempo)
{
    std::vector<ChordTrackChord> chords;

    if (track == nullptr)
        return chords;

    for (auto* clip : track->getClips())
    {
        auto* chord = dynamic_cast<engine::ChordClip*> (clip);

        if (chord == nullptr)
            continue;

        const auto name = chordClipName (*chord);

        if (name.isEmpty())
            continue;

        const auto position = chord->getPosition();
        // The struct declares endBeat before startBeat, so the end comes first; both are doubles,
        // and a swap would compile unnoticed.
        chords.push_back ({name, tempo.toBeats (position.time.end), tempo.toBeats (position.time.start)});
    }

    sortByStart (chords);
    return chords;
}

juce::String zell::chordNamesAsText (const std::vector<ChordTrackChord>& chords)
{
    juce::StringArray names;

    for (const auto& chord : chords)
        names.add (chord.name);

    return names.joinIntoString (" ");
}

//==============================================================================
int zell::chordTextBeatsPerBar (double quarterNotesPerBar)
{
    return std::max (1, roundHalfToEven (quarterNotesPerBar));
}

juce::var zell::chordListFromText (const juce::String& text, int beatsPerBar)
{
    juce::Array<juce::var> list;

    for (const auto& chord : riffmill::timedChordsFromText (text, beatsPerBar, 0.0))
    {
        auto* object = new juce::DynamicObject();
        object->setProperty ("name", chord.label);
        object->setProperty ("beat", chord.startBeat);
        object->setProperty ("beats", chord.lengthBeats);
        // The var takes a counted reference to the raw object, which frees it with the list.
        list.add (juce::var (object));
    }

    return list;
}

//==============================================================================
std::vector<zell::ChordNote> zell::chordNotesOf (const std::vector<ChordTrackChord>& chords, double clipStartBeat,
                                                 int& chordsWritten)
{
    std::vector<ChordNote> notes;
    chordsWritten = 0;

    for (const auto& chord : chords)
    {
        int root = 0;
        std::vector<int> tones;

        // A name that cannot be read gives no notes and is not counted, so a caller can compare
        // chordsWritten with the number of chords.
        if (!parseChordSymbol (chord.name, root, tones))
            continue;

        const auto length = std::max (chord.endBeat - chord.startBeat, 0.1);

        // A root of 9 with a tone of 7 gives 48 + 9 + 7 = 64. For a clip starting at beat 4, a
        // chord from 6 to 10 gives notes at 2 that last 4.
        for (const auto tone : tones)
            notes.push_back ({juce::jlimit (0, 127, 48 + root + tone), chord.startBeat - clipStartBeat, length});

        ++chordsWritten;
    }

    return notes;
}

//==============================================================================
zell::RiffmillMeter zell::riffmillMeterOf (int numerator, int denominator)
{
    const auto n = std::max (1, numerator), d = std::max (1, denominator);
    // 9/8 makes 4.5 quarter notes, which goes to the even 4, and is compound; 3/4 makes 3 and is
    // not, as only eighths count.
    return {std::max (1, roundHalfToEven (n * 4.0 / d)), d == 8 && n % 3 == 0};
}

int zell::riffmillTempoOf (double bpm)
{
    return roundHalfToEven (bpm);
}

zell::ChordChart zell::chordChartOf (std::vector<ChordTrackChord> chords, const std::vector<ChartMarker>& markers,
                                     int numerator, int denominator, double fromBeat, double toBeat,
                                     const std::function<double (double)>& barStartOf)
{
    ChordChart chart;
    const auto n = std::max (1, numerator), d = std::max (1, denominator);
    // Beats are counted as quarter notes here, so a slot is 1 beat long in 4/4 and 0.5 in 6/8.
    const auto slotBeats = 4.0 / d;

    // Only the start decides. A chord that began before fromBeat is dropped even if it still
    // sounds there, and one that runs past toBeat keeps its full length and can stretch the chart.
    chords.erase (std::remove_if (chords.begin(), chords.end(),
                                  [fromBeat, toBeat] (const ChordTrackChord& chord)
                                  {
                                      return chord.name.isEmpty() || (fromBeat >= 0.0 && chord.startBeat < fromBeat)
                                             || (toBeat >= 0.0 && chord.startBeat >= toBeat);
                                  }),
                  chords.end());

    if (chords.empty())
        return chart;

    sortByStart (chords);

    const auto firstStart = chords.front().startBeat;
    const auto barBeats = n * slotBeats;
    // Without barStartOf, a first chord at beat 6 in 4/4 gives floor (6 / 4) * 4 = 4, so the chart
    // opens two slots before it.
    const auto barStart = barStartOf != nullptr ? barStartOf (firstStart) : std::floor (firstStart / barBeats) * barBeats;

    // The chord that starts last need not end last, so all ends are compared.
    auto lastEnd = chords.front().endBeat;

    for (const auto& chord : chords)
        lastEnd = std::max (lastEnd, chord.endBeat);

    // At least one bar, but not filled up to whole bars: from 4 to 10 in 4/4 makes 6 slots, and
    // the last bar stays short.
    const auto slotCount = std::max (n, (int)std::lround ((lastEnd - barStart) / slotBeats));
    juce::StringArray slots;

    for (int i = 0; i < slotCount; ++i)
        slots.add ("/");

    // When two chords round to the same slot, the later one replaces the earlier. A short chord at
    // the very end can round to slotCount and is left out.
    for (const auto& chord : chords)
        if (const auto k = (int)std::lround ((chord.startBeat - barStart) / slotBeats); k >= 0 && k < slotCount)
            slots.set (k, chord.name);

    // Read back from the slots, so replaced chords do not count and the list is ascending, as the
    // search for the nearest slot needs.
    std::vector<int> chordSlots;

    for (int i = 0; i < slotCount; ++i)
        if (slots[i] != "/")
            chordSlots.push_back (i);

    // A section at slot 0 is there from the start, so the chart is covered from its first slot
    // even without markers.
    std::vector<std::pair<int, juce::String>> sections{{0, {}}};

    for (const auto& marker : markers)
    {
        const auto p = (marker.beat - barStart) / slotBeats;

        // Markers before the chart or within its first half slot name the opening section; the
        // first one with a name keeps it.
        if (p < 0.5)
        {
            if (sections.front().second.isEmpty())
                sections.front().second = marker.name;
        }
        else if (p < slotCount - 0.5 && !chordSlots.empty())
        {
            // With chords at slots 0, 4 and 8, a marker at 5.2 rounds to 5 and starts its section
            // at 4.
            const auto m = roundHalfToEven (p);
            auto nearest = chordSlots.front();

            // Ascending, and only a strictly nearer slot wins: a tie goes to the earlier chord.
            for (const auto slot : chordSlots)
                if (std::abs (slot - m) < std::abs (nearest - m))
                    nearest = slot;

            // Slot 0 already has its section, so a marker nearest to a chord there is dropped.
            if (nearest > 0)
                sections.emplace_back (nearest, marker.name);
        }
    }

    std::stable_sort (sections.begin(), sections.end(),
                      [] (const auto& a, const auto& b) { return a.first < b.first; });
    // unique compares neighbours only, hence the sort before it. As that sort is stable, the first
    // marker in the list wins a shared slot.
    sections.erase (std::unique (sections.begin(), sections.end(),
                                 [] (const auto& a, const auto& b) { return a.first == b.first; }),
                    sections.end());

    for (size_t i = 0; i < sections.size(); ++i)
    {
        const auto from = sections[i].first;
        const auto to = i + 1 < sections.size() ? sections[i + 1].first : slotCount;
        juce::StringArray bars;

        // Bars are counted from the section's own start. With n = 4, a section from slot 4 to 10
        // gives one bar of four slots and one of two.
        for (int barFirst = from; barFirst < to; barFirst += n)
        {
            juce::StringArray bar;

            for (int slot = barFirst; slot < std::min (to, barFirst + n); ++slot)
                bar.add (slots[slot]);

            bars.add (bar.joinIntoString (" "));
        }

        auto name = sections[i].second;

        // The number counts named sections too: an unnamed one after two others is "Section 3".
        if (name.isEmpty())
            name = chart.sectionNames.isEmpty() ? juce::String ("Verse")
                                                : "Section " + juce::String (chart.sectionNames.size() + 1);

        chart.sectionNames.add (name);
        chart.chordLines.add (bars.joinIntoString (" | "));
    }

    return chart;
}

zell::ChordChart zell::chordChartOfEdit (engine::Edit& edit, double fromBeat, double toBeat)
{
    auto* track = edit.getChordTrack();

    if (track == nullptr)
        return {};

    const auto& tempo = edit.tempoSequence;
    std::vector<ChartMarker> markers;

    for (auto* marker : edit.getMarkerManager().getMarkers())
        markers.push_back ({tempo.toBeats (marker->getPosition().time.start), marker->getName()});

    // The first signature sets the slots of the whole chart, with 4/4 when there is none; only the
    // opening bar line comes from the edit's own bars.
    const auto* first = tempo.getNumTimeSigs() > 0 ? tempo.getTimeSig (0) : nullptr;

    return chordChartOf (listChordTrackChords (track, tempo), markers, first != nullptr ? first->getNumerator() : 4,
                         first != nullptr ? first->getDenominator() : 4, fromBeat, toBeat,
                         [&tempo] (double beat)
                         {
                             // Dropping the beats within the bar and converting back gives the
                             // beat of its bar line.
                             auto bar = tempo.toBarsAndBeats (tempo.toTime (beat));
                             bar.beats = 0.0;
                             return tempo.toBeats (bar);
                         });
}
