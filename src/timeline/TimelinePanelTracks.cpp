#include "timeline/TimelinePanel.h"

#include "app/Toast.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/MidiClip.h"
#include "engine/plugins/PluginCache.h"
#include "mixer/StripParts.h"
#include "platform/CallSlot.h"
#include "plugins/SoundFontPlugin.h"
#include "timeline/ClickTrack.h"
#include "timeline/TimelineDrawing.h"
#include "timeline/TimelineGeometry.h"

void TimelinePanel::addTracks (int count, const juce::String& name)
{
    if (edit == nullptr || count < 1)
        return;

    const auto trimmed = name.trim();
    edit->getUndoManager().beginNewTransaction (count == 1 ? "Add track" : "Add tracks");

    // After the last ordinary track, so FX channels and group buses stay at the end.
    engine::AudioTrack* preceding = nullptr;

    for (auto* track : edit->getAudioTracks())
        if (!zell::isFxChannelOrGroupBus (*track))
            preceding = track;

    for (int i = 0; i < count; ++i)
    {
        auto track = edit->insertNewAudioTrack ({nullptr, preceding});

        if (track == nullptr)
            break;

        if (trimmed.isNotEmpty())
            track->setName (count == 1 ? trimmed : trimmed + " " + juce::String (i + 1));

        preceding = track.get();
    }

    zell::callSlot (onTracksChanged);
    refreshAsync();
}

void TimelinePanel::addClickTrack()
{
    if (edit == nullptr)
        return;

    const auto& tempo = edit->tempoSequence;
    const auto* firstSig = tempo.getNumTimeSigs() > 0 ? tempo.getTimeSig (0) : nullptr;
    const auto step = firstSig != nullptr
                          ? zell::beatLengthInQuarters (firstSig->getNumerator(), firstSig->getDenominator())
                          : 1.0;

    double songEndSeconds = 0.0;
    engine::AudioTrack* lastTrack = nullptr;

    for (auto* track : edit->getAudioTracks())
    {
        lastTrack = track;

        for (auto* clip : track->getClips())
            songEndSeconds = juce::jmax (songEndSeconds, clip->getPosition().time.end);
    }

    const auto songEndBeats = songEndSeconds > 0.0 ? tempo.toBeats (songEndSeconds) : 0.0;
    const auto plan = zell::planClickTrack (songEndBeats, zell::beatsPerBarInQuarters (tempo), step);

    auto track = edit->insertNewAudioTrack ({nullptr, lastTrack});

    if (track == nullptr)
        return;

    track->setName ("Click");
    auto clip = track->insertMIDIClip ({0.0, tempo.toTime (plan.lengthBeats)});

    if (clip == nullptr)
        return;

    clip->setName ("Click");

    // Without undo: the edit's idle undo boundary makes the whole command one step.
    auto& notes = clip->getSequence();

    for (const auto& note : plan.notes)
        notes.addNote (note.pitch, note.beat, zell::clickNoteLengthBeats, note.velocity, 0, nullptr);

    notes.setMidiChannel (10, nullptr);

    if (auto instrument = edit->getPluginCache().createNewPlugin (zell::SoundFontPlugin::xmlTypeName, {}))
        track->pluginList.insertPlugin (instrument, 0);

    refreshAsync();
    repaint();
    zell::callSlot (onTracksChanged);
    zell::Toast::showOnHost ("Added a Click track (a wood-block on every beat).", 2200);
}
