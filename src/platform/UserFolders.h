#pragma once

#include <juce_core/juce_core.h>

namespace zell::platform
{
/** The user's standard folders as the desktop names them: the home folder, the base of per-user application
    data, Music and Documents. Every query looks afresh, so a folder made or removed meanwhile is seen. Any thread.
*/
class UserFolders
{
public:
    virtual ~UserFolders() = default;

    /** The user's home folder; an empty path when none can be named. */
    virtual juce::File home() const = 0;

    /** The base folder of per-user application data (the program's own folder goes inside it); an empty path when
        it cannot be named. */
    virtual juce::File applicationData() const = 0;

    /** The user's Music folder; the home folder when the desktop names none that exists. */
    virtual juce::File music() const = 0;

    /** The user's Documents folder; the home folder when the desktop names none that exists. */
    virtual juce::File documents() const = 0;

    /** The folders of the running system. */
    static const UserFolders& system();
};
} // namespace zell::platform
