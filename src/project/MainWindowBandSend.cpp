/*
 * Settles how a bed goes into the project, then hands it to placeBandInProject with a send mode
 * and a key choice. The path runs from the send mode, through a confirmation when adding on top
 * would conflict, to the key. A step with nothing to ask passes straight on to the next, so a send
 * can land without a single question.
 */
#include "project/MainWindow.h"

#include "engine/model/Edit.h"
#include "project/BandSendChoices.h"
#include "project/BandTracks.h"
#include "riffmill/model/Song.h"
#include "riffmill/ui/RiffmillNativePanel.h"
#include "timeline/KeyEstimate.h"

// The questions go over the Riffmill panel, the band's copy travelling in their answers; an answer that comes after
// the window has gone does nothing, and one that comes after the edit has closed goes on without the edit's questions.

void MainWindow::askHowToSendBand (riffmill::Bed bed)
{
    // Without an edit the list is empty too, so the bed goes on with mode 0 and ends as a MIDI
    // file only.
    auto* edit = projectManager.getEdit();
    const auto earlier = edit != nullptr ? zell::findBandTracks (*edit) : juce::Array<engine::AudioTrack*>();

    if (earlier.isEmpty())
    {
        sendBandToProject (std::move (bed), 0);
        return;
    }

    juce::Component::SafePointer<MainWindow> self (this);
    questions->askWithButtons (riffmillBinder->getPanel(), zell::howToSendBandQuestion (earlier),
                               [self, bed] (int answer)
                               {
                                   if (self == nullptr)
                                       return;

                                   // An answer that stands for no mode drops the send, and nothing
                                   // is placed.
                                   const auto mode = zell::sendModeForAnswer (answer);

                                   if (!mode)
                                       return;

                                   // Looked up again because the project may have changed while
                                   // the question was open; the edit and tracks found before
                                   // asking are not carried into the answer.
                                   auto* editNow = self->projectManager.getEdit();

                                   if (*mode == 2 && editNow != nullptr)
                                   {
                                       const auto conflicts =
                                           zell::findAddOnTopConflicts (*editNow, zell::findBandTracks (*editNow), bed);

                                       if (!conflicts.isEmpty())
                                       {
                                           // confirmAddOnTop carries the send on from here.
                                           // Without the return the band would land before the
                                           // user had answered.
                                           self->confirmAddOnTop (bed, conflicts);
                                           return;
                                       }
                                   }

                                   self->sendBandToProject (bed, *mode);
                               });
}

void MainWindow::confirmAddOnTop (riffmill::Bed bed, const juce::StringArray& conflicts)
{
    juce::Component::SafePointer<MainWindow> self (this);
    questions->askWithButtons (riffmillBinder->getPanel(), zell::addOnTopQuestion (conflicts),
                               [self, bed] (int answer)
                               {
                                   // Here the answer number is itself the send mode: 2 still adds
                                   // on top, 1 switches to mode 1, and any other answer drops the
                                   // send.
                                   if (self != nullptr && (answer == 1 || answer == 2))
                                       self->sendBandToProject (bed, answer);
                               });
}

void MainWindow::sendBandToProject (riffmill::Bed bed, int sendMode)
{
    auto* edit = projectManager.getEdit();
    auto* panel = riffmillBinder->getPanel();

    if (edit == nullptr || panel == nullptr)
    {
        placeBandInProject (bed, sendMode, 0);
        return;
    }

    const auto check = zell::compareSketchKeyWithSongKey (*edit, bed.key, bed.minor);
    // Mode 1 counts as the whole song, and so does mode 0 when no band tracks are there yet. Mode
    // 2 never does.
    const auto wholeSong = sendMode == 1 || (sendMode == 0 && zell::findBandTracks (*edit).isEmpty());
    const auto choice = zell::songKeyChoice (check, wholeSong, bed.oneSection);

    if (!choice.question)
    {
        placeBandInProject (bed, sendMode, choice.keyChoice);
        return;
    }

    // Whatever the answer, Escape included, the band lands: the answer only settles the key.
    juce::Component::SafePointer<MainWindow> self (this);
    questions->askWithButtons (panel, *choice.question,
                               [self, bed, sendMode] (int answer)
                               {
                                   // The answer is passed on unchanged as the key choice, so the
                                   // question's button numbers and the key choice numbers must
                                   // stay the same.
                                   if (self != nullptr)
                                       self->placeBandInProject (bed, sendMode, answer);
                               });
}
