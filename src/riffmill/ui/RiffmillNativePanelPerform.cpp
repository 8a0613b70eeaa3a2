/*
 * Serves the Perform screen: it steps through the song's parts, toggles mutes and Sync Play, and
 * loads songs and reads their capos by name. The current part is held twice, as the row
 * currentPartRow and as the id songState.currentPart, and the two are changed together before the
 * part chooser, the rows and the live-part listeners are told. Song Mode is reached through slots
 * that can only query or toggle it, so the code asks for its state before switching it off.
 */
#include "app/Settings.h"
#include "platform/CallSlot.h"
#include "riffmill/model/ModelHost.h"
#include "riffmill/model/SketchFiles.h"
#include "riffmill/ui/PerformHooks.h"
#include "riffmill/ui/RiffmillNativePanel.h"
#include "riffmill/ui/SectionRow.h"

void RiffmillNativePanel::stepPerformPart (int delta)
{
    if (sectionRows.isEmpty())
        return;

    // With no current part the index passed is -1, and nextPerformPart decides which row that
    // leads to.
    const auto next = riffmill::nextPerformPart (currentPartIndex(), sectionRows.size(), delta);
    currentPartRow = sectionRows[next];
    songState.currentPart = currentPartRow != nullptr ? currentPartRow->section.id : juce::String();

    // Must follow the two assignments above, because refreshPartChooser reads
    // songState.currentPart and clears both if the id names no row.
    refreshPartChooser();

    for (auto* row : sectionRows)
        row->repaint();

    zell::callSlot (onLivePartChanged);
}

void RiffmillNativePanel::clearPerformPart()
{
    currentPartRow = nullptr;
    songState.currentPart = {};
    refreshPartChooser();

    for (auto* row : sectionRows)
        row->repaint();

    zell::callSlot (onLivePartChanged);
}

int RiffmillNativePanel::currentPartIndex() const
{
    return currentPartRow != nullptr ? sectionRows.indexOf (currentPartRow) : -1;
}

void RiffmillNativePanel::toggleMute (int lane)
{
    // An out-of-range lane is ignored. The notification makes the button's own handlers run, so
    // the mute takes effect as a click would.
    if (auto* mute = juce::isPositiveAndBelow (lane, muteButtons.size()) ? muteButtons[lane] : nullptr)
        mute->setToggleState (!mute->getToggleState(), juce::sendNotification);
}

int RiffmillNativePanel::perfRecordMode()
{
    return riffmill::performRecordModeFrom (zell::settings::getDouble ("perfRecordMode", 0.0));
}

void RiffmillNativePanel::setSyncPlay (bool on)
{
    syncPlayButton.setToggleState (on, juce::sendNotification);
}

bool RiffmillNativePanel::songModePlaying() const
{
    // With no slot connected the answer is false.
    return zell::askSlot (isSongModePlaying, false);
}

bool RiffmillNativePanel::isPerformShowing() const
{
    // The set list's window comes with the set lists; until then only the Perform screen counts.
    for (auto* child : getChildren())
        if (child->getComponentID() == "perform" && child->isVisible())
            return true;

    return false;
}

juce::String RiffmillNativePanel::transposedKeyName (int semitones) const
{
    return session.transposedKeyName (semitones);
}

std::vector<PerformTeleprompter::SectionBlock> RiffmillNativePanel::chartSections() const
{
    return riffmill::chartSectionsOf (songAsShown().sections);
}

//==============================================================================
juce::StringArray RiffmillNativePanel::getSketchNames() const
{
    return riffmill::listSketchNames();
}

void RiffmillNativePanel::onLoadSong (const juce::String& name)
{
    if (name.isEmpty())
        return;

    // Song Mode is stopped before the song under it is replaced. If the load below fails, it stays
    // off and the shown sketch remains.
    if (songModePlaying())
        zell::callSlot (onToggleSongMode);

    // The sketch shown so far is kept before another replaces it, as Open does.
    saveSketch();

    if (!session.loadSketchFile (riffmill::sketchFileFor (name)))
        return;

    state.sketchName = name;
    rebuildFromSong();
    clearUndoHistory();
    session.updateWindowTitle();
    riffmill::modelHost().setSetting ("rmLastSketch", name);

    zell::callSlot (onSketchLeavesProject);
    // Song Mode was switched off above if it was on, so this toggle starts it with the new song.
    zell::callSlot (onToggleSongMode);
}

void RiffmillNativePanel::onStop()
{
    if (songModePlaying())
        zell::callSlot (onToggleSongMode);
}

int RiffmillNativePanel::getCapo (const juce::String& name)
{
    // The open sketch answers from memory, so unsaved capo changes count. The value is held within
    // 0 to 7.
    if (name == state.sketchName)
        return juce::jlimit (0, 7, state.song.capo);

    const auto file = riffmill::sketchFileFor (name);

    if (!file.existsAsFile())
        return 0;

    const auto modified = file.getLastModificationTime();

    // A cached capo holds only while the file's modification time is the same; a sketch saved
    // since then is read again. A missing file has already returned 0 above without being cached.
    if (const auto cached = capoCache.find (name); cached != capoCache.end() && cached->second.first == modified)
        return cached->second.second;

    const auto capo = riffmill::capoOfSketchText (file.loadFileAsString());
    capoCache[name] = {modified, capo};
    return capo;
}

void RiffmillNativePanel::onChanged()
{
    zell::callSlot (onRefreshPerform);
}
