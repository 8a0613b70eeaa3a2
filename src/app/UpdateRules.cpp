/*
 * Makes the decisions of the update check from arguments alone, keeping no state and touching no
 * settings. The text of a feed goes through parseInfo into an Info; decide weighs that against the
 * running and the skipped version and picks silence, a toast or the notice. For a notice,
 * noticeContent then prepares the texts and lets through only links that isOfferableLink accepts.
 */
#include "app/UpdateRules.h"

#include "riffmill/model/JsonNesting.h"

#include <limits>

namespace zell::updates
{
const char* const notSetUpText = "Update checks aren't set up yet.";
const char* const failedText = "Couldn't check for updates - check the internet connection.";

juce::String latestVersionText (const juce::String& version)
{
    return "You have the latest version (" + version + ").";
}

juce::Array<int> versionParts (const juce::String& text)
{
    const auto kept = text.retainCharacters ("0123456789.");
    juce::Array<int> parts;

    for (const auto& piece : juce::StringArray::fromTokens (kept, ".", ""))
    {
        // Saturate rather than wrap, so an absurdly long number never reads as a small one.
        juce::int64 value = 0;

        // The value is capped after each digit, so before the next one it is at most 2147483647
        // and ten times that still fits easily in 64 bits.
        for (auto c : piece)
            value = juce::jmin<juce::int64> (value * 10 + (c - '0'), std::numeric_limits<int>::max());

        parts.add ((int)value);
    }

    while (parts.size() < 3)
        parts.add (0);

    return parts;
}

// The first differing part decides, compared as a number: "1.10" is newer than "1.9" because 10 is
// greater than 9, although it sorts earlier as text. "2.1" and "2.1.0" are equal, so neither is
// newer.
bool isNewer (const juce::String& a, const juce::String& b)
{
    const auto partsA = versionParts (a);
    const auto partsB = versionParts (b);

    for (int i = 0; i < juce::jmax (partsA.size(), partsB.size()); ++i)
    {
        const auto partA = partsA[i]; // out of range reads 0
        const auto partB = partsB[i];

        if (partA != partB)
            return partA > partB;
    }

    return false;
}

Info parseInfo (const juce::String& documentText)
{
    Info info;

    // This has to come before the parse, since the parser recurses into nested values and a deep
    // document would use up the stack there.
    if (riffmill::jsonNestingDepth (documentText, maxDocumentDepth) > maxDocumentDepth)
    {
        info.problem = "the feed document is nested too deeply";
        return info;
    }

    juce::var document;
    const auto parsed = juce::JSON::parse (documentText, document);

    if (parsed.failed() || !document.isObject())
    {
        info.problem = "the feed is not a JSON object";
        return info;
    }

    // A member of another type is treated as missing, not converted: a version given as the number
    // 2 reads as empty and makes the reading fail.
    const auto text = [&document] (const char* member)
    {
        const auto& value = document[member];
        return value.isString() ? value.toString().trim() : juce::String();
    };

    info.version = text ("version");
    info.download = text ("download");
    info.notes = text ("notes");
    info.summary = text ("summary");
    info.ok = info.version.isNotEmpty();

    if (!info.ok)
        info.problem = "the feed document has no version";

    return info;
}

juce::int64 readLastCheck (const juce::String& storedText)
{
    const auto text = storedText.trim();

    // 18 digits always fit in 64 bits.
    if (text.isEmpty() || text.length() > 18 || !text.containsOnly ("0123456789"))
        return 0;

    return text.getLargeIntValue();
}

// A time that was never stored reads 0, so the difference is far beyond a week and the check is
// due at once. A stored time later than nowMs gives a negative difference, and the check then
// waits until a week after that time.
bool isCheckDue (juce::int64 nowMs, const juce::String& lastCheckText)
{
    return nowMs - readLastCheck (lastCheckText) >= checkIntervalMs;
}

bool isOfferableLink (const juce::String& address)
{
    if (address.length() > 2048 || !address.startsWithIgnoreCase ("https://"))
        return false;

    // Printable ASCII without the characters an address may not hold; no blanks, quotes or controls.
    for (auto c : address)
        if (c <= 0x20 || c >= 0x7f || juce::String ("\"<>\\^`{|}").containsChar (c))
            return false;

    // The scheme takes 8 characters. From "user@host:8080/x" after it, the authority is
    // "user@host:8080", then "host:8080", then "host". A bracketed IPv6 host is cut at its bracket
    // instead, because it contains colons itself. An authority of just ":443" leaves no host and
    // is refused.
    const auto authority = address.substring (8).initialSectionNotContaining ("/?#");
    const auto hostAndPort = authority.fromLastOccurrenceOf ("@", false, false);
    const auto hostName = hostAndPort.startsWithChar ('[') ? hostAndPort.upToFirstOccurrenceOf ("]", true, false)
                                                           : hostAndPort.upToFirstOccurrenceOf (":", false, false);
    return hostName.isNotEmpty();
}

Outcome decide (const Info& info, const juce::String& runningVersion, bool manual, const juce::String& skippedVersion)
{
    Outcome outcome;

    if (!info.ok)
    {
        if (manual)
        {
            outcome.kind = Outcome::Kind::toast;
            outcome.toastText = failedText;
        }

        return outcome;
    }

    // Set before the skip test can return, so a weekly check that finds only a skipped release
    // still counts as done. A failed reading has already returned without it, which leaves the
    // weekly check due.
    outcome.recordCheck = true;

    if (isNewer (info.version, runningVersion))
    {
        // A check the user asked for shows even a skipped release.
        if (!manual && skippedVersion == info.version)
            return outcome;

        outcome.kind = Outcome::Kind::notice;
    }
    else if (manual)
    {
        outcome.kind = Outcome::Kind::toast;
        outcome.toastText = latestVersionText (runningVersion);
    }

    return outcome;
}

// For example, version "2.1" without a summary but with a plain http download link, seen from
// running version "2.0", gives the detail line about the download link and moves "You're on 2.0."
// to the tooltip.
NoticeContent noticeContent (const Info& info, const juce::String& runningVersion)
{
    NoticeContent content;
    content.title = "Zellbox " + info.version + " is available.";

    // A missing link is not a refused one: both leave the link text empty, but only a refusal
    // changes the detail line.
    content.notesRefused = info.notes.isNotEmpty() && !isOfferableLink (info.notes);
    content.downloadRefused = info.download.isNotEmpty() && !isOfferableLink (info.download);
    content.notesLink = content.notesRefused ? juce::String() : info.notes;
    content.downloadLink = content.downloadRefused ? juce::String() : info.download;

    const auto usual = info.summary.isNotEmpty() ? info.summary : "You're on " + runningVersion + ".";

    if (content.notesRefused || content.downloadRefused)
    {
        if (content.notesRefused && content.downloadRefused)
            content.detail = "The feed's links aren't https, so they aren't offered.";
        else if (content.downloadRefused)
            content.detail = "The download link isn't https, so it isn't offered.";
        else
            content.detail = "The release notes link isn't https, so it isn't offered.";

        content.detailTooltip = usual;
    }
    else
    {
        content.detail = usual;
    }

    return content;
}
} // namespace zell::updates
