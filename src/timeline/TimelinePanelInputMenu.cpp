/*
 * Shows the input menu of a track header and applies the choice made in it. inputMenuContextFor
 * gathers the state the menu is built from, and inputMenuAnswer keeps a copy of it so that
 * applyInputMenuResult reads the result number against that state. The answer comes later, so the
 * panel, header, edit and track are all checked before the recorder or the track is changed.
 * Button labels are then worked out afresh from the recorder.
 */
#include "timeline/TimelinePanel.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/MidiClip.h"
#include "timeline/TrackInputMenu.h"
#include "tracks/AudioRecorder.h"

// Whether the track has an instrument decides everything else: with one, the MIDI inputs and
// channel are read; without one, the audio inputs, and the channel stays 0.
zell::InputMenuContext TimelinePanel::inputMenuContextFor (const engine::AudioTrack& track) const
{
    zell::InputMenuContext context;
    context.midi = zell::trackHasInstrument (track);
    context.inputs = context.midi ? recorder.getEnabledMidiInputs() : recorder.getEnabledAudioInputs();
    context.chosen = context.midi ? recorder.getMidiInputFor (track) : recorder.getAudioInputFor (track);
    context.channel = context.midi ? zell::getMidiInputChannel (track) : 0;
    context.stereoPairs = recorder.isStereoInputPairs();
    return context;
}

std::function<void (int)> TimelinePanel::inputMenuAnswer (TrackHeaderComponent& header)
{
    // The menu outlives any rebuild of the rows: the header and its track are looked up again when it answers.
    return [safeThis = juce::Component::SafePointer<TimelinePanel> (this),
            safeHeader = juce::Component::SafePointer<TrackHeaderComponent> (&header),
            trackId = header.getTrack().itemID, context = inputMenuContextFor (header.getTrack())] (int result)
    {
        // A living header is not enough, as it may show another track by now; the track ID goes
        // along so that applyInputMenuResult can compare.
        if (safeThis != nullptr && safeHeader != nullptr)
            safeThis->applyInputMenuResult (*safeHeader, trackId, context, result);
    };
}

void TimelinePanel::showInputMenu (TrackHeaderComponent* header)
{
    if (header == nullptr || edit == nullptr)
        return;

    // The context is built here for the menu and again inside inputMenuAnswer, both before this
    // call returns, so the numbers in the menu fit the context kept for the answer.
    zell::toPopupMenu (zell::buildInputMenu (inputMenuContextFor (header->getTrack())))
        .showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&header->inputButton),
                        inputMenuAnswer (*header));
}

void TimelinePanel::applyInputMenuResult (TrackHeaderComponent& header, engine::EditItemID trackId,
                                          const zell::InputMenuContext& context, int result)
{
    if (edit == nullptr)
        return;

    // An ID that is gone and a track of another type both end as null here.
    auto* track = dynamic_cast<engine::AudioTrack*> (edit->findTrackForID (trackId));

    if (track == nullptr || &header.getTrack() != track)
        return;

    using Kind = zell::InputMenuAction::Kind;
    const auto action = zell::inputMenuAction (context, result);

    // Cases that break go on to relabel every header; cases that return have changed nothing or
    // done their own refresh.
    switch (action.kind)
    {
        case Kind::none:
            return;

        case Kind::chooseInput:
            // A MIDI choice touches just this header's label, unlike the audio choice below.
            if (context.midi)
            {
                recorder.setMidiInputFor (*track, action.identifier);
                refreshInputLabel (&header);
                return;
            }

            recorder.setAudioInputFor (*track, action.identifier);
            break;

        case Kind::toggleStereoPairs:
            // Flips the recorder's present setting, not the one stored in the context when the
            // menu opened.
            recorder.setStereoInputPairs (!recorder.isStereoInputPairs());
            break;

        case Kind::setChannel:
        {
            // No transaction: the edit's idle undo boundary makes the choice one step.
            zell::setMidiInputChannel (*track, action.channel);
            edit->restartPlayback();

            // Piano rolls open on a clip of this track are given the clip again after the channel
            // change; a window may hold no clip.
            for (auto* window : pianoRollWindows)
                if (auto* clip = window->getClip(); clip != nullptr && clip->getClipTrack() == track)
                    window->showClip (*clip);

            // The rebuild may replace the headers, so header must not be used after this; the case
            // returns instead of going on to the label loop.
            rebuildComponents();
            repaint();
            return;
        }
    }

    // Another track's input or the pairs can change every label.
    for (auto* each : trackHeaders)
        refreshInputLabel (each);
}

void TimelinePanel::refreshInputLabel (TrackHeaderComponent* header)
{
    if (header == nullptr)
        return;

    const auto& track = header->getTrack();
    const auto midi = zell::trackHasInstrument (track);
    const auto label =
        zell::inputButtonLabel (midi, midi ? recorder.getEnabledMidiInputs() : recorder.getEnabledAudioInputs(),
                                midi ? recorder.getMidiInputFor (track) : recorder.getAudioInputFor (track));

    // Comparing first spares a repaint when the label is the same, which is common when all
    // headers are refreshed at once.
    if (header->inputButton.getButtonText() != label)
    {
        header->inputButton.setButtonText (label);
        header->inputButton.repaint();
    }
}
