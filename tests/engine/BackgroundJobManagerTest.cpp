/*
 * Runs a BackgroundJobManager with jobs whose progress the test controls, and checks what the UI
 * is shown, which thread the finish callback runs on, and how a job ends when it completes, is
 * cancelled or is stopped with its edit. A GatedJob waits on its worker thread until the test sets
 * open or the manager asks it to exit. RecordingUI keeps the job lists it is given, and
 * recordInto() makes a callback that fills a Finish for the test to read. The fields shared
 * between the test and the worker are atomics, and the message loop has to be turned for an
 * ordinary finish to arrive.
 */
#include "engine/EngineTestSupport.h"

#include "engine/BackgroundJobManager.h"
#include "engine/UIBehaviour.h"

#include <thread>

namespace engine::test
{
namespace
{
/** Counts up to a number of steps, one per runJob(), each waiting until the test lets it go. */
struct GatedJob : public ThreadPoolJobWithProgress
{
    GatedJob (const juce::String& name, int stepsToRun)
        : ThreadPoolJobWithProgress (name)
        , steps (stepsToRun)
    {
    }

    JobStatus runJob() override
    {
        ranOnMessageThread = ranOnMessageThread || juce::MessageManager::getInstance()->isThisTheMessageThread();

        // Polls in short sleeps so that a request to exit is noticed while the gate is still shut;
        // a job that is never opened could not be cancelled otherwise.
        while (!open && !shouldExit())
            std::this_thread::sleep_for (std::chrono::milliseconds (1));

        // Leaves before the count goes up, so done holds completed steps only.
        if (shouldExit())
            return jobHasFinished;

        // With 50 steps, the 49th call makes done 49 and asks for another run; the 50th finds 50 <
        // 50 false and finishes.
        return ++done < steps ? jobNeedsRunningAgain : jobHasFinished;
    }

    float getCurrentTaskProgress() override { return (float)done.load() / (float)steps; }
    bool canCancel() const override { return true; }

    const int steps;
    std::atomic<int> done{0};
    std::atomic<bool> open{false}, ranOnMessageThread{false};
};

struct RecordingUI : public UIBehaviour
{
    void showBackgroundJobs (const std::vector<BackgroundJobManager::JobInfo>& jobs) override
    {
        // Stores a copy, so a report already kept does not change when a later one arrives.
        reports.push_back (jobs);
    }

    std::vector<std::vector<BackgroundJobManager::JobInfo>> reports;
};

struct Finish
{
    bool called = false, wasCancelled = false, onMessageThread = false;
    int stepsDone = 0;
};

BackgroundJobManager::FinishCallback recordInto (Finish& finish)
{
    return [&finish] (ThreadPoolJobWithProgress& job, bool wasCancelled)
    {
        finish.called = true;
        finish.wasCancelled = wasCancelled;
        finish.onMessageThread = juce::MessageManager::getInstance()->isThisTheMessageThread();
        // The cast relies on recordInto() being used with GatedJobs only, as it is throughout
        // these tests.
        finish.stepsDone = static_cast<GatedJob&> (job).done;
    };
}
} // namespace

struct BackgroundJobManagerTest : public EngineFixture
{
    RecordingUI ui;
    // Declared after ui because members are destroyed in reverse: the manager goes first, while
    // the UI it refers to still exists.
    BackgroundJobManager manager{ui};
};

TEST_F (BackgroundJobManagerTest, RunsJobsOffTheMessageThreadReportsThemAndFinishesOnTheMessageThread)
{
    auto owned = std::make_unique<GatedJob> ("Counting", 50);
    // Taken before ownership moves to the manager. It is used only while the job is held at its
    // gate, so the job is still alive then.
    auto* job = owned.get();
    Finish finish;
    const auto id = manager.addJob (std::move (owned), recordInto (finish));

    ASSERT_GT (id, 0);
    EXPECT_TRUE (manager.isJobRunning (id));
    ASSERT_FALSE (ui.reports.empty());
    ASSERT_EQ (ui.reports.back().size(), 1u);
    EXPECT_EQ (ui.reports.back()[0].name, "Counting");
    EXPECT_TRUE (ui.reports.back()[0].canCancel);

    // Held at its first step, it still shows while the message loop turns.
    const auto reportsBefore = ui.reports.size();
    ASSERT_TRUE (runMessagesUntil ([&] { return ui.reports.size() >= reportsBefore + 2; }));
    EXPECT_FALSE (finish.called);
    EXPECT_EQ (ui.reports.back().size(), 1u);

    job->open = true;
    ASSERT_TRUE (runMessagesUntil ([&] { return finish.called; }));
    EXPECT_FALSE (finish.wasCancelled);
    EXPECT_TRUE (finish.onMessageThread);
    EXPECT_EQ (finish.stepsDone, 50);
    EXPECT_FALSE (manager.isJobRunning (id));
    EXPECT_TRUE (ui.reports.back().empty()) << "the last report says nothing runs";
}

TEST_F (BackgroundJobManagerTest, CancelledAndStoppedJobsSaySo)
{
    auto& edit = createEdit();
    auto& other = createEdit();

    struct Started
    {
        GatedJob* job;
        Finish finish;
        BackgroundJobManager::JobID id;
    };

    const auto start = [&] (Started& s, const Edit* forEdit, bool runsPlugins)
    {
        auto owned = std::make_unique<GatedJob> ("Job", 1000000);
        s.job = owned.get();
        s.id = manager.addJob (std::move (owned), recordInto (s.finish), {forEdit, runsPlugins});
    };

    {
        SCOPED_TRACE ("cancelJob");
        Started s;
        start (s, nullptr, false);
        EXPECT_TRUE (manager.cancelJob (s.id));
        ASSERT_TRUE (runMessagesUntil ([&] { return s.finish.called; }));
        EXPECT_TRUE (s.finish.wasCancelled);
        EXPECT_TRUE (s.finish.onMessageThread);
        // The job has finished by now, so there is nothing left under this id to cancel.
        EXPECT_FALSE (manager.cancelJob (s.id));
    }

    {
        SCOPED_TRACE ("stopJobsForEdit");
        Started plays, reads, elsewhere;
        start (plays, &edit, true);
        start (reads, &edit, false);
        start (elsewhere, &other, true);
        // plays keeps its gate shut, so stopping it has to reach a waiting job; the other two are
        // counting steps meanwhile.
        reads.job->open = elsewhere.job->open = true;
        EXPECT_EQ (manager.findJobRunningPlugins (edit), "Job");

        // Returns once the stopped jobs are finished, without a turn of the message loop.
        manager.stopJobsForEdit (edit, true);
        // Passing true stops just the job of this edit that runs plugins. The call with false
        // further down takes the remaining one, and the other edit's job outlives both.
        EXPECT_TRUE (plays.finish.called && plays.finish.wasCancelled);
        EXPECT_FALSE (reads.finish.called);
        EXPECT_EQ (manager.findJobRunningPlugins (edit), "");

        manager.stopJobsForEdit (edit, false);
        EXPECT_TRUE (reads.finish.called && reads.finish.wasCancelled);
        EXPECT_FALSE (elsewhere.finish.called);
        EXPECT_TRUE (manager.isJobRunning (elsewhere.id));
        EXPECT_EQ (manager.getJobs().size(), 1u);
    }
}

} // namespace engine::test
