#include "riffmill/patterns/DrumBarReader.h"

#include "riffmill/engine/GeneralMidiTables.h"
#include "riffmill/model/ChordMidi.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>

namespace riffmill
{
namespace
{
/** The first time signature at tick 0 of any track, as sixteenths per bar; 16 when there is none. */
int firstBarSteps (const juce::MidiFile& midi)
{
    for (int t = 0; t < midi.getNumTracks(); ++t)
        for (const auto* holder : *midi.getTrack (t))
        {
            const auto& message = holder->message;

            if (message.getTimeStamp() > 0.0)
                break;

            // JUCE's own reading checks neither the length nor the exponent it shifts by: a signature that is
            // short or out of range is passed over.
            if (message.isTimeSignatureMetaEvent() && message.getMetaEventLength() >= 2)
            {
                const auto* data = message.getMetaEventData();
                const int numerator = data[0], exponent = data[1];

                if (numerator >= 1 && numerator <= 64 && exponent <= 6)
                    return sixteenthsPerBar (numerator, 1 << exponent);
            }
        }

    return 16;
}

bool isPercussionNote (int note)
{
    for (const auto& instrument : percussionInstruments())
        if (instrument.note == note || (instrument.altNote > 0 && instrument.altNote == note))
            return true;

    return false;
}

/** The row of the bar that a General MIDI note sounds in, or null for a note with no drum of the bar's own. */
std::vector<int>* drumRowFor (DrumBar& bar, int note)
{
    static const std::pair<int, std::vector<int> DrumBar::*> rows[]{
        {35, &DrumBar::kick}, {36, &DrumBar::kick},      {38, &DrumBar::snare},   {40, &DrumBar::snare},
        {42, &DrumBar::hat},  {44, &DrumBar::hat},       {46, &DrumBar::openHat}, {51, &DrumBar::ride},
        {59, &DrumBar::ride}, {37, &DrumBar::sideStick}, {53, &DrumBar::rideBell}};

    for (const auto& [rowNote, row] : rows)
        if (rowNote == note)
            return &(bar.*row);

    return nullptr;
}

void sortUnique (std::vector<int>& steps)
{
    std::sort (steps.begin(), steps.end());
    steps.erase (std::unique (steps.begin(), steps.end()), steps.end());
}
} // namespace

int sixteenthsPerBar (int numerator, int denominator)
{
    if (numerator <= 0 || denominator <= 0)
        return 16;

    return juce::jlimit (1, 24, (int)std::lround (numerator * 16.0 / denominator));
}

std::optional<MidiNoteSteps> readMidiNoteSteps (const juce::File& file, juce::String* unreadable)
{
    juce::MidiFile midi;

    if (const auto read = readMidiFile (file, midi, false, maxDrumMidiFileBytes); read.failed())
    {
        if (unreadable != nullptr)
            *unreadable = read.getErrorMessage();

        return std::nullopt;
    }

    // A negative format is SMPTE time, which has no quarter notes to count in.
    const auto ticksPerQuarter = (double)midi.getTimeFormat();

    if (ticksPerQuarter <= 0)
        return std::nullopt;

    MidiNoteSteps steps;
    steps.firstBarSteps = firstBarSteps (midi);

    for (int t = 0; t < midi.getNumTracks(); ++t)
        for (const auto* holder : *midi.getTrack (t))
            if (const auto& message = holder->message; message.isNoteOn()) // velocity 0 is a note-off here
                steps.notes.push_back (
                    {message.getNoteNumber(), (int)std::lround (message.getTimeStamp() / ticksPerQuarter * 4.0)});

    return steps;
}

bool readDrumBarFromMidi (const juce::File& file, DrumBar& bar, juce::String* unreadable)
{
    bar = {};
    const auto read = readMidiNoteSteps (file, unreadable);

    if (!read.has_value())
        return false;

    bar.steps = read->firstBarSteps;

    for (const auto& [note, step] : read->notes)
    {
        if (step < 0 || step >= bar.steps)
        {
            ++bar.outside;
            continue;
        }

        auto* row = drumRowFor (bar, note);

        if (row == nullptr && isPercussionNote (note))
        {
            row = &bar.percussion[note];
            ++bar.percussionHits;
        }

        if (row == nullptr)
        {
            ++bar.outside;
            continue;
        }

        row->push_back (step);
        ++bar.hits;
    }

    for (auto* row : {&bar.kick, &bar.snare, &bar.hat, &bar.openHat, &bar.ride, &bar.sideStick, &bar.rideBell})
        sortUnique (*row);

    for (auto& entry : bar.percussion)
        sortUnique (entry.second);

    return bar.hits > 0;
}

bool readDrumBarFromMidi (const juce::File& file, std::vector<int>& kick, std::vector<int>& snare,
                          std::vector<int>& hat, std::vector<int>& openHat, std::vector<int>& ride,
                          std::vector<int>& sideStick, std::vector<int>& rideBell, int& hits, int& outside,
                          std::map<int, std::vector<int>>* percussion)
{
    DrumBar bar;
    const auto taken = readDrumBarFromMidi (file, bar);

    // Without a map, percussion notes are left out rather than taken.
    if (percussion == nullptr)
    {
        bar.hits -= bar.percussionHits;
        bar.outside += bar.percussionHits;
    }

    kick = std::move (bar.kick);
    snare = std::move (bar.snare);
    hat = std::move (bar.hat);
    openHat = std::move (bar.openHat);
    ride = std::move (bar.ride);
    sideStick = std::move (bar.sideStick);
    rideBell = std::move (bar.rideBell);
    hits = bar.hits;
    outside = bar.outside;

    if (percussion != nullptr)
        *percussion = std::move (bar.percussion);

    return taken && hits > 0;
}
} // namespace riffmill
