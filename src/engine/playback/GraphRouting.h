#pragma once

#include "engine/playback/PlaybackGraph.h"

namespace engine
{

/** The compile steps of a graph that work on its nodes as a whole. Message thread only.

    order() puts the nodes in an order where everything that feeds a node (output routing, submix folders, aux sends
    to a bus the node returns) runs before it. A loaded output route that loops is cut (the track goes to the master)
    and an aux send that would feed its own track again is dropped, each with a log line.

    compensateLatency() works out the latency of each node, send tap and summing point and prepares the delay lines
    that align everything meeting at a bus, a routed track, a submix or the master to the latest of them. The graph's
    latency is the master's total.

    continueDelays() lets a graph that replaces a playing one go on from what the previous graph's delay lines hold,
    line by line where a track, plugin and length are unchanged, so a rebuild while playing leaves no gap.
*/
struct GraphRouting
{
    static void order (PlaybackGraph&);
    static void compensateLatency (PlaybackGraph&);
    static void continueDelays (PlaybackGraph& graph, const PlaybackGraph& previous);
};

} // namespace engine
