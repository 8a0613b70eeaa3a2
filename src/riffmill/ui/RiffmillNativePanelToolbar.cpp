/*
 * Connects the toolbar's controls to the panel's hooks and carries out the part choice and the
 * Send command. Choosing a part sets songState.currentPart, which later decides whether Send asks
 * what to send and which part is rendered alone. A send runs from onSendClicked through
 * renderForSend to sendBed, which turns away a bed without tracks, reports the result, saves the
 * sketch and calls onSendBed. Hooks are looked up when a control is used, so they may be set after
 * the wiring.
 */
#include "app/Settings.h"
#include "platform/CallSlot.h"
#include "riffmill/engine/SongRenderer.h"
#include "riffmill/ui/RiffmillNativePanel.h"
#include "riffmill/ui/SectionRow.h"
#include "riffmill/ui/ToolbarRules.h"

void RiffmillNativePanel::wireToolbar()
{
    // While Sync Play is on, Play and Stop drive the project's transport, which the band follows.
    const auto projectPlays = [this] { return syncPlayButton.getToggleState() && onSetProjectPlaying != nullptr; };
    playButton.onClick = [this, projectPlays]
    {
        if (projectPlays())
            zell::callSlot (onSetProjectPlaying, true);
        else
            startPreview();
    };
    // The capture copies the handler the Stop button had before this assignment replaces it. That
    // handler must therefore be set before wireToolbar runs, or Stop has nothing to call while
    // Sync Play is off.
    stopButton.onClick = [this, projectPlays, stopBandPreview = stopButton.onClick]
    {
        if (projectPlays())
            zell::callSlot (onSetProjectPlaying, false);
        else
            zell::callSlot (stopBandPreview);
    };

    syncPlayButton.onClick = [this]
    {
        // Tested first so that no bed is made when nobody would receive it.
        if (!onSyncPlay)
            return;

        const auto on = syncPlayButton.getToggleState();
        zell::callSlot (onSyncPlay, riffmill::syncPlayBed (currentSong(), on), on);
    };

    partBox.onChange = [this] { choosePartFromBox(); };
    sendButton.onClick = [this] { onSendClicked(); };

    performButton.onClick = [this] { zell::callSlot (onOpenPerform); };
    fxButton.onClick = [this] { zell::callSlot (onOpenBandMix); };
    fillButton.onClick = [this] { zell::callSlot (onLiveFill); };

    masterSlider.onValueChange = [this]
    {
        const auto value = masterSlider.getValue();
        zell::settings::setDouble ("rmMasterGain", value);

        zell::callSlot (onMasterGain, (float)value);
    };

    // The hidden live controls, which the Perform screen sets with a notification.
    const auto wireToggle = [] (juce::TextButton& button, std::function<void (bool)>& hook)
    { button.onClick = [&button, &hook] { zell::callSlot (hook, button.getToggleState()); }; };
    // Each handler keeps references to its button and hook, which is sound because both are
    // members of this panel. A hook passed by value would be frozen in the state it has now.
    wireToggle (liveChordsButton, onLiveChords);
    wireToggle (singleFingerButton, onSingleFinger);
    wireToggle (momentaryButton, onMomentaryChords);
    wireToggle (freeRunButton, onFreeRun);
    wireToggle (onBarButton, onChordOnBar);

    const auto wireBox = [] (juce::ComboBox& box, std::function<void (int)>& hook, auto valueFor)
    {
        box.onChange = [&box, &hook, valueFor]
        {
            if (const auto value = valueFor (box.getSelectedId()))
                zell::callSlot (hook, *value);
        };
    };
    // The two functions turn a box's selected id into a value; an id that gives none leaves the
    // hook uncalled.
    wireBox (splitBox, onSplitPoint, riffmill::splitPointFor);
    wireBox (leadBox, onLeadVoice, riffmill::leadVoiceFor);
}

void RiffmillNativePanel::choosePartFromBox()
{
    songState.currentPart = riffmill::partForChoice (partBox.getSelectedId(), partBox.getText());

    // The names are gathered in row order, so an index found among them is also an index into
    // sectionRows.
    juce::StringArray names;

    for (auto* row : sectionRows)
        names.add (row->section.id);

    currentPartRow = sectionRows[riffmill::firstIndexNamed (names, songState.currentPart)];

    // All rows are drawn again, which covers both the row that was current and the one that is
    // now.
    for (auto* row : sectionRows)
        row->repaint();

    // A running preview is started again after the choice; a stopped one stays stopped.
    if (previewState.playing)
        startPreview();
}

//==============================================================================
void RiffmillNativePanel::onSendClicked()
{
    // An empty part name means that no single part is chosen, so there is nothing to ask and the
    // whole song goes out at once.
    if (songState.currentPart.isEmpty())
    {
        sendWholeSong();
        return;
    }

    juce::PopupMenu menu;
    const auto texts = riffmill::sendMenuTexts (songState.currentPart);

    // Ids start at 1 because a popup menu reports 0 when it is dismissed without a choice: the
    // first text gets id 1, the second id 2.
    for (int i = 0; i < texts.size(); ++i)
        menu.addItem (i + 1, texts[i]);

    // The answer arrives after this method has returned, and the panel may be gone by then; the
    // SafePointer turns null in that case.
    showToolbarMenu (menu, sendButton,
                     [safe = juce::Component::SafePointer<RiffmillNativePanel> (this)] (int id)
                     {
                         if (safe == nullptr)
                             return;

                         // Both go through sendBed, so a song without chords is never handed over.
                         switch (riffmill::sendChoiceFor (id))
                         {
                         case riffmill::SendChoice::wholeSong:
                             safe->sendWholeSong();
                             break;
                         case riffmill::SendChoice::part:
                             safe->sendBed (safe->renderForSend (true));
                             break;
                         case riffmill::SendChoice::nothing:
                             break;
                         }
                     });
}

riffmill::Bed RiffmillNativePanel::renderForSend (bool partOnly)
{
    // Runs before currentSong() is read, so that whatever the hook commits can still get into the
    // rendered song.
    zell::callSlot (commitPendingPatternBlocks);

    const auto song = currentSong();
    return partOnly ? riffmill::renderPartAlone (song, songState.currentPart) : riffmill::renderSong (song);
}

void RiffmillNativePanel::sendBed (riffmill::Bed bed)
{
    // A bed without tracks ends here: the status line says why, the sketch is not saved and
    // onSendBed is not called.
    if (bed.trackCount == 0)
    {
        statusLabel.setText ("Add some chords first.", juce::dontSendNotification);
        return;
    }

    statusLabel.setText ("Sent: " + bed.summary, juce::dontSendNotification);
    saveSketch();

    zell::callSlot (onSendBed, bed);
}

void RiffmillNativePanel::sendWholeSong()
{
    sendBed (renderForSend (false));
}
