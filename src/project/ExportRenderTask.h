#pragma once

#include "engine/render/Renderer.h"
#include "project/ExportRules.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** A modal progress window whose worker thread runs one render of the engine step by step: "Exporting mix to WAV"
    with a progress bar, a Cancel button and "Rendering your mix...". The caller runs it with runThread(), which keeps
    the message loop going, then reads the outcome.

    The engine's job is made and deleted here on the message thread: both steps need that thread, and Cancel holds
    it while it waits for the worker, so a worker that made or deleted the job would wait for it in turn. Made, run
    and read on the message thread; run() is the worker's. */
class ExportRenderTask : public juce::ThreadWithProgressWindow
{
public:
    explicit ExportRenderTask (const engine::Renderer::Parameters&);
    ~ExportRenderTask() override;

    void run() override;

    /** Lets the job go as soon as the thread has ended, so a cancelled render leaves nothing behind. */
    void threadComplete (bool userPressedCancel) override;

    /** The file is in place at the destination. */
    bool isCompleted() const noexcept { return completed.load(); }

    /** Cancel was pressed before the render ended. */
    bool wasCancelled() const noexcept { return cancelled.load(); }

    /** Why the engine refused or failed the render; read after the thread has ended. */
    const juce::String& getErrorText() const noexcept { return errorText; }

private:
    std::atomic<float> progressValue{0.0f};
    std::unique_ptr<engine::Renderer::RenderTask> job;
    std::atomic<bool> completed{false}, cancelled{false};
    juce::String errorText;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ExportRenderTask)
};

namespace zell
{
/** Shows an export's message in a box of its own (a warning or an information icon) and writes it to the log
    after the export's name; afterwards runs once the box is closed. */
void showExportMessage (const juce::String& exportName, const ExportMessage&, std::function<void()> afterwards = {});
} // namespace zell
