#pragma once

#include <juce_core/juce_core.h>

namespace engine
{
class Edit;
class Engine;
} // namespace engine

namespace zell
{
/** Holds the current edit so that a transport still playing when the holder goes is stopped, recordings kept and
    devices untouched. Message thread only. */
class TransportStopper
{
public:
    explicit TransportStopper (engine::Engine&);
    ~TransportStopper();

    /** The edit to stop at the end, or none. */
    void setEdit (engine::Edit*);
    engine::Edit* getEdit() const noexcept { return edit; }

private:
    engine::Engine& engine;
    engine::Edit* edit = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TransportStopper)
};
} // namespace zell
