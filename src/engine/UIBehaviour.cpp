/*
 * Fallbacks for a program with no interface of its own: jobs run to their end in the caller, and
 * messages go to the log.
 */
#include "engine/UIBehaviour.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace engine
{

void UIBehaviour::runTaskWithProgressBar (ThreadPoolJobWithProgress& job)
{
    // Blocks until the job returns any other status; its progress is not read here.
    while (job.runJob() == juce::ThreadPoolJob::jobNeedsRunningAgain)
    {
    }
}

void UIBehaviour::showBackgroundJobs (const std::vector<BackgroundJobManager::JobInfo>&) {}

void UIBehaviour::showBubbleMessage (const juce::String& text, juce::Component*)
{
    juce::Logger::writeToLog (text);
}

void UIBehaviour::showWarningAlert (const juce::String& title, const juce::String& message)
{
    juce::Logger::writeToLog (title + ": " + message);
}

bool UIBehaviour::isMouseButtonDown() const
{
    return juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown();
}

} // namespace engine
