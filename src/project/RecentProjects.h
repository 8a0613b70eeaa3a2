#pragma once

#include <juce_core/juce_core.h>

namespace zell
{
/** The project files last opened or saved, newest first, at most maxRecentProjects full paths, kept in
    "recent_projects.txt" in the data folder: UTF-8 text, one path a line, lines separated by CR LF with none after
    the last. Read, lines may end in CR LF, LF or CR, and blank lines are dropped. Paths are compared exactly, so two
    that differ only in letter case are two entries. A failed write keeps the old file whole and is not reported.
    A list that cannot be read (no regular file, or over a megabyte) reads as empty and says why in the log, once;
    the next write moves it aside to "recent_projects.txt.unreadable" first. Message thread. */
inline constexpr int maxRecentProjects = 8;

/** The list, without the entries whose file is gone (the file itself is not rewritten). */
juce::StringArray recentProjects();

/** Puts an existing project file at the front, once, and drops what falls beyond the eighth entry. Nothing for a
    file that does not exist. */
void addRecentProject (const juce::File& projectFile);

/** Removes every entry equal to the path; the list is written back also when nothing was removed, without the
    entries whose file is gone. */
void removeRecentProject (const juce::String& fullPath);

/** Deletes the list. */
void clearRecentProjects();

/** "recent_projects.txt" in the data folder. */
juce::File recentProjectsFile();
} // namespace zell
