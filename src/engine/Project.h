#pragma once

#include "engine/ProjectItemID.h"

#include <juce_core/juce_core.h>

namespace engine
{

/** A minimal engine project: an id and a list of files, each known by an item id. Kept as XML
    `PROJECT projectID=<1..2^31-1>` with `ITEM id file type` children. Message thread only. */
class Project : public juce::ReferenceCountedObject
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<Project>;

    /** Reads the file, or starts a new project with a random id when there is none. A file that cannot be read
        is kept: the project starts anew and getLoadError() says why, and the first save() keeps the unreadable
        file as "<name>.unreadable" (platform::keepAside) before replacing it. */
    explicit Project (const juce::File&);

    int getProjectID() const noexcept { return projectID; }
    juce::File getFile() const { return file; }

    /** Empty, or why the file could not be read. */
    juce::String getLoadError() const { return loadError; }

    /** The file of an item of this project, or {} when the id is not one of ours. */
    juce::File getFileForItem (ProjectItemID) const;

    /** The item for a file: its existing id, or a new one. */
    ProjectItemID addItem (const juce::File&, const juce::String& type = "edit");

    int getNumItems() const noexcept { return (int)items.size(); }

    /** Writes the project file through a temporary file; false when it could not be written. */
    bool save();

private:
    struct Item
    {
        int id;
        juce::File file;
        juce::String type;
    };

    juce::File file;
    int projectID = 0;
    std::vector<Item> items;
    juce::String loadError;
    bool keepUnreadableCopy = false;

    void load();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Project)
};

} // namespace engine
