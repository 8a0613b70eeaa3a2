#pragma once

#include "engine/render/Renderer.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>

namespace zell
{
/** How one render of the engine ended. */
struct RenderOutcome
{
    bool completed = false; // the file is in place at the destination
    bool cancelled = false; // stopped before the end
    juce::String errorText; // why the engine refused or failed the render
    juce::int64 samplesWritten = 0;
};

/** Steps a render job until it finishes or stop answers true, handing its progress (0..1) on after each step. The
    body of BounceRenderTask's thread; the job is made and deleted by the caller. Any one thread. */
RenderOutcome runRenderSteps (engine::Renderer::RenderTask&, std::atomic<float>& progress,
                              const std::function<bool()>& stop, const std::function<void (float)>& onProgress = {});

/** Makes the engine's job for the parameters and steps it through, on the calling thread, without a window: the
    render of tests and of the command-line tools. Message thread. */
RenderOutcome runRender (const engine::Renderer::Parameters&, std::atomic<float>& progress,
                         const std::function<bool()>& stop = {});
} // namespace zell

/** A modal progress window whose worker thread runs one render of the engine step by step, with a progress bar, a
    Cancel button and a status line: the window of bounces, joins and exports. The caller runs it with runThread(),
    which keeps the message loop going, then reads the outcome.

    The engine's job is made and deleted here on the message thread: both steps need that thread, and Cancel holds
    it while it waits for the worker, so a worker that made or deleted the job would wait for it in turn. Made, run
    and read on the message thread; run() is the worker's. */
class BounceRenderTask : public juce::ThreadWithProgressWindow
{
public:
    BounceRenderTask (const engine::Renderer::Parameters&, const juce::String& windowTitle, const juce::String& status);
    ~BounceRenderTask() override;

    void run() override;

    /** Lets the job go as soon as the thread has ended, so a cancelled render leaves nothing behind. */
    void threadComplete (bool userPressedCancel) override;

    /** The file is in place at the destination. */
    bool isCompleted() const noexcept { return completed.load(); }

    /** Cancel was pressed before the render ended. */
    bool wasCancelled() const noexcept { return cancelled.load(); }

    /** Why the engine refused or failed the render; read after the thread has ended. */
    const juce::String& getErrorText() const noexcept { return errorText; }

    /** The whole outcome, read after the thread has ended. */
    zell::RenderOutcome getOutcome() const { return {isCompleted(), wasCancelled(), errorText}; }

    /** Runs the window over a render and gives its outcome: how the timeline's commands render. */
    static zell::RenderOutcome runWithWindow (const engine::Renderer::Parameters&, const juce::String& windowTitle,
                                              const juce::String& status);

private:
    std::atomic<float> progressValue{0.0f};
    std::unique_ptr<engine::Renderer::RenderTask> job;
    std::atomic<bool> completed{false}, cancelled{false};
    juce::String errorText;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BounceRenderTask)
};
