/*
 * Takes the current song out of the program as chord text on the clipboard, as a chord marker MIDI
 * file to drag or save, or as a MIDI file of the whole song. These paths start from currentSong
 * and its rendering, and stop when the result is empty. Both file exports go through
 * chooseMidiFileFor, which passes the bytes to saveChosenMidiFile. wireExports connects the button
 * and fills slots that the style and pattern exports call too.
 */
#include "app/DataFolder.h"
#include "app/ReplaceFileQuestion.h"
#include "app/Settings.h"
#include "platform/CallSlot.h"
#include "platform/WholeFileWriter.h"
#include "riffmill/engine/SongRenderer.h"
#include "riffmill/ui/ChordExportRules.h"
#include "riffmill/ui/RiffmillNativePanel.h"

namespace
{
constexpr int copiedNoticeMs = 6000;

// The last sentence depends on writeWholeFile leaving the old file in place when it fails.
juce::String couldNotWrite (const juce::File& target)
{
    return "Couldn't write " + target.getFullPathName() +
           " - choose a folder you can write to. Any file that was there is unchanged.";
}
} // namespace

//==============================================================================
void RiffmillNativePanel::wireExports()
{
    biabButton.onClick = [this] { copyChordsForBiab(); };
    biabButton.onDragOut = [this] { dragChordMarkersOut(); };

    // The false argument tells the drop target that it may copy the file but not move it away.
    startFileDrag = [this] (const juce::File& file)
    { juce::DragAndDropContainer::performExternalDragDropOfFiles ({file.getFullPathName()}, false, &biabButton); };
    askReplaceFile = [] (const juce::File& target, std::function<void()> replace)
    { zell::askToReplaceFile (target, std::move (replace)); };
    showWarningAlert = [this] (const juce::String& title, const juce::String& message)
    { juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, title, message, "OK", this); };
}

void RiffmillNativePanel::copyChordsForBiab()
{
    const auto song = currentSong();
    const auto songText = riffmill::biabSongText (song, state.sketchName, riffmill::renderSong (song));

    // The text is shown before the empty test, so the user gets an answer even when nothing is
    // copied.
    statusLabel.setText (songText.confirmation, juce::dontSendNotification);

    if (songText.text.isEmpty())
        return;

    juce::SystemClipboard::copyTextToClipboard (songText.text);
    showToast (songText.confirmation, copiedNoticeMs);
}

// An empty block means there is nothing to export, and callers stop on it. Any reason is already
// in the status label by then.
juce::MemoryBlock RiffmillNativePanel::buildChordMarkerMidi()
{
    const auto song = currentSong();
    auto markers = riffmill::chordMarkerBytes (song, riffmill::renderSong (song));

    if (markers.status.isNotEmpty())
        statusLabel.setText (markers.status, juce::dontSendNotification);

    // The move is needed because a member of a local is not moved automatically on return; without
    // it the bytes would be copied.
    return std::move (markers.bytes);
}

juce::String RiffmillNativePanel::chordMarkerFileName() const
{
    return riffmill::chordMarkerFileName (state.sketchName);
}

// The path depends only on the sketch name, so dragging again under the same name replaces the
// earlier temporary file.
juce::File RiffmillNativePanel::chordMarkerDragFile() const
{
    return zell::tempFolder().getChildFile ("Zellbox").getChildFile (chordMarkerFileName());
}

void RiffmillNativePanel::dragChordMarkersOut()
{
    const auto bytes = buildChordMarkerMidi();

    if (bytes.isEmpty())
        return;

    const auto file = chordMarkerDragFile();

    // The folder has to exist before the write, and if it cannot be created the write is not
    // tried.
    if (!file.getParentDirectory().createDirectory().wasOk() ||
        !zell::platform::writeWholeFile (file, bytes.getData(), bytes.getSize()))
    {
        statusLabel.setText (couldNotWrite (file), juce::dontSendNotification);
        return;
    }

    // The drag passes on just a path, so the file must be complete on disk by this point.
    zell::callSlot (startFileDrag, file);
}

void RiffmillNativePanel::exportChordsForBiab()
{
    auto bytes = buildChordMarkerMidi();

    if (bytes.isEmpty())
        return;

    chooseMidiFileFor ("Export chords for Band-in-a-Box", chordMarkerFileName(), std::move (bytes));
}

void RiffmillNativePanel::exportSongAsMidi()
{
    // Format 0 holds everything in a single track, so the rendered MIDI is converted before it is
    // offered.
    auto bytes = riffmill::formatZeroMidi (riffmill::renderSong (currentSong()).midiData);

    if (bytes.isEmpty())
        return;

    chooseMidiFileFor ("Export song as MIDI (Format 0)", riffmill::songMidiFileName (state.sketchName),
                       std::move (bytes));
}

// The bytes are made before the chooser opens and move into its callback, so changes to the song
// in the meantime do not reach the file.
void RiffmillNativePanel::chooseMidiFileFor (const juce::String& title, const juce::String& fileName,
                                             juce::MemoryBlock bytes)
{
    exportChooser = std::make_unique<juce::FileChooser> (
        title, zell::settings::lastBrowseFolder().getChildFile (fileName), "*.mid");

    const juce::Component::SafePointer<RiffmillNativePanel> safe (this);
    exportChooser->launchAsync (juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles |
                                    juce::FileBrowserComponent::warnAboutOverwriting,
                                [safe, bytes = std::move (bytes)] (const juce::FileChooser& chooser)
                                {
                                    if (auto* panel = safe.getComponent();
                                        panel != nullptr && chooser.getResult() != juce::File())
                                        panel->saveChosenMidiFile (chooser.getResult(), bytes);
                                });
}

void RiffmillNativePanel::saveChosenMidiFile (const juce::File& chosen, const juce::MemoryBlock& bytes)
{
    zell::settings::rememberBrowseFolder (chosen);
    const auto target = riffmill::withMidiExtension (chosen);

    const juce::Component::SafePointer<RiffmillNativePanel> safe (this);
    // Holds copies of the target and the bytes, because the replace question may be answered after
    // this method and its arguments are gone.
    const auto write = [safe, target, bytes]
    {
        if (auto* panel = safe.getComponent();
            panel != nullptr && !zell::platform::writeWholeFile (target, bytes.getData(), bytes.getSize()))
            panel->statusLabel.setText (couldNotWrite (target), juce::dontSendNotification);
    };

    // The chooser warned about the name chosen, not about the one ".mid" made of it.
    if (target == chosen || !target.exists())
        return write();

    zell::callSlot (askReplaceFile, target, write);
}
