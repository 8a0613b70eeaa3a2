#pragma once

#include "engine/playback/PlaybackGraph.h"

namespace engine
{
class Edit;
class MidiClip;
class WaveInputDevice;

/** What a graph is compiled for. */
struct GraphOptions
{
    double sampleRate = 44100.0;
    int blockSize = 512;
    bool isRendering = false;             // readers decode synchronously; no live MIDI
    juce::BigInteger tracksToDo;          // bits over Edit::getAllTracks(); empty = every track
    juce::Array<EditItemID> allowedClips; // empty = every clip
    bool usePlugins = true, useMasterPlugins = true;
    const PlaybackGraph* previous = nullptr; // the graph being replaced: its file readers and delay lines are kept
    EditItemID freezeTrack;                  // a freeze render: only this track, its chain up to its fader
    bool renderInParallel = true;            // a render shares independent tracks out to the render thread pool
    RenderThreadPool* threads = nullptr;     // the pool for that; null for the process's own
    int blocksPerPass = 1;                   // a render's nodes each render this many blocks at a time

    /** Live only: wave inputs heard through a track's chain (its plugins, fader and routing), by track. */
    std::vector<std::pair<EditItemID, std::shared_ptr<WaveInputDevice>>> monitoredInputs;
};

/** Compiles an edit into a PlaybackGraph. Message thread only.

    Makes a node for each audio track and submix folder, turns each clip into a node (a frozen track plays its freeze
    file instead of its clips and the plugins before its fader), collects the plugin chains (skipping plugins whose
    "process" is off), routes every node to its output track, submix folder or the master, orders the nodes and
    compensates their latencies (GraphRouting), allocates every buffer and initialises each plugin that is not yet
    running at the graph's rate and block size.
*/
class GraphBuilder
{
public:
    static std::unique_ptr<PlaybackGraph> build (Edit&, const GraphOptions&);

    /** Recomputes every track's audible gain from mute, solo and the render's choice of tracks. */
    static void updateAudibleGains (Edit&, PlaybackGraph&);

    /** For a render of chosen tracks: marks the nodes it plays (the chosen ones and everything feeding them) and
        sends a rendered node whose destination is left out straight to the master. Nothing to do for all tracks.
        build then drops the nodes left out, so their plugins are neither initialised nor run. */
    static void chooseRenderedTracks (Edit&, PlaybackGraph&, const juce::BigInteger& tracksToDo);

    /** The MIDI of a clip as the graph plays it: edit beats, note-offs forced at the clip end, sorted. */
    static std::vector<MidiClipNode::Event> compileMidiClip (const MidiClip&, juce::uint16& channelsUsed);

    /** The edit beats at which a clip's events play (a note-on or controller outside them never sounds): its own
        range, a hair early at both ends so an event at the very end is left to the next clip. */
    static BeatRange playedBeats (const MidiClip&);
};

} // namespace engine
