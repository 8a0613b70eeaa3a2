/*
 * Runs long jobs on a thread pool and brings their ends back to the message thread. addJob lists
 * an entry and hands its Runner to the pool. When the last step returns, the Runner sets a flag
 * and triggers an async update; handleAsyncUpdate then takes the entry out of the list, waits for
 * the pool to let go of it and runs the finish callback. stopJobsForEdit does the same within its
 * own call, without waiting for the update. The list is changed on the message thread, under the
 * lock that lets other threads read it.
 */
#include "engine/BackgroundJobManager.h"

#include "engine/EngineAssert.h"
#include "engine/UIBehaviour.h"
#include "engine/model/ClipProxies.h"
#include "platform/CallSlot.h"

namespace engine
{
namespace
{
constexpr int reportIntervalMs = 200;
} // namespace

/** Runs the job's steps on a pool thread and says when the last one is done. */
struct BackgroundJobManager::Runner : public juce::ThreadPoolJob
{
    Runner (BackgroundJobManager& m, std::unique_ptr<ThreadPoolJobWithProgress> j)
        : juce::ThreadPoolJob (j->getJobName())
        , manager (m)
        , job (std::move (j))
    {
    }

    JobStatus runJob() override
    {
        const auto status = job->runJob();

        if (status == jobHasFinished)
        {
            // Set before the update is triggered, so handleAsyncUpdate finds the flag up when it
            // runs.
            done = true;
            manager.triggerAsyncUpdate();
        }

        return status;
    }

    BackgroundJobManager& manager;
    std::unique_ptr<ThreadPoolJobWithProgress> job;
    std::atomic<bool> done{false};
};

struct BackgroundJobManager::Entry
{
    JobID id = 0;
    std::unique_ptr<Runner> runner;
    FinishCallback onFinished;
    EditUse use;
    bool cancelled = false;
};

BackgroundJobManager::BackgroundJobManager (UIBehaviour& uiToUse, int numThreads)
    : ui (uiToUse)
    , pool (std::max (1, numThreads))
{
}

BackgroundJobManager::~BackgroundJobManager()
{
    stopTimer();

    // The pool signals only the Runner it knows, so the inner job must be told separately or its
    // shouldExit() stays false.
    for (auto& entry : entries)
        entry->runner->job->signalJobShouldExit();

    pool.removeAllJobs (true, -1);
    // Comes after the pool is empty, since a job's last step may still have triggered an update.
    cancelPendingUpdate();
    entries.clear();
}

BackgroundJobManager::JobID BackgroundJobManager::addJob (std::unique_ptr<ThreadPoolJobWithProgress> job,
                                                          FinishCallback onFinished, EditUse use)
{
    ENGINE_ASSERT_MESSAGE_THREAD;
    jassert (job != nullptr);

    auto entry = std::make_unique<Entry>();
    entry->id = ++lastID;
    entry->runner = std::make_unique<Runner> (*this, std::move (job));
    entry->onFinished = std::move (onFinished);
    entry->use = use;

    auto* runner = entry->runner.get();
    const auto id = entry->id;

    {
        const juce::ScopedLock sl (lock);
        entries.push_back (std::move (entry));
    }

    // False keeps ownership with the entry: the pool must not delete the Runner.
    pool.addJob (runner, false);
    startTimer (reportIntervalMs);
    report();
    return id;
}

BackgroundJobManager::JobID BackgroundJobManager::addJob (std::unique_ptr<ThreadPoolJobWithProgress> job,
                                                          FinishCallback onFinished)
{
    return addJob (std::move (job), std::move (onFinished), EditUse{});
}

bool BackgroundJobManager::cancelJob (JobID id)
{
    ENGINE_ASSERT_MESSAGE_THREAD;

    for (auto& entry : entries)
    {
        if (entry->id == id)
        {
            // The entry stays listed until the job's last step is done; the flag then reaches the
            // callback even if the job completed its work.
            entry->cancelled = true;
            entry->runner->job->signalJobShouldExit();
            return true;
        }
    }

    return false;
}

void BackgroundJobManager::stopJobsForEdit (const Edit& edit, bool onlyThoseRunningPlugins)
{
    ENGINE_ASSERT_MESSAGE_THREAD;

    const auto matches = [&] (const Entry& entry)
    { return entry.use.edit == &edit && (entry.use.runsPlugins || !onlyThoseRunningPlugins); };

    // The matching jobs are all signalled before the first wait, so they wind down together rather
    // than one after another.
    for (auto& entry : entries)
        if (matches (*entry))
            entry->runner->job->signalJobShouldExit();

    // A finish callback may start or stop other jobs, so the list is searched again after each one.
    for (;;)
    {
        // Declared outside the lock's scope, so the wait and the callback run without the lock,
        // and a callback that searches the list no longer finds this job.
        std::unique_ptr<Entry> stopped;

        {
            const juce::ScopedLock sl (lock);
            const auto found =
                std::find_if (entries.begin(), entries.end(), [&] (const auto& entry) { return matches (*entry); });

            if (found == entries.end())
                break;

            stopped = std::move (*found);
            entries.erase (found);
        }

        // Minus one waits without a time limit; a job still queued is dropped without running a
        // step.
        pool.removeJob (stopped->runner.get(), true, -1);
        finishEntry (std::move (stopped), true);
    }

    report();
}

juce::String BackgroundJobManager::findJobRunningPlugins (const Edit& edit) const
{
    const juce::ScopedLock sl (lock);

    for (const auto& entry : entries)
        if (entry->use.edit == &edit && entry->use.runsPlugins)
            return entry->runner->job->getJobName();

    return {};
}

bool BackgroundJobManager::isPreparingAudio (const Edit& edit) const
{
    const juce::ScopedLock sl (lock);

    return std::any_of (entries.begin(), entries.end(),
                        [&edit] (const auto& entry)
                        {
                            // Proxy jobs are told apart by name alone, so a job that makes one
                            // must keep the prefix.
                            return entry->use.edit == &edit &&
                                   entry->runner->job->getJobName().startsWith (ClipProxies::jobNamePrefix);
                        });
}

std::vector<BackgroundJobManager::JobInfo> BackgroundJobManager::getJobs() const
{
    const juce::ScopedLock sl (lock);
    std::vector<JobInfo> jobs;
    jobs.reserve (entries.size());

    for (const auto& entry : entries)
    {
        auto& job = *entry->runner->job;
        jobs.push_back (
            {entry->id, job.getJobName(), juce::jlimit (0.0f, 1.0f, job.getCurrentTaskProgress()), job.canCancel()});
    }

    return jobs;
}

bool BackgroundJobManager::isJobRunning (JobID id) const
{
    const juce::ScopedLock sl (lock);
    return std::any_of (entries.begin(), entries.end(), [id] (const auto& entry) { return entry->id == id; });
}

void BackgroundJobManager::handleAsyncUpdate()
{
    // Triggers that come close together merge into one update, so a single call may have several
    // finished jobs to collect.
    for (;;)
    {
        std::unique_ptr<Entry> done;

        {
            const juce::ScopedLock sl (lock);
            const auto found = std::find_if (entries.begin(), entries.end(),
                                             [] (const auto& entry) { return entry->runner->done.load(); });

            if (found == entries.end())
                break;

            done = std::move (*found);
            entries.erase (found);
        }

        // The pool lets go of a job just after its last step returns.
        pool.waitForJobToFinish (done->runner.get(), -1);
        finishEntry (std::move (done), false);
    }

    report();
}

void BackgroundJobManager::timerCallback()
{
    report();
}

// Owns the entry, so the Runner and its job are deleted on return, after the callback has used the
// job.
void BackgroundJobManager::finishEntry (std::unique_ptr<Entry> entry, bool forceCancelled)
{
    zell::callSlot (entry->onFinished, *entry->runner->job, entry->cancelled || forceCancelled);
}

void BackgroundJobManager::report()
{
    // A copy, so the UI is called without the lock held.
    const auto jobs = getJobs();

    if (jobs.empty())
        stopTimer();

    ui.showBackgroundJobs (jobs);
}

} // namespace engine
