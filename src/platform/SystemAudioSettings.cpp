/*
 * Answers each question from one process-wide record of functions, which starts out empty. Every
 * query hands askSlot its slot together with a fallback, an empty optional or false, and
 * setSystemAudioSettings() replaces the whole record at once. No lock guards the record.
 */
#include "platform/SystemAudioSettings.h"

#include "platform/CallSlot.h"

namespace zell
{
namespace
{
SystemAudioSettings& replaced()
{
    static SystemAudioSettings settings;
    return settings;
}
} // namespace

// juce::SystemAudioVolume is not asked: its Linux functions are stubs that assert.
std::optional<bool> isSystemMonoMixOn()
{
    return zell::askSlot (replaced().isMonoMixOn, std::optional<bool>());
}

std::optional<bool> isSystemOutputMuted()
{
    return zell::askSlot (replaced().isOutputMuted, std::optional<bool>());
}

std::optional<float> getSystemOutputLevel()
{
    return zell::askSlot (replaced().getOutputLevel, std::optional<float>());
}

bool openSystemAudioPage (SystemAudioSettings::Page page)
{
    return zell::askSlot (replaced().openPage, false, page);
}

void platform::setSystemAudioSettings (SystemAudioSettings settings)
{
    replaced() = std::move (settings);
}
} // namespace zell
