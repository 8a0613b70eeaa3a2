#pragma once

#include <juce_core/juce_core.h>

namespace engine
{
class Edit;
} // namespace engine

namespace zell
{
/** Gives clips short fades at their cut edges. For now it only follows the current edit; the fades come with the
    declicker itself. Message thread only. */
class ClipDeclicker
{
public:
    ClipDeclicker() = default;

    void setEdit (engine::Edit* newEdit) noexcept { edit = newEdit; }
    engine::Edit* getEdit() const noexcept { return edit; }

private:
    engine::Edit* edit = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ClipDeclicker)
};
} // namespace zell
