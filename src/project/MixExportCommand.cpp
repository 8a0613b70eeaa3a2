/*
 * Leads a mix export from the option menu to the final report. The menu's answer either changes an
 * option and brings the menu back, or opens a file chooser whose answer leads to the render, with
 * a question in between when the final name needs one. The render step stops the transport, makes
 * a plan, shows a refusal or the missing plugins, then runs the task and reports. The menu, the
 * chooser and the questions answer later, so their callbacks hold a weak pointer to the alive flag
 * and test it before they touch the command. The edit is asked for anew at these stages instead of
 * being kept.
 */
#include "project/MixExportCommand.h"

#include "app/ReplaceFileQuestion.h"
#include "app/Settings.h"
#include "engine/model/Edit.h"
#include "engine/playback/TransportControl.h"
#include "platform/CallSlot.h"
#include "project/ExportRenderTask.h"

MixExportCommand::MixExportCommand (Hooks hooksToUse)
    : hooks (std::move (hooksToUse))
{
    // The choice is read through this pointer without a null test from here on, so it has to exist
    // once the constructor is done.
    if (hooks.renderRangeChoice == nullptr)
        hooks.renderRangeChoice = std::make_shared<int> (zell::renderWholeSong);
}

MixExportCommand::~MixExportCommand()
{
    *alive = false;
}

void MixExportCommand::showMenu()
{
    auto* edit = hooks.getEdit();

    if (edit == nullptr)
        return;

    zell::ExportMixMenuState state;
    state.sampleRate = zell::exportSampleRateSetting();
    state.bitDepth = zell::exportBitDepthSetting();
    state.normalise = normaliseMixExport;
    state.rangeChoice = *hooks.renderRangeChoice;
    state.edit = edit;
    state.selection = zell::askSlot (hooks.getSelection, std::optional<engine::TimeRange>());

    // The menu answers after this method has returned, when the command may be gone. A weak
    // pointer lets the callback find that out without keeping the flag alive itself.
    std::weak_ptr<bool> weakAlive = alive;
    auto options = juce::PopupMenu::Options();

    if (auto* target = zell::askSlot (hooks.getMenuTarget, static_cast<juce::Component*> (nullptr)))
        options = options.withTargetComponent (target);

    zell::buildExportMixMenu (state).showMenuAsync (options,
                                                    [this, weakAlive] (int result)
                                                    {
                                                        if (auto isAlive = weakAlive.lock(); isAlive && *isAlive)
                                                            handleMenuResult (result);
                                                    });
}

// Cases that change an option break and reach the call at the end, which brings the menu back. A
// dismissed menu and a chosen file format return early, so the menu stays closed.
void MixExportCommand::handleMenuResult (int result)
{
    using Kind = zell::ExportMixMenuAction::Kind;
    const auto action = zell::exportMixMenuAction (result);

    switch (action.kind)
    {
    case Kind::nothing:
        return;

    case Kind::toggleNormalise:
        normaliseMixExport = !normaliseMixExport;
        break;

    case Kind::setSampleRate:
        zell::settings::setDouble (zell::exportSampleRateKey, action.value);
        break;

    case Kind::setBitDepth:
        zell::settings::setDouble (zell::exportBitDepthKey, action.value);
        break;

    // Written through the shared pointer, so the stem export sees the new choice too.
    case Kind::setRangeChoice:
        *hooks.renderRangeChoice = action.value;
        break;

    case Kind::chooseFile:
    {
        // The callback captures the chooser because launchAsync returns at once: without that copy
        // the last pointer would go at the end of this case and take the open dialog with it.
        auto chooser =
            std::make_shared<juce::FileChooser> ("Export mix as " + action.extension.toUpperCase(),
                                                 zell::settings::lastBrowseFolder(), "*." + action.extension);
        std::weak_ptr<bool> weakAlive = alive;
        chooser->launchAsync (juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles |
                                  juce::FileBrowserComponent::warnAboutOverwriting,
                              [this, weakAlive, chooser, action] (const juce::FileChooser& fileChooser)
                              {
                                  if (auto isAlive = weakAlive.lock(); isAlive && *isAlive)
                                      exportToFile (fileChooser.getResult(), action.extension, action.kbps);
                              });
        return;
    }
    }

    zell::callSlot (hooks.showMenuAgain);
}

void MixExportCommand::exportToFile (const juce::File& chosen, const juce::String& extension, int kbps)
{
    // A cancelled chooser gives an empty file, so nothing is remembered or rendered.
    if (chosen == juce::File())
        return;

    zell::settings::rememberBrowseFolder (chosen);
    const auto destination = zell::exportDestinationFor (chosen, extension);

    if (hooks.getEdit() == nullptr)
        return;

    if (!zell::exportNeedsReplaceQuestion (chosen, destination))
        return render (destination, kbps);

    // The chooser asked about the name typed, not about this one.
    std::weak_ptr<bool> weakAlive = alive;
    zell::askToReplaceFile (destination,
                            [this, weakAlive, destination, kbps]
                            {
                                if (auto isAlive = weakAlive.lock(); isAlive && *isAlive)
                                    render (destination, kbps);
                            });
}

void MixExportCommand::render (juce::File destination, int kbps)
{
    // This can run long after the file was chosen, once the replace question is answered, so the
    // edit is looked up again.
    auto* edit = hooks.getEdit();

    if (edit == nullptr)
        return;

    auto& transport = edit->getTransport();
    transport.stop (false, false);

    zell::MixExportOptions options;
    options.sampleRate = zell::exportSampleRateSetting();
    options.bitDepth = zell::exportBitDepthSetting();
    options.kbps = kbps;
    options.range = zell::renderRangeFor (*hooks.renderRangeChoice, edit,
                                          zell::askSlot (hooks.getSelection, std::optional<engine::TimeRange>()));
    // Shared because run may be called after this method has returned. The plan holds a unique_ptr
    // and cannot be copied, while a std::function needs captures that can.
    auto plan = std::make_shared<zell::MixExportPlan> (zell::planMixExport (*edit, destination, options));

    if (plan->refusal)
        return showMessage (*plan->refusal);

    // Taken now, so a toggle made while the warning is open does not change this export.
    const auto normaliseWanted = normaliseMixExport;
    std::weak_ptr<bool> weakAlive = alive;
    auto run = [this, weakAlive, plan, normaliseWanted]
    {
        auto isAlive = weakAlive.lock();
        auto* current = hooks.getEdit();

        // Another project may have been opened while the warning was showing. The plan points at
        // the edit it was made from, so it runs only if that is still the current one.
        if (!isAlive || !*isAlive || current != plan->parameters.edit)
            return;

        // The engine renders no edit that is connected to the devices.
        current->getTransport().freePlaybackContext();
        ExportRenderTask task (plan->parameters);
        task.runThread();
        // Comes before the test for cancelling, so the edit gets its playback context back after a
        // cancelled render as well.
        current->getTransport().ensureContextAllocated();

        if (task.wasCancelled())
            return;

        showMessage (zell::finishMixExport (*plan, task.isCompleted(), normaliseWanted, task.getErrorText()).report);
    };

    // Without warnings the render starts at once; otherwise it is handed to the message as the
    // step that follows it.
    if (plan->warnings.isEmpty())
        return run();

    showMessage (
        {"Some plugins are missing", plan->warnings.joinIntoString ("\n") + "\n\nThe mix is rendered without them."},
        run);
}

void MixExportCommand::showMessage (const zell::ExportMessage& message, std::function<void()> afterwards)
{
    zell::showExportMessage ("Mix export", message, std::move (afterwards));
}
