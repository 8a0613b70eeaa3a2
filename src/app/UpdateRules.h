#pragma once

#include <juce_core/juce_core.h>

namespace zell::updates
{
/** What one reading of the update feed gave. */
struct Info
{
    /** True when a version was read. */
    bool ok = false;
    /** The four members of the feed document, each trimmed; empty when missing or not a text. */
    juce::String version, download, notes, summary;
    /** Why the reading failed, for the log; empty when ok. */
    juce::String problem;
};

/** The weekly check runs when at least this long has passed since "updateLastCheck". */
constexpr juce::int64 checkIntervalMs = 604800000;
/** The weekly check starts this long after the main window is made. */
constexpr int startupDelayMs = 15000;
/** Hold time of the check's toasts. */
constexpr int toastHoldMs = 2200;
/** Network limits of a fetch. */
constexpr int connectionTimeoutMs = 10000;
constexpr int maxRedirects = 5;
/** A feed document is a few hundred bytes; anything beyond this is not one. */
constexpr int maxDocumentBytes = 64 * 1024;
/** Deeper nesting than this is not a feed document (and would only exercise the parser's recursion). */
constexpr int maxDocumentDepth = 32;

/** The notice's size and its distance from the host's right edge. */
constexpr int noticeWidth = 430;
constexpr int noticeHeight = 112;
constexpr int noticeRightMargin = 16;

/** The toast texts of a check. */
extern const char* const notSetUpText;
extern const char* const failedText;
/** "You have the latest version (" + version + ")." */
juce::String latestVersionText (const juce::String& version);

/** The whole numbers of a version text: only its digits and dots count, an empty piece is 0, and there are at
    least three parts ("v2.1" gives 2, 1, 0). Any thread. */
juce::Array<int> versionParts (const juce::String& text);

/** Whether version a is later than version b, part by part; a missing part counts 0. Any thread. */
bool isNewer (const juce::String& a, const juce::String& b);

/** Reads a feed document: a JSON object whose "version", "download", "notes" and "summary" texts are taken;
    everything else is ignored. ok is false for anything that is not such an object or has no version. Any thread. */
Info parseInfo (const juce::String& documentText);

/** "updateLastCheck" as milliseconds since 1970; an empty or unreadable text reads 0. */
juce::int64 readLastCheck (const juce::String& storedText);

/** Whether the weekly check is due at nowMs, given the stored "updateLastCheck". */
bool isCheckDue (juce::int64 nowMs, const juce::String& lastCheckText);

/** Whether a link from the feed may be offered and opened: an https address with a host, made only of the
    characters an address may hold (the feed is outside input, and the link goes to another program). */
bool isOfferableLink (const juce::String& address);

/** What a finished check does, decided from its result. */
struct Outcome
{
    enum class Kind
    {
        nothing,
        toast,
        notice
    };

    Kind kind = Kind::nothing;
    /** The toast's text when kind is toast. */
    juce::String toastText;
    /** Whether "updateLastCheck" takes the current time: only when a document with a version was read. */
    bool recordCheck = false;
};

/** The outcome of a check for the running version; manual when the user asked for it; skippedVersion is
    "updateSkip". */
Outcome decide (const Info& info, const juce::String& runningVersion, bool manual, const juce::String& skippedVersion);

/** What the notice shows for an Info. */
struct NoticeContent
{
    juce::String title;
    /** The line under the title: the summary, or the running version, or why a link is not offered. */
    juce::String detail;
    /** The summary when the detail line had to tell of a refused link; otherwise empty. */
    juce::String detailTooltip;
    /** The links that may be offered; empty when missing or refused. */
    juce::String notesLink, downloadLink;
    /** A link was given but is not offerable. */
    bool notesRefused = false, downloadRefused = false;
};

/** The notice's texts and links for an Info and the running version. */
NoticeContent noticeContent (const Info& info, const juce::String& runningVersion);
} // namespace zell::updates
