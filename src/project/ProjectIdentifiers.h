#pragma once

#include <juce_data_structures/juce_data_structures.h>

/** The project manager's own properties, declared once. They live only in the recovery file, which the program
    reads back: never rename one. */
namespace zell::IDs
{
#define ZELL_DECLARE_ID(name) inline const juce::Identifier name (#name);

// On the recovery file's EDIT: the folder the project recorded into when the file was written.
ZELL_DECLARE_ID (zellRecordingsFolder)
// On a clip of the recovery file: a take that was still being recorded, as long as it was then.
ZELL_DECLARE_ID (zellRecordingInProgress)

#undef ZELL_DECLARE_ID
} // namespace zell::IDs
