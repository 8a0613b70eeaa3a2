#include "project/ExportRenderTask.h"

ExportRenderTask::ExportRenderTask (const engine::Renderer::Parameters& parametersToUse)
    : juce::ThreadWithProgressWindow ("Exporting mix to WAV", true, true, 10000, "Cancel")
    , parameters (parametersToUse)
{
    setStatusMessage ("Rendering your mix...");
}

ExportRenderTask::~ExportRenderTask() = default;

void ExportRenderTask::run()
{
    std::atomic<float> progressValue{0.0f};
    engine::Renderer::RenderTask job ("Export", parameters, &progressValue);

    if (job.errorMessage.isNotEmpty())
    {
        errorText = job.errorMessage;
        return;
    }

    while (job.runJob() == juce::ThreadPoolJob::jobNeedsRunningAgain)
    {
        if (threadShouldExit())
        {
            // The job goes unfinished, which leaves any earlier file at the destination whole.
            cancelled = true;
            return;
        }

        setProgress (progressValue.load());
    }

    completed = job.isComplete();

    if (!completed)
        errorText = job.errorMessage;
}
