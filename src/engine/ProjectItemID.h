#pragma once

#include <juce_core/juce_core.h>

namespace engine
{

/** An item of an engine project: the project's id and the item's id, as text "<projectID>_<itemID>". */
struct ProjectItemID
{
    int projectID = 0;
    int itemID = 0;

    /** Parses "p_i" with both parts positive decimal numbers; anything else gives an invalid id. */
    static ProjectItemID fromString (const juce::String&);

    bool isValid() const noexcept { return projectID > 0 && itemID > 0; }
    juce::String toString() const;

    bool operator== (const ProjectItemID&) const noexcept = default;
};

} // namespace engine
