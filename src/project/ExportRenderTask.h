#pragma once

#include "project/ExportRules.h"
#include "timeline/BounceRenderTask.h"

/** The render window of the mix and stem exports: "Exporting mix to WAV" with "Rendering your mix...". */
class ExportRenderTask : public BounceRenderTask
{
public:
    explicit ExportRenderTask (const engine::Renderer::Parameters& parameters)
        : BounceRenderTask (parameters, "Exporting mix to WAV", "Rendering your mix...")
    {
    }
};

namespace zell
{
/** Shows an export's message in a box of its own (a warning or an information icon) and writes it to the log
    after the export's name; afterwards runs once the box is closed. */
void showExportMessage (const juce::String& exportName, const ExportMessage&, std::function<void()> afterwards = {});
} // namespace zell
