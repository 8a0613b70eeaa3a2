/*
 * Leads the user from a track menu through a folder chooser and a format dialog to the renders and
 * a report. The steps are asynchronous, each callback starting the next, and the chosen tracks
 * travel between them as IDs rather than pointers. Callbacks test a flag that the destructor
 * clears, and the steps that need the edit ask the hook for it anew. The range choice sits behind
 * a shared pointer, so it can outlast one export.
 */
#include "project/StemExportCommand.h"

#include "app/Settings.h"
#include "engine/model/Edit.h"
#include "engine/playback/TransportControl.h"
#include "platform/CallSlot.h"
#include "project/ExportRenderTask.h"

namespace
{
/** The tracks of IDs that are still stem candidates, in the IDs' order. */
juce::Array<engine::AudioTrack*> tracksOf (const engine::Edit& edit, const juce::Array<engine::EditItemID>& ids)
{
    // Borrows the selection's resolve, so tracks deleted since they were chosen drop out and the
    // ticking order is kept.
    zell::StemSelection selection;
    selection.tracks = ids;
    return selection.resolve (zell::stemCandidates (edit));
}
} // namespace

StemExportCommand::StemExportCommand (Hooks hooksToUse)
    : hooks (std::move (hooksToUse))
{
    // Without a choice from the caller, the command makes its own, starting at the whole song. The
    // later steps dereference the pointer without a check and rely on this.
    if (hooks.renderRangeChoice == nullptr)
        hooks.renderRangeChoice = std::make_shared<int> (zell::renderWholeSong);
}

// Waiting callbacks hold weak pointers to the flag. Clearing it also covers a callback that has
// locked the flag at this moment and so keeps it from expiring.
StemExportCommand::~StemExportCommand()
{
    *alive = false;
}

void StemExportCommand::exportStems()
{
    auto* edit = hooks.getEdit();

    if (edit == nullptr)
        return;

    const auto candidates = zell::stemCandidates (*edit);

    if (candidates.isEmpty() || zell::stemSongEnd (candidates) <= 0.0)
        return showMessage (zell::nothingToRenderMessage());

    // Each export starts with all candidates ticked, whatever was ticked the last time.
    selection.selectAll (candidates);

    // With one candidate there is nothing to tick, so the menu is skipped and the range choice
    // stays as it was.
    if (candidates.size() == 1)
        return chooseFolder (selection.tracks);

    showMenu();
}

void StemExportCommand::showMenu()
{
    auto* edit = hooks.getEdit();

    if (edit == nullptr)
        return;

    // Built afresh at each showing, so ticks, track names and the range items match the current
    // state.
    auto menu = zell::buildStemsMenu (zell::stemCandidates (*edit), selection, *hooks.renderRangeChoice, edit,
                                      zell::askSlot (hooks.getSelection, std::optional<engine::TimeRange>()));
    auto options = juce::PopupMenu::Options();

    if (auto* target = zell::askSlot (hooks.getMenuTarget, static_cast<juce::Component*> (nullptr)))
        options = options.withTargetComponent (target);

    std::weak_ptr<bool> weakAlive = alive;
    menu.showMenuAsync (options,
                        [this, weakAlive] (int result)
                        {
                            if (auto isAlive = weakAlive.lock(); isAlive && *isAlive)
                                handleMenuResult (result);
                        });
}

void StemExportCommand::handleMenuResult (int result)
{
    auto* edit = hooks.getEdit();

    if (edit == nullptr)
        return;

    const auto candidates = zell::stemCandidates (*edit);
    // The answer is checked against the present number of candidates, which keeps a toggle's index
    // within the array used below.
    const auto action = zell::stemsMenuAction (result, candidates.size());
    using Kind = zell::StemsMenuAction::Kind;

    switch (action.kind)
    {
    case Kind::nothing:
        return;

    case Kind::render:
        // The IDs are passed by value, so ticks changed later do not reach an export already under
        // way.
        return chooseFolder (selection.tracks);

    case Kind::selectAll:
        selection.selectAll (candidates);
        break;

    case Kind::selectNone:
        selection.tracks.clear();
        break;

    // Written through the shared pointer, so other holders of the choice see the new value.
    case Kind::setRangeChoice:
        *hooks.renderRangeChoice = action.value;
        break;

    case Kind::toggleTrack:
        selection.toggle (*candidates[action.value]);
        break;
    }

    // A pick closes the popup, so the choices that only change state open it again. Dismissing it
    // and going on to render have returned before this point.
    showMenu();
}

void StemExportCommand::chooseFolder (juce::Array<engine::EditItemID> tracks)
{
    if (tracks.isEmpty())
        return;

    auto chooser = std::make_shared<juce::FileChooser> ("Choose a folder for the stems (you'll pick the format next)",
                                                        zell::settings::lastBrowseFolder(), juce::String());
    std::weak_ptr<bool> weakAlive = alive;
    // The callback captures the chooser to keep it alive: the launch returns at once, and the
    // local pointer ends with this method.
    chooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories,
                          [this, weakAlive, chooser, tracks] (const juce::FileChooser& folderChooser)
                          {
                              if (auto isAlive = weakAlive.lock(); isAlive && *isAlive)
                                  chooseFormatFor (folderChooser.getResult(), tracks);
                          });
}

void StemExportCommand::chooseFormatFor (const juce::File& folder, juce::Array<engine::EditItemID> tracks)
{
    // Only an existing folder goes on, and only such a folder is remembered for the next chooser.
    if (!folder.isDirectory())
        return;

    zell::settings::rememberBrowseFolder (folder);

    // Created with a bare new because the last argument of enterModalState, true, has the dialog
    // deleted when it is dismissed.
    auto* dialog = new juce::AlertWindow ("Export stems", "Choose the audio format, then click Export.",
                                          juce::MessageBoxIconType::NoIcon);
    juce::StringArray items;

    for (const auto& format : zell::stemFormats())
        items.add (format.item);

    dialog->addComboBox ("fmt", items, "Format:");
    dialog->getComboBoxComponent ("fmt")->setSelectedItemIndex (0, juce::dontSendNotification);
    // The button values are the modal results: renderStems goes on only with 1, so Cancel and
    // Escape end the export.
    dialog->addButton ("Export", 1, juce::KeyPress (juce::KeyPress::returnKey));
    dialog->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));

    std::weak_ptr<bool> weakAlive = alive;
    juce::Component::SafePointer<juce::AlertWindow> safeDialog (dialog);
    dialog->enterModalState (true,
                             juce::ModalCallbackFunction::create (
                                 [this, weakAlive, safeDialog, folder, tracks] (int result)
                                 {
                                     // The format is read from the combo box while the dialog
                                     // still exists; if it is gone, index 0, the WAV row, stands
                                     // in.
                                     const auto index =
                                         safeDialog != nullptr
                                             ? safeDialog->getComboBoxComponent ("fmt")->getSelectedItemIndex()
                                             : 0;

                                     if (auto isAlive = weakAlive.lock(); isAlive && *isAlive)
                                         renderStems (result, index, folder, tracks);
                                 }),
                             true);
}

void StemExportCommand::renderStems (int result, int formatIndex, const juce::File& folder,
                                     juce::Array<engine::EditItemID> tracks)
{
    auto* edit = hooks.getEdit();

    if (result != 1 || edit == nullptr)
        return;

    // Clamped into the table: -1, which a combo box gives with nothing selected, becomes 0, and 9
    // would become 5.
    const auto& format =
        zell::stemFormats()[(size_t)juce::jlimit (0, (int)zell::stemFormats().size() - 1, formatIndex)];
    zell::StemExportOptions options;
    options.extension = format.extension;
    options.kbps = format.kbps;
    options.sampleRate = zell::exportSampleRateSetting();
    options.bitDepth = zell::exportBitDepthSetting();
    options.range = zell::renderRangeFor (*hooks.renderRangeChoice, edit,
                                          zell::askSlot (hooks.getSelection, std::optional<engine::TimeRange>()));
    // The IDs become tracks only now, after all the dialogs. The plan is shared because it holds
    // unique_ptrs, and the lambda below must be copyable to fit a std::function.
    auto plan = std::make_shared<zell::StemExportPlan> (
        zell::planStemExport (*edit, tracksOf (*edit, tracks), folder, options));

    if (plan->refusal)
        return showMessage (*plan->refusal);

    std::weak_ptr<bool> weakAlive = alive;
    auto run = [this, weakAlive, plan, edit]
    {
        auto isAlive = weakAlive.lock();

        // The warning message can delay this call. The jobs point to tracks of the edit they were
        // planned for, so another edit, or none, cancels the run.
        if (!isAlive || !*isAlive || hooks.getEdit() != edit)
            return;

        // The engine renders no edit that is connected to the devices.
        edit->getTransport().stop (false, false);
        edit->getTransport().freePlaybackContext();
        int written = 0, failed = 0;

        for (const auto& job : plan->jobs)
        {
            // The jobs run one after another; a failed one is counted and the rest still render.
            ExportRenderTask task (job.parameters);
            task.runThread();
            (zell::finishStem (*plan, job, task.isCompleted()) ? written : failed) += 1;
        }

        // Gives the edit back the playback context freed above, once the last job has finished and
        // before the report shows.
        edit->getTransport().ensureContextAllocated();
        showMessage (zell::stemsReport (written, failed, plan->folder));
    };

    // With no warnings the renders start at once; otherwise they are handed to the message as its
    // follow-up.
    if (plan->warnings.isEmpty())
        return run();

    showMessage (
        {"Some plugins are missing", plan->warnings.joinIntoString ("\n") + "\n\nThe stems are rendered without them."},
        run);
}

void StemExportCommand::showMessage (const zell::ExportMessage& message, std::function<void()> afterwards)
{
    zell::showExportMessage ("Stem export", message, std::move (afterwards));
}
