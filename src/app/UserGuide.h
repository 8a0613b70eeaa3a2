#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace zell
{
/** The user guide page with its placeholders filled; forProgramFolder chooses the copy beside the program. */
juce::String userGuideHtml (bool forProgramFolder);
/** A small page that sends the browser on to target. */
juce::String userGuideRedirectPage (const juce::String& target);
/** Whether "Zellbox User Guide.html" beside the program carries this version. */
bool installedGuideIsCurrent();
/** Opens the guide at its top. */
void openUserGuide();
/** Opens the guide at a named section. */
void openUserGuideAt (const juce::String& anchor);
/** Writes "Zellbox User Guide.html" and its "Help" folder of redirect pages into folder; false on the first failure. */
bool writeUserGuideFolder (const juce::File& folder);

/** Hands a file to the browser; true when it could be started. */
using GuideOpener = std::function<bool (const juce::File&)>;

/** Replaces the way openUserGuide and openUserGuideAt hand their page to the browser (tests record it instead);
    an empty opener restores the desktop's. Message thread. */
void setUserGuideOpener (GuideOpener opener);

//==============================================================================
/** The user guide that the program carries: its page, the redirect pages that open it at a section, the copy
    installed beside the program and the fresh copy written to the temp folder.

    The free functions above use the running program's places; a UserGuide made with other places does the same
    work elsewhere. Every text inserted into the page is HTML-escaped, and file addresses are percent-encoded.
    Files are written as UTF-8 without a byte-order mark, with CR LF line ends, through a temporary sibling that
    replaces the target. Message thread.
*/
class UserGuide
{
public:
    /** Where the guide and the files it names are, and how a page reaches the browser. */
    struct Places
    {
        juce::File programFolder; ///< the folder of the running executable; holds the installed guide
        juce::File dataFolder;    ///< named in the troubleshooting section
        juce::File tempFolder;    ///< receives the run-time copy
        juce::String version;     ///< the application's version; "0.4" stands in for an empty one
        GuideOpener open;         ///< may be empty: nothing is opened
    };

    /** The places of the running program, with the opener set by setUserGuideOpener. */
    static Places runningProgram();

    /** The program folder and version only: enough for the installed guide, and touches no data folder. */
    static Places programPlaces();

    explicit UserGuide (Places placesToUse);

    /** The page with its placeholders filled, in the program-folder or the run-time wording. */
    juce::String html (bool forProgramFolder) const;

    /** Whether the installed guide's first 2048 bytes carry this version's tag. */
    bool installedGuideIsCurrent() const;

    /** Opens the guide at its top; returns the file handed to the opener, or an invalid file when none was. */
    juce::File open() const;

    /** Opens the guide at a section; returns the file handed to the opener, or an invalid file when none was. */
    juce::File openAt (const juce::String& anchor) const;

    /** Writes the guide and its "Help" folder of redirect pages; false at the first step that fails. */
    bool writeFolder (const juce::File& folder) const;

    /** The redirect page to target, which may carry a "#" fragment. */
    static juce::String redirectPage (const juce::String& target);

    /** The ids of a page that get a redirect page, in page order: the text after each id=" up to the next double
        quote, when it consists only of a-z, 0-9, "-" and "_". */
    static juce::StringArray redirectIds (const juce::String& page);

    /** Text made safe to stand in HTML content or in a quoted attribute. */
    static juce::String escapeHtml (const juce::String& text);

    /** The version text filled in: the given one, or "0.4" when it is empty. */
    juce::String versionText() const;

    static constexpr const char* installedGuideName = "Zellbox User Guide.html";
    static constexpr const char* helpFolderName = "Help";
    static constexpr const char* tempGuideName = "Zellbox_User_Guide.html";
    static constexpr const char* tempRedirectName = "Zellbox_User_Guide_go.html";

private:
    juce::File installedGuide() const;
    juce::File writeTempGuide() const;
    juce::File hand (const juce::File& file) const;

    Places places;
};
} // namespace zell
