#pragma once

#include "engine/playback/PlaybackGraph.h"

namespace engine
{
class Edit;
class MidiClip;

/** What a graph is compiled for. */
struct GraphOptions
{
    double sampleRate = 44100.0;
    int blockSize = 512;
    bool isRendering = false;             // readers decode synchronously; no live MIDI
    juce::BigInteger tracksToDo;          // bits over Edit::getAllTracks(); empty = every track
    juce::Array<EditItemID> allowedClips; // empty = every clip
    bool usePlugins = true, useMasterPlugins = true;
    const PlaybackGraph* previous = nullptr; // the graph being replaced: its file readers are kept
};

/** Compiles an edit into a PlaybackGraph. Message thread only.

    Walks the audio tracks in tree order (every track sums into the master for now), turns each clip into a node,
    collects the plugin chains (skipping plugins whose "process" is off), allocates every buffer and initialises each
    plugin that is not yet running at the graph's rate and block size.
*/
class GraphBuilder
{
public:
    static std::unique_ptr<PlaybackGraph> build (Edit&, const GraphOptions&);

    /** Recomputes every track's audible gain from mute, solo and the tracks to render. */
    static void updateAudibleGains (Edit&, PlaybackGraph&, const juce::BigInteger& tracksToDo);

    /** The MIDI of a clip as the graph plays it: edit beats, note-offs forced at the clip end, sorted. */
    static std::vector<MidiClipNode::Event> compileMidiClip (const MidiClip&, juce::uint16& channelsUsed);
};

} // namespace engine
