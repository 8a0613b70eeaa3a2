#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace engine
{
class Edit;
class Engine;
} // namespace engine

/** The narrow column beside the mixer for the edit's master output. For now it holds the engine and paints its own
 * fill; the master strip comes with the master panel itself. Message thread only. */
class MasterPanel : public juce::Component
{
public:
    explicit MasterPanel (engine::Engine& engineToUse);
    ~MasterPanel() override;

    void paint (juce::Graphics&) override;

    /** The edit whose master output the strip shows, or none. */
    void setEdit (engine::Edit* newEdit) noexcept { edit = newEdit; }
    engine::Edit* getEdit() const noexcept { return edit; }

private:
    engine::Engine& engine;
    engine::Edit* edit = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MasterPanel)
};
