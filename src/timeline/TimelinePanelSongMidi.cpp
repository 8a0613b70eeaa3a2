/*
 * Exports the song as a MIDI file. The data is built from the edit before the file chooser opens,
 * so later edits do not reach the file, and a refusal ends the export with a message. Once a file
 * is chosen, its name is turned into the final target, which is written at once or after a
 * question about replacing it.
 */
#include "timeline/TimelinePanel.h"

#include "app/ReplaceFileQuestion.h"
#include "app/Settings.h"
#include "app/Toast.h"
#include "timeline/SongMidiExport.h"

void TimelinePanel::exportSongAsMidiFile()
{
    if (edit == nullptr)
        return;

    auto song = zell::buildSongMidi (*edit);

    if (song.refusal.isNotEmpty())
    {
        zell::Toast::showOnHost (song.refusal, 2200);
        return;
    }

    const auto file = std::make_shared<const juce::MidiFile> (std::move (song.file));
    // Kept in a member because launchAsync returns at once and the chooser must outlive this call.
    songMidiChooser = std::make_unique<juce::FileChooser> (
        "Export song as MIDI (Format 1)", zell::settings::lastBrowseFolder().getChildFile ("song.mid"), "*.mid");

    const juce::Component::SafePointer<TimelinePanel> safeThis (this);
    songMidiChooser->launchAsync (juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles |
                                      juce::FileBrowserComponent::warnAboutOverwriting,
                                  [safeThis, file] (const juce::FileChooser& chooser)
                                  {
                                      // A cancelled chooser returns an empty File.
                                      if (safeThis != nullptr && chooser.getResult() != juce::File())
                                          safeThis->saveSongMidiFile (file, chooser.getResult());
                                  });
}

void TimelinePanel::saveSongMidiFile (std::shared_ptr<const juce::MidiFile> file, const juce::File& chosen)
{
    if (file == nullptr || chosen == juce::File())
        return;

    const auto target = zell::songMidiFileFor (chosen);
    // Captures by value, since the answer to the question may come after this method has returned.
    const auto write = [file, target] { zell::Toast::showOnHost (zell::saveSongMidi (*file, target), 2200); };

    // The chooser warned about the name typed, not about the one ".mid" made of it.
    if (target == chosen || !target.exists())
        return write();

    zell::askToReplaceFile (target, write);
}
