/*
 * Runs two song helpers that open in windows of their own: the song starter, which replaces the
 * whole song, and the melody maker, which writes or clears melodies in the sections. The starter
 * dialog hands over its spec, the session asks about the scratch sketch, and only then is the new
 * song built and shown. The melody window works through callbacks into the panel; its edits run on
 * a copy of the song, and the resulting sections are copied back into the rows. Each way, the song
 * as it was goes into the undo history first.
 */
#include "app/Palette.h"
#include "app/WindowFunctions.h"
#include "platform/CallSlot.h"
#include "riffmill/engine/Progressions.h"
#include "riffmill/model/SongJson.h"
#include "riffmill/ui/MelodyMakerWindow.h"
#include "riffmill/ui/MelodyMakerRules.h"
#include "riffmill/ui/RiffmillNativePanel.h"
#include "riffmill/ui/SectionRow.h"
#include "riffmill/ui/SongStarterPanel.h"

namespace
{
constexpr int starterNoticeMs = 6000;
} // namespace

//==============================================================================
void RiffmillNativePanel::cmdSongStarter()
{
    // Only one starter is open at a time; asking again brings the open one forward with its
    // choices intact.
    if (auto* open = starterDialog.getComponent())
    {
        open->toFront (true);
        return;
    }

    auto starter = std::make_unique<zell::SongStarterPanel> (state.song.key, state.song.mode);
    // Read while the starter is still held here, since release() below hands it to the dialog. The
    // size is needed again once the dialog exists.
    const auto size = starter->getBounds();
    const juce::Component::SafePointer<RiffmillNativePanel> safe (this);

    starter->onBuild = [safe] (const riffmill::StarterSpec& spec)
    {
        if (auto* panel = safe.getComponent())
        {
            // This only queues the deletion, so the starter and this callback still exist when
            // applyStarterSong is called next.
            panel->closeStarterWindow();
            panel->applyStarterSong (spec);
        }
    };
    starter->onCancel = [safe]
    {
        if (auto* panel = safe.getComponent())
            panel->closeStarterWindow();
    };

    juce::DialogWindow::LaunchOptions options;
    options.content.setOwned (starter.release());
    options.dialogTitle = "Song starter";
    options.dialogBackgroundColour = zell::palette::panel;
    options.componentToCentreAround = this;
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = true;
    options.resizable = false;
    auto* dialog = options.create();

    // The dialog sized itself for a title bar of its own before it took the native one: the starter gets its size
    // back before the window shows.
    dialog->setContentComponentSize (size.getWidth(), size.getHeight());
    dialog->centreAroundComponent (this, dialog->getWidth(), dialog->getHeight());
    // The last argument makes the dialog delete itself when dismissed. starterDialog then reads as
    // null, and the next call builds a new starter.
    dialog->enterModalState (true, nullptr, true);
    starterDialog = dialog;
}

void RiffmillNativePanel::closeStarterWindow()
{
    // Never deleted inside the click that asked for it.
    if (auto* open = starterDialog.getComponent())
        juce::MessageManager::callAsync ([dialog = juce::Component::SafePointer<juce::Component> (open)]
                                         { delete dialog.getComponent(); });

    // Cleared at once, without waiting for the queued deletion, so a new starter can be opened
    // meanwhile. The queued call has its own safe pointer, and deleting null does nothing if the
    // dialog went first.
    starterDialog = nullptr;
}

void RiffmillNativePanel::applyStarterSong (const riffmill::StarterSpec& spec)
{
    const juce::Component::SafePointer<RiffmillNativePanel> safe (this);

    // The spec is copied into the continuation, because the reference belongs to the starter's
    // callback and the answer may come after that has ended.
    session.maybeKeepScratchThen (
        [safe, spec]
        {
            if (auto* panel = safe.getComponent())
                panel->putStarterSong (spec);
        },
        riffmill::SketchSession::songStarterMessage);
}

void RiffmillNativePanel::putStarterSong (const riffmill::StarterSpec& spec)
{
    // Kept because startNewSketch clears the name in state. The closing notice uses it to tell
    // whether a scratch song was replaced or a named sketch left as it was.
    const auto name = state.sketchName;

    // Taken before a named sketch gives way to a fresh one, whose history starts empty: Undo still brings this song
    // back (as the scratch sketch; the named file stays as it is).
    auto shownBefore = riffmill::songToVar (currentSong());

    if (name.isNotEmpty())
    {
        session.startNewSketch();

        // The named sketch could not be written, so it stays shown (the session said why).
        if (state.sketchName.isNotEmpty())
            return;
    }

    zell::callSlot (onStopAllPlayback);
    // Pushed only after the early return above, so a sketch that stays shown gains no undo step,
    // and after the new sketch has started, so the step lands in the history that Undo will use.
    pushUndoState (std::move (shownBefore));
    noteSketchEdited();

    auto song = riffmill::buildStarterSong (spec);
    song.player = 1;
    state.song = std::move (song);
    state.keyChosen = true;
    state.songKeyKnown = true;

    rebuildFromSong();
    refreshVariations();
    applyStyleSound();
    refreshAutoLaneLabels();
    session.updateWindowTitle();
    rePreviewIfPlaying();
    zell::callSlot (onLiveSongChanged);
    zell::callSlot (onSketchJoinsProject);

    const auto message = "Song starter: " + juce::String (state.song.sections.size()) +
                         " sections ready - press Play. " +
                         (name.isEmpty() ? juce::String ("Undo brings back the song that was here.")
                                         : name + " is still in your sketches, as it was.");
    sketchHooks.showNotice (message, starterNoticeMs);
}

//==============================================================================
void RiffmillNativePanel::openMelodyMaker()
{
    // The window is built and wired once and then reused until it is closed; later calls skip to
    // the sync below.
    if (melodyMakerWindow == nullptr)
    {
        melodyMakerWindow = std::make_unique<MelodyMakerWindow>();

        // Ownership between windows needs a native window on both sides, which the panel's top
        // component has only while it is on the desktop.
        if (auto* top = getTopLevelComponent(); top != nullptr && top->isOnDesktop())
            zell::setOwnerWindow (*melodyMakerWindow, *top);

        auto& maker = melodyMakerWindow->getPanel();
        // These callbacks can hold a plain this because the panel owns the window they are stored
        // in.
        maker.sectionNames = [this] { return sectionRowNames(); };
        maker.currentSection = [this] { return currentPartRow != nullptr ? sectionRows.indexOf (currentPartRow) : -1; };
        maker.getOptions = [this] {
            return riffmill::MelodyOptions{state.song.melStyle, state.song.melBusy, state.song.melRange};
        };
        // The options go straight into the song without an undo step, unlike writing or clearing a
        // melody.
        maker.setOptions = [this] (riffmill::MelodyOptions options)
        {
            state.song.melStyle = options.style;
            state.song.melBusy = options.busy;
            state.song.melRange = options.range;
            rePreviewIfPlaying();
        };
        maker.takeOf = [this] (int index) { return riffmill::melodyTakeOf (songAsShown(), index); };
        maker.hasMelody = [this] (int index) { return riffmill::melodyWritten (songAsShown(), index); };
        maker.writeMelody = [this] (int index, int take) { writeMelody (index, take); };
        maker.clearMelody = [this] (int index) { clearMelody (index); };
        maker.infoText = [this] { return melodyInfoText(); };

        melodyMakerWindow->onClose = [this]
        {
            // onClose is called from the window and stored in it, so destroying the window here
            // would destroy the running callback. The reset is posted instead, and the safe
            // pointer covers a panel that goes first.
            juce::MessageManager::callAsync (
                [safe = juce::Component::SafePointer<RiffmillNativePanel> (this)]
                {
                    if (safe != nullptr)
                        safe->melodyMakerWindow.reset();
                });
        };
    }

    auto& maker = melodyMakerWindow->getPanel();
    maker.sync();

    auto& writeFor = maker.getWriteForBox();
    const auto current = currentPartRow != nullptr ? sectionRows.indexOf (currentPartRow) : -1;
    // Item 1 stands for no current part, and row 0 is item 2. The cap keeps the id within the box:
    // with 4 items, row index 3 gives 4 and not 5.
    writeFor.setSelectedId (current < 0 ? 1 : juce::jmin (current + 2, writeFor.getNumItems()),
                            juce::dontSendNotification);
    // The selection above sends no notification, so the take label has to be updated by hand.
    maker.updateTakeLabel();
    melodyMakerWindow->toFront (true);
}

void RiffmillNativePanel::writeMelody (int sectionIndex, int take)
{
    if (sectionRows.isEmpty())
        return;

    recordUndoStep();
    auto song = currentSong();
    riffmill::writeMelodyTake (song, sectionIndex, take);

    // The melody was written into a copy, so the take number and the sections are carried back one
    // by one; other changes to the copy would be lost.
    state.song.melTake = song.melTake;

    // Matched by position: this relies on the copy still having one section for each row, in row
    // order.
    for (int i = 0; i < sectionRows.size(); ++i)
        sectionRows[i]->section = song.sections[i];

    rePreviewIfPlaying();
}

void RiffmillNativePanel::clearMelody (int sectionIndex)
{
    // Leaves before the undo step when there is no melody to clear, so Undo gains no empty step.
    if (!riffmill::melodyWritten (songAsShown(), sectionIndex))
        return;

    recordUndoStep();
    auto song = currentSong();
    riffmill::clearMelodyAt (song, sectionIndex);

    // Only the sections come back here; melTake keeps its value, unlike in writeMelody.
    for (int i = 0; i < sectionRows.size(); ++i)
        sectionRows[i]->section = song.sections[i];

    rePreviewIfPlaying();
}

juce::String RiffmillNativePanel::melodyInfoText() const
{
    return riffmill::melodyInfoText (songAsShown());
}

void RiffmillNativePanel::syncMelodyMaker()
{
    // While the rows are being rebuilt they do not show the song yet; the rebuild syncs once they do.
    if (melodyMakerWindow == nullptr || (sectionRows.isEmpty() && !state.song.sections.isEmpty()))
        return;

    // A song without sections also gets here, since having no rows is then the right picture of
    // it.
    melodyMakerWindow->getPanel().sync();
}
