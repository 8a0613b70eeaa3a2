/*
 * Connects the panel to the user's library files. Each load or save passes libraryFolder and one
 * member of libraryState to the riffmill function of the same name, so the panel works on the
 * lists in memory and the folder holds the stored form. Saves go through toldOutcome, which shows
 * the folder's notices as toasts before the result reaches the caller. After a reload, the lane
 * lists, genres and variations are refreshed from what was read.
 */
#include "riffmill/ui/RiffmillNativePanel.h"

#include "platform/CallSlot.h"
#include "riffmill/engine/PatternCatalogue.h"
#include "riffmill/patterns/BandRigFile.h"
#include "riffmill/patterns/PatternLibraries.h"
#include "riffmill/patterns/StyleLibrary.h"

namespace
{
// Each notice is shown for 6000 ms, which is six seconds.
constexpr int noticeHoldMs = 6000;
}

void RiffmillNativePanel::loadUserStyles()
{
    riffmill::loadUserStyles (libraryFolder, libraryState.user.styles);
}

void RiffmillNativePanel::loadUserDrumPatterns()
{
    riffmill::loadUserDrumPatterns (libraryFolder, libraryState.user.drums);
}

void RiffmillNativePanel::loadUserFillPatterns()
{
    riffmill::loadUserFillPatterns (libraryFolder, libraryState.user.fills);
}

void RiffmillNativePanel::loadUserGuitarPatterns()
{
    riffmill::loadUserGuitarPatterns (libraryFolder, libraryState.user.guitars);
}

void RiffmillNativePanel::loadUserBassPatterns()
{
    riffmill::loadUserBassPatterns (libraryFolder, libraryState.user.basses);
}

void RiffmillNativePanel::loadUserPianoPatterns()
{
    riffmill::loadUserPianoPatterns (libraryFolder, libraryState.user.pianos);
}

void RiffmillNativePanel::loadUserMelodies()
{
    riffmill::loadUserMelodies (libraryFolder, libraryState.user.melodies);
}

juce::Result RiffmillNativePanel::saveUserDrumPatterns()
{
    return toldOutcome (riffmill::saveUserDrumPatterns (libraryFolder, libraryState.user.drums));
}

juce::Result RiffmillNativePanel::saveUserFillPatterns()
{
    return toldOutcome (riffmill::saveUserFillPatterns (libraryFolder, libraryState.user.fills));
}

juce::Result RiffmillNativePanel::saveUserGuitarPatterns()
{
    return toldOutcome (riffmill::saveUserGuitarPatterns (libraryFolder, libraryState.user.guitars));
}

juce::Result RiffmillNativePanel::saveUserBassPatterns()
{
    return toldOutcome (riffmill::saveUserBassPatterns (libraryFolder, libraryState.user.basses));
}

juce::Result RiffmillNativePanel::saveUserPianoPatterns()
{
    return toldOutcome (riffmill::saveUserPianoPatterns (libraryFolder, libraryState.user.pianos));
}

juce::Result RiffmillNativePanel::saveUserMelodies()
{
    return toldOutcome (riffmill::saveUserMelodies (libraryFolder, libraryState.user.melodies));
}

juce::Result RiffmillNativePanel::saveUserStyles()
{
    return toldOutcome (riffmill::saveUserStyles (libraryFolder, libraryState.user.styles));
}

// The libraries are loaded first and the controls refreshed afterwards, so that no list is rebuilt
// from a half-loaded set. The styles must be in before refreshGenres, because the Genre box lists
// the user's styles too.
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
    libraryState.genreNames = riffmill::genreNames();
    genreBox.clear (juce::dontSendNotification);
    genreBox.addItemList (libraryState.genreNames, 1);
    // Item ids start at 1 because a ComboBox keeps 0 for "nothing selected". A genre at index 3 is
    // selected as id 4; one that is not in the list gives -1, is raised to 0 and shows the first
    // item, while state.song.genre keeps its value.
    genreBox.setSelectedId (juce::jmax (0, libraryState.genreNames.indexOf (state.song.genre)) + 1,
                            juce::dontSendNotification);
}

bool RiffmillNativePanel::hasUserFillPattern (const juce::String& name) const
{
    return riffmill::hasUserFillPattern (libraryState.user.fills, name);
}

juce::Result
RiffmillNativePanel::storeUserFillPattern (const juce::String& name, const riffmill::StepList& snare,
                                           const riffmill::StepList& tomHi, const riffmill::StepList& tomMid,
                                           const riffmill::StepList& tomLo, const riffmill::StepList& crash,
                                           const riffmill::StepList& sideStick, const riffmill::StepList& crashBell)
{
    const auto written = toldOutcome (riffmill::storeUserFillPattern (
        libraryFolder, libraryState.user.fills, {name, snare, tomHi, tomMid, tomLo, crash, sideStick, crashBell}));
    // Runs after a failed write as well, with the result passed along so that the outcome can be
    // told.
    afterFillLibraryChange (name, written, "Saved");
    return written;
}

void RiffmillNativePanel::loadBandRig()
{
    riffmill::loadBandRig (libraryFolder, libraryState.bandRig);

    for (int lane = 0; lane < BandRig::numLanes; ++lane)
        refreshInstrumentButton (lane);
}

juce::Result RiffmillNativePanel::saveBandRig()
{
    const auto outcome = toldOutcome (riffmill::saveBandRig (libraryFolder, libraryState.bandRig));

    // Called whether or not the file was written, since listeners follow the rig in memory.
    zell::callSlot (onBandRigChanged);

    return outcome;
}

void RiffmillNativePanel::refreshInstrumentButton (int lane)
{
    // A lane without a button is skipped, so loadBandRig can loop over the rig's lanes whatever
    // number of buttons exists.
    if (lane < 0 || lane >= instrumentButtons.size())
        return;

    const auto& song = state.song;
    const int programs[] = {song.patchPad, song.patchBass, song.patchPiano, song.patchGuitar, song.patchMelody};
    // The array follows the lane order from 0, Pad, to 4, Melody: lane 3 reads patchGuitar. A lane
    // past the array, such as 5, has no program in the song and passes 0.
    const auto program = lane < (int)std::size (programs) ? programs[lane] : 0;
    instrumentButtons[lane]->setButtonText (riffmill::instrumentButtonText (libraryState.bandRig.lanes[lane], program));
}

// The save has already run when this is entered, as its result is the argument, so the notices it
// left can be shown here. The result is returned unchanged, and notices appear after a successful
// save too.
juce::Result RiffmillNativePanel::toldOutcome (juce::Result outcome)
{
    for (const auto& text : libraryFolder.takeNotices())
        showToast (text, noticeHoldMs);

    return outcome;
}
