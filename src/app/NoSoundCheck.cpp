/*
 * Looks for reasons why the program might be silent and lists them as findings, some with an
 * action that puts the matter right. run passes one list through the device, driver, system
 * output, project, MIDI input and band volume checks, then sorts it by severity; titleLine sums up
 * the result. Changes happen later, when a finding's action is called, so actions on the project
 * hold a weak reference to the edit, and ids where they concern tracks or clips, and look
 * everything up again. They all go through onSameEdit, those on tracks by way of trackFix.
 */
#include "app/NoSoundCheck.h"

#include "app/DefaultOutputFollower.h"
#include "app/Settings.h"
#include "engine/Engine.h"
#include "engine/devices/DeviceManager.h"
#include "engine/devices/MidiInputDevice.h"
#include "engine/model/Edit.h"
#include "engine/playback/TransportControl.h"
#include "engine/plugins/ExternalPlugin.h"
#include "engine/plugins/VolumeAndPanPlugin.h"
#include "mixer/StripParts.h"
#include "platform/CallSlot.h"
#include "platform/SystemAudioSettings.h"

#include <algorithm>
#include <cstdio>

namespace zell::nosound
{
namespace
{
using Findings = std::vector<Finding>;
using IDs = std::vector<engine::EditItemID>;
const juce::String audioSettingsLabel = "Audio & input settings...";

Finding makeFinding (int severity, const juce::String& title, const juce::String& text,
                     const juce::String& actionLabel = {}, std::function<void()> action = {})
{
    return {severity, title, text, actionLabel, std::move (action)};
}

/** The fix that opens the audio settings, or none while they cannot be opened (its button then says so). */
std::function<void()> openSettingsFix (const Context& context)
{
    if (!context.audioSettingsAvailable())
        return {};

    // Copies the callback rather than the context, so the action doesn't depend on the context
    // still existing.
    return [open = context.openAudioSettings] { zell::callSlot (open); };
}

/** A fix of the edit it was found in: it runs only while that edit is still the open one, since the window that
    offers it outlives a project switch. */
std::function<void()> onSameEdit (const Context& context, engine::Edit& edit, std::function<void (engine::Edit&)> fix)
{
    // The weak reference turns null when the edit is deleted. A later edit that happens to get the
    // same address therefore doesn't match, which a comparison of plain pointers would not notice.
    return [getEdit = context.getEdit, foundIn = juce::WeakReference<engine::Edit> (&edit), fix]
    {
        auto* current = zell::askSlot (getEdit, (engine::Edit*)nullptr);

        if (current != nullptr && current == foundIn.get())
            fix (*current);
    };
}

/** The audio tracks of those ids still in the edit. */
juce::Array<engine::AudioTrack*> tracksFor (engine::Edit& edit, const IDs& ids)
{
    juce::Array<engine::AudioTrack*> tracks;

    // A track deleted since the check isn't found, and an id that belongs to something other than
    // an audio track fails the cast; both are left out.
    for (auto id : ids)
        if (auto* track = dynamic_cast<engine::AudioTrack*> (edit.findTrackForID (id)))
            tracks.add (track);

    return tracks;
}

/** A fix that changes the tracks of those ids as one undo step named transaction. */
std::function<void()> trackFix (const Context& context, engine::Edit& edit, const juce::String& transaction, IDs ids,
                                std::function<void (engine::AudioTrack&)> change)
{
    return onSameEdit (context, edit,
                       [transaction, ids = std::move (ids), change] (engine::Edit& current)
                       {
                           const auto tracks = tracksFor (current, ids);

                           // Returns before a transaction is begun, so an action with nothing left
                           // to change leaves the undo history as it was.
                           if (tracks.isEmpty())
                               return;

                           current.getUndoManager().beginNewTransaction (transaction);

                           for (auto* track : tracks)
                               change (*track);
                       });
}

juce::StringArray namesOf (const juce::Array<engine::AudioTrack*>& tracks)
{
    juce::StringArray names;

    for (auto* track : tracks)
        names.add (track->getName());

    return names;
}

// Ids outlive the tracks they name, so an action can keep them until it is called, when tracksFor
// turns them back into tracks.
IDs idsOf (const juce::Array<engine::AudioTrack*>& tracks)
{
    IDs ids;

    for (auto* track : tracks)
        ids.push_back (track->itemID);

    return ids;
}

/** A number in the general format with up to six significant digits: -45 stays "-45", not "-45.0". */
juce::String generalNumber (double value)
{
    // The buffer is ample: the longest forms, such as -1.23457e-308, take 13 characters. A level
    // of -30.25 gives "-30.25".
    char text[32];
    std::snprintf (text, sizeof (text), "%g", value);
    return text;
}

bool isAsioType (const juce::String& typeName)
{
    return typeName.contains ("ASIO");
}

bool isSystemManagedType (const juce::String& typeName)
{
    // The prefix test also takes in JUCE's exclusive and low latency variants, whose names begin
    // with the same words.
    return typeName.startsWith ("Windows Audio") || typeName.contains ("DirectSound");
}

//======================================================================================================================
void checkDevice (const Context& context, Findings& findings)
{
    // Adds exactly one finding: no device, a device with no active outputs, or a description of
    // the working one. The early returns keep the later lines from reading a null device or
    // describing a silent one as playing.
    auto& devices = context.engine.getDeviceManager();
    auto* device = devices.getCurrentDevice();
    const auto typeName = devices.getCurrentDeviceTypeName();

    if (device == nullptr)
    {
        findings.push_back (makeFinding (
            problem, "No audio device is open",
            "Zellbox has nothing to play through. Open Audio & input settings and pick your speakers, headphones or "
            "audio interface. If it was there before, another program may be using it on its own (close it and try "
            "again), or the device was unplugged.",
            audioSettingsLabel, openSettingsFix (context)));
        return;
    }

    if (device->getActiveOutputChannels().isZero())
    {
        findings.push_back (makeFinding (problem, "No outputs are switched on",
                                         "The device " + device->getName() +
                                             " is open, but none of its outputs are ticked. In Audio & input "
                                             "settings, switch on its first pair of outputs.",
                                         audioSettingsLabel, openSettingsFix (context)));
        return;
    }

    findings.push_back (
        makeFinding (information, "Playing through " + device->getName(),
                     typeName + ", " + juce::String (juce::roundToInt (device->getCurrentSampleRate())) +
                         " Hz, buffer " + juce::String (device->getCurrentBufferSizeSamples()) + " samples."));
}

// Looks at where the sound goes once a device is open. ASIO gets a plain note; for the Windows
// types the device's name is compared with that of the system's default output.
void checkDriverType (const Context& context, Findings& findings)
{
    auto& devices = context.engine.getDeviceManager();
    auto* device = devices.getCurrentDevice();
    const auto typeName = devices.getCurrentDeviceTypeName();

    if (device == nullptr)
        return;

    if (isAsioType (typeName))
        findings.push_back (makeFinding (
            information, "ASIO: Windows' volume and default output don't apply",
            "Zellbox talks to " + device->getName() +
                " directly. If you hear nothing, check the interface itself: its main volume and headphone knobs, "
                "that your speakers or headphones are plugged into IT (not the computer), and its own mixer or "
                "control-panel program."));

    auto* type = devices.deviceManager.getCurrentDeviceTypeObject();

    if (!isSystemManagedType (typeName) || type == nullptr)
        return;

    const auto systemOutput = zell::defaultOutputNameFor (*type);

    // An unknown default output is no evidence of a mismatch, so an empty name adds nothing.
    if (systemOutput.isEmpty() || systemOutput == device->getName())
        return;

    // The action keeps this pointer, so the device manager must still exist when it is called.
    auto* juceDevices = &devices.deviceManager;
    findings.push_back (makeFinding (
        toCheck, "Windows plays through another output",
        "Windows' sound goes to " + systemOutput + ", but Zellbox plays through " + device->getName() +
            ". If you plugged in headphones (or a USB headset), that's why you don't hear Zellbox in them. Follow "
            "makes Zellbox play through whatever Windows uses - the box is in Audio & input settings too.",
        "Follow Windows' output",
        [juceDevices]
        {
            zell::settings::setBool ("followDefaultOutput", true);
            zell::followDefaultOutput (*juceDevices, false);
        }));
}

void checkSystemOutput (const Context& context, Findings& findings)
{
    using Page = SystemAudioSettings::Page;

    // Where the system gives no answer the value is empty and counts as off, so an unknown state
    // raises no finding; the mute query below works the same way.
    if (zell::isSystemMonoMixOn().value_or (false))
        findings.push_back (makeFinding (
            toCheck, "Windows \"Mono audio\" is on",
            "Windows mixes everything to mono, so panning seems not to work and a track panned hard to one side just "
            "sounds quieter. Turn it off in Windows Settings > Accessibility > Audio > Mono audio.",
            "Open Windows audio settings", [] { zell::openSystemAudioPage (Page::accessibility); }));

    // With ASIO the sound bypasses the Windows mixer, so its mute and volume would explain
    // nothing.
    if (isAsioType (context.engine.getDeviceManager().getCurrentDeviceTypeName()))
        return;

    const auto openSound = [] { zell::openSystemAudioPage (Page::sound); };

    // Mute is tested first and hides the level test, so a muted output set to zero gives one
    // finding, not two. A level of 0.02 is reported, 0.03 isn't, and an unavailable level is
    // skipped.
    if (zell::isSystemOutputMuted().value_or (false))
        findings.push_back (makeFinding (
            problem, "Windows' volume is muted",
            "The speaker icon on the taskbar is muted. Click it and unmute, or open Windows sound settings.",
            "Open Windows sound settings", openSound));
    else if (const auto level = zell::getSystemOutputLevel(); level.has_value() && *level < 0.03f)
        findings.push_back (
            makeFinding (problem, "Windows' volume is all the way down",
                         "Turn it up with the speaker icon on the taskbar (or your keyboard's volume keys).",
                         "Open Windows sound settings", openSound));
}

//======================================================================================================================
void checkMaster (const Context& context, engine::Edit& edit, Findings& findings)
{
    auto* master = edit.getMasterVolumePlugin();

    // The limit is strict: -30 dB passes, while -45 dB is reported as "-45 dB".
    if (master == nullptr || master->getVolumeDb() >= -30.0f)
        return;

    const juce::String transaction = "Set the master to 0 dB";
    findings.push_back (
        makeFinding (problem, "The master volume is turned down",
                     "The master is at " + generalNumber (master->getVolumeDb()) + " dB - almost silent.", transaction,
                     onSameEdit (context, edit,
                                 [transaction] (engine::Edit& current)
                                 {
                                     // The master fader is fetched again when the action runs,
                                     // because the one seen by the check may be gone by then.
                                     if (auto* fader = current.getMasterVolumePlugin())
                                     {
                                         current.getUndoManager().beginNewTransaction (transaction);
                                         fader->setVolumeDb (0.0f);
                                     }
                                 })));
}

void checkSoloAndMute (const Context& context, engine::Edit& edit, const juce::Array<engine::AudioTrack*>& tracks,
                       const juce::Array<engine::AudioTrack*>& playable, Findings& findings)
{
    juce::Array<engine::AudioTrack*> soloed;

    // Searches all the audio tracks, buses and empty ones included, since a solo on one of those
    // can silence the playable ones too.
    for (auto* track : tracks)
        if (track->isSolo (false))
            soloed.add (track);

    if (!soloed.isEmpty())
        findings.push_back (
            makeFinding (toCheck, "Solo is on",
                         "Only the soloed track" + juce::String (soloed.size() > 1 ? "s play: " : " plays: ") +
                             joinNames (namesOf (soloed), 4) + ". Every other track is silent until solo is off.",
                         "Clear solo",
                         trackFix (context, edit, "Clear solo", idsOf (soloed),
                                   [] (engine::AudioTrack& track) { track.setSolo (false); })));

    // own holds playable tracks with their own mute set, viaBus those silent only through a bus,
    // and toUnmute what the action changes. If A is muted and C plays into the muted bus B, they
    // become {A}, {C} and {A, B}: C's own mute is off, so unmuting B is what frees it.
    juce::Array<engine::AudioTrack*> own, viaBus, toUnmute;

    for (auto* track : playable)
    {
        if (track->isMuted (false))
            own.add (track);
        else if (track->isMuted (true))
            viaBus.add (track);
    }

    if (own.isEmpty() && viaBus.isEmpty())
        return;

    // The buses that silence the others are unmuted with them.
    for (auto* track : tracks)
        if (track->isMuted (false) && (zell::isFxChannelOrGroupBus (*track) || !track->getClips().isEmpty()))
            toUnmute.add (track);

    juce::String text;

    if (!own.isEmpty())
        text << "Muted: " << joinNames (namesOf (own), 4) << ". ";

    if (!viaBus.isEmpty())
        text << "Silent because the bus they play into is muted: " << joinNames (namesOf (viaBus), 4) << ". ";

    text << "A muted track plays nothing (its M button is lit).";
    findings.push_back (makeFinding (toCheck, "Muted tracks", text, "Unmute them",
                                     trackFix (context, edit, "Unmute tracks", idsOf (toUnmute),
                                               [] (engine::AudioTrack& track) { track.setMute (false); })));
}

// A track without a fader gives false, so a true result also promises that getVolumePlugin isn't
// null.
bool isTurnedAllTheWayDown (const engine::AudioTrack& track)
{
    auto* fader = track.getVolumePlugin();
    return fader != nullptr && fader->getVolumeDb() < -40.0f; // a position of 0 reads -100 dB
}

void checkFadersAndClips (const Context& context, engine::Edit& edit, const juce::Array<engine::AudioTrack*>& tracks,
                          const juce::Array<engine::AudioTrack*>& playable, Findings& findings)
{
    juce::Array<engine::AudioTrack*> down;

    for (auto* track : playable)
        if (isTurnedAllTheWayDown (*track))
            down.add (track);

    if (!down.isEmpty())
        findings.push_back (makeFinding (toCheck, "Tracks turned all the way down",
                                         joinNames (namesOf (down), 4) + " - the fader is below -40 dB.",
                                         "Set them to 0 dB",
                                         trackFix (context, edit, "Set track volumes to 0 dB", idsOf (down),
                                                   [] (engine::AudioTrack& track)
                                                   {
                                                       // Tests again when the action runs, so a fader the
                                                       // user has raised in the meantime keeps its level.
                                                       // The test also guards the dereference below it.
                                                       if (isTurnedAllTheWayDown (track))
                                                           track.getVolumePlugin()->setVolumeDb (0.0f);
                                                   })));

    // Two tallies: the title counts muted clips on playable tracks, while the action takes those
    // of all audio tracks. With two on a playable track and one on a hidden track, the title says
    // 2 and the action unmutes 3.
    int mutedOnPlayable = 0;
    IDs mutedClips;

    for (auto* track : tracks)
        for (auto* clip : track->getClips())
            if (clip->isMuted())
            {
                mutedClips.push_back (clip->itemID);
                mutedOnPlayable += playable.contains (track) ? 1 : 0;
            }

    if (mutedOnPlayable == 0)
        return;

    const juce::String transaction = "Unmute clips";
    findings.push_back (makeFinding (
        toCheck, juce::String (mutedOnPlayable) + (mutedOnPlayable == 1 ? " muted clip" : " muted clips"),
        "A muted clip shows dimmed on the timeline and plays nothing.", transaction,
        onSameEdit (context, edit,
                    [transaction, mutedClips] (engine::Edit& current)
                    {
                        juce::Array<engine::Clip*> clips;

                        for (auto id : mutedClips)
                            if (auto* clip = current.findClipForID (id); clip != nullptr && clip->isMuted())
                                clips.add (clip);

                        if (clips.isEmpty())
                            return;

                        current.getUndoManager().beginNewTransaction (transaction);

                        for (auto* clip : clips)
                            clip->setMuted (false);
                    })));
}

// Tells whether a plugin can turn MIDI into sound now: it must be a synth that is present and
// enabled. An external plugin must also not be disabled, a separate state that isn't asked of
// other synths, for which the cast gives null.
bool playsMidi (engine::Plugin& plugin)
{
    if (!plugin.isSynth() || plugin.isMissing() || !plugin.isEnabled())
        return false;

    auto* external = dynamic_cast<engine::ExternalPlugin*> (&plugin);
    return external == nullptr || !external->isDisabled();
}

void checkInstrumentsAndPlugins (const juce::Array<engine::AudioTrack*>& tracks,
                                 const juce::Array<engine::AudioTrack*>& playable, Findings& findings)
{
    juce::Array<engine::AudioTrack*> silentMidi;

    // One MIDI clip is enough to need an instrument, and one working synth anywhere in the track's
    // list satisfies it. A track whose only synth is switched off is therefore listed as well.
    for (auto* track : playable)
    {
        const auto clips = track->getClips();
        const auto plugins = track->pluginList.getPlugins();
        const auto hasMidi =
            std::any_of (clips.begin(), clips.end(), [] (auto* clip) { return clip->type == engine::ClipType::midi; });

        if (hasMidi && std::none_of (plugins.begin(), plugins.end(), [] (auto* p) { return playsMidi (*p); }))
            silentMidi.add (track);
    }

    if (!silentMidi.isEmpty())
        findings.push_back (makeFinding (problem, "MIDI with no instrument",
                                         joinNames (namesOf (silentMidi), 4) +
                                             (silentMidi.size() > 1 ? " have" : " has") +
                                             " MIDI but nothing to play it. Add an instrument to the track (its FX "
                                             "button, or right-click the track > Instrument)."));

    juce::StringArray failed;

    // Goes through all audio tracks, not just the playable ones, as effects on buses can fail too.
    // A load error counts only after asynchronous loading has ended, while a missing plugin counts
    // at once. If a playable MIDI track's only synth is missing, it thus appears under both
    // findings.
    for (auto* track : tracks)
        for (auto* plugin : track->pluginList.getPlugins())
            if (auto* external = dynamic_cast<engine::ExternalPlugin*> (plugin))
                if (external->isMissing() ||
                    (!external->isInitialisingAsync() && external->getLoadError().isNotEmpty()))
                    failed.add (external->getName() + " on " + track->getName());

    if (!failed.isEmpty())
        findings.push_back (makeFinding (
            problem, "A plugin didn't load",
            joinNames (failed, 3) +
                ". Make sure it's installed and authorised in its own app, then remove it from the track and add it "
                "again. The User guide's Plugins troubleshooting says what to send if it still won't open."));
}

void checkPlayhead (const Context& context, engine::Edit& edit, const juce::Array<engine::AudioTrack*>& playable,
                    Findings& findings)
{
    // Finds the latest clip end over the playable tracks, so a clip on a hidden track doesn't
    // extend the music.
    double end = 0.0;

    for (auto* track : playable)
        for (auto* clip : track->getClips())
            end = std::max (end, clip->getEnd());

    // The margin of 0.5 spares a playhead that stopped just past the last clip: with an end at
    // 120.0, a position of 120.5 is accepted and 120.6 is reported.
    if (edit.getTransport().getPosition() <= end + 0.5)
        return;

    // The bar index counts from 0, hence the + 1: a bars value of 8 is shown as bar 9.
    findings.push_back (makeFinding (
        toCheck, "The playhead is after the end of the music",
        "The last clip ends at bar " + juce::String (edit.tempoSequence.toBarsAndBeats (end).bars + 1) +
            ". Pressing Play from here plays silence.",
        "Go to the start",
        onSameEdit (context, edit, [] (engine::Edit& current) { current.getTransport().setPosition (0.0); })));
}

void checkProject (const Context& context, Findings& findings)
{
    auto* edit = zell::askSlot (context.getEdit, (engine::Edit*)nullptr);

    // With no project open the project checks are skipped, and run carries on with the others.
    if (edit == nullptr)
        return;

    const auto tracks = edit->getAudioTracks();
    // Playable means an audio track that has clips, isn't hidden and isn't a bus. The checks that
    // follow share this list, so they can tell tracks that should be heard from the rest.
    juce::Array<engine::AudioTrack*> playable;

    for (auto* track : tracks)
        if (!zell::isFxChannelOrGroupBus (*track) && !track->isHidden() && !track->getClips().isEmpty())
            playable.add (track);

    if (playable.isEmpty())
        findings.push_back (makeFinding (toCheck, "This project has no clips yet",
                                         "There's nothing on the timeline to play. (Riffmill plays its own band with "
                                         "its own Play button; Send to Zellbox puts it on tracks here.)"));

    // These run even with no playable track, because a lowered master, a solo or a failed plugin
    // can exist without clips; their loops over playable then do nothing.
    checkMaster (context, *edit, findings);
    checkSoloAndMute (context, *edit, tracks, playable, findings);
    checkFadersAndClips (context, *edit, tracks, playable, findings);
    checkInstrumentsAndPlugins (tracks, playable, findings);

    // Without playable clips the end would stay 0, and a playhead beyond 0.5 would be blamed on a
    // last clip that doesn't exist.
    if (!playable.isEmpty())
        checkPlayhead (context, *edit, playable, findings);
}

//======================================================================================================================
void checkMidiInputs (const Context& context, Findings& findings)
{
    // Adds one finding, from the first case that fits: some input enabled, some found but none
    // enabled, or none found.
    auto& devices = context.engine.getDeviceManager();
    juce::StringArray all, enabled;

    // Each call takes the list's read lock; an input unplugged in between is simply not there.
    for (int i = 0; i < devices.getNumMidiInputDevices(); ++i)
        if (const auto input = devices.getSharedMidiInputDevice (i))
        {
            all.add (input->getName());

            if (input->isEnabled())
                enabled.add (input->getName());
        }

    if (!enabled.isEmpty())
        findings.push_back (makeFinding (information, "MIDI keyboard on: " + joinNames (enabled, 4),
                                         "It plays the selected track. To RECORD from it, arm the track first (its R "
                                         "button)."));
    else if (!all.isEmpty())
        findings.push_back (makeFinding (toCheck, "No MIDI keyboard is switched on",
                                         "Found " + joinNames (all, 4) +
                                             ", but it's switched off in Audio & input settings > MIDI inputs.",
                                         audioSettingsLabel, openSettingsFix (context)));
    else
        findings.push_back (makeFinding (information, "No MIDI keyboard found",
                                         "Only matters if you play one: plug it in (a USB keyboard appears within a "
                                         "few seconds)."));
}

void checkBandVolume (Findings& findings)
{
    // The default of 0.75 keeps a volume that was never set from being reported; 0.04 is reported,
    // 0.05 isn't.
    if (zell::settings::getDouble ("rmMasterGain", 0.75) < 0.05)
        findings.push_back (makeFinding (toCheck, "Riffmill's volume is turned down",
                                         "Riffmill plays its band at its own volume (Master, in the Riffmill window), "
                                         "which is near zero."));
}
} // namespace

bool Context::audioSettingsAvailable() const
{
    // Needs a callback to open the settings with. The second test can only veto: without
    // canOpenAudioSettings the answer is yes.
    return openAudioSettings != nullptr && zell::askSlot (canOpenAudioSettings, true);
}

std::vector<Finding> run (const Context& context)
{
    Findings findings;
    checkDevice (context, findings);
    checkDriverType (context, findings);
    checkSystemOutput (context, findings);
    checkProject (context, findings);
    checkMidiInputs (context, findings);
    checkBandVolume (findings);

    // Lower severity values come first. The sort must be stable, so that findings of equal
    // severity stay in the order of the checks, from the device to the band volume.
    std::stable_sort (findings.begin(), findings.end(),
                      [] (const Finding& a, const Finding& b) { return a.severity < b.severity; });
    return findings;
}

juce::String joinNames (const juce::StringArray& names, int max)
{
    // With a max of 4, six names become "A, B, C, D, and 2 more", while four are shown whole.
    if (names.size() <= max)
        return names.joinIntoString (", ");

    juce::StringArray shown (names.strings.getRawDataPointer(), juce::jmax (0, max));
    shown.add ("and " + juce::String (names.size() - max) + " more");
    return shown.joinIntoString (", ");
}

juce::String titleLine (const std::vector<Finding>& findings)
{
    // Information findings aren't counted, so a list that holds nothing else gives the "Nothing
    // found" line.
    const auto count = [&] (int severity)
    {
        return (int)std::count_if (findings.begin(), findings.end(),
                                   [severity] (const Finding& f) { return f.severity == severity; });
    };
    const auto problems = count (problem), checks = count (toCheck);

    if (problems + checks == 0)
        return "Nothing found that would stop the sound.";

    if (problems == 0)
        return juce::String (checks) + (checks == 1 ? " thing" : " things") + " to check.";

    // Two problems and one check give "2 problems, 1 to check - top of the list first."; with no
    // checks the middle part is left out.
    return juce::String (problems) + (problems == 1 ? " problem" : " problems") +
           (checks > 0 ? ", " + juce::String (checks) + " to check" : juce::String()) + " - top of the list first.";
}
} // namespace zell::nosound
