#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace engine
{
class Edit;
class Engine;
} // namespace engine

/** The strip across the top of the main window with the transport, tool buttons, position, tempo and meter. For now it
 * holds the engine and paints its own fill; the controls come with the transport bar itself. Message thread only. */
class TransportBar : public juce::Component
{
public:
    explicit TransportBar (engine::Engine& engineToUse);
    ~TransportBar() override;

    void paint (juce::Graphics&) override;

    /** The edit the transport drives, or none. */
    void setEdit (engine::Edit* newEdit) noexcept { edit = newEdit; }
    engine::Edit* getEdit() const noexcept { return edit; }

    /** File > Save, Save As and Exit. */
    std::function<void()> onSave, onSaveAs, onQuit;

private:
    engine::Engine& engine;
    engine::Edit* edit = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TransportBar)
};
