#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <optional>

namespace zell
{
/** What the system's own audio settings say about the default output, for the no-sound check: the accessibility
    switch that mixes everything to mono, the mute and level of the default output, and the settings pages that change
    them. Each answer is empty when the system has no such setting or it cannot be read.

    Linux has none of these as one system-wide setting (JACK, ALSA and the sound servers each keep their own), so
    every answer here is empty and no page opens; the checks that rely on them report nothing. Message thread. */
struct SystemAudioSettings
{
    /** The pages a fix can open. */
    enum class Page
    {
        sound,         // the system's sound settings (output device, volume)
        accessibility, // the accessibility page that holds the mono switch
    };

    std::function<std::optional<bool>()> isMonoMixOn;
    std::function<std::optional<bool>()> isOutputMuted;
    std::function<std::optional<float>()> getOutputLevel; // 0..1
    std::function<bool (Page)> openPage;                  // false when no page opened
};

/** The platform's answers, or those a test set with platform::setSystemAudioSettings. */
std::optional<bool> isSystemMonoMixOn();
std::optional<bool> isSystemOutputMuted();
std::optional<float> getSystemOutputLevel();
bool openSystemAudioPage (SystemAudioSettings::Page);

namespace platform
{
/** Replaces the platform's answers (tests feed a system of their own); a member left empty answers as the
    platform does, and a default-made record gives the platform's answers back. Message thread. */
void setSystemAudioSettings (SystemAudioSettings);
} // namespace platform
} // namespace zell
