/*
 * Finds or produces the HTML user guide and passes it to an opener. The guide installed beside the
 * program is preferred while its version tag matches; otherwise a fresh copy is written to the
 * temporary folder and opened from there. writeFolder produces the installed form, a guide plus
 * small forwarding pages whose file names openAt relies on. All of this works from a Places value:
 * runningProgram fills it completely, while programPlaces sets just the program folder and the
 * version, for work that must not touch the user's folders.
 */
#include "app/UserGuide.h"

#include "app/AboutBox.h"
#include "app/DataFolder.h"
#include "app/DiagnosticLog.h"
#include "app/UserGuideHtml.h"
#include "platform/WebBrowser.h"
#include "platform/WholeFileWriter.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>

namespace zell
{
namespace
{
// installedGuideIsCurrent searches for this exact text, so the tag in the guide's page has to
// match it character for character.
const juce::String versionTagStart = "<meta name=\"zellbox-version\" content=\"";
// Bytes read from the start of an installed guide. A version tag that ends beyond them is not
// found, and the guide then counts as out of date.
constexpr int versionTagWindow = 2048;

// Empty until setUserGuideOpener fills it. runningProgram copies it, so a UserGuide that already
// exists keeps the opener it was made with.
GuideOpener& openerOverride()
{
    static GuideOpener opener;
    return opener;
}

/** A file address for a link: percent-encoded by juce::URL, then escaped for the attribute it stands in. */
juce::String fileLink (const juce::File& file)
{
    return UserGuide::escapeHtml (juce::URL (file).toString (false));
}

/** Writes UTF-8 text with CR LF line ends through the whole-file writer, so a failed write leaves the old file. */
bool writeTextFile (const juce::File& target, const juce::String& text)
{
    const auto bytes = DiagnosticLog::withCrLf (text).toStdString();
    return platform::writeWholeFile (target, bytes.data(), bytes.size());
}

/** Replaces each placeholder in one pass, so a text put in is never searched for placeholders again. */
juce::String fillPlaceholders (const juce::String& page, const std::map<juce::String, juce::String>& values)
{
    juce::String result;
    result.preallocateBytes (page.getNumBytesAsUTF8() + 4096);

    // Marks where the text not yet copied begins. In "a%%VERSION%%b" the marks are at 1 and 10, so
    // "a" and the value are written and copying goes on from 12, at "b".
    int from = 0;
    for (;;)
    {
        const int start = page.indexOf (from, "%%");
        if (start < 0)
            break;

        const int end = page.indexOf (start + 2, "%%");
        if (end < 0)
            break;

        const auto found = values.find (page.substring (start + 2, end));
        // For an unknown name only the text up to and including the opening mark is copied,
        // because the closing mark may open a real placeholder. In "100%% of %%VERSION%%" the name
        // " of " is unknown, and the search from 5 then finds VERSION.
        if (found == values.end())
        {
            result << page.substring (from, start + 2);
            from = start + 2;
            continue;
        }

        result << page.substring (from, start) << found->second;
        from = end + 2;
    }

    // A mark without a partner ends the loop and is copied here as ordinary text.
    result << page.substring (from);
    return result;
}
} // namespace

//==============================================================================
UserGuide::UserGuide (Places placesToUse) : places (std::move (placesToUse)) {}

UserGuide::Places UserGuide::runningProgram()
{
    auto p = programPlaces();
    p.dataFolder = zell::dataFolder();
    p.tempFolder = zell::tempFolder();

    if (openerOverride())
        p.open = openerOverride();
    else
        p.open = [] (const juce::File& file) { return platform::openInWebBrowser (file.getFullPathName()); };

    return p;
}

// Leaves the data folder, the temporary folder and the opener unset. That is enough to check the
// installed guide or write the program-folder form, but hand() opens nothing with these places.
UserGuide::Places UserGuide::programPlaces()
{
    Places p;
    p.programFolder = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getParentDirectory();
    p.version = applicationVersion();
    return p;
}

// The page and the check of the installed guide both take their version from here, so they agree
// even when the program reports none.
juce::String UserGuide::versionText() const
{
    return places.version.isEmpty() ? juce::String ("0.4") : places.version;
}

// Goes through the text once, character by character, so the ampersands it writes are not escaped
// again. Line ends become character references, which keeps one inside a file name out of reach of
// the CR LF conversion in writeTextFile.
juce::String UserGuide::escapeHtml (const juce::String& text)
{
    juce::String result;
    result.preallocateBytes (text.getNumBytesAsUTF8() + 16);

    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        switch (c)
        {
            case '&':  result << "&amp;"; break;
            case '<':  result << "&lt;"; break;
            case '>':  result << "&gt;"; break;
            case '"':  result << "&quot;"; break;
            case '\'': result << "&#39;"; break;
            case '\r': result << "&#13;"; break;
            case '\n': result << "&#10;"; break;
            default:   result += juce::String::charToString (c); break;
        }
    }
    return result;
}

juce::String UserGuide::html (bool forProgramFolder) const
{
    const auto executableFolder = places.programFolder;

    // In the program folder the guide lies beside these files, so the bare name works as a
    // relative link. The temporary copy lies elsewhere and needs a full file address, and it names
    // a file that does not exist without linking it. The name goes into the markup unescaped, so
    // it must hold no special HTML characters.
    const auto linkedFileText = [&] (const juce::String& fileName, const juce::String& lead)
    {
        const auto bold = "<b>" + fileName + "</b>";

        if (forProgramFolder)
            return lead + "<a href=\"" + fileName + "\">" + bold + "</a>, in the Zellbox program folder.";

        const auto file = executableFolder.getChildFile (fileName);
        if (file.existsAsFile())
            return lead + "<a href=\"" + fileLink (file) + "\">" + bold + "</a>, in the Zellbox program folder.";

        return lead + "the file " + bold + " in the Zellbox program folder.";
    };

    // The program-folder page may be read by any user of the machine, so it describes where the
    // data folder is instead of giving one user's path.
    juce::String dataFolderText;
    if (forProgramFolder)
        dataFolderText = "<b>~/.config/Zellbox</b> (or <b>$XDG_CONFIG_HOME/Zellbox</b>) &ndash; type that into your "
                         "file manager&rsquo;s location bar (Ctrl+L); in a portable copy it is the <b>ZellboxData</b> "
                         "folder beside Zellbox";
    else
        dataFolderText = "<a href=\"" + fileLink (places.dataFolder) + "\">"
                         + escapeHtml (places.dataFolder.getFullPathName()) + "</a>";

    // The values are inserted as they are, so each must already be finished HTML. The keys are the
    // names between the %% marks in the template.
    const std::map<juce::String, juce::String> values {
        { "VERSION", escapeHtml (versionText()) },
        { "NOTICES", linkedFileText ("THIRD-PARTY-NOTICES.txt", "The full licence texts are in ") },
        { "CRASHLOG", dataFolderText },
        { "EULA", linkedFileText ("EULA.txt", "The licence agreement you accepted when installing is in ") },
    };

    return fillPlaceholders (userGuideTemplate(), values);
}

// The opener takes a file, which has no place for a "#" part; a small page that forwards at once
// carries the anchor instead. The target is escaped because it stands inside two attributes, and
// the visible link serves a browser that does not forward.
juce::String UserGuide::redirectPage (const juce::String& target)
{
    const auto safeTarget = escapeHtml (target);
    return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><meta http-equiv=\"refresh\" content=\"0; url="
           + safeTarget + "\"><title>Zellbox User Guide</title></head><body><a href=\"" + safeTarget
           + "\">Open the Zellbox User Guide</a></body></html>";
}

// Only ids made of the allowed characters are kept, since writeFolder puts them unescaped into
// file names and links. An id "set-up" is returned and leads to "go-set-up.html"; "Set Up" is left
// out for its capitals and its blank. A repeated id is returned again and just rewrites the same
// page.
juce::StringArray UserGuide::redirectIds (const juce::String& page)
{
    static const juce::String allowed ("abcdefghijklmnopqrstuvwxyz0123456789-_");
    juce::StringArray ids;

    for (int at = page.indexOf ("id=\""); at >= 0; at = page.indexOf (at + 4, "id=\""))
    {
        const int start = at + 4;
        const int end = page.indexOfChar (start, '"');
        const auto id = end < 0 ? page.substring (start) : page.substring (start, end);

        if (id.isNotEmpty() && id.containsOnly (allowed))
            ids.add (id);
    }
    return ids;
}

juce::File UserGuide::installedGuide() const
{
    return places.programFolder.getChildFile (installedGuideName);
}

bool UserGuide::installedGuideIsCurrent() const
{
    const auto guide = installedGuide();
    if (! guide.existsAsFile())
        return false;

    juce::FileInputStream in (guide);
    if (! in.openedOk())
        return false;

    juce::MemoryBlock head;
    in.readIntoMemoryBlock (head, versionTagWindow);

    const auto text = juce::String::fromUTF8 (static_cast<const char*> (head.getData()), (int) head.getSize());
    // The closing quote is part of the search, so version 0.4 does not match a guide tagged 0.41.
    // The version is escaped just as html() escapes it, or one with a special character would
    // never match.
    return text.contains (versionTagStart + escapeHtml (versionText()) + "\">");
}

// The result names the file that was passed to the opener, not whether it opened; an empty file
// means there was no opener.
juce::File UserGuide::hand (const juce::File& file) const
{
    if (! places.open)
        return {};
    places.open (file);
    return file;
}

// Written anew on each call, because the page holds links to the current data and program folders
// besides the version.
juce::File UserGuide::writeTempGuide() const
{
    const auto guide = places.tempFolder.getChildFile (tempGuideName);
    writeTextFile (guide, html (false));
    return guide;
}

juce::File UserGuide::open() const
{
    if (installedGuideIsCurrent())
        return hand (installedGuide());

    const auto guide = writeTempGuide();
    return guide.existsAsFile() ? hand (guide) : juce::File();
}

juce::File UserGuide::openAt (const juce::String& anchor) const
{
    if (installedGuideIsCurrent())
    {
        const auto page = places.programFolder.getChildFile (helpFolderName).getChildFile ("go-" + anchor + ".html");
        // An anchor containing a slash would name a file in some other folder. The parent then
        // differs from the help folder, and the guide itself is opened, as it is for an anchor
        // without a page.
        const bool isOwnPage = page.getParentDirectory() == places.programFolder.getChildFile (helpFolderName);
        return hand (isOwnPage && page.existsAsFile() ? page : installedGuide());
    }

    writeTempGuide();

    const auto redirect = places.tempFolder.getChildFile (tempRedirectName);
    // The target is a bare file name, which works because both files are in the temporary folder.
    // The anchor is percent-encoded here for the address, and redirectPage then escapes the whole
    // for HTML.
    writeTextFile (redirect,
                   redirectPage (juce::String (tempGuideName) + "#" + juce::URL::addEscapeChars (anchor, true)));
    return redirect.existsAsFile() ? hand (redirect) : juce::File();
}

// Stops at the first failure and leaves what was written before it in place, so after a false
// result the folder may hold only part of the set.
bool UserGuide::writeFolder (const juce::File& folder) const
{
    if (folder.getFullPathName().isEmpty() || ! folder.createDirectory().wasOk() || ! folder.isDirectory())
        return false;

    const auto page = html (true);
    if (! writeTextFile (folder.getChildFile (installedGuideName), page))
        return false;

    const auto help = folder.getChildFile (helpFolderName);
    if (! help.createDirectory().wasOk() || ! help.isDirectory())
        return false;

    // The forwarding pages lie one folder below the guide, hence the "../". The name in the link
    // must remain the percent-encoded form of installedGuideName, or these pages lead nowhere.
    for (const auto& id : redirectIds (page))
        if (! writeTextFile (help.getChildFile ("go-" + id + ".html"),
                             redirectPage ("../Zellbox%20User%20Guide.html#" + id)))
            return false;

    return true;
}

//==============================================================================
juce::String userGuideHtml (bool forProgramFolder)
{
    // The program-folder wording names no folder of this user's, so it leaves the data folder alone.
    const auto places = forProgramFolder ? UserGuide::programPlaces() : UserGuide::runningProgram();
    return UserGuide (places).html (forProgramFolder);
}

juce::String userGuideRedirectPage (const juce::String& target)
{
    return UserGuide::redirectPage (target);
}

bool installedGuideIsCurrent()
{
    // The check needs only the program folder and the version, so the user's folders are left
    // alone.
    return UserGuide (UserGuide::programPlaces()).installedGuideIsCurrent();
}

void openUserGuide()
{
    UserGuide (UserGuide::runningProgram()).open();
}

void openUserGuideAt (const juce::String& anchor)
{
    UserGuide (UserGuide::runningProgram()).openAt (anchor);
}

bool writeUserGuideFolder (const juce::File& folder)
{
    // Runs before the normal start-up: it must not make the data folder.
    return UserGuide (UserGuide::programPlaces()).writeFolder (folder);
}

// Applies to guides opened from now on; an empty function brings back the web browser.
void setUserGuideOpener (GuideOpener opener)
{
    openerOverride() = std::move (opener);
}
} // namespace zell
