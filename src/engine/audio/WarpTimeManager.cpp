#include "engine/audio/WarpTimeManager.h"

#include "engine/BackgroundJobManager.h"
#include "engine/Engine.h"
#include "engine/Identifiers.h"
#include "engine/audio/AudioFileManager.h"
#include "engine/audio/TransientDetector.h"
#include "engine/model/AudioClipBase.h"
#include "engine/model/Edit.h"

#include <atomic>
#include <cmath>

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
    std::atomic<bool> done{false};
};

WarpTimeManager::WarpTimeManager (AudioClipBase& clipToUse)
    : clip (clipToUse)
{
}

WarpTimeManager::~WarpTimeManager()
{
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

        const WarpMarker marker{child.getProperty (IDs::sourceTime), child.getProperty (IDs::warpTime)};

        if (std::isfinite (marker.sourceTime) && std::isfinite (marker.warpTime))
            markers.add (marker);
    }

    if (markers.isEmpty())
    {
        const auto length = clip.getSourceLength();
        markers.add ({0.0, 0.0});
        markers.add ({length, length});
    }

    return markers;
}

namespace
{
/** Maps t from one axis of the markers to the other through the segment that holds it. */
double mapThroughMarkers (const juce::Array<WarpMarker>& markers, double t, bool fromWarp)
{
    const auto from = [fromWarp] (const WarpMarker& m) { return fromWarp ? m.warpTime : m.sourceTime; };
    const auto to = [fromWarp] (const WarpMarker& m) { return fromWarp ? m.sourceTime : m.warpTime; };

    if (markers.isEmpty())
        return t;

    if (t <= from (markers.getFirst()))
        return to (markers.getFirst());

    for (int i = 1; i < markers.size(); ++i)
    {
        const auto& a = markers.getReference (i - 1);
        const auto& b = markers.getReference (i);

        if (t <= from (b))
        {
            const auto span = from (b) - from (a);
            return span > 0.0 ? to (a) + (t - from (a)) * (to (b) - to (a)) / span : to (b);
        }
    }

    return to (markers.getLast());
}
} // namespace

double WarpTimeManager::warpTimeToSourceTime (double warpTime) const
{
    return mapThroughMarkers (getMarkers(), warpTime, true);
}

double WarpTimeManager::sourceTimeToWarpTime (double sourceTime) const
{
    return mapThroughMarkers (getMarkers(), sourceTime, false);
}

std::pair<bool, juce::Array<double>> WarpTimeManager::getTransientTimes()
{
    // A clip given another source file has other transients.
    if (search == Search::finished && clip.getOriginalFile() != searchedFile)
        search = Search::notStarted;

    if (search == Search::notStarted)
    {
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

                safe->transients = static_cast<TransientJob&> (finished).times;
                safe->search = Search::finished;
            },
            {&clip.edit, false});
    }

    return {search == Search::finished, transients};
}

} // namespace engine
