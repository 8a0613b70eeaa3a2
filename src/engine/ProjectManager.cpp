/*
 * Keeps one shared Project for each file asked for, and finds projects and their items by id in
 * that list.
 */
#include "engine/ProjectManager.h"

namespace engine
{

Project::Ptr ProjectManager::findOrCreateProject (const juce::File& file)
{
    for (auto* p : projects)
        if (p->getFile() == file)
            return p;

    const bool isNew = !file.existsAsFile();
    Project::Ptr project = new Project (file);

    if (const auto error = project->getLoadError(); error.isNotEmpty())
        juce::Logger::writeToLog (error);

    // An existing regular file that could not be read is not touched here; it stays in place until
    // save() is called.
    if (isNew)
        project->save();

    projects.add (project);
    return project;
}

Project::Ptr ProjectManager::getProject (int projectID) const
{
    for (auto* p : projects)
        if (p->getProjectID() == projectID)
            return p;

    return {};
}

juce::File ProjectManager::findFileForItem (ProjectItemID id) const
{
    if (auto p = getProject (id.projectID))
        return p->getFileForItem (id);

    return {};
}

} // namespace engine
