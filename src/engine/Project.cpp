/*
 * Loads a project's id and item list from XML, hands out ids for files and writes the list back. A
 * constructed project has an id above zero: load() takes it from the file, or draws a random one
 * when the file is absent or unusable. In the unusable case load() also sets a flag that makes the
 * first save() put the old file aside. Added items stay in memory until save() is called.
 */
#include "engine/Project.h"

#include "engine/Identifiers.h"
#include "engine/model/EditFileOperations.h"
#include "platform/WholeFileWriter.h"

namespace engine
{

namespace
{
// A list of file paths; no real one comes near this.
constexpr juce::int64 maxProjectFileBytes = 64 * 1024 * 1024;

int createRandomProjectID()
{
    // nextInt gives 0 to max - 2, so the id runs from 1 to max - 1. 0 is never drawn, because
    // parseID returns it for failure.
    return 1 + juce::Random().nextInt (std::numeric_limits<int>::max() - 1);
}

int parseID (const juce::String& text)
{
    const auto trimmed = text.trim();

    // 2147483647 has ten digits, so longer text is refused before conversion. Ten digits can still
    // be too large: 4294967296 passes here and is turned down by the range check below.
    if (trimmed.isEmpty() || trimmed.length() > 10 || !trimmed.containsOnly ("0123456789"))
        return 0;

    const auto value = trimmed.getLargeIntValue();
    return value > 0 && value <= std::numeric_limits<int>::max() ? (int)value : 0;
}
} // namespace

Project::Project (const juce::File& f)
    : file (f)
{
    load();
}

void Project::load()
{
    // A symbolic link to nothing does not count as existing, so it is tested for separately; it
    // goes on to the reader instead of being taken for a new project.
    if (!file.exists() && !file.isSymbolicLink())
    {
        projectID = createRandomProjectID();
        return;
    }

    juce::String reason;
    auto xml = EditFileOperations::parseXmlGuarded (file, maxProjectFileBytes, reason);

    if (xml != nullptr &&
        (!xml->hasTagName (IDs::PROJECT.toString()) || parseID (xml->getStringAttribute (IDs::projectID)) == 0))
        reason = "it is not a project file";

    if (reason.isNotEmpty())
    {
        loadError = "The project file " + file.getFullPathName() + " could not be read (" + reason +
                    "); a new project was started.";
        keepUnreadableCopy = true;
        projectID = createRandomProjectID();
        return;
    }

    projectID = parseID (xml->getStringAttribute (IDs::projectID));

    for (auto* e : xml->getChildWithTagNameIterator (IDs::ITEM.toString()))
    {
        const auto id = parseID (e->getStringAttribute (IDs::id));
        const auto path = e->getStringAttribute (IDs::file);

        // Items without a usable id or path, and repeated ids, are skipped; the rest of the list still loads.
        if (id == 0 || !juce::File::isAbsolutePath (path) ||
            std::any_of (items.begin(), items.end(), [id] (const Item& i) { return i.id == id; }))
            continue;

        items.push_back ({id, juce::File (path), e->getStringAttribute (IDs::type)});
    }
}

juce::File Project::getFileForItem (ProjectItemID id) const
{
    if (id.projectID != projectID)
        return {};

    for (const auto& item : items)
        if (item.id == id.itemID)
            return item.file;

    return {};
}

ProjectItemID Project::addItem (const juce::File& f, const juce::String& type)
{
    for (const auto& item : items)
        if (item.file == f)
            return {projectID, item.id};

    // One above the highest id in use: items 1, 2 and 7 give 8, and an empty list gives 1. Gaps
    // are not filled.
    int next = 1;

    for (const auto& item : items)
        next = std::max (next, item.id + 1);

    items.push_back ({next, f, type});
    return {projectID, next};
}

bool Project::save()
{
    // When the old file cannot be put aside, nothing is written and the flag stays set, so the
    // next save() tries again.
    if (keepUnreadableCopy && (file.exists() || file.isSymbolicLink()))
    {
        if (!zell::platform::keepAside (file, file.withFileExtension (file.getFileExtension() + ".unreadable")))
            return false;
    }

    keepUnreadableCopy = false;

    juce::XmlElement xml (IDs::PROJECT.toString());
    xml.setAttribute (IDs::projectID, projectID);

    for (const auto& item : items)
    {
        auto* e = xml.createNewChildElement (IDs::ITEM.toString());
        e->setAttribute (IDs::id, item.id);
        e->setAttribute (IDs::file, item.file.getFullPathName());
        e->setAttribute (IDs::type, item.type);
    }

    file.getParentDirectory().createDirectory();
    const auto text = xml.toString();
    return zell::platform::writeWholeFile (file, text.toRawUTF8(), text.getNumBytesAsUTF8());
}

} // namespace engine
