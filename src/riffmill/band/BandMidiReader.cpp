/*
 * Turns a rendered band, a MIDI file held in memory, into sorted event lists and a bar length. The
 * three readers load the file through readFile and walk it track by track; the two that return
 * events pass channel messages through channelEvent, finish with sortByTime and differ in their
 * unit of time. parseBandMidi converts ticks to seconds before it walks and also picks out audio
 * references, while readSyncedEvents keeps the ticks and divides them. A file that fails to load
 * ends the call early with an empty or zero result.
 */
#include "riffmill/band/BandMidiReader.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>

namespace
{
bool readFile (const juce::MemoryBlock& data, juce::MidiFile& file)
{
    if (data.isEmpty())
        return false;

    // The stream reads the block in place, so the block must outlive it; the false given to
    // readFrom keeps JUCE from adding note-offs the file does not contain.
    juce::MemoryInputStream in (data, false);
    return file.readFrom (in, false);
}

/** The event a channel message makes, or false for one the band does not play (pitch wheel, pressure). */
bool channelEvent (const juce::MidiMessage& m, double time, BandEvent& e)
{
    e = {};
    e.time = time;
    e.channel = m.getChannel() - 1;

    if (m.isProgramChange())
    {
        e.type = BandEvent::programChange;
        e.number = m.getProgramChangeNumber();
    }
    else if (m.isController())
    {
        e.type = BandEvent::controller;
        e.number = m.getControllerNumber();
        e.value = (float)m.getControllerValue();
    }
    else if (m.isNoteOn (false))
    {
        // A note-on of velocity 0 does not get here: isNoteOn (false) turns it down and isNoteOff
        // (true) below takes it as a note-off. Velocity 64 gives 64 / 127, about 0.504.
        e.type = BandEvent::noteOn;
        e.number = m.getNoteNumber();
        e.value = (float)m.getVelocity() / 127.0f;
    }
    else if (m.isNoteOff (true))
    {
        e.type = BandEvent::noteOff;
        e.number = m.getNoteNumber();
    }
    else
    {
        return false;
    }

    return true;
}

void sortByTime (BandEventList& events)
{
    // The lists arrive track after track, so they need sorting, and a stable sort keeps a program
    // change ahead of a note that follows it in the file at the same time.
    std::stable_sort (events.begin(), events.end(),
                      [] (const BandEvent& a, const BandEvent& b) { return a.time < b.time; });
}

/** The text of an "FF 7F" event tagged ZBAU, or an empty string. */
juce::String audioReferenceText (const juce::MidiMessage& m)
{
    // Four bytes or fewer leave no text after the tag; the length test also keeps memcmp inside
    // the data.
    if (!m.isMetaEvent() || m.getMetaEventType() != 0x7f || m.getMetaEventLength() <= 4)
        return {};

    const auto* data = m.getMetaEventData();

    if (std::memcmp (data, "ZBAU", 4) != 0)
        return {};

    return juce::String::fromUTF8 (reinterpret_cast<const char*> (data) + 4, m.getMetaEventLength() - 4);
}
} // namespace

std::optional<FeatureReference> readFeatureReference (const juce::String& text, double time)
{
    // Only the first ";path=" counts, so a path may hold semicolons: ";ch=9;file=2.5;path=a;b.wav"
    // splits at 14 and gives the path "a;b.wav".
    const auto pathAt = text.indexOf (";path=");

    if (pathAt < 0 || text.substring (pathAt + 6).isEmpty())
        return std::nullopt;

    FeatureReference r;
    r.time = time;
    r.path = text.substring (pathAt + 6);

    for (const auto& token : juce::StringArray::fromTokens (text.substring (0, pathAt), ";", {}))
    {
        const auto key = token.upToFirstOccurrenceOf ("=", false, false);
        const auto value = token.fromFirstOccurrenceOf ("=", false, false);

        if (key == "ch")
            r.channel = value.getIntValue();
        else if (key == "file")
            r.file = value.getDoubleValue();
        else if (key == "speed")
            r.speed = value.getDoubleValue();
        else if (key == "nudge")
            r.nudge = value.getDoubleValue();
        else if (key == "level")
            r.level = juce::jlimit (0, 127, value.getIntValue());
    }

    // A text without "ch" still has channel -1 and is refused here. Writing !(speed > 0.0) refuses
    // a NaN too, which speed <= 0.0 would let through.
    if (r.channel < 0 || r.channel > 15 || !(r.speed > 0.0) || !std::isfinite (r.speed) || !std::isfinite (r.file) ||
        !std::isfinite (r.nudge))
        return std::nullopt;

    return r;
}

BandEventList parseBandMidi (const juce::MemoryBlock& data, double& lengthSeconds,
                             std::vector<FeatureReference>* references)
{
    BandEventList events;
    lengthSeconds = 0.0;
    juce::MidiFile file;

    if (!readFile (data, file))
        return events;

    file.convertTimestampTicksToSeconds();
    for (int t = 0; t < file.getNumTracks(); ++t)
    {
        const auto& track = *file.getTrack (t);

        for (const auto* holder : track)
        {
            const auto& m = holder->message;

            // This has to come before the status test below: a reference is itself a meta event
            // (status 0xff) and would be skipped there.
            if (const auto text = audioReferenceText (m); text.isNotEmpty())
            {
                // The reference's level is its channel's volume from the start.
                if (const auto reference = readFeatureReference (text, m.getTimeStamp()))
                {
                    events.push_back ({0.0, BandEvent::controller, reference->channel, 7, (float)reference->level});

                    if (references != nullptr)
                        references->push_back (*reference);
                }

                continue;
            }

            if (m.getRawDataSize() < 1 || m.getRawData()[0] >= 0xf0)
                continue;

            if (BandEvent e; channelEvent (m, m.getTimeStamp(), e))
                events.push_back (e);
        }
    }

    sortByTime (events);

    for (const auto& e : events)
        lengthSeconds = std::max (lengthSeconds, e.time);

    return events;
}

BandEventList readSyncedEvents (const juce::MemoryBlock& data)
{
    BandEventList events;
    juce::MidiFile file;

    if (!readFile (data, file))
        return events;

    // A positive format is ticks per quarter note, so at 480 the tick 720 becomes beat 1.5; a
    // format of 0 or below falls back to 480.
    const auto format = file.getTimeFormat();
    const double ticksPerBeat = format > 0 ? format : 480.0;

    for (int t = 0; t < file.getNumTracks(); ++t)
        for (const auto* holder : *file.getTrack (t))
        {
            const auto& m = holder->message;

            if (m.getRawDataSize() < 1 || m.getRawData()[0] >= 0xf0)
                continue;

            if (BandEvent e; channelEvent (m, m.getTimeStamp() / ticksPerBeat, e))
                events.push_back (e);
        }

    sortByTime (events);
    return events;
}

double barSecondsOf (const juce::MemoryBlock& data)
{
    juce::MidiFile file;

    if (!readFile (data, file))
        return 0.0;

    double secondsPerQuarter = 0.5, beatsPerBar = 4.0;
    bool tempoSeen = false, meterSeen = false;

    for (int t = 0; t < file.getNumTracks(); ++t)
        for (const auto* holder : *file.getTrack (t))
        {
            const auto& m = holder->message;

            // "First" means first in track order, not earliest in time; a tempo that is not
            // positive is passed over and the search goes on.
            if (!tempoSeen && m.isTempoMetaEvent() && m.getTempoSecondsPerQuarterNote() > 0)
            {
                secondsPerQuarter = m.getTempoSecondsPerQuarterNote();
                tempoSeen = true;
            }

            if (!meterSeen && m.isTimeSignatureMetaEvent())
            {
                // 6/8 gives 6 * 4.0 / 8 = 3 quarter notes, so a bar at 120 BPM lasts 1.5 seconds.
                int numerator = 4, denominator = 4;
                m.getTimeSignatureInfo (numerator, denominator);

                if (numerator > 0 && denominator > 0)
                    beatsPerBar = numerator * 4.0 / denominator;

                meterSeen = true;
            }
        }

    return beatsPerBar * secondsPerQuarter;
}
