/*
 * Builds the PlaybackGraph that plays, renders or freezes an Edit. Tracks become nodes first, with
 * MIDI clips compiled to event lists and wave clips only noted down; routing then links the nodes,
 * and the choice of rendered tracks decides which clip files are opened. After that come ordering,
 * bus buffers, plugin initialisation, latency, automation lists and audible gains, each resting on
 * the step before it. The previous graph, when the options give one, lends its stream readers and
 * delay contents to a live rebuild. The Edit keeps its tracks and plugins, and the nodes refer to
 * them.
 */
#include "engine/playback/GraphBuilder.h"

#include "engine/Engine.h"
#include "engine/RenderThreadPool.h"
#include "engine/audio/AudioFileManager.h"
#include "engine/audio/ClipStreamReader.h"
#include "engine/audio/PlayedWarpMarkers.h"
#include "engine/model/ChordClip.h"
#include "engine/model/ChordTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/MidiClip.h"
#include "engine/model/WaveAudioClip.h"
#include "engine/model/FolderTrack.h"
#include "engine/playback/AutomationRecordManager.h"
#include "engine/playback/GraphRouting.h"
#include "engine/playback/TrackFreezer.h"
#include "engine/render/WarpedSourceRender.h"
#include "engine/plugins/AuxReturnPlugin.h"
#include "engine/plugins/AuxSendPlugin.h"
#include "engine/plugins/VolumeAndPanPlugin.h"

#include <unordered_map>

namespace engine
{

namespace
{
// Gives exact silence at or below the clip gain minimum. Above it the decibel formula applies,
// with a floor of -1000 dB so that JUCE's default cut at -100 dB doesn't interfere; -6 dB gives
// about 0.5.
float dbToGain (float db)
{
    return db <= AudioClipBase::minGainDb ? 0.0f : juce::Decibels::decibelsToGain (db, -1000.0f);
}

// Sorts a plugin into one of three kinds: send, return or ordinary processor. Later steps tell
// them apart by bus number, where a negative one means the plugin is not of that kind. Both
// callers pass the graph's maxSegmentSamples as blockSize, not the block size from the options.
GraphPlugin makeGraphPlugin (Plugin& p, int blockSize)
{
    GraphPlugin g;
    g.plugin = &p;
    g.enabled = p.isEnabled();
    g.clearsInput = p.isSynth() && !p.takesAudioInput();

    if (auto* send = dynamic_cast<AuxSendPlugin*> (&p))
    {
        g.sendBus = send->getBusNumber();
        g.sendGain = send->gainParam;
    }
    else if (auto* ret = dynamic_cast<AuxReturnPlugin*> (&p))
    {
        g.returnBus = ret->getBusNumber();
    }
    else
    {
        g.prepareWidth (blockSize);
    }

    return g;
}

/** The live graph keeps the reader (and the blocks it holds) of a clip it played already, unless the file changed. */
std::shared_ptr<ClipStreamReader> findOrMakeReader (Edit& edit, EditItemID id, const juce::File& file,
                                                    const GraphOptions& options)
{
    std::shared_ptr<ClipStreamReader> reader;

    // A render always gets a reader of its own and never shares one with the live graph.
    if (options.previous != nullptr && !options.isRendering)
        reader = options.previous->findReader (id, file);

    // Finding a reader under the same ID and file isn't enough: one that is no longer up to date
    // is passed over and a new one made.
    if (reader != nullptr && reader->isUpToDate())
        return reader;

    return std::make_shared<ClipStreamReader> (edit.engine.getAudioFileManager(), file, options.isRendering);
}

/** How a clip's content follows the edit: its tempo, warp markers and pitch. */
void describeStretch (Edit& edit, AudioClipBase& clip, WaveClipNode::Description& d)
{
    const auto mode = clip.getTimeStretchMode();
    // Melodyne clips are stretched with Rubber Band here; other modes pass through as they are.
    d.stretchMode = mode == TimeStretcher::melodyne ? TimeStretcher::rubberband : mode;

    if (clip.canLoopByBeats())
    {
        d.autoTempo = true;
        d.sourceBeatsPerSecond = clip.getLoopInfo().getBeatsPerSecond();
        d.contentStartBeat = clip.getContentStartBeat();
        d.tempoMap = edit.tempoSequence.getTempoMap();

        // A loop in beats replaces the loop in seconds that makeWaveNode filled in earlier.
        // Clearing the seconds leaves the node with a single loop description.
        if (clip.getLoopLengthBeats() > 0.0)
        {
            d.loopStartBeats = clip.getLoopStartBeats();
            d.loopLengthBeats = clip.getLoopLengthBeats();
            d.loopStartSeconds = d.loopLengthSeconds = 0.0;
        }
    }

    if (clip.getWarpTime())
        for (const auto& marker : clip.getWarpTimeManager().getMarkers())
            d.warpMarkers.push_back (marker);

    d.semitones = clip.getPitchChange() + (float)clip.getTranspose();

    const auto root = clip.getLoopInfo().getRootNote();

    // Without auto pitch, or with no known root note (a negative value), the clip keeps just the
    // fixed shift in semitones and autoPitch stays empty.
    if (!clip.getAutoPitch() || root < 0)
        return;

    using Change = WaveClipNode::Description::PitchChange;

    // Key tracking adds one change per key in the pitch sequence, at the time its start beat falls
    // on, with the shift from the clip's root to that key. Chords are not looked at in this mode.
    if (clip.getAutoPitchMode() == AutoPitchMode::keyTrack)
    {
        for (int i = 0; i < edit.pitchSequence.getNumPitches(); ++i)
            if (auto* key = edit.pitchSequence.getPitch (i))
                d.autoPitch.push_back ({edit.tempoSequence.toTime (key->getStartBeat()),
                                        (float)AudioClipBase::autoPitchShift (root, key->getKey())});
        return;
    }

    // Each chord clip's root while it lasts; no shift between chords.
    std::vector<Change> changes;

    if (auto* chords = edit.getChordTrack())
        for (auto* c : chords->getClips())
            if (auto* chord = dynamic_cast<ChordClip*> (c))
            {
                changes.push_back ({chord->getStart(), (float)AudioClipBase::autoPitchShift (
                                                           root, chordRootOf (chord->getChordName()))});
                // NaN marks the end of a chord. Zero can't do that job, because a chord on the
                // clip's own root may also have a shift of 0 and the sort has to tell the two
                // apart.
                changes.push_back ({chord->getEnd(), std::numeric_limits<float>::quiet_NaN()});
            }

    // At one time, an end comes before a chord starting there, and the later change wins.
    const auto isEnd = [] (const Change& c) { return std::isnan (c.semitones); };
    // The comparison asks only whether a shift is NaN and never compares the values, since
    // ordering by NaN itself would give the sort an inconsistent rule. Stability keeps chord order
    // for changes that tie.
    std::stable_sort (changes.begin(), changes.end(), [&isEnd] (const Change& a, const Change& b)
                      { return a.startSeconds < b.startSeconds || (a.startSeconds == b.startSeconds && isEnd (a) && !isEnd (b)); });

    // Covers the time before the first chord with no shift. A chord starting at 0 is added after
    // this entry, so it wins.
    d.autoPitch.push_back ({0.0, 0.0f});

    // Two chords at 0-4 s (+2) and 4-8 s (+5) come out as 0: 0, 0: +2, 4: 0, 4: +5, 8: 0. The
    // later entry at 4 s is the +5, so the shift goes straight from one chord to the next. The NaN
    // markers become 0 here and never reach the node.
    for (const auto& change : changes)
        d.autoPitch.push_back ({change.startSeconds, isEnd (change) ? 0.0f : change.semitones});
}

/** A reversed clip reads the reversed copy of its source, so each source range it covers is mirrored. */
void mirrorForReverse (const AudioClipBase& clip, double sourceLength, WaveClipNode::Description& d)
{
    // In a 10 s source, a range starting at 2 s and lasting 3 s starts at 10 - 2 - 3 = 5 s in the
    // reversed copy. A range running past the end of the source would give a negative start, so it
    // is held at 0.
    const auto mirror = [sourceLength] (double start, double length) { return std::max (0.0, sourceLength - start - length); };

    // With a loop in seconds the loop range is mirrored. Otherwise the range is the offset plus
    // the content time the clip covers between its start and end, so the clip length matters as
    // well as the offset.
    if (d.loopLengthSeconds > 0.0)
        d.loopStartSeconds = mirror (d.loopStartSeconds, d.loopLengthSeconds);
    else
        d.offsetSeconds = mirror (d.offsetSeconds, clip.getContentTimeBetween (clip.getStart(), clip.getEnd()));

    d.warpMarkers.clear();
}

// Returns null when the file may not be opened or its reader is invalid; build then adds no node
// for the clip and doesn't count it as an audio source.
std::unique_ptr<WaveClipNode> makeWaveNode (Edit& edit, WaveAudioClip& clip, const GraphOptions& options)
{
    // A render hears the clip as it will sound, so it makes the proxy it needs first; the live graph plays what
    // is ready (a reversed clip is silent until its copy exists).
    if (options.isRendering)
        clip.getProxies().makeReadyNow();

    // Asked for only after the proxies are made, so that a render picks up the file they provide.
    const auto file = clip.getAudioFile().getFile();

    if (!edit.engine.getAudioFileManager().mayOpen (file))
        return {};

    auto reader = findOrMakeReader (edit, clip.itemID, file, options);

    if (!reader->isValid())
        return {};

    WaveClipNode::Description d;
    d.clipID = clip.itemID;
    d.startSeconds = clip.getStart();
    d.endSeconds = clip.getEnd();
    d.offsetSeconds = clip.getOffset();
    d.speedRatio = clip.getSpeedRatio();

    // A loop length of 0 means no loop, and the description keeps its default loop fields.
    if (clip.getLoopLength() > 0.0)
    {
        d.loopStartSeconds = clip.getLoopStart();
        d.loopLengthSeconds = clip.getLoopLength();
    }

    d.gain = dbToGain (clip.getGainDB());
    d.fadeInSeconds = clip.getFadeIn();
    d.fadeOutSeconds = clip.getFadeOut();
    d.fadeInType = clip.getFadeInType();
    d.fadeOutType = clip.getFadeOutType();
    d.fadeInBehaviour = clip.getFadeInBehaviour();
    d.fadeOutBehaviour = clip.getFadeOutBehaviour();
    // Has to follow the loop fields above, because it may replace them with beats, and come before
    // the mirroring below, which drops the warp markers collected here.
    describeStretch (edit, clip, d);

    // Seconds come from samples over rate (441000 samples at 44100 Hz are 10 s), so a rate of 0
    // must be kept out of the division.
    if (clip.getIsReversed() && reader->getInfo().sampleRate > 0.0)
        mirrorForReverse (clip, (double)reader->getInfo().lengthInSamples / reader->getInfo().sampleRate, d);

    // A render can wait for the finer stretch: the source is warped ahead, every marker on its frame, and played
    // straight (live playback keeps the real-time stretcher).
    if (options.isRendering && d.stretchMode != TimeStretcher::disabled)
        if (const auto played = playedWarpMarkers (d.warpMarkers); !played.empty())
            if (const auto warped = WarpedSourceRender::makeForRender (edit, file, played); warped != juce::File())
                if (auto warpedReader = findOrMakeReader (edit, clip.itemID, warped, options); warpedReader->isValid())
                {
                    // The original reader gives way only once the warped file has opened; if a
                    // step before this fails, the clip still plays from its source with its
                    // markers.
                    reader = std::move (warpedReader);
                    // The warp is now part of the audio itself, and markers left in the
                    // description would apply it a second time.
                    d.warpMarkers.clear();
                }

    return std::make_unique<WaveClipNode> (d, std::move (reader), options.sampleRate, options.blockSize);
}

/** The freeze file of a frozen track as a clip from 0 to the file's end; null when the file is missing. */
std::unique_ptr<WaveClipNode> makeFreezeNode (Edit& edit, AudioTrack& track, const GraphOptions& options)
{
    const auto file = TrackFreezer::getFreezeFile (track);

    if (!edit.engine.getAudioFileManager().mayOpen (file))
        return {};

    // The track's ID takes the place of a clip ID here and in the description, as a freeze file
    // belongs to no single clip.
    auto reader = findOrMakeReader (edit, track.itemID, file, options);

    // The rate check protects the division that gives the clip its end time.
    if (!reader->isValid() || reader->getInfo().sampleRate <= 0.0)
        return {};

    WaveClipNode::Description d;
    d.clipID = track.itemID;
    d.endSeconds = (double)reader->getInfo().lengthInSamples / reader->getInfo().sampleRate;
    return std::make_unique<WaveClipNode> (d, std::move (reader), options.sampleRate, options.blockSize);
}

// Falls back to channel 1 for anything outside 1 to 16. compileMidiClip relies on this range for
// both the status nibble and the bit in the channel mask.
int channelOf (const MidiList& list)
{
    const auto c = list.getMidiChannel();
    return c >= 1 && c <= 16 ? c : 1;
}

// The size tells how many of the three data bytes belong to the message; two-byte messages such as
// program change pass 0 for the last one.
MidiClipNode::Event makeEvent (double beat, juce::uint8 a, juce::uint8 b, juce::uint8 c, juce::uint8 size)
{
    MidiClipNode::Event e;
    e.beat = beat;
    e.data[0] = a;
    e.data[1] = b;
    e.data[2] = c;
    e.size = size;
    return e;
}

/** Note-offs sound before controllers, and those before note-ons, at the same beat. */
int eventOrder (const MidiClipNode::Event& e)
{
    // Drops the channel nibble, so 0x93, a note-on on channel 4, ranks as 0x90.
    const auto status = e.data[0] & 0xf0;
    // With note-offs first, a repeated note isn't cut by the end of the one before it; with
    // controllers ahead of note-ons, a note starts with the values set at its beat.
    return status == 0x80 ? 0 : status == 0x90 ? 2 : 1;
}
} // namespace

// Moves both ends of the clip's range a hair earlier, so that rounding can't lose an event on the
// first beat or let in one on the end. For a clip over beats 4 to 8, an event at 3.9999999999 is
// played and one at 8 is not.
BeatRange GraphBuilder::playedBeats (const MidiClip& clip)
{
    constexpr double tolerance = 1.0e-9;
    return {clip.getStartBeat() - tolerance, clip.getEndBeat() - tolerance};
}

// Gives the clip's events in beats of the edit, sorted for playback. The channel bit is ORed into
// channelsUsed, so the caller sets the starting value, and a clip without events leaves it
// untouched.
std::vector<MidiClipNode::Event> GraphBuilder::compileMidiClip (const MidiClip& clip, juce::uint16& channelsUsed)
{
    std::vector<MidiClipNode::Event> events;
    const auto sequence = clip.createSequenceLooped();
    const auto channel = channelOf (clip.getSequence());
    // MIDI stores channels from 0, so channel 10 becomes 9 and its note-on status 0x99.
    const auto status = (juce::uint8) (channel - 1);
    const auto contentStart = clip.getContentStartBeat();
    const auto clipEnd = clip.getEndBeat();
    const auto played = playedBeats (clip);

    for (auto* note : sequence->getNotes())
    {
        if (note->isMute())
            continue;

        const auto on = contentStart + note->getStartBeat();
        // Example for a clip over beats 4 to 8 with its content starting at beat 2: a note from 5
        // to 7 would last from 7 to 9 and is cut to end at 8, so no note hangs past the clip.
        const auto off = std::min (clipEnd, contentStart + note->getEndBeat());

        // The start decides: a note that begins before the clip is dropped whole, even if it would
        // ring into it. Notes without length go too.
        if (!played.contains (on) || off <= on)
            continue;

        const auto key = (juce::uint8)juce::jlimit (0, 127, note->getNoteNumber());
        // Velocity is kept at 1 or more, because a MIDI note-on with velocity 0 counts as a
        // note-off.
        events.push_back (
            makeEvent (on, 0x90 | status, key, (juce::uint8)juce::jlimit (1, 127, note->getVelocity()), 3));
        events.push_back (makeEvent (off, 0x80 | status, key, 0, 3));
    }

    for (auto* e : sequence->getControllerEvents())
    {
        const auto beat = contentStart + e->getBeatPosition();

        // Controllers outside the clip are dropped, and no value from before its start is carried
        // in here.
        if (!played.contains (beat))
            continue;

        const auto type = e->getType();
        const auto value = e->getControllerValue();
        // Values are held in 14 bits and most messages take the upper seven: 8192 becomes 64.
        const auto value7 = (juce::uint8)juce::jlimit (0, 127, value >> 7);

        // Types 0 to 127 are the controller numbers themselves. Pitch wheel sends both halves, low
        // seven bits first, so the centre 8192 goes out as 0 and 64. Polyphonic aftertouch needs a
        // note to belong to, and a type that matches no branch is left out.
        if (type >= 0 && type <= 127)
            events.push_back (makeEvent (beat, 0xb0 | status, (juce::uint8)type, value7, 3));
        else if (type == MidiControllerEvent::pitchWheelType)
            events.push_back (
                makeEvent (beat, 0xe0 | status, (juce::uint8) (value & 0x7f), (juce::uint8) ((value >> 7) & 0x7f), 3));
        else if (type == MidiControllerEvent::programChangeType)
            events.push_back (makeEvent (beat, 0xc0 | status, value7, 0, 2));
        else if (type == MidiControllerEvent::channelPressureType)
            events.push_back (makeEvent (beat, 0xd0 | status, value7, 0, 2));
        else if (type == MidiControllerEvent::aftertouchType && e->getNoteNumber() >= 0)
            events.push_back (
                makeEvent (beat, 0xa0 | status, (juce::uint8)juce::jlimit (0, 127, e->getNoteNumber()), value7, 3));
    }

    // Being stable, the sort keeps events of the same beat and rank in the order they were added.
    std::stable_sort (events.begin(), events.end(),
                      [] (const auto& a, const auto& b)
                      { return a.beat < b.beat || (a.beat == b.beat && eventOrder (a) < eventOrder (b)); });

    // Channel 1 is bit 0, so channel 10 sets 0x0200.
    if (!events.empty())
        channelsUsed |= (juce::uint16) (1u << (channel - 1));

    return events;
}

// Works in three modes: live, render, and freeze when freezeTrack is valid. A freeze makes a node
// for that one track and skips routing, track selection and the master section.
std::unique_ptr<PlaybackGraph> GraphBuilder::build (Edit& edit, const GraphOptions& options)
{
    const auto blocksPerPass = options.isRendering ? std::max (1, options.blocksPerPass) : 1;
    auto graph =
        std::make_unique<PlaybackGraph> (options.sampleRate, options.blockSize, options.isRendering, blocksPerPass);
    const bool freezing = options.freezeTrack.isValid();
    // Plain pointers into nodes owned by the graph. They stay good while the track vector grows,
    // since it moves the owning pointers and not the nodes.
    std::unordered_map<const Track*, TrackNode*> nodeFor;

    // Clip files are opened once the nodes a render of chosen tracks leaves out are known.
    std::vector<std::pair<TrackNode*, WaveAudioClip*>> waveClips;

    for (auto* track : edit.getAllTracks())
    {
        auto* audio = dynamic_cast<AudioTrack*> (track);
        auto* folder = dynamic_cast<FolderTrack*> (track);

        // Outside a freeze, audio tracks and submix folders get nodes; plain folders and other
        // tracks get none. Past this check, a track that isn't audio is certain to be a folder.
        if (freezing ? (audio == nullptr || audio->itemID != options.freezeTrack)
                     : (audio == nullptr && (folder == nullptr || !folder->isSubmixFolder())))
            continue;

        auto node = std::make_unique<TrackNode> (Track::Ptr (track), options.blockSize, blocksPerPass);

        if (audio != nullptr && !options.isRendering && !freezing)
            for (const auto& [target, input] : options.monitoredInputs)
                if (target == audio->itemID)
                    node->monitoredInputs.push_back (input);

        auto plugins = (audio != nullptr ? audio->pluginList : folder->pluginList).getPlugins();
        bool hasNotes = false;

        // A frozen track plays its freeze file from the fader on; the freeze itself renders up to the fader.
        const auto faderIndex = audio != nullptr ? plugins.indexOf (audio->getVolumePlugin()) : -1;
        // The plugins from firstPlugin up to, but not including, endPlugin are used. With synth,
        // EQ, fader and meter the fader index is 2: a freeze runs 0 and 1, and the frozen track
        // then runs 2 and 3 on the file.
        int firstPlugin = 0, endPlugin = plugins.size();

        // Without a fader in the list a freeze takes in all the plugins, and playback of the
        // freeze file then runs none.
        if (freezing)
            endPlugin = faderIndex >= 0 ? faderIndex : plugins.size();
        else if (audio != nullptr && audio->isFrozen (FreezeType::individual))
            if (auto freezeNode = makeFreezeNode (edit, *audio, options))
            {
                // This happens only if the freeze file could be opened; otherwise the track falls
                // back to its clips and full plugin list.
                node->waveClips.push_back (std::move (freezeNode));
                node->playsFreezeFile = true;
                graph->hasAudioSource = true;
                firstPlugin = faderIndex >= 0 ? faderIndex : plugins.size();
            }

        if (audio != nullptr && !node->playsFreezeFile)
            for (auto* clip : audio->getClips())
            {
                // An empty allowedClips list lets every unmuted clip through.
                if (clip->isMuted() ||
                    (!options.allowedClips.isEmpty() && !options.allowedClips.contains (clip->itemID)))
                    continue;

                if (auto* wave = dynamic_cast<WaveAudioClip*> (clip))
                {
                    waveClips.emplace_back (node.get(), wave);
                }
                else if (auto* midi = dynamic_cast<MidiClip*> (clip))
                {
                    juce::uint16 channels = 0;
                    auto events = compileMidiClip (*midi, channels);

                    if (!events.empty())
                    {
                        hasNotes = true;
                        node->midiClips.push_back (std::make_unique<MidiClipNode> (midi->itemID, midi->getStartBeat(),
                                                                                   std::move (events), channels));
                    }
                }
            }

        // The controller chase lets a later clip's values win over an earlier one's.
        std::stable_sort (node->midiClips.begin(), node->midiClips.end(),
                          [] (const auto& a, const auto& b) { return a->getStartBeat() < b->getStartBeat(); });

        if (options.usePlugins)
            for (int i = firstPlugin; i < endPlugin; ++i)
            {
                auto* plugin = plugins[i];

                // Plugins with processing disabled get no place in the graph. One that is merely
                // not enabled is still added, with that state recorded by makeGraphPlugin.
                if (!plugin->isProcessingEnabled())
                    continue;

                node->plugins.push_back (makeGraphPlugin (*plugin, graph->maxSegmentSamples));

                if (plugin->isSynth() || plugin->takesMidiInput())
                    node->hasInstrument = true;

                // A synth makes sound only if it has something to play, so it counts as an audio
                // source when it is enabled and a clip on the track gave events.
                if (plugin->isSynth() && plugin->isEnabled() && hasNotes)
                    graph->hasAudioSource = true;
            }

        // Must come before the move below, which empties node.
        nodeFor[track] = node.get();
        graph->tracks.push_back (std::move (node));
    }

    // Explicit output routing wins; otherwise the nearest submix folder, otherwise the master.
    if (!freezing)
        for (auto& node : graph->tracks)
        {
            Track* target = nullptr;

            if (node->audioTrack != nullptr)
                target = node->audioTrack->getOutput().getDestinationTrack();

            for (auto* parent = node->track->getParentTrack(); target == nullptr && parent != nullptr;
                 parent = parent->getParentTrack())
                if (auto* folder = dynamic_cast<FolderTrack*> (parent); folder != nullptr && folder->isSubmixFolder())
                    target = folder;

            // The destination stays null, which means the master, when there is no target, when
            // the target has no node or when a track points at itself. Routing is a separate pass
            // because a destination may come later in the track list than its source.
            if (auto it = nodeFor.find (target); target != nullptr && it != nodeFor.end() && it->second != node.get())
                node->destination = it->second;
        }

    // Needs the destinations set above. It also clears links from rendered nodes to ones left out,
    // so that none dangle when a render erases those nodes further down.
    if (!freezing)
        chooseRenderedTracks (edit, *graph, options.tracksToDo);

    // A render of chosen tracks opens no file of a track it leaves out.
    for (auto& [node, clip] : waveClips)
        if (node->inRender || !options.isRendering)
            if (auto waveNode = makeWaveNode (edit, *clip, options))
            {
                node->waveClips.push_back (std::move (waveNode));
                graph->hasAudioSource = true;
            }

    // Nothing but mono files: the clips are rendered once and copied to both sides.
    for (auto& node : graph->tracks)
        node->monoContent =
            !node->waveClips.empty() && std::all_of (node->waveClips.begin(), node->waveClips.end(),
                                                     [] (const auto& w) { return w->getNumSourceChannels() == 1; });

    // A render of chosen tracks builds only what they need.
    if (!freezing && options.isRendering)
        graph->tracks.erase (std::remove_if (graph->tracks.begin(), graph->tracks.end(),
                                             [] (const auto& node) { return !node->inRender; }),
                             graph->tracks.end());

    // The master volume is held apart from the master plugins, which is why its automation is
    // gathered separately later on.
    if (options.useMasterPlugins && !freezing)
    {
        for (auto* plugin : edit.getMasterPluginList().getPlugins())
            if (plugin->isProcessingEnabled())
                graph->masterPlugins.push_back (makeGraphPlugin (*plugin, graph->maxSegmentSamples));

        graph->masterVolume = edit.getMasterVolumePlugin();
    }

    GraphRouting::order (*graph);

    // Buses get a stereo buffer only if a return reads them, and returns on the same bus share it.
    // The clear is needed because setSize doesn't promise silent contents.
    for (auto& node : graph->tracks)
        for (auto& p : node->plugins)
            if (p.returnBus >= 0 && !graph->buses.used[(size_t)p.returnBus])
            {
                graph->buses.used[(size_t)p.returnBus] = true;
                graph->buses.buffers[(size_t)p.returnBus].setSize (2, graph->maxSegmentSamples);
                graph->buses.buffers[(size_t)p.returnBus].clear();
            }

    const PluginInitialisationInfo info{options.sampleRate, options.blockSize, 0.0};

    // A plugin already initialised at this rate and block size is left as it is, so a rebuild with
    // the same settings doesn't initialise it again.
    for (auto& p : graph->getPlugins())
        if (!p->isInitialised() || p->getSampleRate() != options.sampleRate || p->getBlockSize() != options.blockSize)
            p->initialise (info);

    // Latency is read once the plugins know the rate.
    auto readLatency = [&options] (GraphPlugin& g)
    {
        // Sends and returns are passed over and keep their default latency.
        if (g.sendBus < 0 && g.returnBus < 0)
        {
            const auto seconds =
                options.isRendering ? g.plugin->getRenderLatencySeconds() : g.plugin->getLatencySeconds();
            // Whole samples, never negative: 0.01 s at 48000 Hz gives 480.
            g.latencySamples = std::max (0, juce::roundToInt (seconds * options.sampleRate));
        }
    };

    for (auto& node : graph->tracks)
        for (auto& g : node->plugins)
            readLatency (g);

    for (auto& g : graph->masterPlugins)
        readLatency (g);

    GraphRouting::compensateLatency (*graph);

    // Delays are counted in samples, so contents from a graph at another rate would last the wrong
    // time.
    if (options.previous != nullptr && !options.isRendering && options.previous->sampleRate == graph->sampleRate)
        GraphRouting::continueDelays (*graph, *options.previous);

    graph->acquirePlugins();

    const auto collectCurves = [] (const std::vector<GraphPlugin>& plugins, auto& into)
    {
        for (auto& p : plugins)
            for (auto* param : p.plugin->getAutomatableParameters())
                if (param->isAutomationActive())
                    into.push_back (param);
    };

    for (auto& node : graph->tracks)
        collectCurves (node->plugins, node->automatedParameters);

    collectCurves (graph->masterPlugins, graph->automatedParameters);

    if (graph->masterVolume != nullptr)
        for (auto* param : graph->masterVolume->getAutomatableParameters())
            if (param->isAutomationActive())
                graph->automatedParameters.push_back (param);

    // The graph keeps a pointer to the manager's flag, not a copy, so it sees later changes
    // without a rebuild; the manager has to outlive the graph.
    graph->readAutomation = &edit.getAutomationRecordManager().getReadingFlag();

    if (freezing)
    {
        // A freeze ignores mute and solo, so the file holds the track's sound even if it is
        // silenced at the moment.
        for (auto& t : graph->tracks)
            t->audibleTarget.store (1.0f);
    }
    else
    {
        updateAudibleGains (edit, *graph);
    }

    for (auto& t : graph->tracks)
    {
        // The targets must be stored before this call, which is why the gains are set just above.
        t->jumpToTarget();
        t->fed = false;
    }

    // Runs as a second loop because the one above resets fed on every node; in a single loop, a
    // destination could be marked and then reset when its own turn came.
    for (auto& t : graph->tracks)
        if (t->destination != nullptr)
            t->destination->fed = true;

    if (options.isRendering && options.renderInParallel)
        graph->renderInParallel (options.threads != nullptr ? options.threads : &RenderThreadPool::getInstance());

    return graph;
}

// Sets inRender on the nodes a selection needs and adjusts their destinations. The bits of
// tracksToDo are positions in the edit's full track list, not in the graph's node list, and an
// empty selection changes nothing.
void GraphBuilder::chooseRenderedTracks (Edit& edit, PlaybackGraph& graph, const juce::BigInteger& tracksToDo)
{
    if (tracksToDo.isZero())
        return;

    const auto allTracks = edit.getAllTracks();

    auto isChosen = [&] (const Track& track)
    {
        // Choosing a folder chooses everything inside it, since the walk goes from the track up
        // through its parents.
        for (auto* t = &track; t != nullptr; t = t->getParentTrack())
            if (tracksToDo[allTracks.indexOf (const_cast<Track*> (t))])
                return true;

        return false;
    };

    for (auto& node : graph.tracks)
        node->inRender = isChosen (*node->track);

    // A chosen track brings in what feeds it: tracks routed into it (a submix's children included) and tracks that
    // send to a bus it returns, and so on until nothing more is added.
    for (bool added = true; added;)
    {
        // If A feeds B, B feeds C and just C is chosen, the first pass adds B, the second adds A
        // and the third adds nothing, which ends the loop. It is sure to end because inRender is
        // only ever switched on here.
        added = false;

        for (auto& node : graph.tracks)
        {
            if (node->inRender)
                continue;

            const bool routed = node->destination != nullptr && node->destination->inRender;
            bool sends = false;

            for (const auto& send : node->plugins)
                if (!routed && !sends && send.sendBus >= 0)
                    for (const auto& other : graph.tracks)
                        if (other->inRender)
                            for (const auto& ret : other->plugins)
                                sends = sends || ret.returnBus == send.sendBus;

            if (routed || sends)
            {
                node->inRender = added = true;
                // Remembers that the track joined for its sends alone, so that its direct output
                // is kept out of the render below.
                node->sendsOnly = !routed;
            }
        }
    }

    // A send-only feeder that something is routed into still sums that into its sends, never into the master.
    for (auto& node : graph.tracks)
        if (node->sendsOnly)
            node->destination = nullptr;

    // A rendered track whose destination is left out sums straight into the master.
    for (auto& node : graph.tracks)
        if (node->inRender && !node->sendsOnly && node->destination != nullptr && !node->destination->inRender)
            node->destination = nullptr;
}

// Sets each node's gain target to 1 or 0 from mute, solo and the render selection. Mute beats
// solo: a track that is both is silent.
void GraphBuilder::updateAudibleGains (Edit& edit, PlaybackGraph& graph)
{
    const auto allTracks = edit.getAllTracks();
    // Looks at all tracks of the edit, not just those with nodes, so a solo on a track outside the
    // graph still silences the others.
    const bool anySolo = std::any_of (allTracks.begin(), allTracks.end(), [] (Track* t) { return t->isSolo (false); });

    for (auto& node : graph.tracks)
    {
        const auto& track = *node->track;
        const bool audible =
            track.isPartOfEdit() && !track.isMuted (true) && (!anySolo || track.isSolo (true)) && node->inRender;
        node->audibleTarget.store (audible ? 1.0f : 0.0f);
    }
}

} // namespace engine
