// zellbox-song-edit IN.zellbox OUT.zellbox ACTION ARGS: runs one of the timeline's whole-song commands on a project
// without a window and writes the result to OUT. ACTION is one of
//   duplicate FIRST LAST, copy FIRST LAST DEST, move FIRST LAST DEST, delete FIRST LAST, insert BAR COUNT
// (bars 1-based, LAST the section's last bar). Prints the command's own notice and exits 0, or prints the notice
// that refused it and exits 1 with IN and OUT untouched.

#include "ToolMain.h"
#include "engine/Engine.h"
#include "engine/model/Edit.h"
#include "engine/model/EditFileOperations.h"
#include "project/ProjectFolders.h"
#include "timeline/SectionDialogRules.h"
#include "timeline/SongSections.h"

#include <juce_events/juce_events.h>

#include <cstdio>

namespace
{
/** An offline tool opens no audio device. */
struct OfflineBehaviour : public engine::EngineBehaviour
{
    bool autoInitialiseDeviceManager() override { return false; }
};

int complain (const juce::String& message)
{
    return benchsupport::complain ("zellbox-song-edit", message);
}

// The notice goes to stdout, as a successful command's does, so the exit code 1 is what tells the
// two apart.
int refuse (const juce::String& notice)
{
    std::printf ("%s\n", notice.toRawUTF8());
    return 1;
}

// Accepts bare digits alone, so "-3", "+3" and "2.5" give no value. With nine digits at most, the
// largest result, 999999999, fits an int. "0" passes here; the range is left to the checks in run.
std::optional<int> number (const juce::String& text)
{
    if (text.isEmpty() || !text.containsOnly ("0123456789") || text.length() > 9)
        return std::nullopt;

    return text.getIntValue();
}

// Settles the command line first, then loads IN, applies the command to the edit in memory and
// saves to OUT as the last step. A refused command returns before that save, which is what leaves
// OUT unwritten.
int run (const juce::File& in, const juce::File& out, const juce::StringArray& args)
{
    using zell::section::SectionAction;
    const auto action = args[0];
    std::vector<int> numbers;

    for (int i = 1; i < args.size(); ++i)
    {
        const auto n = number (args[i]);

        if (!n.has_value())
            return complain ("\"" + args[i] + "\" is not a bar number; type whole numbers from 1 up.");

        numbers.push_back (*n);
    }

    const bool twoNumbers = action == "duplicate" || action == "delete" || action == "insert";
    const bool threeNumbers = action == "copy" || action == "move";

    // An unknown action is caught before the count is compared, so there "not twoNumbers" can only
    // mean that three are needed. Past this check numbers[0] and numbers[1] exist, and numbers[2]
    // does whenever threeNumbers holds.
    if ((!twoNumbers && !threeNumbers) || numbers.size() != (twoNumbers ? 2u : 3u))
        return complain ("unknown action or wrong count of numbers; see the usage.");

    // Declared before the edit so that it is destroyed after it; the edit's options refer to this
    // engine.
    engine::Engine engine (nullptr, nullptr, std::make_unique<OfflineBehaviour>());
    juce::String error;
    auto state = engine::EditFileOperations::loadEditState (in, error);

    if (!state.isValid())
        return complain ("cannot read \"" + in.getFullPathName() + "\": " + error);

    engine::Edit::Options options{engine, state, {}};
    options.role = engine::Edit::Role::forEditing;
    // The path is worked out once, from IN, and the lambda returns its own copy at each call. It
    // stays tied to IN although the result is saved to OUT.
    options.editFileRetriever = [editFile = zell::editFileForProject (in)] { return editFile; };
    auto edit = engine::Edit::createEdit (options, &error);

    if (edit == nullptr)
        return complain ("cannot load \"" + in.getFullPathName() + "\": " + error);

    if (action == "insert")
    {
        const auto bar = numbers[0], count = numbers[1];

        if (const auto refusal = zell::section::checkInsertBarsInput (bar, count))
            return refuse (*refusal);

        edit->getUndoManager().beginNewTransaction ("Insert bars");

        if (!zell::section::insertBars (*edit, bar, count, {}))
            return refuse ("Nothing to do there: the song has no tempo at bar " + juce::String (bar) + ".");

        std::printf ("%s\n", zell::section::insertDoneMessage (bar, count, false).toRawUTF8());
    }
    else
    {
        const auto first = numbers[0], last = numbers[1];
        const bool moving = action == "move";
        // Without a DEST this is the bar right after the section: "duplicate 5 8" gives 9. The
        // check below gets first in its place for those commands.
        const auto dest = threeNumbers ? numbers[2] : last + 1;

        // The dialog's checks come first for the commands that have one; the others check their bars alike.
        if (const auto refusal = zell::section::checkSectionInput (moving, first, last, threeNumbers ? dest : first))
            return refuse (*refusal);

        // Delete is what remains for the last case, since insert took the other branch and unknown
        // actions were turned away earlier.
        const auto kind = action == "duplicate" ? SectionAction::duplicateAfter
                          : action == "copy"    ? SectionAction::copyToPlace
                          : moving              ? SectionAction::moveToPlace
                                                : SectionAction::deleteAndCloseGap;
        // LAST is inclusive on the command line, but the end passed here is the bar after it:
        // "copy 5 8 17" passes 5, 9 and 17, and the notice counts 9 - 5 = 4 bars.
        const auto result = zell::section::runSectionAction (*edit, kind, first, last + 1, dest);

        if (!result.ok)
            return refuse (zell::section::nothingToDoMessage);

        std::printf ("%s\n", zell::section::sectionDoneMessage (kind, zell::describeBarRange ({}, first, last + 1),
                                                                last + 1 - first, result.reportBar)
                                 .toRawUTF8());
    }

    if (const auto saved = engine::EditFileOperations::saveEdit (*edit, out); saved.failed())
        return complain ("cannot write \"" + out.getFullPathName() + "\": " + saved.getErrorMessage());

    return 0;
}
} // namespace

int main (int argc, char* argv[])
{
    // Five covers the program name, IN, OUT, ACTION and one number; run checks the exact count for
    // the action.
    if (argc < 5)
    {
        std::fprintf (stderr, "usage: zellbox-song-edit IN.zellbox OUT.zellbox ACTION ARGS\n"
                              "  duplicate FIRST LAST | copy FIRST LAST DEST | move FIRST LAST DEST |\n"
                              "  delete FIRST LAST | insert BAR COUNT\n"
                              "Runs the timeline's whole-song command on IN and writes the result to OUT.\n");
        return 1;
    }

    const auto cwd = juce::File::getCurrentWorkingDirectory();
    return benchsupport::runWithMessageManager (
        [&]
        {
            // Relative paths start from the current folder, while an absolute path replaces it.
            return run (cwd.getChildFile (juce::CharPointer_UTF8 (argv[1])),
                        cwd.getChildFile (juce::CharPointer_UTF8 (argv[2])),
                        benchsupport::argumentsFrom (argc, argv, 3));
        });
}
