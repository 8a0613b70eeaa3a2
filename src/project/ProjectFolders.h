#pragma once

#include <juce_core/juce_core.h>

namespace zell
{
/** Where an untitled project records: "Zellbox/Recordings" in the user's Music folder (the home folder when the
    desktop names none), or the data folder's "Recordings" in a portable install. Not created here. Message thread. */
juce::File defaultRecordingsFolder();

/** The edit file the engine is told a project has: "project.tracktionedit" in the song folder's "Recordings" (in
    defaultRecordingsFolder() for an untitled project, an empty file). The program records into that folder and
    writes every clip source inside it relative to it, so the program and the command-line tools resolve a clip's
    relative source through this alone. Message thread. */
juce::File editFileForProject (const juce::File& projectFile);

/** Stores, under "lastProjectDir", the folder that holds the project's song folder (or the song folder itself when
    that has no existing parent), so the project choosers start beside the last song. Nothing for an empty file or a
    folder that does not exist. Message thread. */
void rememberProjectFolder (const juce::File& projectFile);

/** The folder stored by rememberProjectFolder when it still exists, else the user's Documents folder, else an
    empty file. Message thread. */
juce::File lastProjectFolder();

/** The project file that a Save As choice names: the chosen name with the ".zellbox" extension, inside a song folder
    of the same name beside the choice ("Songs/Night Drive.mp3" gives "Songs/Night Drive/Night Drive.zellbox"). */
juce::File projectFileForSaveAsChoice (const juce::File& chosen);

/** The name tried for a copy of a file on the given attempt: the file's own name first (attempt 1), then
    "take (2).wav", "take (3).wav" and so on. */
juce::String copyCandidateName (const juce::File& original, int attempt);

/** The settings key of the last project folder. */
inline constexpr const char* lastProjectDirKey = "lastProjectDir";

/** The extension of project files, with its dot. */
inline constexpr const char* projectFileExtension = ".zellbox";
} // namespace zell
