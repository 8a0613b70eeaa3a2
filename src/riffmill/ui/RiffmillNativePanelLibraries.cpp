#include "riffmill/ui/RiffmillNativePanel.h"

#include "app/Toast.h"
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

void RiffmillNativePanel::saveUserDrumPatterns()
{
    riffmill::saveUserDrumPatterns (libraryFolder, userDrumPatterns);
    showLibraryNotices();
}

bool RiffmillNativePanel::hasUserFillPattern (const juce::String& name) const
{
    return riffmill::hasUserFillPattern (userFillPatterns, name);
}

juce::Result RiffmillNativePanel::storeUserFillPattern (const juce::String& name, const riffmill::StepList& snare,
                                                const riffmill::StepList& tomHi, const riffmill::StepList& tomMid,
                                                const riffmill::StepList& tomLo, const riffmill::StepList& crash,
                                                const riffmill::StepList& sideStick,
                                                const riffmill::StepList& crashBell)
{
    const riffmill::UserFillPattern fill{name, snare, tomHi, tomMid, tomLo, crash, sideStick, crashBell};
    const auto result = riffmill::storeUserFillPattern (libraryFolder, userFillPatterns, fill);
    showLibraryNotices();
    return result;
}

void RiffmillNativePanel::loadBandRig()
{
    riffmill::loadBandRig (libraryFolder, bandRig);

    for (int lane = 0; lane < BandRig::numLanes; ++lane)
        refreshInstrumentButton (lane);
}

void RiffmillNativePanel::saveBandRig()
{
    riffmill::saveBandRig (libraryFolder, bandRig);
    showLibraryNotices();

    if (onBandRigChanged)
        onBandRigChanged();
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

void RiffmillNativePanel::showLibraryNotices()
{
    for (const auto& text : libraryFolder.takeNotices())
    {
        auto* host = zell::Toast::host().getComponent();
        zell::Toast::show (host != nullptr ? *host : *this, text, noticeHoldMs);
    }
}
