/*
 * Answers the main window's questions about wording, settings, file copies and keys from the
 * arguments alone, keeping no state between calls. The two copy planners only look at the disk and
 * return a list; carrying out the copies and setting each one's ok flag is left to the caller. On
 * opening a project the order matters: featureCopiesForOpen lists the copies,
 * renameCopiedFeatureAudio needs their ok flags to correct the song, and
 * sketchWithFeatureAudioNames then writes the corrected names into the JSON text.
 */
#include "project/MainWindowRules.h"

#include "platform/WholeFileReader.h"
#include "project/UnusedRecordings.h"

#include "riffmill/engine/ConductorEvents.h"
#include "riffmill/model/Song.h"
#include "riffmill/model/SongJson.h"
#include "riffmill/ui/FeatureAudioFiles.h"

#include <algorithm>

namespace mainwindow
{
juce::String unsavedChangesMessage (const juce::Array<juce::File>& takesSinceSave)
{
    juce::String message ("This project has unsaved changes.\n\nSave before continuing?");

    if (!takesSinceSave.isEmpty())
        message << "\n\nIf you don't save, your recording stays on disk, outside any project: "
                << zell::describeRecordings (takesSinceSave) << ".";

    return message;
}

juce::String takesGivenUpNote (const juce::Array<juce::File>& takesSinceSave)
{
    if (takesSinceSave.isEmpty())
        return {};

    return "Not saved. Your recording stays on disk, outside any project: " +
           zell::describeRecordings (takesSinceSave) + ".";
}

juce::String titleFor (const juce::File& projectFile, bool unsaved, const juce::String& baseTitle)
{
    // A default-constructed File stands for a project that has not been saved anywhere yet.
    const auto name =
        projectFile == juce::File() ? juce::String ("Untitled") : projectFile.getFileNameWithoutExtension();
    // With unsaved changes, "Demo.zellbox" and the base title "Studio" give "*Demo  -  Studio".
    return (unsaved ? "*" : "") + name + "  -  " + baseTitle;
}

int countInBarsFor (bool clickOn, double countInBars)
{
    // NaN and infinity must be turned away before the cast below, which is undefined for them.
    if (!clickOn || !std::isfinite (countInBars))
        return 0;

    // Limiting comes before the cast so that a huge setting cannot overflow int. The fraction is
    // dropped, not rounded: 0.9 becomes 0 and gives none, 1.9 gives 1, and 50.0 is held to 3 here
    // and to 2 on the next line.
    const auto whole = (int)juce::jlimit (-1.0, 3.0, std::trunc (countInBars));
    return whole < 1 ? 0 : juce::jmin (whole, 2);
}

bool loopsWhileRecording (bool loopOn, double loopLength)
{
    // A region set to 2 s from the ruler may come back a rounding error short of it.
    return loopOn && std::isfinite (loopLength) && std::abs (loopLength) >= 2.0 - 1.0e-9;
}

bool isBareFileName (const juce::String& name)
{
    // Both separators are refused on every platform. Only the exact names "." and ".." are
    // special, so "..take.wav" passes.
    return name.isNotEmpty() && !name.containsAnyOf ("/\\") && name != "." && name != "..";
}

namespace
{
bool shouldCopy (const juce::File& source, const juce::File& target)
{
    // An existing file as the target is no obstacle here; featureCopiesForSave compares the
    // contents itself.
    return zell::platform::isRegularFile (source) && !target.isDirectory();
}
} // namespace

std::vector<zell::FileCopy> featureCopiesForOpen (const riffmill::Song& song, const juce::File& songFolder,
                                                  const juce::File& dataFolder)
{
    std::vector<zell::FileCopy> copies;
    const auto from = songFolder.getChildFile (riffmill::featureAudioFolderName);
    const auto to = dataFolder.getChildFile (riffmill::featureAudioFolderName);

    for (const auto& feature : song.features)
    {
        // This check must come before the name is joined to a folder, or a name with ".." in it
        // could lead out of that folder.
        if (!isBareFileName (feature.audio))
            continue;

        const auto source = from.getChildFile (feature.audio);

        if (!zell::platform::isRegularFile (source))
            continue;

        // A file there of the same name is never replaced: another song may use it.
        const auto target = riffmill::featureWavDestination (source, to);
        // Two feature tracks may use one recording. A single copy serves both, because
        // renameCopiedFeatureAudio matches by file name and so corrects every track that uses it.
        const auto alreadyListed = std::any_of (copies.begin(), copies.end(),
                                                [&] (const zell::FileCopy& c) { return c.source == source; });

        // When the target exists nothing is listed, and the track therefore keeps the name it has.
        if (!target.exists() && !alreadyListed)
            copies.push_back ({source, target});
    }

    return copies;
}

bool renameCopiedFeatureAudio (riffmill::Song& song, const std::vector<zell::FileCopy>& copies)
{
    bool changed = false;

    for (auto& feature : song.features)
    {
        for (const auto& copy : copies)
        {
            // A failed copy changes nothing, so the track goes on naming the recording it named
            // before.
            if (!copy.ok || copy.source.getFileName() != feature.audio)
                continue;

            // If "riff.wav" was copied in as "riff (2).wav", the track takes the new name. A copy
            // that kept its name does not count as a change.
            if (copy.destination.getFileName() != feature.audio)
            {
                feature.audio = copy.destination.getFileName();
                changed = true;
            }

            // Stopping at the first match keeps a track from being renamed twice: after becoming
            // "riff (2).wav" it could otherwise match a later copy whose source has that very
            // name.
            break;
        }
    }

    return changed;
}

juce::String sketchWithFeatureAudioNames (const juce::String& sketchJson, const riffmill::Song& song)
{
    auto sketch = riffmill::parseSongJsonText (sketchJson);
    // The pointer leads to the array inside sketch, so the names set below appear in the text
    // written at the end.
    auto* features = sketch["features"].getArray();

    if (features == nullptr)
        return sketchJson;

    // The smaller of the two counts keeps both arrays in range. Entries past the song's tracks,
    // and entries that are not JSON objects, stay as they were.
    for (int i = 0; i < juce::jmin (riffmill::Song::numFeatureTracks, features->size()); ++i)
        if (auto* track = features->getReference (i).getDynamicObject())
            track->setProperty ("audio", song.features[i].audio);

    // Up to 15 decimal places are written, so fractional values elsewhere in the sketch are not
    // cut short.
    return juce::JSON::toString (sketch, false, 15);
}

juce::String failedCopyNames (const std::vector<zell::FileCopy>& copies)
{
    juce::StringArray names;

    for (const auto& copy : copies)
        if (!copy.ok)
            names.addIfNotAlreadyThere (copy.source.getFileName());

    // A name that failed more than once is listed once.
    return names.joinIntoString (", ");
}

std::vector<zell::FileCopy> featureCopiesForSave (const riffmill::Song& song, const juce::File& songFolder)
{
    std::vector<zell::FileCopy> copies;

    for (const auto& feature : song.features)
    {
        if (!isBareFileName (feature.audio))
            continue;

        const auto source = riffmill::featureAudioFile (feature);

        if (source == juce::File())
            continue;

        // Unlike on opening, no free name is looked for: a file with other bytes in the song
        // folder becomes the target itself, so the saved song finds the newer take under the same
        // name.
        const auto target =
            songFolder.getChildFile (riffmill::featureAudioFolderName).getChildFile (source.getFileName());

        // These cheap tests come first; the comparison below may have to read both files in full.
        if (source == target || !shouldCopy (source, target))
            continue;

        // The same length is not enough: a take recorded again for as long must still reach the song folder.
        if (zell::platform::isRegularFile (target) && target.hasIdenticalContentTo (source))
            continue;

        copies.push_back ({source, target});
    }

    return copies;
}

juce::String windowStateToKeep (const juce::String& frameworkState, bool frameworkFullScreen,
                                juce::Rectangle<int> bounds, juce::Rectangle<int> userArea)
{
    // Without a known user area there is nothing to measure the window against, so the framework's
    // text is kept.
    if (!frameworkFullScreen || !frameworkState.startsWith ("fs ") || userArea.isEmpty())
        return frameworkState;

    // A maximised window loses only the window manager's frame; anything much smaller was made so by the user.
    const auto coversUserArea =
        bounds.getWidth() >= userArea.getWidth() * 9 / 10 && bounds.getHeight() >= userArea.getHeight() * 9 / 10;

    // On a user area of 1920 by 1040, the window counts as maximised from 1728 by 936 upwards, and
    // both sides must reach their limit.
    if (coversUserArea)
        return frameworkState;

    // The result drops "fs " and the old position but keeps the text from " frame " onwards. If
    // there is no such part, the bounds stand alone.
    const auto frame = frameworkState.fromFirstOccurrenceOf (" frame ", true, false);
    return bounds.toString() + frame;
}

Shortcut shortcutFor (const juce::KeyPress& key, bool editOpen, bool regionMarked)
{
    // A mouse button held during the key press would otherwise show up in the raw flags and defeat
    // the exact comparisons.
    const auto mods = key.getModifiers().withoutMouseButtons();
    const auto code = key.getKeyCode();
    const auto letter = code >= 'a' && code <= 'z' ? code - 'a' + 'A' : code;
    const auto exactly = [&] (int flags) { return mods.getRawFlags() == flags; };
    const auto plain = !mods.isShiftDown() && !mods.isCtrlDown() && !mods.isAltDown();
    const auto ctrl = juce::ModifierKeys::ctrlModifier, shift = juce::ModifierKeys::shiftModifier;

    if (letter == 'S' && exactly (ctrl))
        return Shortcut::save;
    if (letter == 'S' && exactly (ctrl | shift))
        return Shortcut::saveAs;
    if (code == juce::KeyPress::spaceKey && plain)
        return Shortcut::togglePlayback;

    // These three letters also work with Shift or Alt held; only Ctrl rules them out, which leaves
    // Ctrl combinations to the rules below.
    if (!mods.isCtrlDown())
    {
        if (letter == 'L')
            return Shortcut::toggleLoop;
        if (letter == 'R')
            return Shortcut::record;
        if (letter == 'T')
            return Shortcut::tapTempo;
    }

    if (plain)
    {
        if (code == juce::KeyPress::endKey)
            return Shortcut::goToEnd;
        if (code == juce::KeyPress::homeKey)
            return Shortcut::rewindToStart;
        if (code == juce::KeyPress::leftKey)
            return Shortcut::previousMarker;
        if (code == juce::KeyPress::rightKey)
            return Shortcut::nextMarker;
    }

    if (exactly (ctrl))
    {
        if (letter == 'C')
            return Shortcut::copy;
        if (letter == 'V')
            return Shortcut::paste;
        if (letter == 'D')
            return Shortcut::duplicate;
    }

    // The rules above answer even without an edit, so the caller may get copy or paste while none
    // is open.
    if (!editOpen)
        return Shortcut::none;

    const auto isDelete = code == juce::KeyPress::deleteKey || code == juce::KeyPress::backspaceKey;

    if (exactly (ctrl) && letter == 'Z')
        return Shortcut::undo;
    if (exactly (ctrl) && letter == 'Y')
        return Shortcut::redo;
    // Shift+Delete with no region marked matches nothing further down, since deleting clips needs
    // a plain key. It ends as none and does not remove clips instead.
    if (isDelete && exactly (shift) && regionMarked)
        return Shortcut::rippleDeleteRegion;
    if (isDelete && plain)
        return Shortcut::deleteClips;
    if ((letter == 'F' && exactly (0)) || (letter == 'A' && exactly (ctrl | shift)))
        return Shortcut::zoomToFit;

    return Shortcut::none;
}

FilesFromOutside sortFilesFromOutside (const juce::StringArray& paths)
{
    FilesFromOutside sorted;

    for (const auto& path : paths)
    {
        // The path is tested as text first because juce::File expects an absolute path in its
        // constructor.
        if (path.isEmpty() || !juce::File::isAbsolutePath (path))
            continue;

        const juce::File file (path);

        if (!file.existsAsFile())
            continue;

        // JUCE compares extensions without regard to case, so "Song.ZELLBOX" counts as a project
        // too.
        if (file.hasFileExtension ("zellbox"))
        {
            // Later project files end here as well, so they do not slip into the media list.
            if (sorted.project == juce::File())
                sorted.project = file;
        }
        else
        {
            sorted.media.add (path);
        }
    }

    return sorted;
}
} // namespace mainwindow
