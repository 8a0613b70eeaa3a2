// zellbox-chase-controllers PROJECT SECONDS: loads the project file and prints the messages that a jump of playback
// to SECONDS sends each MIDI instrument track (All Notes Off, then every controller its clips use at the value in
// effect there), one line per receiving track in track order:
//   TRACK: ch N cc123=0 cc7=80 cc64=0 ...     in send order
// A project it cannot load, or a time that is no number of seconds, gets a message and a non-zero exit.

#include "app/EngineStartup.h"
#include "engine/Engine.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "riffmill/band/ControllerValues.h"
#include "ToolMain.h"
#include "ToolSupport.h"

#include <cmath>
#include <cstdio>
#include <map>

namespace
{
constexpr const char* programName = "zellbox-chase-controllers";

int chase (const juce::File& projectFile, const juce::String& secondsText)
{
    const auto seconds = secondsText.trim().getDoubleValue();

    if (!secondsText.trim().containsOnly ("0123456789.") || secondsText.trim().isEmpty() || !std::isfinite (seconds))
        return benchsupport::complain (programName, "\"" + secondsText + "\" is no time in seconds (such as 12.5).");

    auto enginePtr = zell::makeOfflineEngine();
    juce::String error;
    auto edit = benchsupport::loadEditForRendering (*enginePtr, projectFile, error);

    if (edit == nullptr)
        return benchsupport::complain (programName, error);

    // Tracks in the order their first message came, which is track order.
    juce::Array<engine::AudioTrack*> order;
    std::map<engine::AudioTrack*, juce::String> lines;
    forEachChasedController (*edit, seconds,
                             [&] (engine::AudioTrack& track, const juce::MidiMessage& message)
                             {
                                 auto& line = lines[&track];

                                 if (line.isEmpty())
                                 {
                                     order.add (&track);
                                     line << track.getName() << ": ch " << message.getChannel();
                                 }

                                 line << " cc" << message.getControllerNumber() << "=" << message.getControllerValue();
                             });

    for (auto* track : order)
        std::printf ("%s\n", lines[track].toRawUTF8());

    return 0;
}
} // namespace

int main (int argc, char* argv[])
{
    if (argc != 3)
    {
        std::fprintf (stderr, "usage: zellbox-chase-controllers PROJECT SECONDS\n"
                              "Prints the controller values a jump of playback to SECONDS sends each MIDI instrument\n"
                              "track of PROJECT, one line per track.\n");
        return 2;
    }

    const auto cwd = juce::File::getCurrentWorkingDirectory();
    return benchsupport::runWithMessageManager (
        [&] { return chase (cwd.getChildFile (juce::CharPointer_UTF8 (argv[1])), juce::CharPointer_UTF8 (argv[2])); });
}
