#pragma once

#include "app/FileWork.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace riffmill
{
struct Song;
}

/** The main window's rules that need no window. Message thread. */
namespace mainwindow
{
/** The "Unsaved changes" question: "This project has unsaved changes.\n\nSave before continuing?", then, with takes
    recorded since the last save, where their files stay when the project is not saved. */
juce::String unsavedChangesMessage (const juce::Array<juce::File>& takesSinceSave);

/** What is said after "No" gave up takes recorded since the last save: their files stay on disk, and where. Empty
    without takes. */
juce::String takesGivenUpNote (const juce::Array<juce::File>& takesSinceSave);

/** "*" while unsaved, the project file's name without its extension (or "Untitled"), "  -  " and the base title. */
juce::String titleFor (const juce::File& projectFile, bool unsaved, const juce::String& baseTitle);

/** The count-in bars for the "clickOn" and "countInBars" settings: none with the click off; else the whole bars,
    below 1 none, 1 one, 2 or more two. */
int countInBarsFor (bool clickOn, double countInBars);

/** Whether a recording with Loop on (loopOn) over a loop region of loopLength seconds records a take per pass:
    only for a region of 2 s or more. */
bool loopsWhileRecording (bool loopOn, double loopLength);

/** A name that stays inside the folder it is looked up in: not empty, no "/" or "\\", not "." or "..". */
bool isBareFileName (const juce::String& name);

/** Feature recordings of the song, kept in its project's song folder, that the data folder lacks. Only bare file
    names are taken, so a shared project writes nowhere else; a source that is not a file is skipped. A data-folder
    file of the same name with other bytes is left alone: the recording comes in beside it under the next free name
    (" (2)", " (3)" ...), which renameCopiedFeatureAudio then gives the song. */
std::vector<zell::FileCopy> featureCopiesForOpen (const riffmill::Song&, const juce::File& songFolder,
                                                  const juce::File& dataFolder);

/** Feature recordings of the song that its project's song folder lacks, or holds with other bytes. Only bare file
    names are taken: an absolute path could name any file of the user's, which would then travel with the project;
    a target that is a folder is skipped. */
std::vector<zell::FileCopy> featureCopiesForSave (const riffmill::Song&, const juce::File& songFolder);

/** Points the song's feature tracks at the names their recordings were copied in under by featureCopiesForOpen,
    for the copies that succeeded; true when a track changed. */
bool renameCopiedFeatureAudio (riffmill::Song&, const std::vector<zell::FileCopy>& copies);

/** The sketch's JSON text with its feature tracks' recording names set to the song's, every other value as it
    was; the text unchanged when it holds no feature tracks. */
juce::String sketchWithFeatureAudioNames (const juce::String& sketchJson, const riffmill::Song&);

/** The file names of the copies that failed, joined by ", "; empty when all succeeded. */
juce::String failedCopyNames (const std::vector<zell::FileCopy>& copies);

/** Files handed over from outside, sorted out: the first existing project file, and the other existing files in
    their order (later project files, folders, missing and empty paths are dropped). */
struct FilesFromOutside
{
    juce::File project;
    juce::StringArray media;
};

FilesFromOutside sortFilesFromOutside (const juce::StringArray& paths);

/** The window state to store. The framework's state says "fs" while it has asked the window manager to maximise
    the window, even after the window manager has made it smaller again on the user's wish; a window that no longer
    covers most of its display's user area is stored with its own bounds instead. */
juce::String windowStateToKeep (const juce::String& frameworkState, bool frameworkFullScreen,
                                juce::Rectangle<int> bounds, juce::Rectangle<int> userArea);

/** What a key press asks of the main window, from its shortcut table. */
enum class Shortcut
{
    none,
    save,
    saveAs,
    togglePlayback,
    toggleLoop,
    record,
    tapTempo,
    goToEnd,
    rewindToStart,
    previousMarker,
    nextMarker,
    copy,
    paste,
    duplicate,
    undo,
    redo,
    rippleDeleteRegion,
    deleteClips,
    zoomToFit
};

/** The first rule of the shortcut table that the key meets; the rules after Ctrl+D need an open edit, and
    Shift+Delete needs a region marked on the ruler. Letters match in either case; Ctrl is the command key. */
Shortcut shortcutFor (const juce::KeyPress&, bool editOpen, bool regionMarked);

/** The edit's root property that keeps the Riffmill song as JSON text. */
constexpr const char* sketchKey = "rmSketch";
} // namespace mainwindow
