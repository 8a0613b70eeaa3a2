#include "riffmill/ui/RiffmillNativePanelLibraryState.h"

#include "riffmill/model/SketchFiles.h"
#include "riffmill/patterns/PatternLibraries.h"
#include "riffmill/ui/HeaderRules.h"
#include "riffmill/ui/RiffmillNativePanelSongState.h"

namespace riffmill
{
juce::String freeFillName (const UserLibraries& libraries, const juce::String& fileBaseName)
{
    const auto base = cleanSketchName (fileBaseName);
    auto name = base;

    for (int n = 2; hasUserFillPattern (libraries.fills, name); ++n)
        name = base + " " + juce::String (n);

    return name;
}

juce::String addDrumGroove (UserLibraries& libraries, const DrumBar& bar, const juce::String& fileBaseName)
{
    juce::StringArray taken;

    for (const auto& pattern : libraries.drums)
        taken.add (pattern.name);

    UserDrumPattern groove;
    groove.name = uniqueSectionName (taken, cleanSketchName (fileBaseName));

    const auto toSteps = [] (const std::vector<int>& steps) { return StepList (steps.data(), (int)steps.size()); };
    groove.kick = toSteps (bar.kick);
    groove.snare = toSteps (bar.snare);
    groove.hat = toSteps (bar.hat);
    groove.ride = toSteps (bar.ride);
    groove.openHat = toSteps (bar.openHat);
    groove.sideStick = toSteps (bar.sideStick);
    groove.rideBell = toSteps (bar.rideBell);

    for (const auto& [note, steps] : bar.percussion)
        groove.perc[note] = toSteps (steps);

    libraries.drums.add (groove);
    return groove.name;
}

void backToGeneralMidi (BandLane& lane)
{
    lane.kind = 0;
    lane.pluginId = lane.pluginState = lane.pluginName = {};
    lane.pluginProgram = -1;
}

void chooseGeneralMidiProgram (Song& song, BandRig& rig, int lane, int program)
{
    laneProgramOf (song, lane) = program;
    auto& sound = rig.lanes[juce::jlimit (0, BandRig::numLanes - 1, lane)];
    sound.kind = 0;
    sound.gmProgram = program;
}
} // namespace riffmill
