#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <vector>

namespace engine
{
class Edit;
class Engine;
} // namespace engine

/** The no-sound check: what could stop the program being heard, from the device to the project's tracks, clips and
    playhead, the MIDI keyboards and the Riffmill band's own volume, each with a fix where the program can make one.
    Message thread. */
namespace zell::nosound
{
/** What the check looks at and what its fixes may call. Copied into every fix, so it holds nothing that a project
    switch frees: the edit is asked for anew each time. */
struct Context
{
    engine::Engine& engine;

    /** The open edit; may be empty or answer null (no project). */
    std::function<engine::Edit*()> getEdit;

    /** Opens the audio and input settings; may be empty. */
    std::function<void()> openAudioSettings;

    /** Whether openAudioSettings opens anything at the moment; empty means it does whenever it is set. */
    std::function<bool()> canOpenAudioSettings;

    /** Whether the audio settings can be opened now. */
    bool audioSettingsAvailable() const;
};

/** How much a finding matters: problems first, then things to check, then information. */
enum Severity
{
    problem = 0,
    toCheck = 1,
    information = 2
};

/** One observation: its title, its explanation and, where the program can fix it, the fix and its button text. */
struct Finding
{
    int severity = information;
    juce::String title, text;

    /** The fix button's text; empty when there is no fix. */
    juce::String actionLabel;

    /** The fix; empty when there is none, or when its window cannot be opened now (the button then says so). */
    std::function<void()> action;
};

/** Runs every check in order and returns the findings sorted stably by severity. */
std::vector<Finding> run (const Context&);

/** The names joined with ", "; past max, the first max names and "and N more". */
juce::String joinNames (const juce::StringArray& names, int max);

/** The panel's title line for these findings: how many problems and things to check there are. */
juce::String titleLine (const std::vector<Finding>&);
} // namespace zell::nosound
