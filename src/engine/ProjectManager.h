#pragma once

#include "engine/Project.h"

namespace engine
{

/** The engine's projects: the program names one project file in its data folder and keeps its edits and files as
    items of it. Message thread only. */
class ProjectManager
{
public:
    ProjectManager() = default;

    /** The project kept in this file, read once and shared afterwards. A new project is saved at once; why a file
        could not be read goes to the log. */
    Project::Ptr findOrCreateProject (const juce::File&);

    /** An open project by id, or null. */
    Project::Ptr getProject (int projectID) const;

    /** The file of a project item, or {} when its project is not open or the item unknown. */
    juce::File findFileForItem (ProjectItemID) const;

private:
    juce::ReferenceCountedArray<Project> projects;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ProjectManager)
};

} // namespace engine
