#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace engine
{
class Edit;
class Engine;
} // namespace engine

/** The mixer: one channel strip per track of the open edit. For now it holds the engine and paints its own fill; the
 * strips come with the mixer itself. Message thread only. */
class MixerPanel : public juce::Component
{
public:
    explicit MixerPanel (engine::Engine& engineToUse);
    ~MixerPanel() override;

    void paint (juce::Graphics&) override;

    /** The edit whose tracks the strips show, or none; call rebuildStrips after. */
    void setEdit (engine::Edit* newEdit) noexcept { edit = newEdit; }
    engine::Edit* getEdit() const noexcept { return edit; }

    /** Rebuilds the strips for the edit's tracks (none without an edit). */
    void rebuildStrips() { repaint(); }

private:
    engine::Engine& engine;
    engine::Edit* edit = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MixerPanel)
};
