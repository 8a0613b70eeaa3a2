/*
 * Shares the user's styles and patterns as files, in both directions. wireExchangeDialogs fills
 * the prompt slots, which open a file chooser and pass its result to one of the exportChosen or
 * importChosen methods. An export settles the extension, asks again if that led to another
 * existing file, writes, and then shows the result; an import reloads the user libraries once the
 * file is accepted. The choosers and questions answer later, so their callbacks hold a SafePointer
 * to the panel, and the choosers are kept in members while they are open.
 */
#include "riffmill/ui/RiffmillNativePanel.h"

#include "app/Settings.h"
#include "platform/CallSlot.h"
#include "riffmill/patterns/ExchangeFiles.h"
#include "riffmill/ui/PatternPickComponent.h"
#include "riffmill/ui/StyleDialogRules.h"

namespace
{
constexpr auto exportStyleTitle = "Export a Style";
constexpr auto exportPatternsTitle = "Export patterns";

const juce::String noStyleYet =
    "A Style is a whole band sound - the patterns for every lane plus the feel - that you saved with Patterns > "
    "Save current sound as Style. You haven't saved one yet.\n\nTo share a drum, bass, guitar, piano or melody "
    "pattern on its own, use Patterns > Export patterns (drums, bass, guitar, piano...) to share.";

const juce::String shownInFolder =
    "\n\nA folder window shows it - attach that file to an email or post it on the forum.";

/** Whether an export wrote its file: a count at or above the least that counts, and the file there. */
bool exported (int count, int least, const juce::File& target)
{
    // A style export passes 0 as the least, since a style may use none of the user's own patterns,
    // while a pattern export passes 1. A count of 0 with the file in place is therefore a success
    // for the first and a failure for the second; a negative count fails both.
    return count >= least && target.getFullPathName().isNotEmpty() && target.existsAsFile();
}

// An empty reason is replaced by a general one, so the message has no gap before the path.
juce::String failureText (const juce::String& what, const juce::String& reason, const juce::File& target)
{
    return "Couldn't export " + what + ":\n\n" + (reason.isNotEmpty() ? reason : "the file wasn't written.") + "\n\n(" +
           target.getFullPathName() + ")";
}

// The chooser's overwrite warning covers the name it returns. A name changed afterwards by the
// extension is checked in the exportChosen methods.
constexpr int saveFlags = juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles |
                          juce::FileBrowserComponent::warnAboutOverwriting;
constexpr int openFlags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles;
} // namespace

// The exports also call askReplaceFile and showWarningAlert, which wireExports fills, so both
// wiring methods have to run.
void RiffmillNativePanel::wireExchangeDialogs()
{
    revealExportedFile = [] (const juce::File& file) { file.revealToUser(); };

    promptExportStyle = [this]
    {
        // Checked before the question opens, since an empty list would give nothing to pick.
        if (libraryState.user.styles.isEmpty())
        {
            zell::callSlot (showInfoAlert, exportStyleTitle, noStyleYet);
            return;
        }

        askWhichUserStyle (
            exportStyleTitle,
            "Save one of your styles as a file to share - on the forum, by email, or with your other computer. It "
            "carries the style and every pattern of yours it uses.",
            "Export...",
            [this] (int index)
            {
                const auto& styles = libraryState.user.styles;

                // The answer arrives later, so the index is checked against the list as it is now.
                // With three styles, 0 to 2 pass, while -1 or 3 ends here.
                if (!juce::isPositiveAndBelow (index, styles.size()))
                    return;

                // Copies, not references, because the style list may change while the chooser is
                // open.
                const auto genre = styles[index].genre, variation = styles[index].variation;
                // launchAsync returns at once, and destroying a FileChooser dismisses its dialog,
                // so a member has to hold it rather than a local.
                exportChooser = std::make_unique<juce::FileChooser> (
                    "Export the style",
                    zell::settings::lastBrowseFolder().getChildFile (riffmill::styleFileNameFor (genre, variation)),
                    "*.rmstyle");
                exportChooser->launchAsync (saveFlags,
                                            [safe = juce::Component::SafePointer<RiffmillNativePanel> (this), genre,
                                             variation] (const juce::FileChooser& chooser)
                                            {
                                                // A cancelled chooser returns an empty File, which
                                                // ends the export without a message.
                                                if (safe != nullptr && chooser.getResult() != juce::File())
                                                    safe->exportChosenStyle (genre, variation, chooser.getResult());
                                            });
            });
    };

    promptImportStyle = [this]
    { chooseFileToImport ("Import a style", "*.rmstyle", &RiffmillNativePanel::importChosenStyle); };

    promptExportPatterns = [this]
    {
        auto items = riffmill::gatherPatternPickItems (libraryFolder.getFolder());

        if (items.empty())
        {
            zell::callSlot (showInfoAlert, exportPatternsTitle,
                            "You haven't saved any patterns of your own yet - make one in a pattern editor (the "
                            "Patterns menu) and Save it.");
            return;
        }

        auto picker = std::make_unique<PatternPickComponent> (std::move (items));
        picker->onExport = [safe = juce::Component::SafePointer<RiffmillNativePanel> (this)] (
                               std::vector<riffmill::PatternPickItem> ticked)
        {
            // The picker sits in a window of its own, so the panel may be gone by the time Export
            // is pressed. An export with nothing ticked is ignored.
            if (safe == nullptr || ticked.empty())
                return;

            const auto start = zell::settings::lastBrowseFolder().getChildFile (riffmill::patternFileNameFor (ticked));
            safe->exportChooser = std::make_unique<juce::FileChooser> ("Export patterns", start, "*.rmpatterns");
            // The ticked items are captured by copy, because the parameter ends with this callback
            // while the chooser is still open.
            safe->exportChooser->launchAsync (saveFlags,
                                              [safe, ticked] (const juce::FileChooser& chooser)
                                              {
                                                  if (safe != nullptr && chooser.getResult() != juce::File())
                                                      safe->exportChosenPatterns (ticked, chooser.getResult());
                                              });
        };

        // The bounds are read before release() hands the picker over, after which this pointer is
        // null.
        const auto size = picker->getBounds();
        juce::DialogWindow::LaunchOptions options;
        // From here the dialog owns the picker and deletes it.
        options.content.setOwned (picker.release());
        options.dialogTitle = "Export patterns to share";
        options.dialogBackgroundColour = juce::Colour (0xff15171c);
        options.componentToCentreAround = this;
        options.escapeKeyTriggersCloseButton = true;
        options.useNativeTitleBar = true;
        options.resizable = true;
        options.useBottomRightCornerResizer = false;

        // The window is sized for the framework's own border before it takes the native one; the picker keeps its
        // own size.
        if (auto* window = options.launchAsync())
        {
            window->setContentComponentSize (size.getWidth(), size.getHeight());
            // Centring follows the resize because it uses the window's final width and height.
            window->centreAroundComponent (this, window->getWidth(), window->getHeight());
        }
    };

    promptImportPatterns = [this]
    { chooseFileToImport ("Import patterns", "*.rmpatterns;*.rmstyle", &RiffmillNativePanel::importChosenPatterns); };
}

// Both imports share this method; the member pointer says which one receives the chosen file.
void RiffmillNativePanel::chooseFileToImport (const juce::String& title, const juce::String& patterns,
                                              void (RiffmillNativePanel::*importChosen) (const juce::File&))
{
    importChooser = std::make_unique<juce::FileChooser> (title, zell::settings::lastBrowseFolder(), patterns);
    importChooser->launchAsync (openFlags,
                                [safe = juce::Component::SafePointer<RiffmillNativePanel> (this),
                                 importChosen] (const juce::FileChooser& chooser)
                                {
                                    // Unlike the exports, this passes on a cancelled, empty result
                                    // as well. The importChosen methods drop it with their
                                    // existsAsFile test.
                                    if (auto* panel = safe.getComponent())
                                        (panel->*importChosen) (chooser.getResult());
                                });
}

// Returns the number of the user's patterns that went along, which exportChosenStyle tests and
// shows. The riffmill:: prefix selects the free function of the same name.
int RiffmillNativePanel::exportStyleFile (const juce::String& genre, const juce::String& variation,
                                          const juce::File& file, juce::String& reason)
{
    return riffmill::exportStyleFile (libraryFolder.getFolder(), genre, variation, file, reason);
}

bool RiffmillNativePanel::importStyleFile (const juce::File& file, juce::String& message)
{
    const auto accepted = riffmill::importStyleFile (libraryFolder, file, message);

    // The libraries in memory are reloaded only after an accepted import; a refused file leaves
    // them as they were.
    if (accepted)
        reloadUserLibraries();

    return accepted;
}

// May run twice for one export. The first pass asks about replacing and returns; a yes calls it
// again with the same chosen file and replaceConfirmed set, so the same target is worked out and
// the question is skipped.
void RiffmillNativePanel::exportChosenStyle (const juce::String& genre, const juce::String& variation,
                                             const juce::File& chosen, bool replaceConfirmed)
{
    const auto target = riffmill::withExchangeExtension (chosen, riffmill::styleFileExtension);
    // Remembered before the question, so the folder is kept even if the user declines to replace
    // the file.
    zell::settings::rememberBrowseFolder (target);

    if (target != chosen && target.exists() && !replaceConfirmed)
    {
        // The chooser warned about the name chosen, not about the one the extension made of it.
        zell::callSlot (askReplaceFile, target,
                        [safe = juce::Component::SafePointer<RiffmillNativePanel> (this), genre, variation, chosen]
                        {
                            if (safe != nullptr)
                                safe->exportChosenStyle (genre, variation, chosen, true);
                        });
        return;
    }

    juce::String reason;
    const auto count = exportStyleFile (genre, variation, target, reason);
    const auto name = genre + " / " + variation;

    if (!exported (count, 0, target))
    {
        statusLabel.setText ("Couldn't export the style.", juce::dontSendNotification);
        zell::callSlot (showWarningAlert, exportStyleTitle, failureText (name, reason, target));
        return;
    }

    statusLabel.setText ("Exported " + name + " to " + target.getFileName(), juce::dontSendNotification);
    zell::callSlot (revealExportedFile, target);
    zell::callSlot (showInfoAlert, exportStyleTitle,
                    "Saved " + name + " with " + juce::String (count) + " of your patterns to:\n\n" +
                        target.getFullPathName() + shownInFolder);
}

void RiffmillNativePanel::importChosenStyle (const juce::File& chosen)
{
    // Covers a cancelled chooser as well as a name with no file behind it.
    if (!chosen.existsAsFile())
        return;

    zell::settings::rememberBrowseFolder (chosen);
    juce::String message;
    // The result is not needed here: importStyleFile has already reloaded the libraries if it
    // accepted the file, and the message is shown either way.
    importStyleFile (chosen, message);
    statusLabel.setText (message, juce::dontSendNotification);
    zell::callSlot (showInfoAlert, "Import a Style", message);
}

// Asks and calls itself again in the same way as exportChosenStyle. The question's callback keeps
// its own copy of the ticked items, since the caller's vector may be gone when the answer comes.
void RiffmillNativePanel::exportChosenPatterns (const std::vector<riffmill::PatternPickItem>& ticked,
                                                const juce::File& chosen, bool replaceConfirmed)
{
    const auto target = riffmill::withExchangeExtension (chosen, riffmill::patternFileExtension);
    zell::settings::rememberBrowseFolder (target);

    if (target != chosen && target.exists() && !replaceConfirmed)
    {
        zell::callSlot (askReplaceFile, target,
                        [safe = juce::Component::SafePointer<RiffmillNativePanel> (this), ticked, chosen]
                        {
                            if (safe != nullptr)
                                safe->exportChosenPatterns (ticked, chosen, true);
                        });
        return;
    }

    juce::String reason;
    const auto count = riffmill::exportPatternFile (libraryFolder.getFolder(), ticked, target, reason);

    // At least one pattern must have been written, so an empty file does not count as an export.
    if (!exported (count, 1, target))
    {
        zell::callSlot (showWarningAlert, exportPatternsTitle, failureText ("the patterns", reason, target));
        return;
    }

    zell::callSlot (revealExportedFile, target);
    zell::callSlot (showInfoAlert, exportPatternsTitle,
                    "Saved " + juce::String (count) + (count == 1 ? " pattern" : " patterns") + " to:\n\n" +
                        target.getFullPathName() + shownInFolder);
}

void RiffmillNativePanel::importChosenPatterns (const juce::File& chosen)
{
    if (!chosen.existsAsFile())
        return;

    zell::settings::rememberBrowseFolder (chosen);
    juce::String message;

    if (riffmill::importPatternFile (libraryFolder, chosen, message))
        reloadUserLibraries();

    // The label gets the first line and the alert gets the whole message. A message without a line
    // break appears in full in both.
    statusLabel.setText (message.upToFirstOccurrenceOf ("\n", false, false), juce::dontSendNotification);
    zell::callSlot (showInfoAlert, "Import patterns", message);
}
