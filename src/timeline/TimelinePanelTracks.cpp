#include "timeline/TimelinePanel.h"

#include "app/FocusDialogField.h"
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
#include "timeline/TrackNaming.h"

void TimelinePanel::addTracks (int count, const juce::String& name)
{
    if (edit == nullptr || count < 1)
        return;

    edit->getUndoManager().beginNewTransaction (count == 1 ? "Add track" : "Add tracks");

    // After the last ordinary track, so FX channels and group buses stay at the end. Every audio track counts
    // towards the numbers, FX channels and buses too.
    engine::AudioTrack* preceding = nullptr;
    juce::StringArray existingNames;

    for (auto* track : edit->getAudioTracks())
    {
        existingNames.add (track->getName());

        if (!zell::isFxChannelOrGroupBus (*track))
            preceding = track;
    }

    const auto names = zell::numberedTrackNames (existingNames, name.trim(), count);

    for (const auto& newName : names)
    {
        // Without a preceding track the new one comes first.
        auto track = edit->insertNewAudioTrack ({preceding != nullptr ? preceding->getParentTrack() : nullptr,
                                                 preceding});

        if (track == nullptr)
            break;

        if (newName.isNotEmpty())
            track->setName (newName);

        preceding = track.get();
    }

    zell::callSlot (onTracksChanged);
    refreshAsync();
}

void TimelinePanel::showAddTracksDialog()
{
    if (edit == nullptr)
        return;

    auto* window = new juce::AlertWindow ("Add tracks", "Add several tracks at once, after your last track.",
                                          juce::MessageBoxIconType::NoIcon);
    window->addTextEditor ("count", "4", "How many (1-" + juce::String (zell::maxTracksAddedAtOnce) + "):");
    window->getTextEditor ("count")->setInputRestrictions (2, "0123456789");
    window->addTextEditor ("name", {}, "Name (optional):");
    window->getTextEditor ("name")->setTextToShowWhenEmpty ("e.g. Vocal - makes Vocal 1, Vocal 2...",
                                                            juce::Colour (0xff808080));
    window->addButton ("Add", 1, juce::KeyPress (juce::KeyPress::returnKey));
    window->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));
    zell_focusDialogField (*window, "count");

    juce::Component::SafePointer<TimelinePanel> safeThis (this);
    window->enterModalState (
        true,
        juce::ModalCallbackFunction::create (
            [safeThis, window] (int result)
            {
                std::unique_ptr<juce::AlertWindow> owned (window);

                if (result != 1 || safeThis == nullptr)
                    return;

                const auto count = zell::typedTrackCount (window->getTextEditorContents ("count"));

                if (count < 1 || count > zell::maxTracksAddedAtOnce)
                {
                    zell::Toast::showOnHost ("Choose from 1 to 16 tracks.", 2200);
                    return;
                }

                safeThis->addTracks (count, window->getTextEditorContents ("name"));
            }),
        false);
}

zell::HeaderMenu TimelinePanel::addTrackMenu()
{
    zell::HeaderMenu menu (2);
    menu[0].id = addOneTrackId;
    menu[0].text = "Add track";
    menu[1].id = addSeveralTracksId;
    menu[1].text = "Add tracks...";
    return menu;
}

void TimelinePanel::chooseFromAddTrackMenu (int id)
{
    if (id == addOneTrackId)
        addTracks (1, {});
    else if (id == addSeveralTracksId)
        showAddTracksDialog();
}

void TimelinePanel::mouseDown (const juce::MouseEvent& event)
{
    constexpr int rulerBandHeight = 32;

    if (event.mods.isPopupMenu() && event.x < view.headerWidth && event.y >= rulerBandHeight)
    {
        juce::Component::SafePointer<TimelinePanel> safeThis (this);
        zell::toPopupMenu (addTrackMenu())
            .showMenuAsync (juce::PopupMenu::Options().withMousePosition(),
                            [safeThis] (int id)
                            {
                                if (safeThis != nullptr)
                                    safeThis->chooseFromAddTrackMenu (id);
                            });
    }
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
