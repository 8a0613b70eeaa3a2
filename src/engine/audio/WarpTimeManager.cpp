/*
 * Keeps a clip's warp map, pairs of source and warp time stored as children of the clip's state,
 * and converts times between the two axes along straight lines between markers. Reading goes
 * through getMarkers, which makes up an unwarped map when nothing usable is stored; inserting,
 * moving and resetting markers rely on getOrCreateMarkersState to write such a map into the state
 * first. Apart from the map, getTransientTimes starts a background search of the source file and
 * is called again until the result is there.
 */
#include "engine/audio/WarpTimeManager.h"

#include "engine/BackgroundJobManager.h"
#include "engine/Engine.h"
#include "engine/Identifiers.h"
#include "engine/audio/AudioFileManager.h"
#include "engine/audio/TransientDetector.h"
#include "engine/model/AudioClipBase.h"
#include "engine/model/Edit.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>

namespace engine
{

/** Reads the source file on a pool thread; the result is handed over on the message thread. */
class WarpTimeManager::TransientJob : public ThreadPoolJobWithProgress
{
public:
    TransientJob (Engine& e, const juce::File& f, const juce::String& clipName)
        : ThreadPoolJobWithProgress ("Finding Transients: " + clipName)
        , engine (e)
        , file (f)
    {
    }

    JobStatus runJob() override
    {
        // Without a reader the times stay empty and the job still ends as finished, so the clip
        // then counts as searched, with no transients.
        if (auto reader = engine.getAudioFileManager().createReaderFor (file))
            times = detectTransients (*reader, [this] { return shouldExit(); });

        done = true;
        return jobHasFinished;
    }

    float getCurrentTaskProgress() override { return done ? 1.0f : 0.0f; }
    bool canCancel() const override { return true; }

    Engine& engine;
    const juce::File file;
    juce::Array<double> times;
    // Atomic because runJob sets it on the pool thread while the progress may be asked for on
    // another.
    std::atomic<bool> done{false};
};

WarpTimeManager::WarpTimeManager (AudioClipBase& clipToUse)
    : clip (clipToUse)
{
}

WarpTimeManager::~WarpTimeManager()
{
    // The job's callback holds a weak reference to this object, so a callback that comes after
    // destruction finds null and does nothing.
    if (search == Search::running)
        clip.edit.engine.getBackgroundJobs().cancelJob (searchJob);
}

juce::Array<WarpMarker> WarpTimeManager::getMarkers() const
{
    juce::Array<WarpMarker> markers;

    for (const auto& child : clip.state.getChildWithName (IDs::WARPMARKERS))
    {
        if (!child.hasType (IDs::WARPMARKER))
            continue;

        // A missing property reads as 0.0, which is finite, so such a marker is kept.
        const WarpMarker marker{child.getProperty (IDs::sourceTime), child.getProperty (IDs::warpTime)};

        if (std::isfinite (marker.sourceTime) && std::isfinite (marker.warpTime))
            markers.add (marker);
    }

    // These two markers map each time within the source to itself: a 4 s source gives (0, 0) and
    // (4, 4). They are not written to the state, so reading leaves no undo step.
    if (markers.isEmpty())
    {
        const auto length = clip.getSourceLength();
        markers.add ({0.0, 0.0});
        markers.add ({length, length});
    }

    return markers;
}

juce::ValueTree WarpTimeManager::getOrCreateMarkersState()
{
    auto* um = &clip.edit.getUndoManager();
    auto markers = clip.state.getChildWithName (IDs::WARPMARKERS);

    if (!markers.isValid())
    {
        markers = juce::ValueTree (IDs::WARPMARKERS);
        clip.state.appendChild (markers, um);
    }

    // The map always has its two bounding markers, and only markers it can read.
    for (int i = markers.getNumChildren(); --i >= 0;)
    {
        // Counting down keeps the indices still to be visited valid while children are removed.
        // The children dropped are those getMarkers skips, so child indices then agree with
        // positions in its list.
        const auto child = markers.getChild (i);

        if (!child.hasType (IDs::WARPMARKER) || !std::isfinite ((double)child.getProperty (IDs::sourceTime)) ||
            !std::isfinite ((double)child.getProperty (IDs::warpTime)))
            markers.removeChild (i, um);
    }

    // A lone marker spans no segment, so it is replaced as well. The new children get their
    // properties without the undo manager because adding them to the tree is the step to be
    // undone.
    if (markers.getNumChildren() < 2)
    {
        markers.removeAllChildren (um);
        const auto length = clip.getSourceLength();

        for (const auto t : {0.0, length})
        {
            juce::ValueTree marker (IDs::WARPMARKER);
            marker.setProperty (IDs::sourceTime, t, nullptr);
            marker.setProperty (IDs::warpTime, t, nullptr);
            markers.appendChild (marker, um);
        }
    }

    return markers;
}

void WarpTimeManager::setWarpTimeOf (juce::ValueTree marker, double warpTime)
{
    marker.setProperty (IDs::warpTime, warpTime, &clip.edit.getUndoManager());
}

int WarpTimeManager::insertMarker (WarpMarker marker)
{
    if (!std::isfinite (marker.sourceTime) || !std::isfinite (marker.warpTime))
        return -1;

    const auto current = getMarkers();

    // Checked on the getMarkers copy, before getOrCreateMarkersState can change anything, so a
    // marker refused here leaves the state as it was.
    if (current.size() < 2 || marker.warpTime <= current.getFirst().warpTime + minimumGap ||
        marker.warpTime >= current.getLast().warpTime - minimumGap)
        return -1;

    auto state = getOrCreateMarkersState();
    int index = 1;

    // Starting at 1 and stopping at the last child puts the new marker between the bounding ones.
    // With warp times 0, 2 and 4, a marker at 3 passes the 2 and gets index 2, ahead of the 4.
    while (index < state.getNumChildren() - 1 && (double)state.getChild (index).getProperty (IDs::warpTime) < marker.warpTime)
        ++index;

    // Its neighbours bound the source time too, so the map never folds back.
    const auto before = state.getChild (index - 1), after = state.getChild (index);
    const auto lowSource = (double)before.getProperty (IDs::sourceTime) + minimumGap;
    const auto highSource = (double)after.getProperty (IDs::sourceTime) - minimumGap;
    const auto lowWarp = (double)before.getProperty (IDs::warpTime) + minimumGap;
    const auto highWarp = (double)after.getProperty (IDs::warpTime) - minimumGap;

    // Neighbours less than two gaps apart on either axis leave no room, and jlimit needs a lower
    // limit that is not above the upper one.
    if (lowSource > highSource || lowWarp > highWarp)
        return -1;

    juce::ValueTree child (IDs::WARPMARKER);
    child.setProperty (IDs::sourceTime, juce::jlimit (lowSource, highSource, marker.sourceTime), nullptr);
    child.setProperty (IDs::warpTime, juce::jlimit (lowWarp, highWarp, marker.warpTime), nullptr);
    state.addChild (child, index, &clip.edit.getUndoManager());
    return index;
}

// Changes the warp time alone; the marker's source time stays. The index is a position in
// getMarkers' list, and the marker can't pass its neighbours, so the order holds.
void WarpTimeManager::moveMarker (int index, double newWarpTime)
{
    if (!std::isfinite (newWarpTime) || index < 0 || index >= getMarkers().size())
        return;

    auto state = getOrCreateMarkersState();

    if (index >= state.getNumChildren())
        return;

    const auto last = state.getNumChildren() - 1;
    // The first marker may go down to 0 and the last has no upper limit. An inner marker between
    // warp times 1 and 3 that is asked to go to 5 stops at 3 - minimumGap.
    const auto low = index > 0 ? (double)state.getChild (index - 1).getProperty (IDs::warpTime) + minimumGap : 0.0;
    const auto high = index < last ? (double)state.getChild (index + 1).getProperty (IDs::warpTime) - minimumGap
                                   : std::numeric_limits<double>::max();

    if (low <= high)
        setWarpTimeOf (state.getChild (index), juce::jlimit (low, high, newWarpTime));
}

void WarpTimeManager::removeMarker (int index)
{
    auto state = clip.state.getChildWithName (IDs::WARPMARKERS);

    // The two bounding markers can't be removed. A clip with no stored markers has just the
    // implied bounds, so nothing happens.
    if (state.isValid() && index > 0 && index < state.getNumChildren() - 1)
        state.removeChild (index, &clip.edit.getUndoManager());
}

void WarpTimeManager::removeAllMarkers()
{
    auto state = getOrCreateMarkersState();
    auto* um = &clip.edit.getUndoManager();

    // Taking out child 1 repeatedly leaves the first and last markers. Those may have been moved,
    // so both of their times are set again below to give the unwarped map.
    while (state.getNumChildren() > 2)
        state.removeChild (1, um);

    const auto length = clip.getSourceLength();
    const double times[] = {0.0, length};

    for (int i = 0; i < 2; ++i)
    {
        auto marker = state.getChild (i);
        marker.setProperty (IDs::sourceTime, times[i], um);
        marker.setProperty (IDs::warpTime, times[i], um);
    }
}

void WarpTimeManager::setWarpEndMarkerTime (double warpTime)
{
    auto state = getOrCreateMarkersState();
    // The state is made first so that the last index exists. moveMarker then keeps the end at
    // least minimumGap after the marker before it.
    moveMarker (state.getNumChildren() - 1, warpTime);
}

// Serves both directions by swapping which axis is looked up and which is returned. Times outside
// the markers give the end marker's value and are not extrapolated.
double WarpTimeManager::mapThroughMarkers (const WarpMarker* markers, int numMarkers, double t, bool fromWarp) noexcept
{
    const auto from = [fromWarp] (const WarpMarker& m) { return fromWarp ? m.warpTime : m.sourceTime; };
    const auto to = [fromWarp] (const WarpMarker& m) { return fromWarp ? m.sourceTime : m.warpTime; };

    if (markers == nullptr || numMarkers <= 0)
        return t;

    if (t <= from (markers[0]))
        return to (markers[0]);

    // The segment holding t: the first marker past it, found by halving (the markers are in order on both axes).
    const auto* end = markers + numMarkers;
    // The search starts at the second marker, so b - 1 below is always a valid marker.
    const auto* b = std::lower_bound (markers + 1, end, t, [&from] (const WarpMarker& m, double v) { return from (m) < v; });

    if (b == end)
        return to (markers[numMarkers - 1]);

    const auto& a = *(b - 1);
    const auto span = from (*b) - from (a);
    // With (source, warp) markers (0, 0) and (2, 3), warp time 1.5 becomes 0 + 1.5 * 2 / 3 = 1.0
    // in source time. The span check avoids dividing by zero.
    return span > 0.0 ? to (a) + (t - from (a)) * (to (*b) - to (a)) / span : to (*b);
}

double WarpTimeManager::warpTimeToSourceTime (double warpTime) const
{
    const auto markers = getMarkers();
    return mapThroughMarkers (markers.begin(), markers.size(), warpTime, true);
}

double WarpTimeManager::sourceTimeToWarpTime (double sourceTime) const
{
    const auto markers = getMarkers();
    return mapThroughMarkers (markers.begin(), markers.size(), sourceTime, false);
}

// Returns at once: the flag says whether the search is finished, and until then the list is empty
// or still holds an earlier search's times. A change of file during a search is noticed at the
// first call after that search ends.
std::pair<bool, juce::Array<double>> WarpTimeManager::getTransientTimes()
{
    // A clip given another source file has other transients.
    if (search == Search::finished && clip.getOriginalFile() != searchedFile)
        search = Search::notStarted;

    if (search == Search::notStarted)
    {
        // Set before the job is added, so further calls while it runs don't start a second search.
        search = Search::running;
        searchedFile = clip.getOriginalFile();
        auto& jobs = clip.edit.engine.getBackgroundJobs();
        auto job = std::make_unique<TransientJob> (clip.edit.engine, searchedFile, clip.getName());

        searchJob = jobs.addJob (
            std::move (job),
            [safe = juce::WeakReference<WarpTimeManager> (this)] (ThreadPoolJobWithProgress& finished, bool cancelled)
            {
                if (safe == nullptr)
                    return;

                if (cancelled)
                {
                    safe->search = Search::notStarted; // asked again later, it searches again
                    return;
                }

                // The cast holds because this callback is passed along with the TransientJob it
                // receives. The times are copied out before the state says finished.
                safe->transients = static_cast<TransientJob&> (finished).times;
                safe->search = Search::finished;
            },
            {&clip.edit, false});
    }

    return {search == Search::finished, transients};
}

} // namespace engine
