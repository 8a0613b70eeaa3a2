/*
 * Connects the song's feature tracks and pattern blocks to the strip of controls beside the lanes
 * and to two tool windows. The data lives in state.song: the strip and the windows read it from
 * there and hand edits back to the panel, which stores them, updates a running preview and
 * refreshes the views. Each window is built and wired when first opened and dropped when closed,
 * so its pointer has to be tested before use. Where an edit can be undone, the undo step is
 * recorded before the song is touched.
 */
#include "riffmill/ui/RiffmillNativePanel.h"

#include "app/Palette.h"
#include "app/WindowFunctions.h"
#include "platform/CallSlot.h"
#include "riffmill/engine/ConductorEvents.h"
#include "riffmill/model/SongJson.h"
#include "riffmill/ui/FeatureTrackRules.h"
#include "riffmill/ui/FeatureTrackWindow.h"
#include "riffmill/ui/PatternBlocksWindow.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace
{
// Tracks and blocks share the range 0 to 3, and an index outside it lands on the nearest end: -1
// gives 0 and 7 gives 3.
int clampedIndex (int index)
{
    return juce::jlimit (0, 3, index);
}

/** Hides a tool window at once and deletes it on a later turn of the message loop, so no code of the window runs
    after it is gone (its close button's handler is still on the stack). */
template <typename Window>
void retireWindow (std::unique_ptr<Window>& window)
{
    if (window == nullptr)
        return;

    window->setVisible (false);
    // release() empties the panel's pointer at once, so the next opening builds a new window even
    // if the old one is not yet deleted. The lambda then holds the sole owner, and the window goes
    // when the message loop discards the callback. A shared_ptr is used because the callback is
    // stored in a std::function, which needs a copyable lambda.
    juce::MessageManager::callAsync ([gone = std::shared_ptr<Window> (window.release())] {});
}

/** Makes a tool window, centred at its size, owned by the panel's window so it stays above it, and shows it. */
template <typename Window>
std::unique_ptr<Window> makeToolWindow (juce::Component& panel)
{
    auto window = std::make_unique<Window>();
    window->centreWithSize (Window::initialWidth, Window::initialHeight);
    window->setVisible (true);

    // A panel without a parent is its own top-level component. There is then no outer window to
    // act as owner, so the step is skipped.
    if (auto* top = panel.getTopLevelComponent(); top != nullptr && top != &panel)
        zell::setOwnerWindow (*window, *top);

    return window;
}
} // namespace

//==============================================================================
riffmill::FeatureTrack& RiffmillNativePanel::featureTrackAt (int index)
{
    // Hands out a reference into the song itself, so assigning through it changes the song with no
    // undo step and no refresh. Callers see to both.
    return state.song.features[clampedIndex (index)];
}

void RiffmillNativePanel::ensurePatternBlocks()
{
    // Only adds empty blocks and never shortens the list, so blocks already present keep their
    // content and position.
    while (state.song.patternBlocks.size() < riffmill::Song::numPatternBlockSlots)
        state.song.patternBlocks.add (riffmill::PatternBlock());
}

riffmill::PatternBlock& RiffmillNativePanel::patternBlock (int index)
{
    // The list is filled first because getReference needs an existing element. The reference
    // points into the array, so it must not be kept across code that adds blocks.
    ensurePatternBlocks();
    return state.song.patternBlocks.getReference (clampedIndex (index));
}

FeatureTrackWindow* RiffmillNativePanel::getFeatureTrackWindow() const noexcept
{
    return featureTrackWindow.get();
}

PatternBlocksWindow* RiffmillNativePanel::getPatternBlocksWindow() const noexcept
{
    return patternBlocksWindow.get();
}

void RiffmillNativePanel::refreshFeatureWindows()
{
    if (featureTrackWindow != nullptr)
        featureTrackWindow->getPanel().refresh();

    if (patternBlocksWindow != nullptr)
        patternBlocksWindow->getPanel().refresh();
}

//==============================================================================
// The strip beside the lanes.

void RiffmillNativePanel::wireStrip()
{
    for (int row = 0; row < featureButtons.size(); ++row)
    {
        featureButtons[row]->onClick = [this, row] { openFeatureTrack (row); };
        // The handler edits a copy and passes it through setFeatureTrack, which clamps and stores
        // it. The slider asks for no undo step because a drag reports many values in a row; the
        // mute button below is a single click and records one.
        featureLevelSliders[row]->onValueChange = [this, row]
        {
            auto track = featureTrackAt (row);
            track.level = (int)featureLevelSliders[row]->getValue();
            setFeatureTrack (row, track, false);
        };
        featureMuteButtons[row]->onClick = [this, row]
        {
            auto track = featureTrackAt (row);
            track.muted = featureMuteButtons[row]->getToggleState();
            setFeatureTrack (row, track, true);
        };
    }

    for (int row = 0; row < blockButtons.size(); ++row)
    {
        blockButtons[row]->onClick = [this, row]
        {
            // Opening comes first, since the window may not exist yet and showSlot needs its
            // panel.
            openPatternBlocks();

            if (patternBlocksWindow != nullptr)
                patternBlocksWindow->getPanel().showSlot (row);
        };
        blockLevelSliders[row]->onValueChange = [this, row]
        {
            // Strip changes to a block go straight into the song, and the shared refresh then
            // brings an open Pattern Blocks window into line.
            patternBlock (row).level = (int)blockLevelSliders[row]->getValue();
            refreshAfterBlockChange();
        };
        blockMuteButtons[row]->onClick = [this, row]
        {
            patternBlock (row).muted = blockMuteButtons[row]->getToggleState();
            refreshAfterBlockChange();
        };
    }

    // Bars typed in the Pattern Blocks window but not yet entered are heard and sent.
    commitPendingPatternBlocks = [this]
    {
        if (patternBlocksWindow != nullptr)
            patternBlocksWindow->getPanel().commitAtBars();
    };
}

void RiffmillNativePanel::refreshFeatureStrips()
{
    const auto showRow = [] (juce::TextButton& button, juce::Slider& level, juce::TextButton& mute,
                             const juce::String& text, bool dim, int levelValue, bool muted, bool enabled)
    {
        // The text is compared first so that an unchanged button is not repainted on each refresh.
        if (button.getButtonText() != text)
        {
            button.setButtonText (text);
            button.repaint();
        }

        button.setColour (juce::TextButton::textColourOffId, dim ? zell::palette::secondaryText : zell::palette::text);
        // Values are set without notification. Otherwise the slider's own handler would call
        // setFeatureTrack or refreshAfterBlockChange, which refresh the strips again.
        level.setValue (juce::jlimit (0, 127, levelValue), juce::dontSendNotification);
        mute.setToggleState (muted, juce::dontSendNotification);
        level.setEnabled (enabled);
        mute.setEnabled (enabled);
    };

    for (int row = 0; row < featureButtons.size(); ++row)
    {
        const auto& track = featureTrackAt (row);
        // The level and mute controls of an unused track are disabled, in step with
        // setFeatureTrack, which ignores changes to such a track.
        showRow (*featureButtons[row], *featureLevelSliders[row], *featureMuteButtons[row],
                 riffmill::featureStripText (row, track), riffmill::featureStripDim (track), track.level, track.muted,
                 track.isUsed());
    }

    ensurePatternBlocks();

    for (int row = 0; row < blockButtons.size(); ++row)
    {
        const auto& block = patternBlock (row);
        showRow (*blockButtons[row], *blockLevelSliders[row], *blockMuteButtons[row],
                 riffmill::blockStripText (row, block), riffmill::blockStripDim (block), block.level, block.muted,
                 !block.midi.isEmpty());
    }
}

//==============================================================================
// Feature tracks.

void RiffmillNativePanel::openFeatureTrack (int index)
{
    // Remembered before the window is built, because featureTrackToShow below is told whether the
    // window was already open.
    const auto existed = featureTrackWindow != nullptr;

    if (!existed)
    {
        featureTrackWindow = makeToolWindow<FeatureTrackWindow> (*this);
        auto& tracks = featureTrackWindow->getPanel();

        // The lambda's deduced return type drops the reference, so the panel works on a copy of
        // the track. Its edits reach the song only through onSetTrack.
        tracks.getTrack = [this] (int i) { return featureTrackAt (i); };
        tracks.describeTrack = [this] (int i) { return riffmill::describeTrack (featureTrackAt (i)); };
        tracks.describeAudio = [this] (int i) { return riffmill::describeAudio (featureTrackAt (i), songAsShown()); };
        tracks.describeMidi = [this] (int i) { return riffmill::describeMidi (featureTrackAt (i)); };
        tracks.onImportFile = [this] (int i, const juce::File& file) { importFeatureFile (i, file); };
        tracks.onClearTrack = [this] (int i) { clearFeatureTrack (i); };
        tracks.onSetTrack = [this] (int i, const riffmill::FeatureTrack& track, bool withUndo)
        { setFeatureTrack (i, track, withUndo); };
        featureTrackWindow->onClose = [this] { retireWindow (featureTrackWindow); };
    }

    auto& tracks = featureTrackWindow->getPanel();
    tracks.currentTrack = riffmill::featureTrackToShow (state.song, index, tracks.currentTrack, existed);
    tracks.refresh();
    featureTrackWindow->toFront (true);
}

void RiffmillNativePanel::setFeatureTrack (int index, const riffmill::FeatureTrack& track, bool withUndo)
{
    const auto i = clampedIndex (index);

    // An empty track is only ever filled by an import.
    if (!featureTrackAt (i).isUsed())
        return;

    // The step has to be recorded while the song still holds the old track, or undo would bring
    // back the new one.
    if (withUndo)
        recordUndoStep();

    // Saved before the assignment, because stored refers to the very slot being overwritten. The
    // comparison below uses the clamped level, so a request beyond the range that ends on the same
    // level sends nothing.
    const auto earlierLevel = featureTrackAt (i).level;
    auto& stored = featureTrackAt (i);
    stored = riffmill::clampedFeatureTrack (track);

    // A playing band takes the new level at once.
    if (stored.level != earlierLevel)
        zell::callSlot (onLaneLevel, featureTrackChannel (i) - 1, stored.level);

    rePreviewIfPlaying();
    refreshFeatureStrips();

    if (featureTrackWindow != nullptr)
        featureTrackWindow->getPanel().refresh();
}

void RiffmillNativePanel::clearFeatureTrack (int index)
{
    const auto i = clampedIndex (index);

    // Clearing an unused track would change nothing, so it returns before an undo step is
    // recorded.
    if (!featureTrackAt (i).isUsed())
        return;

    recordUndoStep();
    // The recording stays in the Feature Audio folder: another song may use it.
    featureTrackAt (i) = riffmill::FeatureTrack();
    rePreviewIfPlaying();

    if (featureTrackWindow != nullptr)
        featureTrackWindow->getPanel().refresh();

    refreshFeatureStrips();
    // Clearing changes whether the track is used, so the layout is run again, as after an import.
    // A level or mute change goes through setFeatureTrack and needs no new layout.
    resized();
}

void RiffmillNativePanel::afterFeatureImport (int index)
{
    rePreviewIfPlaying();

    if (featureTrackWindow != nullptr)
    {
        auto& tracks = featureTrackWindow->getPanel();
        // An open window switches to the track just filled, which may not be the one it was
        // showing. A closed window is left closed.
        tracks.currentTrack = clampedIndex (index);
        tracks.refresh();
    }

    refreshFeatureStrips();
    resized();
}

//==============================================================================
// Pattern blocks.

void RiffmillNativePanel::openPatternBlocks()
{
    // The slots must exist before the window's callbacks start reading them.
    ensurePatternBlocks();

    if (patternBlocksWindow == nullptr)
    {
        patternBlocksWindow = makeToolWindow<PatternBlocksWindow> (*this);
        auto& blocks = patternBlocksWindow->getPanel();

        // The raw index is checked before patternBlock is called, because patternBlock clamps:
        // index 9 would otherwise report on the block at index 3.
        blocks.hasMidi = [this] (int i)
        { return juce::isPositiveAndBelow (i, state.song.patternBlocks.size()) && !patternBlock (i).midi.isEmpty(); };
        blocks.getName = [this] (int i) { return patternBlock (i).name; };
        blocks.getRefNote = [this] (int i) { return patternBlock (i).refNote; };
        blocks.getRefQuality = [this] (int i) { return patternBlock (i).refQuality; };
        blocks.getPatch = [this] (int i) { return patternBlock (i).patch; };
        blocks.getLevel = [this] (int i) { return patternBlock (i).level; };
        blocks.getLengthBars = [this] (int i) { return patternBlock (i).lengthBars; };
        blocks.getAtBarsText = [this] (int i) { return riffmill::barListText (patternBlock (i).atBars); };
        blocks.isMuted = [this] (int i) { return patternBlock (i).muted; };
        // Only followMode 1 counts as keeping in key. The setter below writes 1 for on and 0 for
        // off.
        blocks.isKeepInKey = [this] (int i) { return patternBlock (i).followMode == 1; };
        blocks.onImportFile = [this] (int i, const juce::File& file) { importPatternBlock (i, file); };
        blocks.onClearBlock = [this] (int i) { clearPatternBlock (i); };
        // The two flags ask for an undo step and for a refresh of the strips. The note is captured
        // by value, so the change does not depend on the caller's string.
        blocks.onSetRefNote = [this] (int i, const juce::String& note)
        { changePatternBlock (i, true, false, [note] (riffmill::PatternBlock& b) { b.refNote = note; }); };
        blocks.onSetRefQuality = [this] (int i, const juce::String& quality)
        { changePatternBlock (i, true, false, [quality] (riffmill::PatternBlock& b) { b.refQuality = quality; }); };
        blocks.onSetPatch = [this] (int i, int patch)
        {
            changePatternBlock (i, true, false,
                                [patch] (riffmill::PatternBlock& b) { b.patch = juce::jlimit (0, 127, patch); });
        };
        blocks.onSetLevel = [this] (int i, int level)
        {
            // No undo step is recorded for a level change, as with the level sliders on the strip,
            // but the strip is refreshed so that its slider follows.
            changePatternBlock (i, false, true,
                                [level] (riffmill::PatternBlock& b) { b.level = juce::jlimit (0, 127, level); });
        };
        blocks.onSetLengthBars = [this] (int i, int bars)
        {
            // Keeps the length between 1 and 4 bars: 0 or less gives 1, 3 stays 3 and 9 gives 4.
            changePatternBlock (i, true, false,
                                [bars] (riffmill::PatternBlock& b)
                                { b.lengthBars = bars <= 0 ? 1 : juce::jmin (bars, 4); });
        };
        blocks.onSetAtBars = [this] (int i, const juce::String& text)
        {
            changePatternBlock (i, true, true,
                                [text] (riffmill::PatternBlock& b) { b.atBars = riffmill::parseBarList (text); });
        };
        blocks.onSetMuted = [this] (int i, bool muted)
        { changePatternBlock (i, true, true, [muted] (riffmill::PatternBlock& b) { b.muted = muted; }); };
        blocks.onSetKeepInKey = [this] (int i, bool on)
        { changePatternBlock (i, true, false, [on] (riffmill::PatternBlock& b) { b.followMode = on ? 1 : 0; }); };

        patternBlocksWindow->onClose = [this] { retireWindow (patternBlocksWindow); };
    }

    patternBlocksWindow->getPanel().refresh();
    patternBlocksWindow->toFront (true);
}

// Follows changes made on the strip and by importing or clearing a block, where an open window has
// to be read again from the song. Edits made through changePatternBlock leave the window alone.
void RiffmillNativePanel::refreshAfterBlockChange()
{
    rePreviewIfPlaying();

    if (patternBlocksWindow != nullptr)
        patternBlocksWindow->getPanel().refresh();

    refreshFeatureStrips();
}

void RiffmillNativePanel::changePatternBlock (int index, bool withUndo, bool strips,
                                              const std::function<void (riffmill::PatternBlock&)>& change)
{
    ensurePatternBlocks();

    if (withUndo)
        recordUndoStep();

    // The change runs on the block in the song itself, after the undo step, so callers pass just
    // the assignment and need no copy.
    change (patternBlock (index));
    rePreviewIfPlaying();

    if (strips)
        refreshFeatureStrips();
}

void RiffmillNativePanel::importPatternBlock (int index, const juce::File& file)
{
    // Larger than a sketch may carry: its own reader would drop the block, so it is not read at all.
    juce::MemoryBlock bytes;

    if (!file.existsAsFile() || file.getSize() <= 0 || file.getSize() > (juce::int64)riffmill::maxSongMidiBytes ||
        !file.loadFileAsData (bytes) || bytes.isEmpty())
    {
        showToast ("Couldn't read that MIDI file.", 2200);
        return;
    }

    // Parsing serves as a check that the bytes are MIDI. The parsed result is not used afterwards,
    // and the block stores the raw bytes.
    juce::MemoryInputStream in (bytes, false);
    juce::MidiFile midi;

    if (!midi.readFrom (in, false))
    {
        showToast ("That isn't a readable MIDI file.", 2200);
        return;
    }

    recordUndoStep();

    const auto i = clampedIndex (index);
    auto& block = patternBlock (i);
    // Only the MIDI, name, reference chord and mute are replaced. Level, patch, length, bar list
    // and follow mode stay as they were in this slot, unlike a feature track import, which starts
    // from a fresh track.
    block.midi = bytes;
    block.name = riffmill::patternBlockName (file);
    block.refNote = state.song.key;
    // Only the exact text "minor" gives "min"; any other mode gives "maj".
    block.refQuality = state.song.mode == "minor" ? "min" : "maj";
    block.muted = false;

    refreshAfterBlockChange();
    showToast ("Pattern block " + juce::String (i + 1) + ": " + block.name, 2200);
}

void RiffmillNativePanel::clearPatternBlock (int index)
{
    if (patternBlock (index).midi.isEmpty())
        return;

    recordUndoStep();
    // The whole block returns to its defaults, including the level and bars that an import would
    // have kept.
    patternBlock (index) = riffmill::PatternBlock();
    refreshAfterBlockChange();
}
