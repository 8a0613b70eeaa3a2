#pragma once

#include <juce_core/juce_core.h>

namespace engine
{
class Edit;
class Engine;

/** The engine's scratch space, <cache>/Temporary: one folder per edit for proxies, renders and freeze files, plus
    loose temporary files. Message thread only. */
class TemporaryFileManager
{
public:
    explicit TemporaryFileManager (Engine&);

    /** <cache>/Temporary, created on demand. */
    juce::File getTempDirectory() const;

    /** <cache>/Temporary/edit_<editItemID>, created on demand. */
    juce::File getTempFolderForEdit (const Edit&) const;

    /** Deletes edit_* folders that belong to no open edit and have not been modified for 24 hours. Returns how many
        were deleted. */
    int purgeOrphanEditTempFolders();

    /** A file name in the temporary folder that does not exist yet. */
    juce::File getUniqueTempFile (const juce::String& prefix, const juce::String& extension) const;

    /** How old an orphan folder must be before it is purged. */
    static constexpr juce::int64 orphanAgeMilliseconds = 24 * 60 * 60 * 1000;

private:
    Engine& engine;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TemporaryFileManager)
};

} // namespace engine
