/*
 * Edits the panel's in-memory libraries and band rig without needing the panel itself. New fills
 * and drum grooves get a free name by probing the matching list, and the lane functions switch a
 * lane's sound to General MIDI. Nothing is written to disk here, so a caller that wants a change
 * kept must save it afterwards.
 */
#include "riffmill/ui/RiffmillNativePanelLibraryState.h"

#include "riffmill/engine/UserPatternRegistry.h"
#include "riffmill/model/SketchFiles.h"
#include "riffmill/ui/HeaderRules.h"

namespace riffmill
{
namespace
{
/** A file's base name cleaned as a sketch name, or with " 2", " 3" ... the first that no pattern of the list bears
    exactly: pattern names are told apart with case counting, unlike section names. */
template <typename Pattern>
juce::String freePatternName (const juce::Array<Pattern>& patterns, const juce::String& fileBaseName)
{
    const auto base = cleanSketchName (fileBaseName);
    auto name = base;

    // Each try starts again from the base, so suffixes do not pile up: with "Groove" and "Groove
    // 2" held, n = 2 is refused and n = 3 gives "Groove 3".
    for (int n = 2; detail::findByName (patterns, name) != nullptr; ++n)
        name = base + " " + juce::String (n);

    return name;
}
} // namespace

juce::String freeFillName (const UserLibraries& libraries, const juce::String& fileBaseName)
{
    return freePatternName (libraries.fills, fileBaseName);
}

juce::String addDrumGroove (UserLibraries& libraries, const DrumBar& bar, const juce::String& fileBaseName)
{
    UserDrumPattern groove;
    // The name is chosen before the groove joins the list, or the search would find the groove
    // itself.
    groove.name = freePatternName (libraries.drums, fileBaseName);

    const auto toSteps = [] (const std::vector<int>& steps) { return StepList (steps.data(), (int)steps.size()); };
    groove.kick = toSteps (bar.kick);
    groove.snare = toSteps (bar.snare);
    groove.hat = toSteps (bar.hat);
    groove.ride = toSteps (bar.ride);
    groove.openHat = toSteps (bar.openHat);
    groove.sideStick = toSteps (bar.sideStick);
    groove.rideBell = toSteps (bar.rideBell);

    // Percussion is keyed by note, so each note in the bar gets its own step list.
    for (const auto& [note, steps] : bar.percussion)
        groove.perc[note] = toSteps (steps);

    libraries.drums.add (groove);
    return groove.name;
}

void backToGeneralMidi (BandLane& lane)
{
    lane.kind = 0;
    lane.pluginId = lane.pluginState = lane.pluginName = {};
    // -1 stands for no plugin program, since 0 is a program number in its own right.
    lane.pluginProgram = -1;
}

void chooseGeneralMidiProgram (Song& song, BandRig& rig, int lane, int program)
{
    // The program is kept twice, in the song and in the rig's lane, and both must change together.
    // The plugin fields are left as they are, unlike in backToGeneralMidi.
    laneProgramOf (song, lane) = program;
    auto& sound = rig.lanes[juce::jlimit (0, BandRig::numLanes - 1, lane)];
    sound.kind = 0;
    sound.gmProgram = program;
}
} // namespace riffmill
