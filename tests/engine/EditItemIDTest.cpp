/*
 * Checks item ids: how they are read from text and numbers, how an edit hands out new ones, and
 * how a copied subtree is renumbered. An id is a whole number of at most 53 bits, and 0 stands for
 * an invalid one. The remap test builds a folder with one reference that stays inside it and one
 * that leaves it, then compares the copy with the original.
 */
#include "EngineTestSupport.h"

#include <set>

using namespace engine;

TEST (EngineItemIDText, ReadsDecimalIdsOfAtMost53Bits)
{
    struct Case
    {
        juce::var value;
        juce::uint64 expected;
    };

    // The largest id is 2^53 - 1 = 9007199254740991, and one more already reads as 0. Spaces
    // around the digits are accepted, but a sign, trailing letters or an exponent make the whole
    // text invalid: "12abc" gives 0, not 12.
    const Case cases[] = {
        {"1", 1},
        {"9007199254740991", EditItemID::maxValue},
        {"9007199254740992", 0},
        {" 42 ", 42},
        {"0", 0},
        {"-5", 0},
        {"12abc", 0},
        {"1e5", 0},
        {"", 0},
        {77, 77},
        {(juce::int64)-3, 0},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.value.toString());
        const auto id = EditItemID::fromVar (c.value);
        EXPECT_EQ (id.getRawID(), c.expected);
        EXPECT_EQ (id.isValid(), c.expected != 0);

        if (id.isValid())
            EXPECT_EQ (EditItemID::fromString (id.toString()), id);
    }
}

using EngineItemIDs = test::EngineFixture;

TEST_F (EngineItemIDs, NewIdsAreRandom53BitValuesUnusedInAnyOpenEdit)
{
    juce::ValueTree state (IDs::EDIT);

    for (int i = 1; i <= 50; ++i)
    {
        juce::ValueTree track (IDs::TRACK);
        track.setProperty (IDs::id, i, nullptr);
        state.appendChild (track, nullptr);
    }

    auto& first = createEdit (state);
    auto& second = createEdit();
    std::set<juce::uint64> seen;

    for (int i = 0; i < 2000; ++i)
    {
        // Takes turns between the edits while sharing one set, so an id repeated across them fails
        // as well as one repeated within an edit.
        auto& edit = i % 2 == 0 ? first : second;
        const auto id = edit.createNewItemID();
        EXPECT_TRUE (id.isValid());
        EXPECT_LE (id.getRawID(), EditItemID::maxValue);
        EXPECT_TRUE (seen.insert (id.getRawID()).second);
        EXPECT_FALSE (first.isItemIDUsed (id) && second.isItemIDUsed (id));
        // Ids 1 to 50 are taken in the first edit. Counting on from there would also pass this
        // check, but a random 53-bit value is hardly ever so low.
        EXPECT_GT (id.getRawID(), 50u);
    }

    // A session keeps every id it has seen, so an undone item's id is never handed out again.
    const auto track = second.insertNewAudioTrack ({});
    const auto trackID = track->itemID;
    second.getUndoManager().undo();
    EXPECT_TRUE (second.isItemIDUsed (trackID));
}

TEST_F (EngineItemIDs, RemapGivesACopyFreshIdsAndRewritesItsOwnReferences)
{
    auto& edit = createEdit();
    auto outside = edit.insertNewAudioTrack ({});
    auto folder = edit.insertNewFolderTrack ({}, true);
    auto inner = edit.insertNewAudioTrack ({folder.get(), nullptr});
    auto feeder = edit.insertNewAudioTrack ({folder.get(), inner.get()});
    // One reference on each side of the rule: feeder to inner stays within the folder, inner to
    // outside leaves it.
    feeder->getOutput().setOutputToTrack (inner.get());
    inner->getOutput().setOutputToTrack (outside.get());

    auto copy = folder->state.createCopy();
    EditItemID::remapIDs (copy, edit);

    std::set<juce::uint64> originalIDs;
    // A std::function, because a lambda cannot call itself by name; it captures the variable that
    // holds it.
    std::function<void (const juce::ValueTree&)> collect = [&] (const juce::ValueTree& v)
    {
        if (EditItemID::isItemElement (v))
            originalIDs.insert (EditItemID::fromID (v).getRawID());

        for (const auto& c : v)
            collect (c);
    };
    collect (folder->state);

    std::function<void (const juce::ValueTree&)> check = [&] (const juce::ValueTree& v)
    {
        if (EditItemID::isItemElement (v))
        {
            EXPECT_TRUE (EditItemID::fromID (v).isValid());
            EXPECT_EQ (originalIDs.count (EditItemID::fromID (v).getRawID()), 0u);
        }

        for (const auto& c : v)
            check (c);
    };
    check (copy);

    // inner was inserted first and feeder after it, so they are children 0 and 1 of the folder.
    const auto innerCopy = copy.getChild (0);
    const auto feederCopy = copy.getChild (1);
    EXPECT_EQ (EditItemID::fromProperty (feederCopy, IDs::outputTrack), EditItemID::fromID (innerCopy))
        << "a reference inside the copy follows the copy";
    EXPECT_EQ (EditItemID::fromProperty (innerCopy, IDs::outputTrack), outside->itemID)
        << "a reference outside the copy is kept";
}
