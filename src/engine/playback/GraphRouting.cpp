/*
 * Turns track nodes linked by destination pointers and bus numbers into a sequence that can run
 * front to back with matched timing. Routes and aux sends become edges between node indices, those
 * that would close a loop are dropped, and the list is rearranged so feeders come first. The
 * latency pass walks that list once, carrying the latest arrival forward, so it needs the ordering
 * done before it. Delay contents are taken over from an older graph last, once the new lines
 * exist.
 */
#include "engine/playback/GraphRouting.h"

#include <unordered_map>

namespace engine
{

namespace
{
juce::String describe (const TrackNode& node)
{
    return "\"" + node.track->getName() + "\"";
}

// Depth-first search with its own stack; seen keeps a node from being expanded twice, so the
// search ends whatever the edges are. A node counts as reaching itself.
bool reaches (const std::vector<std::vector<int>>& edges, int from, int to)
{
    std::vector<bool> seen (edges.size(), false);
    std::vector<int> stack{from};

    while (!stack.empty())
    {
        const auto n = stack.back();
        stack.pop_back();

        if (n == to)
            return true;

        if (seen[(size_t)n])
            continue;

        seen[(size_t)n] = true;

        for (auto next : edges[(size_t)n])
            stack.push_back (next);
    }

    return false;
}
} // namespace

// Expects each destination to be a node of graph.tracks and bus numbers to be below 32, as they
// index the tables here directly. Only the owning pointers move, so destination pointers stay
// valid in the new order.
void GraphRouting::order (PlaybackGraph& graph)
{
    auto& nodes = graph.tracks;
    const auto count = (int)nodes.size();
    std::unordered_map<const TrackNode*, int> indexOf;

    for (int i = 0; i < count; ++i)
        indexOf[nodes[(size_t)i].get()] = i;

    // A file may hold an output route that loops; the track at which it closes goes to the master.
    for (auto& node : nodes)
    {
        std::vector<const TrackNode*> path{node.get()};

        for (auto* d = node->destination; d != nullptr; d = d->destination)
        {
            // With A to B to C to A, the walk from A holds A, B, C when it meets A again, so C
            // loses its destination. Later walks then find that loop already open.
            if (std::find (path.begin(), path.end(), d) != path.end())
            {
                juce::Logger::writeToLog ("Playback: the output of " + describe (*path.back()) +
                                          " leads back to itself; it plays to the master instead.");
                const_cast<TrackNode*> (path.back())->destination = nullptr;
                break;
            }

            path.push_back (d);
        }
    }

    std::vector<std::vector<int>> edges ((size_t)count);

    for (int i = 0; i < count; ++i)
        if (auto* d = nodes[(size_t)i]->destination)
            edges[(size_t)i].push_back (indexOf[d]);

    std::array<std::vector<int>, 32> returners;

    for (int i = 0; i < count; ++i)
        for (auto& p : nodes[(size_t)i]->plugins)
            if (p.returnBus >= 0)
                returners[(size_t)p.returnBus].push_back (i);

    // Sends are tested one by one against the edges so far, so the earlier one wins. If A sends to
    // a bus B returns and B to a bus A returns, A's send adds the edge A to B, and B's is then
    // dropped. One looping returner is enough to drop a send.
    for (int i = 0; i < count; ++i)
        for (auto& p : nodes[(size_t)i]->plugins)
        {
            if (p.sendBus < 0)
                continue;

            const auto& to = returners[(size_t)p.sendBus];

            if (to.empty()) // a bus nobody returns is discarded
            {
                // With -1 the plugin adds no edge here and no tap or bus latency in
                // compensateLatency.
                p.sendBus = -1;
                continue;
            }

            const bool cycle =
                std::any_of (to.begin(), to.end(), [&] (int r) { return r == i || reaches (edges, r, i); });

            if (cycle)
            {
                juce::Logger::writeToLog ("Playback: the send of " + describe (*nodes[(size_t)i]) + " to bus " +
                                          juce::String (p.sendBus + 1) +
                                          " would feed the track itself again; the send is left out.");
                p.sendBus = -1;
                continue;
            }

            for (auto r : to)
                edges[(size_t)i].push_back (r);
        }

    // Kahn's order, taking the earliest node in tree order whenever several are ready.
    std::vector<int> indegree ((size_t)count, 0);

    for (auto& list : edges)
        for (auto to : list)
            ++indegree[(size_t)to];

    std::vector<std::unique_ptr<TrackNode>> ordered;
    std::vector<bool> done ((size_t)count, false);

    for (int placed = 0; placed < count; ++placed)
    {
        int next = -1;

        for (int i = 0; i < count && next < 0; ++i)
            if (!done[(size_t)i] && indegree[(size_t)i] == 0)
                next = i;

        jassert (next >= 0); // the cuts above leave no cycle

        // Where assertions are compiled out, taking the first node left still places each node
        // exactly once.
        if (next < 0)
            for (int i = 0; i < count && next < 0; ++i)
                if (!done[(size_t)i])
                    next = i;

        done[(size_t)next] = true;

        for (auto to : edges[(size_t)next])
            --indegree[(size_t)to];

        ordered.push_back (std::move (nodes[(size_t)next]));
    }

    nodes = std::move (ordered);
}

void GraphRouting::compensateLatency (PlaybackGraph& graph)
{
    auto& buses = graph.buses;
    buses.latency.fill (0);
    std::unordered_map<const TrackNode*, int> arriving; // the latest latency reaching each node
    std::vector<std::pair<GraphPlugin*, int>> sendTaps;

    for (auto& node : graph.tracks)
    {
        // Final by now, because the node's feeders have been visited; a node that nothing feeds
        // gets 0 from the map.
        auto latency = arriving[node.get()];
        node->inputLatency = latency;
        node->latencySamples = 0;

        for (auto& p : node->plugins)
        {
            if (p.sendBus >= 0)
            {
                // The wait itself is settled after this loop, as a later sender may still raise
                // the bus latency.
                sendTaps.emplace_back (&p, latency);
                buses.latency[(size_t)p.sendBus] = std::max (buses.latency[(size_t)p.sendBus], latency);
            }
            else if (p.returnBus >= 0)
            {
                // Every sender runs earlier, so the bus latency is complete here.
                const auto busLatency = buses.latency[(size_t)p.returnBus];

                // Whichever side is early waits. A track at 150 samples whose bus arrives at 400
                // delays its own signal by 250 and goes on at 400; a track at 500 holds the
                // returned signal back by 100 instead.
                if (busLatency > latency)
                {
                    p.ownDelay = std::make_unique<DelayLine>();
                    p.ownDelay->prepare (busLatency - latency);
                    node->latencySamples += busLatency - latency;
                    latency = busLatency;
                }
                else if (busLatency < latency)
                {
                    p.delay = std::make_unique<DelayLine>();
                    p.delay->prepare (latency - busLatency);
                }
            }
            else
            {
                // A switched-off plugin still counts with its latency, and a delay of that length
                // is prepared for it, so the figures downstream are the same either way.
                if (!p.enabled && p.latencySamples > 0)
                {
                    p.delay = std::make_unique<DelayLine>();
                    p.delay->prepare (p.latencySamples);
                }

                latency += p.latencySamples;
                node->latencySamples += p.latencySamples;
            }
        }

        node->outputLatency = latency;

        if (node->destination != nullptr)
            arriving[node->destination] = std::max (arriving[node->destination], latency);
    }

    // Sends tapped at 100 and 400 samples give a bus latency of 400, so the first waits 300 and
    // the second needs no line.
    for (auto& [send, tap] : sendTaps)
        if (const auto wait = buses.latency[(size_t)send->sendBus] - tap; wait > 0)
        {
            send->delay = std::make_unique<DelayLine>();
            send->delay->prepare (wait);
        }

    int masterInput = 0;

    for (auto& node : graph.tracks)
        if (node->destination == nullptr)
            masterInput = std::max (masterInput, node->outputLatency);

    // A second pass, since masterInput must be complete. The target is the maximum of all that
    // arrives there, so the difference is never negative.
    for (auto& node : graph.tracks)
    {
        const auto target = node->destination != nullptr ? node->destination->inputLatency : masterInput;
        node->outputDelay.prepare (target - node->outputLatency);

        // Clips (or the freeze file) and an instrument's notes wait for what arrives from routed tracks.
        node->contentDelay.prepare (node->waveClips.empty() ? 0 : node->inputLatency);
        node->midiDelay.prepare (node->hasInstrument ? node->inputLatency : 0);
    }

    auto latency = masterInput;

    for (auto& p : graph.masterPlugins)
    {
        if (!p.enabled && p.latencySamples > 0)
        {
            p.delay = std::make_unique<DelayLine>();
            p.delay->prepare (p.latencySamples);
        }

        latency += p.latencySamples;
    }

    graph.latencySamples = latency;
}

// Nodes are matched by item ID, as each graph owns its own, but plugins by pointer, so only the
// same plugin object carries its delays over.
void GraphRouting::continueDelays (PlaybackGraph& graph, const PlaybackGraph& previous)
{
    const auto continuePlugins = [] (std::vector<GraphPlugin>& plugins, const std::vector<GraphPlugin>& before)
    {
        for (auto& p : plugins)
            for (auto& old : before)
                if (old.plugin == p.plugin)
                {
                    if (p.delay != nullptr && old.delay != nullptr)
                        p.delay->continueFrom (*old.delay);

                    if (p.ownDelay != nullptr && old.ownDelay != nullptr)
                        p.ownDelay->continueFrom (*old.ownDelay);

                    break;
                }
    };

    for (auto& node : graph.tracks)
        for (auto& old : previous.tracks)
            if (old->track->itemID == node->track->itemID)
            {
                node->contentDelay.continueFrom (old->contentDelay);
                node->outputDelay.continueFrom (old->outputDelay);
                node->midiDelay.continueFrom (old->midiDelay);
                continuePlugins (node->plugins, old->plugins);
                break;
            }

    continuePlugins (graph.masterPlugins, previous.masterPlugins);
}

} // namespace engine
