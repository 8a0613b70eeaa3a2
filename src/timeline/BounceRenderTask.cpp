/*
 * Steps an engine render to its end, on the calling thread or on the worker of a progress window,
 * and reports how it ended. Both routes share runRenderSteps and differ in who owns the job and
 * where stop requests and progress go. In the window, the worker leaves its flags in atomics, and
 * the error text is taken from the job once the thread has ended, just before the job is deleted.
 */
#include "timeline/BounceRenderTask.h"

zell::RenderOutcome zell::runRenderSteps (engine::Renderer::RenderTask& job, std::atomic<float>& progress,
                                          const std::function<bool()>& stop,
                                          const std::function<void (float)>& onProgress)
{
    RenderOutcome outcome;

    // A refused render has written nothing.
    if (job.errorMessage.isNotEmpty())
    {
        outcome.errorText = job.errorMessage;
        return outcome;
    }

    // Stop is asked only after a step that wants another one, so at least one step runs, and a
    // stop that arrives during the last step no longer cancels.
    while (job.runJob() == juce::ThreadPoolJob::jobNeedsRunningAgain)
    {
        if (stop && stop())
        {
            outcome.cancelled = true;
            return outcome;
        }

        // This must be the atomic the job was made with, or the value handed on would not move
        // with the render.
        if (onProgress)
            onProgress (progress.load());
    }

    outcome.completed = job.isComplete();
    outcome.errorText = job.errorMessage;
    outcome.samplesWritten = job.getSamplesWritten();
    return outcome;
}

zell::RenderOutcome zell::runRender (const engine::Renderer::Parameters& parameters, std::atomic<float>& progress,
                                     const std::function<bool()>& stop)
{
    engine::Renderer::RenderTask job ("Bounce", parameters, &progress);
    return runRenderSteps (job, progress, stop);
}

//==============================================================================
BounceRenderTask::BounceRenderTask (const engine::Renderer::Parameters& parameters, const juce::String& windowTitle,
                                    const juce::String& status)
    : juce::ThreadWithProgressWindow (windowTitle, true, true, 10000, "Cancel")
    , job (std::make_unique<engine::Renderer::RenderTask> ("Bounce", parameters, &progressValue))
{
    setStatusMessage (status);
}

// An unfinished job leaves any earlier file at the destination whole as it goes.
BounceRenderTask::~BounceRenderTask() = default;

void BounceRenderTask::run()
{
    const auto outcome = zell::runRenderSteps (
        *job, progressValue, [this] { return threadShouldExit(); }, [this] (float value) { setProgress (value); });
    cancelled = outcome.cancelled;
    completed = outcome.completed;
}

void BounceRenderTask::threadComplete (bool)
{
    if (job == nullptr)
        return;

    // After a cancel the text stays empty, so the caller sees a cancelled render and no error.
    if (!cancelled)
        errorText = job->errorMessage;

    job.reset();
}

zell::RenderOutcome BounceRenderTask::runWithWindow (const engine::Renderer::Parameters& parameters,
                                                     const juce::String& windowTitle, const juce::String& status)
{
    BounceRenderTask task (parameters, windowTitle, status);
    task.runThread();
    return task.getOutcome();
}
