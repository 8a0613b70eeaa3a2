#include "project/ExportRenderTask.h"

ExportRenderTask::ExportRenderTask (const engine::Renderer::Parameters& parameters)
    : juce::ThreadWithProgressWindow ("Exporting mix to WAV", true, true, 10000, "Cancel")
    , job (std::make_unique<engine::Renderer::RenderTask> ("Export", parameters, &progressValue))
{
    setStatusMessage ("Rendering your mix...");
}

// An unfinished job leaves any earlier file at the destination whole as it goes.
ExportRenderTask::~ExportRenderTask() = default;

void ExportRenderTask::run()
{
    // A refused render has written nothing.
    if (job->errorMessage.isNotEmpty())
        return;

    while (job->runJob() == juce::ThreadPoolJob::jobNeedsRunningAgain)
    {
        if (threadShouldExit())
        {
            cancelled = true;
            return;
        }

        setProgress (progressValue.load());
    }

    completed = job->isComplete();
}

void ExportRenderTask::threadComplete (bool)
{
    if (job == nullptr)
        return;

    if (!cancelled)
        errorText = job->errorMessage;

    job.reset();
}

void zell::showExportMessage (const juce::String& exportName, const ExportMessage& message,
                              std::function<void()> afterwards)
{
    juce::Logger::writeToLog (exportName + ": " + message.title + ": " + message.text.replace ("\n", " | "));
    auto options = juce::MessageBoxOptions()
                       .withIconType (message.isWarning ? juce::MessageBoxIconType::WarningIcon
                                                        : juce::MessageBoxIconType::InfoIcon)
                       .withTitle (message.title)
                       .withMessage (message.text)
                       .withButton ("OK");
    juce::AlertWindow::showAsync (options,
                                  [afterwards = std::move (afterwards)] (int)
                                  {
                                      if (afterwards)
                                          afterwards();
                                  });
}
