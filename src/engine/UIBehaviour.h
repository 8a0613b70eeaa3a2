#pragma once

#include "engine/BackgroundJobManager.h"
#include "engine/ThreadPoolJobWithProgress.h"

namespace juce
{
class Component;
}

namespace engine
{

/** What the engine asks of the user interface. The program subclasses it to show progress windows and messages;
    the defaults work without any window, so tests and command-line tools run headless. */
class UIBehaviour
{
public:
    virtual ~UIBehaviour() = default;

    /** Runs a job to its end. The default runs its steps inline on the calling thread. */
    virtual void runTaskWithProgressBar (ThreadPoolJobWithProgress& job);

    /** The engine's background jobs as they stand: called on the message thread when one starts or ends and a few
        times a second while any runs, with an empty list once the last has ended. The default does nothing. */
    virtual void showBackgroundJobs (const std::vector<BackgroundJobManager::JobInfo>& jobs);

    /** A short notice; the default writes it to the log. */
    virtual void showBubbleMessage (const juce::String& text, juce::Component* near = nullptr);

    /** A warning the user should read; the default writes it to the log. */
    virtual void showWarningAlert (const juce::String& title, const juce::String& message);

    /** Whether a mouse button is held, so the undo boundary waits for the end of a drag. The default reads the
        framework's current modifier keys. */
    virtual bool isMouseButtonDown() const;
};

} // namespace engine
