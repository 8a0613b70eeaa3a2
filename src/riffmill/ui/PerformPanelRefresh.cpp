/*
 * Mirrors the state of the Riffmill panel and the band onto the Perform screen, and places the
 * screen's controls. A refresh copies toggles and box choices from the owner, reads the running
 * state through hooks, brings the part blocks up to date and last settles which controls are
 * enabled. Layout is computed from the panel's own members, so the block list and weights are
 * stored before it runs. It follows a resize, and within a refresh only a change of part names or
 * weights.
 */
#include "app/NotAvailable.h"
#include "app/Palette.h"
#include "app/Settings.h"
#include "platform/CallSlot.h"
#include "riffmill/ui/PerformPanel.h"
#include "riffmill/ui/PerformRules.h"
#include "riffmill/ui/RiffmillNativePanel.h"

namespace
{
namespace faces = riffmill::performFaces;

const char* const partBlockTooltip = "Play this part - it loops while you play over it (Live Chords / Free Run). "
                                     "Blocks are sized by the part's length.";

void showState (juce::TextButton& button, const juce::String& text, juce::Colour face)
{
    button.setButtonText (text);
    button.setColour (juce::TextButton::buttonColourId, face);
    button.repaint();
}

// Sent without notification, because a notified toggle would run the shown button's click handler
// and turn a display update into a command.
void mirrorToggle (juce::Button& shown, const juce::Button& source)
{
    shown.setToggleState (source.getToggleState(), juce::dontSendNotification);
}
} // namespace

void PerformPanel::refresh()
{
    if (getParentComponent() == nullptr)
        return;

    mirrorToggle (liveChordsButton, owner.getLiveChordsButton());
    mirrorToggle (freeRunButton, owner.getFreeRunButton());
    mirrorToggle (oneFingerButton, owner.getSingleFingerButton());
    mirrorToggle (onBarButton, owner.getOnBarButton());
    mirrorToggle (momentaryButton, owner.getMomentaryButton());
    splitBox.setSelectedId (owner.getSplitBox().getSelectedId(), juce::dontSendNotification);

    const auto& song = owner.getState().song;

    // The flag covers the first pass: capoKeyText starts out empty, so a song with an empty key
    // would match it and the box would never get its items.
    if (!capoListBuilt || song.key != capoKeyText)
        rebuildCapoList (song.key);

    // Ids are the capo plus one, since a combo box keeps id 0 for no selection: capo 3 selects id
    // 4, and a stored 9 is held to 7 and selects id 8. This has to follow the rebuild, which
    // clears the selection.
    capoBox.setSelectedId (juce::jlimit (0, 7, song.capo) + 1, juce::dontSendNotification);
    leadBox.setSelectedId (owner.getLeadBox().getSelectedId(), juce::dontSendNotification);
    // The shift by one is the reverse of recordModeForId: mode 0 shows id 1 and mode 2 shows id 3.
    recordModeBox.setSelectedId (RiffmillNativePanel::perfRecordMode() + 1, juce::dontSendNotification);
    bassBox.setSelectedId (zell::settings::getBool ("liveChordSlashBass", false) ? 2 : 1, juce::dontSendNotification);

    const auto& mirroredMutes = owner.getMuteButtons();

    for (int lane = 0; lane < muteButtons.size(); ++lane)
    {
        // A lane with no counterpart in the owner's list shows as untoggled instead of being
        // dereferenced.
        const auto* mirrored = mirroredMutes[lane];
        muteButtons[lane]->setToggleState (mirrored != nullptr && mirrored->getToggleState(),
                                           juce::dontSendNotification);
    }

    const auto armed = zell::askSlot (owner.isIntroArmed, false);
    showState (introButton, armed ? "INTRO ARMED" : "INTRO", armed ? faces::introArmed : faces::intro);

    // The set-list row stays hidden until set lists come.

    const auto songPlaying = zell::askSlot (owner.isSongModePlaying, false);
    showState (songButton, songPlaying ? "SONG PLAYING  (tap to stop)" : "SONG  (play whole song, hands-free)",
               songPlaying ? faces::songPlaying : faces::song);

    const auto recording = zell::askSlot (owner.isTakeRecording, false);
    showState (recordButton, recording ? "STOP REC" : "Record", recording ? faces::recording : faces::recordIdle);

    // The blocks come before offerControls, because a rebuild makes new buttons that start enabled
    // and fully opaque; the other way round they would stay so until the next refresh, even with
    // onPlayPart empty.
    refreshPartBlocks (songPlaying);
    offerControls();
}

// The key names come from the owner; keyText is only remembered so that refresh can tell when the
// list is stale. The box is left with no selection and with ids from 1 for no capo to 8 for capo
// 7.
void PerformPanel::rebuildCapoList (const juce::String& keyText)
{
    capoKeyText = keyText;
    capoListBuilt = true;
    capoBox.clear (juce::dontSendNotification);
    capoBox.addItem ("No capo", 1);

    for (int n = 1; n <= 7; ++n)
        capoBox.addItem ("Capo " + juce::String (n) + " = " + owner.transposedKeyName (n), n + 1);
}

// Works in three steps of falling cost: buttons are recreated only when the names differ, laid out
// only when names or weights differ, and recoloured on each call, since the current part can move
// while both stay the same.
void PerformPanel::refreshPartBlocks (bool songPlaying)
{
    const auto names = zell::askSlot (getPartNames, juce::StringArray());
    const auto weights = zell::askSlot (getPartLengths, juce::Array<double>());
    auto current = zell::askSlot (getCurrentPart, -1);
    auto highlight = zell::palette::accent;

    // In Song Mode the block of the section being played lights, whatever part was chosen.
    if (const auto playingRow = owner.getPreviewState().litRow; songPlaying && playingRow >= 0)
    {
        // Rows count sections from 0 while block 0 is the whole song, so row 2 lights block 3. A
        // negative row leaves the chosen part lit in the accent colour.
        current = playingRow + 1;
        highlight = faces::songPlaying;
    }

    const auto joined = names.joinIntoString ("|");
    // The count is compared as well as the text, because different lists can join alike: one part
    // named "A|B" reads the same as two parts "A" and "B", and an empty list the same as one empty
    // name.
    const auto rebuilt = names.size() != partBlocks.size() || joined != joinedPartNames;

    if (rebuilt)
    {
        joinedPartNames = joined;
        // The array owns the buttons, so this deletes them, and each leaves the panel's children
        // as it goes. A pointer to a block is good only until the next rebuild.
        partBlocks.clear();

        for (int j = 0; j < names.size(); ++j)
        {
            auto* block = partBlocks.add (new juce::TextButton (names[j], partBlockTooltip));
            block->setButtonText (names[j]);
            // Tapping a block leaves the keyboard focus where it was, so the block does not take
            // keys such as SPACE.
            block->setWantsKeyboardFocus (false);
            block->setMouseClickGrabsKeyboardFocus (false);
            // The index is copied into the handler, so each button plays the position it was built
            // for; a change of names brings new buttons with new indices.
            block->onClick = [this, j]
            {
                zell::callSlot (onPlayPart, j);
                refresh();
            };
            addAndMakeVisible (block);
        }
    }

    // Refilled in name order, so that kind j belongs to block j.
    partKinds.clearQuick();

    for (const auto& name : names)
        partKinds.add ((int)riffmill::partKindOf (name));

    // New buttons have no bounds yet, so a rebuild forces a layout even when the weights are
    // equal. The weights are stored first because currentLayout reads them from the member.
    if (rebuilt || weights != partWeights)
    {
        partWeights = weights;
        resized();
    }

    for (int j = 0; j < partBlocks.size(); ++j)
    {
        auto* block = partBlocks[j];
        const auto kind = j < partKinds.size() ? (riffmill::PartKind)partKinds[j] : riffmill::PartKind::other;
        // With current at -1 no index matches, and each block wears the colour of its kind.
        block->setColour (juce::TextButton::buttonColourId, j == current ? highlight : riffmill::partKindColour (kind));
        block->setColour (juce::TextButton::textColourOffId, j == current ? zell::palette::black : zell::palette::text);
        block->repaint();
    }
}

// Hooks are looked at only when this runs, so one filled later takes effect at the next refresh.
void PerformPanel::offerControls()
{
    // A control whose hook nobody filled has nothing behind it yet; it is dimmed as well, since the look and feel
    // draws a disabled button's face as it draws an enabled one.
    const auto offer = [] (juce::Component& control, bool filled)
    {
        zell::offerControl (control, filled);
        control.setAlpha (filled ? 1.0f : 0.4f);
    };

    offer (backButton, (bool)onBack);
    offer (songButton, (bool)owner.onToggleSongMode);
    offer (liveChordsButton, (bool)owner.onLiveChords);
    offer (freeRunButton, (bool)owner.onFreeRun);
    offer (oneFingerButton, (bool)owner.onSingleFinger);
    offer (momentaryButton, (bool)owner.onMomentaryChords);
    offer (onBarButton, (bool)owner.onChordOnBar);
    offer (stopButton, (bool)owner.onStopAllPlayback);
    offer (panicButton, (bool)owner.onAllNotesOff);
    offer (introButton, (bool)owner.onArmIntro);
    offer (fillButton, (bool)owner.onLiveFill);
    offer (endingButton, (bool)owner.onLiveEnding);
    offer (recordButton, (bool)owner.onSavePerformTake);
    // The capo and record-mode boxes are not passed to offer, so their enabled state is left alone
    // here.
    offer (splitBox, (bool)owner.onSplitPoint);
    offer (leadBox, (bool)owner.onLeadVoice);
    offer (bassBox, (bool)owner.onSlashBass);

    // The set list and the chart come later.
    for (auto* control :
         std::initializer_list<juce::Component*>{&setListButton, &prevButton, &setListStatusButton, &nextButton,
                                                 &chartButton, &smallerButton, &biggerButton, &bigButton, &sunButton})
        offer (*control, false);

    for (auto* mute : muteButtons)
        offer (*mute, (bool)owner.onLaneMute);

    for (auto* block : partBlocks)
        offer (*block, (bool)onPlayPart);
}

//==============================================================================
riffmill::PerformLayout PerformPanel::currentLayout() const
{
    // Nothing is read from the owner here: the result is only as fresh as partWeights, partBlocks
    // and the two toggles.
    riffmill::PerformLayoutInput input;
    input.width = getWidth();
    input.height = getHeight();
    input.chartOn = chartButton.getToggleState();
    input.bigOn = bigButton.getToggleState();
    input.hasSetList = hasSetList;
    input.weights = partWeights;
    input.blockCount = partBlocks.size();
    input.muteCount = muteButtons.size();
    return riffmill::layoutPerform (input);
}

// Also called directly by refreshPartBlocks with the size unchanged. It sets visibility along with
// bounds, so a control hidden elsewhere comes back at the next layout if its group is shown.
void PerformPanel::resized()
{
    ++layoutCount;
    const auto layout = currentLayout();

    const auto place = [] (juce::Component& control, juce::Rectangle<int> bounds, bool shown)
    {
        control.setVisible (shown);

        // A hidden control keeps its old bounds, which are replaced when a later layout shows it.
        if (shown)
            control.setBounds (bounds);
    };

    place (backButton, layout.back, true);
    place (titleLabel, layout.title, true);
    place (helpButton, layout.help, true);
    place (capoBox, layout.capo, true);
    place (chartButton, layout.chartButton, true);
    place (smallerButton, layout.aMinus, layout.chartButtonsShown);
    place (biggerButton, layout.aPlus, layout.chartButtonsShown);
    place (bigButton, layout.big, layout.chartButtonsShown);
    place (sunButton, layout.sun, layout.chartButtonsShown);

    place (songButton, layout.song, true);
    place (setListButton, layout.setList, true);
    place (stopButton, layout.stop, true);
    place (panicButton, layout.panic, true);
    place (prevButton, layout.prev, layout.setListRowShown);
    place (setListStatusButton, layout.setListStatus, layout.setListRowShown);
    place (nextButton, layout.next, layout.setListRowShown);

    const auto live = layout.liveControlsShown;
    place (liveChordsButton, layout.liveChords, live);
    place (freeRunButton, layout.freeRun, live);
    place (oneFingerButton, layout.oneFinger, live);
    place (momentaryButton, layout.momentary, live);
    place (onBarButton, layout.onBar, live);
    place (recordButton, layout.record, live);
    place (scope, layout.scope, live);
    place (introButton, layout.intro, live);
    place (fillButton, layout.fill, live);
    place (endingButton, layout.ending, live);

    const auto surface = layout.surfaceShown;
    place (splitLabel, layout.splitLabel, surface);
    place (splitBox, layout.split, surface);
    place (leadBox, layout.lead, surface);
    place (bassBox, layout.bass, surface);
    place (recordModeBox, layout.recordMode, surface);
    place (partsLabel, layout.partsLabel, surface);
    place (muteLabel, layout.muteLabel, surface);

    // A block beyond the layout's rectangles gets an empty one: with five blocks and four
    // rectangles the fifth has no size and draws nothing.
    for (int j = 0; j < partBlocks.size(); ++j)
        place (*partBlocks[j],
               surface && j < (int)layout.blocks.size() ? layout.blocks[(size_t)j] : juce::Rectangle<int>(), surface);

    for (int i = 0; i < muteButtons.size(); ++i)
        place (*muteButtons[i],
               surface && i < (int)layout.mutes.size() ? layout.mutes[(size_t)i] : juce::Rectangle<int>(), surface);
}
