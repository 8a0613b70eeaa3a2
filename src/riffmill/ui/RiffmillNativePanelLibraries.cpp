#include "riffmill/ui/RiffmillNativePanel.h"

#include "platform/CallSlot.h"
#include "riffmill/engine/PatternCatalogue.h"
#include "riffmill/patterns/BandRigFile.h"
#include "riffmill/patterns/PatternLibraries.h"
#include "riffmill/patterns/StyleLibrary.h"

namespace
{
constexpr int noticeHoldMs = 6000;
}

void RiffmillNativePanel::loadUserStyles()
{
    riffmill::loadUserStyles (libraryFolder, userStyles);
}

void RiffmillNativePanel::loadUserDrumPatterns()
{
    riffmill::loadUserDrumPatterns (libraryFolder, userDrumPatterns);
}

void RiffmillNativePanel::loadUserFillPatterns()
{
    riffmill::loadUserFillPatterns (libraryFolder, userFillPatterns);
}

void RiffmillNativePanel::loadUserGuitarPatterns()
{
    riffmill::loadUserGuitarPatterns (libraryFolder, userGuitarPatterns);
}

void RiffmillNativePanel::loadUserBassPatterns()
{
    riffmill::loadUserBassPatterns (libraryFolder, userBassPatterns);
}

void RiffmillNativePanel::loadUserPianoPatterns()
{
    riffmill::loadUserPianoPatterns (libraryFolder, userPianoPatterns);
}

void RiffmillNativePanel::loadUserMelodies()
{
    riffmill::loadUserMelodies (libraryFolder, userMelodyPatterns);
}

juce::Result RiffmillNativePanel::saveUserDrumPatterns()
{
    return toldOutcome (riffmill::saveUserDrumPatterns (libraryFolder, userDrumPatterns));
}

juce::Result RiffmillNativePanel::saveUserFillPatterns()
{
    return toldOutcome (riffmill::saveUserFillPatterns (libraryFolder, userFillPatterns));
}

juce::Result RiffmillNativePanel::saveUserGuitarPatterns()
{
    return toldOutcome (riffmill::saveUserGuitarPatterns (libraryFolder, userGuitarPatterns));
}

juce::Result RiffmillNativePanel::saveUserBassPatterns()
{
    return toldOutcome (riffmill::saveUserBassPatterns (libraryFolder, userBassPatterns));
}

juce::Result RiffmillNativePanel::saveUserPianoPatterns()
{
    return toldOutcome (riffmill::saveUserPianoPatterns (libraryFolder, userPianoPatterns));
}

juce::Result RiffmillNativePanel::saveUserMelodies()
{
    return toldOutcome (riffmill::saveUserMelodies (libraryFolder, userMelodyPatterns));
}

juce::Result RiffmillNativePanel::saveUserStyles()
{
    return toldOutcome (riffmill::saveUserStyles (libraryFolder, userStyles));
}

void RiffmillNativePanel::reloadUserLibraries()
{
    loadUserDrumPatterns();
    loadUserBassPatterns();
    loadUserGuitarPatterns();
    loadUserPianoPatterns();
    loadUserMelodies();
    loadUserFillPatterns();
    loadUserStyles();

    for (int lane = 0; lane < 6; ++lane)
        refreshLanePatterns (lane);

    refreshGenres();
    refreshVariations();
}

void RiffmillNativePanel::refreshGenres()
{
    genreNames = riffmill::genreNames();
    genreBox.clear (juce::dontSendNotification);
    genreBox.addItemList (genreNames, 1);
    genreBox.setSelectedId (juce::jmax (0, genreNames.indexOf (state.song.genre)) + 1, juce::dontSendNotification);
}

bool RiffmillNativePanel::hasUserFillPattern (const juce::String& name) const
{
    return riffmill::hasUserFillPattern (userFillPatterns, name);
}

juce::Result
RiffmillNativePanel::storeUserFillPattern (const juce::String& name, const riffmill::StepList& snare,
                                           const riffmill::StepList& tomHi, const riffmill::StepList& tomMid,
                                           const riffmill::StepList& tomLo, const riffmill::StepList& crash,
                                           const riffmill::StepList& sideStick, const riffmill::StepList& crashBell)
{
    return toldOutcome (riffmill::storeUserFillPattern (
        libraryFolder, userFillPatterns, {name, snare, tomHi, tomMid, tomLo, crash, sideStick, crashBell}));
}

void RiffmillNativePanel::loadBandRig()
{
    riffmill::loadBandRig (libraryFolder, bandRig);

    for (int lane = 0; lane < BandRig::numLanes; ++lane)
        refreshInstrumentButton (lane);
}

juce::Result RiffmillNativePanel::saveBandRig()
{
    const auto outcome = toldOutcome (riffmill::saveBandRig (libraryFolder, bandRig));

    zell::callSlot (onBandRigChanged);

    return outcome;
}

void RiffmillNativePanel::refreshInstrumentButton (int lane)
{
    if (lane < 0 || lane >= instrumentButtons.size())
        return;

    const auto& song = state.song;
    const int programs[] = {song.patchPad, song.patchBass, song.patchPiano, song.patchGuitar, song.patchMelody};
    const auto program = lane < (int)std::size (programs) ? programs[lane] : 0;
    instrumentButtons[lane]->setButtonText (riffmill::instrumentButtonText (bandRig.lanes[lane], program));
}

juce::Result RiffmillNativePanel::toldOutcome (juce::Result outcome)
{
    for (const auto& text : libraryFolder.takeNotices())
        showToast (text, noticeHoldMs);

    return outcome;
}
