#pragma once

#include "riffmill/model/UserPatterns.h"
#include "riffmill/patterns/LibraryFiles.h"

namespace riffmill
{
/*  The six user pattern libraries as files. A load empties the list, reads the library's file leniently (a key
    missing or of the wrong kind takes its default; an entry without a name is dropped) and appends each pattern
    in file order; a save rewrites the file whole from the list. Both end by handing the engine's registry of that
    kind an exact copy of the list, also when the file was missing or the write failed. Message thread. */

void loadUserDrumPatterns (LibraryFolder& folder, juce::Array<UserDrumPattern>& list);
void loadUserFillPatterns (LibraryFolder& folder, juce::Array<UserFillPattern>& list);
void loadUserGuitarPatterns (LibraryFolder& folder, juce::Array<UserGuitarPattern>& list);
void loadUserBassPatterns (LibraryFolder& folder, juce::Array<UserBassPattern>& list);
void loadUserPianoPatterns (LibraryFolder& folder, juce::Array<UserPianoPattern>& list);
void loadUserMelodies (LibraryFolder& folder, juce::Array<UserMelodyPattern>& list);

juce::Result saveUserDrumPatterns (LibraryFolder& folder, const juce::Array<UserDrumPattern>& list);
juce::Result saveUserFillPatterns (LibraryFolder& folder, const juce::Array<UserFillPattern>& list);
juce::Result saveUserGuitarPatterns (LibraryFolder& folder, const juce::Array<UserGuitarPattern>& list);
juce::Result saveUserBassPatterns (LibraryFolder& folder, const juce::Array<UserBassPattern>& list);
juce::Result saveUserPianoPatterns (LibraryFolder& folder, const juce::Array<UserPianoPattern>& list);
juce::Result saveUserMelodies (LibraryFolder& folder, const juce::Array<UserMelodyPattern>& list);

/** Whether the list holds a fill of exactly that name. */
bool hasUserFillPattern (const juce::Array<UserFillPattern>& list, const juce::String& name);

/** Gives the first fill of the record's name the record's steps, or appends the record when there is none, then
    saves the fill library. */
juce::Result storeUserFillPattern (LibraryFolder& folder, juce::Array<UserFillPattern>& list,
                                   const UserFillPattern& fill);

/** One pattern as its library file holds it, keys in written order. */
juce::var patternToVar (const UserDrumPattern& pattern);
juce::var patternToVar (const UserFillPattern& pattern);
juce::var patternToVar (const UserGuitarPattern& pattern);
juce::var patternToVar (const UserBassPattern& pattern);
juce::var patternToVar (const UserPianoPattern& pattern);
juce::var patternToVar (const UserMelodyPattern& pattern);

/** One pattern read leniently from an element of its library file; an element that is no object reads as the
    default record. */
UserDrumPattern drumPatternFromVar (const juce::var& element);
UserFillPattern fillPatternFromVar (const juce::var& element);
UserGuitarPattern guitarPatternFromVar (const juce::var& element);
UserBassPattern bassPatternFromVar (const juce::var& element);
UserPianoPattern pianoPatternFromVar (const juce::var& element);
UserMelodyPattern melodyPatternFromVar (const juce::var& element);
} // namespace riffmill
