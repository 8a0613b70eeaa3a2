#pragma once

#include "engine/ThreadPoolJobWithProgress.h"

#include <juce_events/juce_events.h>

#include <functional>
#include <memory>
#include <vector>

namespace engine
{
class Edit;
class UIBehaviour;

/** The engine's pool for long jobs (freezing now; waveform caches, clip proxies and analysis later): each job runs
    step by step on one of the pool's threads, off the message thread, and is finished on the message thread.

    A job's runJob() is called until it returns jobHasFinished; it should do a bounded step each time and return
    early once shouldExit() is true. Its getCurrentTaskProgress() is read on the message thread while it runs, so it
    must be safe on any thread. The manager deletes every job on the message thread.

    While jobs run, the UIBehaviour hears of them on the message thread (showBackgroundJobs): when one starts or
    ends, and a few times a second in between.

    Message thread, except getJobs() and isJobRunning(), which any thread but the audio thread may call.
*/
class BackgroundJobManager : private juce::AsyncUpdater, private juce::Timer
{
public:
    using JobID = int;

    /** A running job as the user sees it. */
    struct JobInfo
    {
        JobID id = 0;
        juce::String name;
        float progress = 0.0f; // 0..1
        bool canCancel = false;
    };

    /** What a job reads of an edit, so that the edit can stop it before it goes or changes hands. */
    struct EditUse
    {
        const Edit* edit = nullptr;
        bool runsPlugins = false; // the job plays the edit's plugins, which run in one graph at a time
    };

    /** Runs on the message thread when a job has ended, before the job is deleted; wasCancelled is true when the
        job was asked to stop (by cancelJob, or by its edit going or being played). */
    using FinishCallback = std::function<void (ThreadPoolJobWithProgress& job, bool wasCancelled)>;

    explicit BackgroundJobManager (UIBehaviour&, int numThreads = 2);

    /** Asks every job to stop, waits for them and deletes them without their finish callbacks. */
    ~BackgroundJobManager() override;

    /** Starts a job on the pool and returns its id (above 0). */
    JobID addJob (std::unique_ptr<ThreadPoolJobWithProgress> job, FinishCallback onFinished, EditUse use);
    JobID addJob (std::unique_ptr<ThreadPoolJobWithProgress> job, FinishCallback onFinished);

    /** Asks a job to stop at its next step; its finish callback follows, saying it was cancelled. False when no
        such job runs. */
    bool cancelJob (JobID);

    /** Asks the jobs that read the edit (only those playing its plugins, when onlyThoseRunningPlugins) to stop,
        waits for each one's current step to end, and runs their finish callbacks before returning. */
    void stopJobsForEdit (const Edit&, bool onlyThoseRunningPlugins);

    /** The name of a job that plays the edit's plugins, or empty when none runs. */
    juce::String findJobRunningPlugins (const Edit&) const;

    /** Whether a job making a clip's proxy (named "Creating Proxy: " + the clip's name) runs for the edit. */
    bool isPreparingAudio (const Edit&) const;

    /** The jobs not yet finished, in the order they were added. */
    std::vector<JobInfo> getJobs() const;
    bool isJobRunning (JobID) const;

private:
    struct Runner;
    struct Entry;

    void handleAsyncUpdate() override;
    void timerCallback() override;
    void finishEntry (std::unique_ptr<Entry>, bool forceCancelled);
    void report();

    UIBehaviour& ui;
    juce::ThreadPool pool;
    mutable juce::CriticalSection lock; // guards the list; the pool's threads never take it
    std::vector<std::unique_ptr<Entry>> entries;
    JobID lastID = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BackgroundJobManager)
};

} // namespace engine
