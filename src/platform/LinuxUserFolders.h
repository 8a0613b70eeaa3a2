#pragma once

#include "platform/UserFolders.h"

#include <functional>

namespace zell::platform
{
/** The user folders of a Linux desktop, after the XDG base-directory and user-dirs rules:
    - home: $HOME, else the password database's entry;
    - application data: $XDG_CONFIG_HOME when it is an absolute path, else ~/.config;
    - Music and Documents: XDG_MUSIC_DIR and XDG_DOCUMENTS_DIR in the config folder's "user-dirs.dirs", when they
      name an existing folder, else the home folder (as xdg-user-dir answers).
    Any thread.
*/
class LinuxUserFolders : public UserFolders
{
public:
    /** Reads an environment variable; an empty text when it is not set. */
    using EnvironmentLookup = std::function<juce::String (const char* name)>;

    /** Folders from the process environment. */
    LinuxUserFolders();
    /** Folders from the given environment (the password database still answers when HOME is empty). */
    explicit LinuxUserFolders (EnvironmentLookup environment);

    juce::File home() const override;
    juce::File applicationData() const override;
    juce::File music() const override;
    juce::File documents() const override;

    /** The folder that a "user-dirs.dirs" text names for a key such as "XDG_MUSIC_DIR", with "$HOME" replaced by
        home; an empty path when the key is missing or its value is not an absolute path. */
    static juce::File parseUserDir (const juce::String& userDirsText, const juce::String& key, const juce::File& home);

private:
    juce::File userDir (const char* key) const;

    EnvironmentLookup environment;
};
} // namespace zell::platform
