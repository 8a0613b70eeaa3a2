/*
 * Runs the controls of the band's lanes: pattern boxes, mute buttons and labels, and the
 * instrument menu. Patterns, mutes and programs live in state.song, while plug-in and effect
 * choices live in libraryState.bandRig, which is saved after a change made here. A choice is
 * written to the song or rig first, then the lane's controls are refreshed, and then a running
 * preview and the live song listener are told. Lanes left on automatic show the pattern that the
 * current style gives them, and that text has to be written again whenever their box is
 * reselected.
 */
#include "riffmill/ui/RiffmillNativePanel.h"

#include "app/Palette.h"
#include "platform/CallSlot.h"
#include "riffmill/engine/PatternCatalogue.h"
#include "riffmill/ui/HeaderRules.h"
#include "riffmill/ui/SectionRow.h"
#include "riffmill/ui/StyleSound.h"
#include "riffmill/ui/ToolPanelControls.h"

namespace
{
const juce::Colour silentLane{0xffc97a72u};

constexpr int vstKind = 2;
// These ids must stay clear of 1 to 128, which the same menu uses for the General MIDI programs.
constexpr int chooseVstItem = 200000, backToGmItem = 200001, effectsItem = 200002, vstPatchItem = 200003;
} // namespace

//==============================================================================
void RiffmillNativePanel::refreshPlayingBand()
{
    rePreviewIfPlaying();

    zell::callSlot (onLiveSongChanged);
}

void RiffmillNativePanel::applyStyleSound()
{
    // A style without a preset leaves the song, the rig and the buttons untouched.
    const auto* preset = riffmill::styleSoundPreset (state.song);

    if (preset == nullptr)
        return;

    const auto change = riffmill::applyStyleSound (*preset, state.song, libraryState.bandRig, songState.introStyle,
                                                   songState.introChosen);

    // The song already holds the new tempo, so the slider is moved without notification and its
    // handler does not run.
    if (change.tempo)
        tempoSlider.setValue (state.song.bpm, juce::dontSendNotification);

    for (int lane = 0; lane < instrumentButtons.size(); ++lane)
        refreshInstrumentButton (lane);
}

//==============================================================================
juce::String& RiffmillNativePanel::lanePatternRef (int lane)
{
    // This and the next two methods return references into the song, so a write through them takes
    // effect at once, without an undo step or a refresh.
    return riffmill::lanePatternOf (state.song, lane);
}

bool& RiffmillNativePanel::laneMutedRef (int lane)
{
    return riffmill::laneMutedOf (state.song, lane);
}

int& RiffmillNativePanel::laneProgramRef (int lane)
{
    return riffmill::laneProgramOf (state.song, lane);
}

int RiffmillNativePanel::laneChannel (int lane)
{
    return riffmill::laneChannelOf (lane);
}

juce::String RiffmillNativePanel::laneEditItemId (int lane)
{
    return riffmill::laneEditItemIdOf (lane);
}

void RiffmillNativePanel::buildLanePatternIds (juce::StringArray& ids, int lane)
{
    ids = riffmill::lanePatternIdList (lane);
}

juce::String RiffmillNativePanel::lanePatternItemText (const juce::String& id)
{
    return riffmill::lanePatternText (id);
}

bool RiffmillNativePanel::isLaneEditItemId (const juce::String& id)
{
    return riffmill::isLaneEditItem (id);
}

//==============================================================================
void RiffmillNativePanel::refreshLanePatterns (int lane)
{
    auto* box = lanePatternBoxes[lane];

    if (box == nullptr || !juce::isPositiveAndBelow (lane, BandRig::numLanes))
        return;

    auto& ids = lanePatternIds[lane];
    buildLanePatternIds (ids, lane);
    box->clear (juce::dontSendNotification);

    // Box ids start at 1 because a JUCE ComboBox keeps 0 for no selection: the pattern at list
    // position 4 has id 5.
    for (int i = 0; i < ids.size(); ++i)
        box->addItem (lanePatternItemText (ids[i]), i + 1);

    selectLanePattern (lane);
}

void RiffmillNativePanel::selectLanePattern (int lane)
{
    // A pattern missing from the list gives indexOf -1, which is raised to 0 and so selects the
    // first entry, id 1.
    if (auto* box = lanePatternBoxes[lane]; box != nullptr && juce::isPositiveAndBelow (lane, BandRig::numLanes))
        box->setSelectedId (juce::jmax (0, lanePatternIds[lane].indexOf (lanePatternRef (lane))) + 1,
                            juce::dontSendNotification);
}

void RiffmillNativePanel::refreshAutoLaneLabels()
{
    // Works on a copy with its sections removed, so the parts shown come from the song's overall
    // style and the real song keeps its sections.
    auto styleSong = state.song;
    styleSong.sections.clear();
    juce::String voicing;
    double swing = -1.0;
    const auto parts = riffmill::currentStyleParts (styleSong, voicing, swing);
    // The order must match the lane numbers: 0 is pad, 1 bass, 2 piano, 3 guitar, 4 melody and 5
    // drums.
    const juce::String* played[] = {&parts.pad, &parts.bass, &parts.piano, &parts.guitar, &parts.melody, &parts.drums};

    for (int lane = 0; lane < juce::jmin (lanePatternBoxes.size(), (int)std::size (played)); ++lane)
    {
        // A lane with a pattern of its own keeps the text of its selected entry.
        if (lanePatternRef (lane).isNotEmpty())
            continue;

        const auto& style = *played[lane];
        // A style that names no part for the lane, or names "off", shows the plain text of the
        // empty id. Otherwise the part's text follows "Auto" and an arrow.
        const auto text = style.isEmpty() || style == "off"
                              ? lanePatternItemText ({})
                              : juce::String::fromUTF8 ("Auto \xe2\x86\x92 ") + lanePatternItemText (style);
        lanePatternBoxes[lane]->setText (text, juce::dontSendNotification);
    }
}

bool RiffmillNativePanel::isLaneSilent (int lane)
{
    return riffmill::isLaneSilent (state.song, lane);
}

void RiffmillNativePanel::refreshLaneMuteLook (int lane)
{
    // The look follows isLaneSilent rather than the muted flag alone, so the label and the button
    // agree on whether the lane is heard.
    const auto silent = isLaneSilent (lane);

    if (auto* label = laneLabels[lane])
        label->setColour (juce::Label::textColourId, silent ? silentLane : zell::palette::secondaryText);

    if (auto* mute = muteButtons[lane])
        mute->setToggleState (silent, juce::dontSendNotification);
}

void RiffmillNativePanel::setLaneMuted (int lane, bool muted)
{
    const auto restored = riffmill::setLaneMuted (state.song, songState, lane, muted);

    // A restored pattern has to appear in the box again. If the lane is on automatic, reselecting
    // replaces its "Auto" text, so the labels are written afterwards.
    if (restored)
    {
        selectLanePattern (lane);

        if (lanePatternRef (lane).isEmpty())
            refreshAutoLaneLabels();
    }

    zell::callSlot (onLaneMute, laneChannel (lane), muted);

    refreshLaneMuteLook (lane);
    rePreviewIfPlaying();

    // The mute itself has already gone out through onLaneMute. The live song needs sending only
    // when the pattern changed as well.
    if (restored)
        zell::callSlot (onLiveSongChanged);
}

void RiffmillNativePanel::chooseLanePattern (int lane)
{
    auto* box = lanePatternBoxes[lane];

    if (box == nullptr || !juce::isPositiveAndBelow (lane, BandRig::numLanes))
        return;

    const auto& ids = lanePatternIds[lane];
    const auto item = box->getSelectedId();
    // Id 1 is the automatic entry, and 0 is what the box reports while it shows free text such as
    // the "Auto" label. Both give an empty pattern id, and item 5 gives ids[4].
    const auto id = item > 1 ? ids[item - 1] : juce::String();

    if (isLaneEditItemId (id))
    {
        // The edit entry is a command and not a pattern, so the box goes back to the lane's real
        // pattern before the editor opens. The song is left unchanged.
        selectLanePattern (lane);

        if (lanePatternRef (lane).isEmpty())
            refreshAutoLaneLabels();

        openLaneEditor (id);
        return;
    }

    // Choosing a pattern can lift the lane's mute. The band is then told straight away on the
    // lane's channel.
    if (riffmill::chooseLanePattern (state.song, songState, lane, id))
        zell::callSlot (onLaneMute, laneChannel (lane), false);

    if (id.isEmpty())
        refreshAutoLaneLabels();

    refreshLaneMuteLook (lane);
    refreshPlayingBand();
}

//==============================================================================
juce::PopupMenu RiffmillNativePanel::buildInstrumentMenu (int lane)
{
    if (!juce::isPositiveAndBelow (lane, instrumentButtons.size()))
        return {};

    const auto& sound = libraryState.bandRig.lanes[lane];
    const auto inVstUse = sound.kind == vstKind;
    const auto program = laneProgramRef (lane);
    juce::PopupMenu generalMidi;
    // Item ids start at 1, so program 0 is item 1. While a VST is in use, -1 is passed in place of
    // a current program.
    riffmill::addGeneralMidiPrograms (generalMidi, 1, inVstUse ? -1 : program);

    juce::PopupMenu menu;
    menu.addSubMenu ("General MIDI", generalMidi);
    menu.addSeparator();

    // Entries that rely on a callback are offered only when that callback is set.
    if (onChooseLaneVst)
        menu.addItem (chooseVstItem, inVstUse ? "VST instrument: " + sound.pluginName + "  (change)"
                                              : juce::String ("VST instrument..."));

    if (inVstUse && onShowLaneVst)
        menu.addItem (vstPatchItem, "Choose " + sound.pluginName + " patch...");

    if (inVstUse)
        menu.addItem (backToGmItem, "Back to General MIDI");

    if (onEditLaneEffects)
        menu.addItem (effectsItem, sound.fx.isEmpty() ? juce::String ("Effects...")
                                                      : "Effects (" + juce::String (sound.fx.size()) + ")...");

    menu.addSeparator();
    // A disabled line of information. Its id is negative, which applyInstrumentChoice ignores as
    // well.
    menu.addItem (-1, "VST / FX apply when you Send to Zellbox", false);
    return menu;
}

void RiffmillNativePanel::showInstrumentMenu (int lane, juce::Component* target)
{
    if (!juce::isPositiveAndBelow (lane, instrumentButtons.size()))
        return;

    auto* at = target != nullptr ? target : instrumentButtons[lane];
    // The menu returns at once and answers later, when the panel may be gone, hence the
    // SafePointer. Dismissing the menu gives 0, which applyInstrumentChoice ignores.
    buildInstrumentMenu (lane).showMenuAsync (
        juce::PopupMenu::Options().withTargetComponent (at),
        [safe = juce::Component::SafePointer<RiffmillNativePanel> (this), lane] (int chosen)
        {
            if (safe != nullptr)
                safe->applyInstrumentChoice (lane, chosen);
        });
}

void RiffmillNativePanel::applyInstrumentChoice (int lane, int itemId)
{
    if (itemId <= 0 || !juce::isPositiveAndBelow (lane, instrumentButtons.size()))
        return;

    // The first three cases hand the work to a callback and return, so nothing is stored or saved
    // here for them.
    switch (itemId)
    {
    case chooseVstItem:
        zell::callSlot (onChooseLaneVst, lane);
        return;
    case vstPatchItem:
        zell::callSlot (onShowLaneVst, lane);
        return;
    case effectsItem:
        zell::callSlot (onEditLaneEffects, lane);
        return;
    case backToGmItem:
        riffmill::backToGeneralMidi (libraryState.bandRig.lanes[lane]);
        refreshInstrumentButton (lane);
        saveBandRig();
        rePreviewIfPlaying();
        return;
    default:
        break;
    }

    // What remains must be a program, from item 1 for program 0 to item 128 for program 127.
    if (itemId > 128)
        return;

    // Both the song and the rig are passed in to be changed, so the rig is saved and the live song
    // is sent as well.
    riffmill::chooseGeneralMidiProgram (state.song, libraryState.bandRig, lane, itemId - 1);
    refreshInstrumentButton (lane);
    saveBandRig();
    rePreviewIfPlaying();

    zell::callSlot (onLiveSongChanged);
}
