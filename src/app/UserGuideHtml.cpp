/*
 * Holds the whole user guide as one string literal and gives it out as a juce::String with its
 * four kinds of placeholder still unfilled: %%VERSION%%, %%CRASHLOG%%, %%NOTICES%% and %%EULA%%.
 * Whoever takes the text has to fill them before a browser sees it. The page's own script searches
 * it: typing starts a 120 ms timer, then the old marks are unwrapped, text nodes holding the query
 * are split around new mark elements, and the first match is scrolled to. Enter or a button during
 * that wait runs the search at once instead of stepping through stale matches.
 */
#include "app/UserGuideHtml.h"

// The guide is one self-contained page: no style sheet, script, font or picture is fetched from anywhere, so it
// reads the same from the program folder, the temp folder or a copy on a memory stick. Keep it to plain ASCII
// (entities for the rest) and keep every id lower-case: each id gets a redirect page "Help/go-<id>.html".
// Nothing in the script or style may contain the text id= followed by a double quote, or it would count as an
// anchor.

namespace zell
{
namespace
{
// The zbguide delimiter lets the page hold quotes, backslashes and the pair )" unescaped; the
// search field's placeholder "(2 letters or more)" has that pair and would end a literal without a
// delimiter. The doctype follows the opening parenthesis directly, so no blank line comes before
// it. Keep the version meta tag above the style block: the installed guide is checked by its first
// 2048 bytes, and the style sheet alone is longer than that. Section ids are also the targets of
// the contents list and the links in the text, so rename an id and its href="#..." links together.
const char* const guidePage = R"zbguide(<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="zellbox-version" content="%%VERSION%%">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>Zellbox User Guide</title>
<style>
:root { --window: #15171c; --panel: #2b2f38; --card: #31353f; --control: #3b414d; --light: #474e5b;
        --outline: #121317; --text: #eceef2; --dim: #97a0ab; --accent: #1abc9c; --warn: #f5a623; --err: #e5534b; }
* { box-sizing: border-box; }
html { scroll-padding-top: 64px; }
body { margin: 0; background: var(--window); color: var(--text); font: 16px/1.55 "Segoe UI", "Noto Sans", "DejaVu Sans", sans-serif; }
.searchbar { position: sticky; top: 0; z-index: 10; display: flex; gap: 8px; align-items: center; padding: 10px 18px;
             background: var(--panel); border-bottom: 1px solid var(--outline); }
.searchbar input { flex: 1; max-width: 420px; padding: 6px 10px; font-size: 15px; color: var(--text);
                   background: var(--control); border: 1px solid var(--outline); border-radius: 5px; }
.searchbar button { padding: 6px 12px; font-size: 14px; color: var(--text); background: var(--light);
                    border: 1px solid var(--outline); border-radius: 5px; cursor: pointer; }
.searchbar button:hover { background: var(--accent); color: #000; }
.searchbar .count { min-width: 70px; color: var(--dim); font-size: 14px; }
main { max-width: 920px; margin: 0 auto; padding: 8px 24px 40px; }
h1 { font-size: 34px; margin: 26px 0 2px; }
.subtitle { color: var(--dim); margin: 0 0 18px; }
h2 { font-size: 25px; margin: 42px 0 10px; padding-bottom: 6px; border-bottom: 2px solid var(--accent); }
h3 { font-size: 19px; margin: 26px 0 6px; color: var(--accent); }
a { color: var(--accent); }
code, kbd { font-family: "Cascadia Mono", "DejaVu Sans Mono", monospace; font-size: 14px; background: var(--control);
            border-radius: 4px; padding: 1px 5px; }
kbd { border: 1px solid var(--light); }
.hint { background: var(--card); border-left: 4px solid var(--accent); border-radius: 6px; padding: 12px 16px; margin: 16px 0; }
.note { background: var(--card); border-left: 4px solid var(--warn); border-radius: 6px; padding: 10px 16px; margin: 14px 0; }
.toc { background: var(--panel); border-radius: 8px; padding: 14px 20px; columns: 2; column-gap: 36px; }
.toc h2 { column-span: all; border: none; margin: 0 0 8px; padding: 0; font-size: 21px; }
.toc ol { margin: 0; padding-left: 22px; }
.toc li { break-inside: avoid; }
.toc ul { margin: 0 0 4px; padding-left: 18px; font-size: 14px; }
table { border-collapse: collapse; margin: 10px 0 14px; width: 100%; }
th, td { text-align: left; vertical-align: top; padding: 6px 10px; border-bottom: 1px solid var(--control); }
th { color: var(--dim); font-weight: 600; }
.back { margin-top: 18px; font-size: 14px; }
footer { color: var(--dim); font-size: 14px; text-align: center; padding: 24px 0 40px; border-top: 1px solid var(--control); }
mark.hl { background: #6b5a2a; color: var(--text); border-radius: 2px; }
mark.hl.cur { background: var(--warn); color: #000; outline: 2px solid var(--warn); }
@media (max-width: 700px) { .toc { columns: 1; } }
</style>
</head>
<body>
<div class="searchbar" role="search">
<input id="q" type="search" placeholder="Search the guide (2 letters or more)" aria-label="Search the guide" autocomplete="off">
<button id="prev" type="button" title="Previous match (Shift+Enter)">&#9650; Prev</button>
<button id="next" type="button" title="Next match (Enter)">Next &#9660;</button>
<span id="cnt" class="count" aria-live="polite"></span>
</div>
<main>
<h1>Zellbox User Guide</h1>
<p class="subtitle">Zellbox %%VERSION%% &ndash; a song-writing workstation: sketch a song with a band, then record, arrange, mix and export it.</p>

<div class="hint">
<b>Finding your way:</b> type into the search bar at the top (two letters or more) and press <kbd>Enter</kbd> for the
next match, <kbd>Shift</kbd>+<kbd>Enter</kbd> for the previous one. Every round <b>?</b> button in Zellbox opens this
guide at the part about its window, and the Riffmill window&rsquo;s <b>Help</b> menu leads straight to the Riffmill
topics. Hover over any control in Zellbox for a short tip.
</div>

<nav class="toc" id="top">
<h2>Contents</h2>
<ol>
<li><a href="#start">Getting started</a></li>
<li><a href="#riffmill">Riffmill: sketching a song</a>
<ul><li><a href="#sketches">Sketches</a></li><li><a href="#sections">Sections and chords</a></li>
<li><a href="#chord-editor">The chord editor</a></li><li><a href="#style">Style, feel and players</a></li>
<li><a href="#lanes">Band lanes and sounds</a></li><li><a href="#band-mix">Band mix and master effects</a></li>
<li><a href="#song-starter">Song starter</a></li><li><a href="#send">Send to Zellbox</a></li>
<li><a href="#chord-exports">Chords in and out</a></li></ul></li>
<li><a href="#arranger-quickstart">Arranger quick start: your first cover</a></li>
<li><a href="#arranger">The Arranger: play the band live</a>
<ul><li><a href="#pads">Pads and footswitches</a></li></ul></li>
<li><a href="#perform">The Perform screen</a></li>
<li><a href="#song-mode">Song Mode</a></li>
<li><a href="#set-list">Set lists</a></li>
<li><a href="#patterns">Making your own patterns</a>
<ul><li><a href="#pat-drums">Drum patterns</a></li><li><a href="#pat-fills">Drum fills</a></li>
<li><a href="#pat-bass">Bass patterns</a></li><li><a href="#pat-guitar">Guitar patterns</a></li>
<li><a href="#pat-piano">Piano patterns</a></li><li><a href="#melody-lane">Melody phrases</a></li>
<li><a href="#styles">Styles and sharing</a></li></ul></li>
<li><a href="#melody-maker">Melody Maker</a></li>
<li><a href="#real-parts">Feature Tracks and Pattern Blocks</a></li>
<li><a href="#projects">Projects</a></li>
<li><a href="#recording">Recording</a></li>
<li><a href="#timeline">The timeline</a>
<ul><li><a href="#music-tools">Chords, keys and tempo</a></li></ul></li>
<li><a href="#piano-roll">Piano roll and keyboard</a></li>
<li><a href="#mixer">Mixing</a></li>
<li><a href="#export">Exporting</a></li>
<li><a href="#shortcuts">Keyboard shortcuts</a></li>
<li><a href="#troubleshooting">Troubleshooting</a>
<ul><li><a href="#no-sound">No sound</a></li><li><a href="#midi-monitor">MIDI monitor</a></li>
<li><a href="#logs">Logs and crash reports</a></li></ul></li>
<li><a href="#credits">Credits and licences</a></li>
</ol>
</nav>

<h2 id="start">1. Getting started</h2>
<p>Zellbox joins two workbenches:</p>
<ul>
<li><b>Riffmill</b> sketches a song. You write sections of chords, pick a key, tempo, meter, feel and style, and a
generated band of six lanes (Pad, Bass, Piano, Guitar, Melody, Drums) plays it at once. You can shape the band with
your own patterns, add real parts (Feature Tracks and Pattern Blocks), write melodies and lyrics, and perform the
song live from a set list.</li>
<li><b>The project</b> (the main window) is a multitrack studio. The Riffmill band is sent onto ordinary tracks,
where you record audio and MIDI in takes, arrange everything on a timeline with tempo, chord and key lanes, edit MIDI
in the piano roll, mix through channel strips, sends, FX channels and group buses, and export mixes, stems and MIDI
files.</li>
</ul>
<h3>First steps</h3>
<ol>
<li>Open <b>Preferences &gt; Audio &amp; input settings...</b> and choose your audio device: ALSA talks to a sound
card directly, JACK shares it with other programs (start the JACK server first). Play something: when nothing is
heard, <b>Help &gt; Why is there no sound?...</b> checks the usual causes for you.</li>
<li>Plug in a MIDI keyboard if you have one. <b>Preferences &gt; MIDI monitor (diagnostic)...</b> shows whether its
messages reach the computer.</li>
<li>Open <b>Song &gt; Riffmill...</b> (or the <b>Riffmill</b> button in the transport bar) and press
<b>Start with the Song starter...</b> to get a complete song to play with, or follow the
<a href="#arranger-quickstart">Arranger quick start</a>.</li>
<li>When the sketch sounds right, press <b>Send to Zellbox</b>: the band lands on tracks of the project, ready to
record over.</li>
</ol>
<p>The example songs under <b>File &gt; Open example song</b> are complete projects to explore. The first time you
open one, Zellbox copies it into a folder of your own, so the original stays untouched.</p>
<p>Preferences worth knowing: <b>UI size (accessibility)</b> makes everything larger (100% to 175%), <b>Show hover
hints</b> turns the tips on and off, and <b>On Stop, go back to where play started</b> decides where the playhead
rests after Stop.</p>
<p class="back"><a href="#top">Back to contents</a></p>

<h2 id="riffmill">2. Riffmill: sketching a song</h2>
<p>The Riffmill window is where a song begins. From top to bottom it shows:</p>
<ul>
<li><b>The header</b>: the sketch&rsquo;s name, Genre and Variation (the style), Key and Mode, Time signature,
Feel, Tempo with <b>Tap</b>, the Player, and the Looseness and Dynamics sliders.</li>
<li><b>The band lanes</b>: one row each for Pad, Bass, Piano, Guitar, Melody and Drums, with a click-to-mute name,
<b>S</b>olo and <b>M</b>ute, the lane&rsquo;s pattern, its instrument and its level. Beside them, the
<b>Feature / Blocks</b> strip (F1 to F4, B1 to B4, see <a href="#real-parts">Feature Tracks and Pattern Blocks</a>).</li>
<li><b>The toolbar</b>: <b>Chords to BiaB</b>, <b>+ Add Section</b>, <b>Perform</b>, <b>Sync Play</b>, the part
chooser (Whole song or one section), <b>Loop</b>, <b>Stop</b>, <b>Play</b>, <b>FX</b> (the band mix), the
<b>Master Volume</b> and <b>Send to Zellbox</b>.</li>
<li><b>The sections</b>: one row per section of the song, with its chords.</li>
</ul>
<p>Press <b>Play</b> to hear the band. While it plays, every change you make is heard a moment later; the playing
chord lights up and the rows scroll along. Choose a section in the part chooser (or click a section row) to play
only that section, and switch <b>Loop</b> on to work on it on repeat.</p>
<p><b>Undo</b> and <b>Redo</b> (<kbd>Ctrl</kbd>+<kbd>Z</kbd>, <kbd>Ctrl</kbd>+<kbd>Y</kbd>, or the Edit menu) cover
every change to the sketch. <kbd>T</kbd> taps the tempo.</p>

<h3 id="sketches">Sketches</h3>
<p>Riffmill always shows one sketch: either a named sketch of your library or the unnamed scratch sketch, which is
kept for you between sessions. The <b>Sketch</b> menu starts a <b>New Sketch</b>, opens a saved one
(<b>Open</b>), saves (<b>Save sketch</b>, <b>Save sketch as...</b>), renames and deletes sketches, and opens the
folder that holds them (<b>Open Songs Folder...</b>). Before a sketch with unsaved changes is replaced, Riffmill
asks whether to keep it.</p>
<p>A project remembers the sketch that belongs to it: saving the project (<kbd>Ctrl</kbd>+<kbd>S</kbd> works in the
Riffmill window too) stores the sketch inside the project file, and opening the project brings it back.</p>

<h3 id="sections">Sections and chords</h3>
<p>A song is a list of sections (Intro, Verse, Chorus, Bridge...). Each section row holds:</p>
<ul>
<li>its <b>name</b>, how many times it <b>repeats</b>, and a <b>mute</b> (a muted section is skipped);</li>
<li>its own <b>tempo</b> and <b>time signature</b> when it should differ from the song;</li>
<li>a <b>Patterns</b> button: the section can choose its own pattern (or silence) for each lane, its own
instruments, the fill that leads into it and the fill at its end. An empty choice follows the song;</li>
<li>its <b>chords</b>, one button each; the row shows the bar where the section starts and how long one pass is;</li>
<li>a drag handle to move the section, and buttons to copy and delete it.</li>
</ul>
<p>Click a chord to edit it, drag a chord to move it within its section, and right-click a chord to copy, cut, paste
or delete chords (the chord clipboard works across sections). <b>Edit &gt; Templates</b> adds ready-made
progressions (pop I - V - vi - IV, doo-wop, I - IV - V, jazz ii - V - I, vi - IV - I - V, 12-bar blues) or a whole
song structure (Verse - Chorus, Verse - Chorus - Verse - Chorus - Bridge, A - A - B - A).
<b>Edit &gt; Paste Chords...</b> turns a typed or pasted chord list into a section or a whole song, and
<b>Song &gt; Import Chart (chords over lyrics)...</b> reads a chart with chord lines above the words.</p>
<p>Drop a MIDI file on a section row to use its first bar as that section&rsquo;s drum groove, or on a chord to use
it as the drum fill on that chord&rsquo;s bar; both are kept in your pattern library.</p>

<h3 id="chord-editor">The chord editor</h3>
<p>Clicking a chord opens the chord editor next to it. It offers the chords that fit the song&rsquo;s key in three
coloured families, and under <b>Custom</b> any of the twelve roots with any chord quality. You can also set:</p>
<ul>
<li>a <b>slash bass</b> (C/E, G/B...), and the chord&rsquo;s <b>length</b>;</li>
<li>a <b>drum fill</b> on the chord and a <b>band hit</b> (the band stops and hits the chord together);</li>
<li>the piano&rsquo;s voicing and inversion, and the chord&rsquo;s own piano, guitar and drum patterns, with a
button that copies them to the rest of the section.</li>
</ul>
<p>The arrows step to the previous or next chord; stepping past the last chord adds a new one. The editor can also
split the section at this chord or delete the chord. Everything you do in one opening of the editor is one undo
step.</p>

<h3 id="style">Style, feel and players</h3>
<ul>
<li><b>Genre</b> and <b>Variation</b> choose the band&rsquo;s style: which patterns and sounds each lane uses.
Your own saved styles appear here too (see <a href="#styles">Styles and sharing</a>).</li>
<li><b>Key</b> and <b>Mode</b> (Major, Minor); <b>Song &gt; Transpose up / down a semitone</b> moves the whole
song.</li>
<li><b>Time signature</b>: 4/4, 3/4, 2/4, 6/8, 12/8 or 2/2. Beats are always counted in quarter notes, so a 6/8 bar
lasts three quarter notes.</li>
<li><b>Feel</b>: Default, Straight, Light swing, Shuffle or Hard shuffle.</li>
<li><b>Tempo</b> from 40 to 240 BPM. <b>Tap</b> (or <kbd>T</kbd>) four times or more in time with the beat; in 6/8
and 12/8 tap the dotted beat you feel, in 2/2 the half note.</li>
<li><b>Player</b>: <i>Steady</i> plays every pattern exactly as written; <i>Natural</i> plays the way players would
&ndash; pickups and walks into the next phrase, pushes at the end of a section, crashes where sections start, a
lighter first verse. The same song always plays the same way.</li>
<li><b>Looseness</b> moves the band off the grid (left is machine-tight), <b>Dynamics</b> varies the loudness
(left is every note the same). Double-click either slider for the standard feel.</li>
</ul>
<p>The <b>Song</b> menu also holds <b>Full chord voicings</b> (richer chords), the <b>Ending</b> (None, Hold, Button,
Classic, Fade out) and the <b>Intro (count-in)</b> (None, Stick count, Count-in, Tom roll, Cymbal swell, Groove fill)
with its volume.</p>

<h3 id="lanes">Band lanes and sounds</h3>
<p>Each lane&rsquo;s pattern box chooses what the lane plays for the whole song: the style&rsquo;s choice, one of the
built-in patterns, one of your own, or Off. The box also holds an item that opens the lane&rsquo;s pattern editor.
A section or a single chord can override the song&rsquo;s choice.</p>
<p>The instrument button of Pad, Bass, Piano, Guitar and Melody picks any of the 128 General MIDI sounds, a VST3
instrument (<b>VST instrument...</b>, whose sound you choose in its own editor), or <b>Back to General MIDI</b>, and
<b>Effects...</b> sets the lane&rsquo;s effect chain. The General MIDI sounds come from the band SoundFont;
<b>Perform &gt; Band SoundFont (better sounds)...</b> picks a better one (a SoundFont 2 file).</p>
<p>Click a lane&rsquo;s name to mute it, <b>S</b> to hear it alone. A muted lane is also left out when the band is
sent to the project.</p>

<h3 id="band-mix">Band mix and master effects</h3>
<p><b>FX</b> opens the band mix: for every lane a low cut, three EQ bands, compression and the amount sent to the
shared reverb; below them the bass ducking under the kick, the reverb&rsquo;s type and size, and whether <b>Send to
Zellbox</b> takes the mix onto the project tracks. Two buttons fill in a ready-made starting mix or clear it. The mix
belongs to the song and is saved with it.</p>
<p><b>Master settings...</b> opens the Master FX window: an EQ, a compressor, a delay and a reverb over the whole
band. These are program-wide settings, kept for every song, and take effect at once.</p>

<h3 id="song-starter">Song starter</h3>
<p><b>Start with the Song starter...</b> (or <b>Sketch &gt; New song from Song starter...</b>) builds a whole song from
a few choices: a style and feel, key and mode, tempo, meter, a song form, an intro, an ending and a chord colour.
While you choose, it shows the chords each part of the form will get; step through the other progressions that suit
the style for any part, and watch the estimated length. <b>Build song</b> replaces the sketch in one step, so
<kbd>Ctrl</kbd>+<kbd>Z</kbd> brings the old one back.</p>

<h3 id="send">Send to Zellbox</h3>
<p><b>Send to Zellbox</b> (also in the Sketch menu) renders the band and places it at the playhead of the project:
one track per lane with the lane&rsquo;s instrument and effects, Feature Track recordings as audio clips, the chords
on the chord track, the key on the key track and every section as a marker on the ruler. Select a section first to
send just that one; select a track in the project and the band drops in right after it. The whole send is one undo
step in the project.</p>
<p>When the project already holds a band from an earlier send, Zellbox asks whether to <b>replace</b> it, <b>add</b>
to it, or put the new band on <b>new tracks</b>, and warns before parts would play on top of music already there.
When the sketch&rsquo;s key differs from the project&rsquo;s, it offers to change the key track and to move the other
MIDI parts along.</p>
<p>With <b>Sync Play</b> on, the band plays along with the project without being sent: press Play in the main window
and the band follows its tempo, playhead and chord lane.</p>

<h3 id="chord-exports">Chords in and out</h3>
<ul>
<li><b>Chords to BiaB</b> copies the song&rsquo;s chords as a Band-in-a-Box song text (paste it there with
<kbd>Ctrl</kbd>+<kbd>Shift</kbd>+<kbd>V</kbd>); dragging the button carries a chord-marker MIDI file instead.</li>
<li><b>Sketch &gt; Export chords for Band-in-a-Box (.mid)...</b> saves the chord-marker file (the song name plus
&ldquo;-ChordMarkers.mid&rdquo;); such files can be read back.</li>
<li><b>Sketch &gt; Export as MIDI file (.mid)...</b> saves the whole band as a standard MIDI file.</li>
<li><b>Edit &gt; Lyrics Prompt...</b> builds a prompt for an outside lyric writer from the song&rsquo;s sections, and
turns pasted lyrics into a ChordPro sheet (to a file or the clipboard).</li>
</ul>
<p class="back"><a href="#top">Back to contents</a></p>

<h2 id="arranger-quickstart">3. Arranger quick start: your first cover</h2>
<p>Ten minutes from nothing to playing a song you know with a band behind you:</p>
<ol>
<li><b>Open Riffmill</b> (Song &gt; Riffmill...) and start a <b>New Sketch</b>.</li>
<li><b>Get the chords in.</b> Type or paste them with <b>Edit &gt; Paste Chords...</b>: one section at a time
(&ldquo;C G Am F&rdquo;) or a whole song with bar lines. Have a chart with the chords over the lyrics? Use
<b>Song &gt; Import Chart (chords over lyrics)...</b> &ndash; the words then show on the Perform screen&rsquo;s
chart. Name the sections (Verse, Chorus...) and set how often each repeats.</li>
<li><b>Set the song</b>: Key and Mode as the original, the Time signature, and the Tempo (tap it with <kbd>T</kbd>
while the original plays).</li>
<li><b>Pick a style</b> with Genre and Variation, try <b>Player: Natural</b>, and press <b>Play</b>. Change lanes
you do not like: a different pattern, another instrument, or mute it.</li>
<li><b>Add the intro and the ending</b> from the Song menu.</li>
<li><b>Save the sketch</b> (Sketch &gt; Save sketch as...).</li>
<li><b>Perform it</b>: press <b>Perform</b> and then <b>SONG</b> to play the whole song hands-free, or switch on
<b>Live Chords</b> and <b>Free Run</b> and play the chords yourself (see <a href="#arranger">The Arranger</a>).</li>
</ol>
<div class="hint">Singing higher or lower than the original? Use the <b>Capo</b> box on the Perform screen: you keep
playing the chords as written while the band plays in the new key.</div>
<p>The cover&rsquo;s signature part (the piano intro everybody knows, a guitar riff) is best added as a
<a href="#real-parts">Feature Track</a> from a MIDI file or a recording.</p>
<p class="back"><a href="#top">Back to contents</a></p>

<h2 id="arranger">4. The Arranger: play the band live</h2>
<p>With <b>Live Chords</b> on you drive the band from a MIDI keyboard, like an arranger keyboard: play a chord and the
band grooves on it, change chords and it follows. While Live Chords is on, your keyboard plays the band, not your
project tracks. The controls are on the <a href="#perform">Perform screen</a>:</p>
<table>
<tr><th>Control</th><th>What it does</th></tr>
<tr><td><b>Live Chords</b></td><td>The band follows the chords you hold. Chords are named as you play them: C, Am7,
G/B...</td></tr>
<tr><td><b>Free Run</b></td><td>On: the band plays on its own at the song&rsquo;s tempo and starts on your first
chord &ndash; no Play needed. Off: the band plays along with the project: press Play in Zellbox, and chord changes
land on the next bar.</td></tr>
<tr><td><b>On Bar</b></td><td>Off: a new chord sounds the moment you play it. On: it lands on the next bar&rsquo;s
first beat &ndash; tighter, and forgiving when you change a little early or late.</td></tr>
<tr><td><b>Momentary</b></td><td>The band plays only while you hold a chord and stops when you lift your hand. Off:
the last chord keeps playing after you let go.</td></tr>
<tr><td><b>1-Finger</b></td><td>One key plays its major chord; add the key a semitone to the left for a 7th (C+B =
C7), a whole step to the left for minor (C+Bb = Cm), both for a m7.</td></tr>
<tr><td><b>Split</b> and <b>Lead</b></td><td>Keys below the split (C3, C4 or C5) play chords for the band; keys above
play the Lead sound (Piano, E.Piano, Flute, Sax, Synth Lead, Strings) so you can play a melody over the band.</td></tr>
<tr><td><b>Bass</b></td><td><i>Chord root</i>: the bass plays the root whatever inversion you hold. <i>Lowest
key</i>: the bass plays the bottom note of your hand, so B-D-G is G/B and walk-downs (C - G/B - Am) work
live.</td></tr>
<tr><td><b>INTRO</b>, <b>FILL</b>, <b>ENDING</b></td><td>INTRO arms the song&rsquo;s intro for your first chord in
Free Run; FILL drops a drum fill into the bar that is playing; ENDING plays the song&rsquo;s ending once and the band
stops.</td></tr>
<tr><td>Part blocks</td><td>Tap a part of the song to loop that section live (its patterns, fills and
feel).</td></tr>
</table>
<p><b>Sync Play</b> (toolbar or Song menu) is the other way to play along: the whole band follows the project&rsquo;s
transport and chord lane, so you can record yourself over it on tracks.</p>

<h3 id="pads">Pads and footswitches</h3>
<p><b>Perform &gt; Pad Mapping (MIDI-learn)...</b> puts band actions on any pad, button, footswitch or key of a MIDI
controller: Fill, Next Part, Song Mode, Stop, lane mutes, set-list steps, Record take, Panic and more (29 actions).
Press <b>Learn</b> beside an action, then the pad. The mappings are kept between sessions.</p>
<p>Notes stuck? <b>Panic</b> silences the band, your lead sound, a held sustain and the project&rsquo;s instruments at
once; the band keeps playing. Put it on a pad for emergencies.</p>
<p class="back"><a href="#top">Back to contents</a></p>

<h2 id="perform">5. The Perform screen</h2>
<p><b>Perform</b> in the Riffmill toolbar (or <b>Perform &gt; Performance Panel...</b>) covers the Riffmill window
with large buttons for playing live. <b>&lt; Back to Editor</b> returns to the sketch; the band keeps playing.</p>
<ul>
<li><b>SONG</b> plays the whole song hands-free (<a href="#song-mode">Song Mode</a>); tap again to stop.</li>
<li><b>SET LIST</b>, <b>&lt; Prev</b>, the song button and <b>Next &gt;</b> open and step through your
<a href="#set-list">set list</a>.</li>
<li><b>Live Chords</b>, <b>Free Run</b>, <b>1-Finger</b>, <b>Momentary</b>, <b>On Bar</b>, <b>INTRO</b>,
<b>FILL</b> and <b>ENDING</b> are the <a href="#arranger">Arranger</a> controls; <b>Stop</b> stops the band and the
project, <b>Panic</b> silences stuck notes.</li>
<li><b>Parts</b>: one block per section, sized by its length; tap one to loop it.</li>
<li><b>Mute</b>: turn a band lane off so a friend can play that part (a lit button is off).</li>
<li><b>Split / Lead / Record</b>: the keyboard split, the lead sound, the bass choice and what <b>Record</b>
captures: <i>Audio</i> (a WAV of the band and your lead), <i>MIDI</i> (the notes, as editable tracks) or
<i>Both</i>. <kbd>Space</kbd> starts and stops a take too. Finished audio takes land on a track of the project; all
takes are kept in the <b>PerformTakes</b> folder of your data folder.</li>
<li><b>Capo</b>: keep playing the chords as written while the band plays higher (capo 2 on a song in C puts the band
in D). Saved with the song.</li>
</ul>
<h3>The chart</h3>
<p><b>Chart</b> shows a big scrolling chart of the sections with their chords and lyrics. In Song Mode it follows the
band and lights the chord being played; in Live Chords it follows the part you chose. When the song has an imported
chords-over-lyrics chart, that chart is shown line by line; scroll it with the mouse wheel. <b>A-</b> and <b>A+</b>
change the text size, <b>Big</b> gives the chart the whole screen (only SONG and Stop stay), and <b>Sun</b> switches
to high contrast for playing outdoors: black background, white words, yellow chords.</p>
<p class="back"><a href="#top">Back to contents</a></p>

<h2 id="song-mode">6. Song Mode</h2>
<p>Song Mode plays the whole song hands-free: the intro (count-in), every section in order with its repeats, chords,
fills and hits as written, then the ending, and the band stops. Start it with <b>SONG</b> on the Perform screen,
with <b>Perform &gt; Play whole song (Song Mode)</b> in the Riffmill menu, or from a pad; the same command stops it
(<b>Stop Song</b>).</p>
<ul>
<li>The intro and the ending come from the Song menu (<b>Intro (count-in)</b> and <b>Ending</b>); the count-in
volume has its own setting there.</li>
<li>Muted sections are skipped; muted lanes stay silent.</li>
<li>The Perform screen&rsquo;s chart follows along, and the part that plays is lit among the part blocks.</li>
<li>With a set list and <b>Auto-advance</b> on, the next song starts by itself when one ends.</li>
</ul>
<p>To play the chords yourself instead, use <a href="#arranger">Live Chords</a>.</p>
<p class="back"><a href="#top">Back to contents</a></p>

<h2 id="set-list">7. Set lists</h2>
<p>A set list is a named running order of saved sketches for a gig or a rehearsal. Open it with
<b>Perform &gt; Set List...</b> in the Riffmill window or <b>SET LIST</b> on the Perform screen.</p>
<ul>
<li><b>New list</b>, <b>Rename</b> and <b>Delete list</b> manage your lists; the box at the top picks one.</li>
<li><b>+ Add song</b> adds a saved sketch (a song may appear more than once), <b>Remove</b> takes it out, and the
arrows move it up or down.</li>
<li><b>Load &amp; Play</b> loads the selected song into Riffmill and plays it from its start; <b>&lt; Prev</b> and
<b>Next &gt;</b> step through the list; <b>Stop</b> stops. The song that plays is shown in the accent colour, a capo
as an orange badge.</li>
<li><b>Auto-advance</b>: when a song ends, the next one starts by itself while the Perform screen or the set list is
showing.</li>
</ul>
<h3>A set list from MIDI files</h3>
<p>Got the songs as MIDI files (from Band-in-a-Box, a songbook or the web)? Turn each into a sketch, then list
them:</p>
<ol>
<li>In the main window, drag the MIDI file onto the timeline (or double-click it in the Browser). Its chords go onto
the chord track and its sections onto the ruler. When the file holds only notes, right-click a clip and choose
<b>Detect chords -&gt; chord track</b>.</li>
<li>Right-click the chord lane and choose <b>Send all chords to Riffmill</b>: Riffmill makes a new sketch from them,
with the project&rsquo;s tempo and meter.</li>
<li>Check the sections, pick a style, and <b>Save sketch as...</b> under the song&rsquo;s name.</li>
<li>Open the set list and add the saved sketches with <b>+ Add song</b>.</li>
</ol>
<p>The real part of a song (its piano line, its riff) can travel with it as a <a href="#real-parts">Feature
Track</a>.</p>
<p class="back"><a href="#top">Back to contents</a></p>

<h2 id="patterns">8. Making your own patterns</h2>
<p>The band plays patterns: a one-bar drum groove, a bass line, a guitar strum, a piano figure, a melody phrase.
Zellbox has many built in; the step editors let you draw your own and keep them in your library. Open them from the
Riffmill <b>Patterns</b> menu or from a lane&rsquo;s pattern box.</p>
<p>All editors share the same frame: a <b>Name</b> field, <b>Start from</b> (a blank pattern, a built-in preset or one
of yours), <b>Play</b>/<b>Stop</b> to hear the pattern looping through the band, <b>Save pattern</b>,
<b>Delete</b> and <b>Close</b>. Save under a new name to keep several versions, then choose one per lane, per section
or per chord. The pattern follows the chords: the bass, guitar, piano and melody editors work in chord tones or
scale degrees, not fixed notes.</p>

<h3 id="pat-drums">Drum patterns</h3>
<p>The drum editor (&ldquo;Drum Pattern&rdquo;) is a grid of sixteenth-note steps: Kick, Snare, Hi-hat and Ride, plus
hand-percussion rows. Click a cell to cycle it: off, a hit, and on rows that have one a second sound, shown by a
letter: the hi-hat cycles tight, then open (o); the snare and ride have a second sound too (x, b), and the
percussion rows theirs (muted, low, maracas, woodblock). You can:</p>
<ul>
<li>start from a built-in groove or a saved one;</li>
<li><b>Record</b> from MIDI drum pads or a keyboard while the pattern loops: every hit is heard at once and lands on
the grid (the audio device&rsquo;s latency is allowed for);</li>
<li><b>Import MIDI...</b> the first bar of a drum MIDI file, or drop the file on the window or on a section row.</li>
</ul>
<p>In 6/8 and 12/8 a beat is a dotted quarter of six steps; the grid shows it.</p>

<h3 id="pat-fills">Drum fills</h3>
<p>The fill editor (&ldquo;Drum Fill&rdquo;) writes a one-bar fill on five rows: snare, three toms and crash. A fill
plays over the end of a bar: the groove plays up to the fill&rsquo;s first hit and the fill takes over from there, so
hits only in the last beat make a short fill. <b>Length</b> keeps the whole fill or only its last beats. Start from a
blank bar, a built-in fill, one of yours or a drum MIDI file (drop it on the window, or on a chord in Riffmill).</p>
<p>Use fills on a chord (chord editor), at the start or end of a section (the section&rsquo;s Patterns), and live with
<b>FILL</b>.</p>

<h3 id="pat-bass">Bass patterns</h3>
<p>The bass editor (&ldquo;Bass Pattern&rdquo;) writes a one-bar line of sixteenth-note steps. Click a step to cycle
Root, 3rd, 5th and octave; right-click for more notes (2, 4, 6, b7, 7) for runs. Every degree is measured from the
chord that plays, so one pattern fits every chord of the section.</p>

<h3 id="pat-guitar">Guitar patterns</h3>
<p>The guitar editor (&ldquo;Guitar Pattern&rdquo;) writes one bar of sixteenth-note steps, each one guitar action:
<b>R</b> (bass root), <b>5</b> (bass fifth), <b>T1</b>/<b>T2</b>/<b>T3</b> (treble strings), <b>|||</b> (a strum)
or <b>PM</b> (a palm-muted power chord). Right-click steps back. Strums and picks are voiced to each chord as a
guitarist would.</p>

<h3 id="pat-piano">Piano patterns</h3>
<p>The piano editor (&ldquo;Piano Pattern&rdquo;) writes a two-hand bar: the right hand plays a line of chord tones
(R, 3, 5, 7, 8), the left hand holds the chord (R, R5 or the full chord |||). Choose the left hand&rsquo;s voicing and
whether chords are rolled. Right-click steps back.</p>

<h3 id="melody-lane">Melody phrases</h3>
<p>The melody editor (&ldquo;Melody Phrase&rdquo;) writes a phrase of 2, 4 or 8 bars for the Melody lane, on a grid of
eighth or sixteenth steps. Click a cell to place a note, drag it right to hold it longer, click it again to remove
it. The numbers are scale degrees: 1 is the key&rsquo;s home note, so a phrase follows the song&rsquo;s key.
<b>Suggest</b> seeds a phrase from the song&rsquo;s chords. Start from one of the starting shapes or your own
melodies.</p>
<p>A phrase loops like any pattern. For one long line through a whole section, use the
<a href="#melody-maker">Melody Maker</a>.</p>

<h3 id="styles">Styles and sharing</h3>
<ul>
<li><b>Patterns &gt; Save current sound as Style...</b> keeps the whole band sound (every lane&rsquo;s pattern and
instrument) under a name; it then appears among the genres. <b>Delete a saved Style...</b> removes one.</li>
<li><b>Export a Style (a whole band sound) to share...</b> and <b>Import a Style...</b> pass a style to another
Zellbox user as a <code>.rmstyle</code> file.</li>
<li><b>Export patterns (drums, bass, guitar, piano...) to share...</b> and <b>Import patterns...</b> do the same for
patterns, as a <code>.rmpatterns</code> file. A file from a newer Zellbox is refused rather than half read.</li>
</ul>
<p class="back"><a href="#top">Back to contents</a></p>

<h2 id="melody-maker">9. Melody Maker</h2>
<p><b>Song &gt; Melody Maker...</b> writes a melody across a whole section, or every section of the song, from the
chords: not a looped phrase but one line that runs through the section.</p>
<ol>
<li><b>Write for</b>: a section or <b>Whole song</b>.</li>
<li><b>Style</b>: Smooth (stepwise, singable), Bouncy (leaps and syncopation), Hook (a short idea, repeated) and
more; <b>How busy</b> (Sparse, Medium, Busy); <b>Range</b> (Narrow to Wide).</li>
<li><b>Write melody</b>, then <b>Try another</b> until a take pleases you. Every take has a number and comes back
exactly the same for the same chords and settings, so <b>Previous take</b> returns to one you liked.</li>
<li><b>Clear</b> removes the written melody; the Melody lane goes back to its phrase, if it has one.</li>
</ol>
<p>The melody plays on the Melody lane (its instrument and level are set there) and goes to the project as its own
track when you send the band. When you change the chords afterwards, the Melody Maker tells you the melody was
written for the old ones; write it again.</p>
<div class="note">No melody heard? The Melody lane may be muted or set to Off &ndash; turn it on.</div>
<p class="back"><a href="#top">Back to contents</a></p>

<h2 id="real-parts">10. Feature Tracks and Pattern Blocks</h2>
<p>Some parts a band generator cannot make: the piano intro that defines a cover, a guitar part you recorded, a
Band-in-a-Box track. Riffmill carries them as real parts.</p>
<h3>Feature Tracks</h3>
<p>A song has four Feature Tracks (F1 to F4 in the strip; <b>Song &gt; Feature Tracks...</b>). Each holds a MIDI
file or an audio recording and plays straight through from its start bar over the band: it never repeats with a
section and never follows the chords.</p>
<ul>
<li><b>MIDI</b>: a clip you saved from a Zellbox project lines up with the same section of the sketch; a
Band-in-a-Box file skips its two count-in bars; any other file plays as written from bar 1.</li>
<li><b>Audio</b>: the recording is copied into your data folder (converted to WAV when needed) and played in time with
the song&rsquo;s tempo. A Band-in-a-Box chord file beside the recording lines it up past its count-in.</li>
<li>Each track has a level and a mute in the strip. Saving a project keeps its recordings in a
&ldquo;Feature Audio&rdquo; folder beside the project, so the project can move to another computer.</li>
<li>When the band is sent, Feature Track recordings become audio clips on &ldquo;Feature&rdquo; tracks.</li>
</ul>
<h3>Pattern Blocks</h3>
<p>A Pattern Block is a short MIDI phrase (for example a one- or two-bar guitar part cut from a MIDI file) that the
band plays along: it loops across the song and <b>re-roots</b> to each chord, keeping its real notes, so a found part
follows your progression. There are four slots (B1 to B4; <b>Song &gt; Pattern Blocks...</b>):</p>
<ul>
<li><b>Import MIDI...</b> fills the slot; tell it the <b>Reference chord</b> the phrase was played over.</li>
<li><b>Instrument</b>, <b>Length</b> (1, 2 or 4 bars), <b>Level</b> and <b>Mute</b>.</li>
<li><b>Play at bars</b>: leave empty to loop through the whole song, or list bars (e.g. 5, 25, 40) to fire the phrase
once at each of them, re-rooted to the chord there.</li>
<li><b>Keep in key</b> snaps the notes to the song&rsquo;s scale.</li>
</ul>
<p class="back"><a href="#top">Back to contents</a></p>

<h2 id="projects">11. Projects</h2>
<p>A project is saved as the song&rsquo;s name plus <code>.zellbox</code> in a folder of its own; recordings go to its
<b>Recordings</b> folder and imported audio to <b>ImportedAudio</b>. The File menu has <b>New</b>, <b>Open...</b>,
<b>Open Recent</b> (the last eight projects, each can be removed from the list), <b>Open example song</b>,
<b>Save</b> (<kbd>Ctrl</kbd>+<kbd>S</kbd>) and <b>Save As...</b> (<kbd>Ctrl</kbd>+<kbd>Shift</kbd>+<kbd>S</kbd>).</p>
<ul>
<li>Before anything replaces a project with unsaved changes, Zellbox asks whether to save it first.</li>
<li>Every 20 seconds Zellbox keeps a recovery copy of the open project. After a crash or a power cut, the next start
offers to bring the work back.</li>
<li>Opening a project file from the file manager while Zellbox runs hands it to the running Zellbox instead of
starting a second one.</li>
</ul>
<p class="back"><a href="#top">Back to contents</a></p>

<h2 id="recording">12. Recording</h2>
<ol>
<li>Arm a track in its header and choose its input with the header&rsquo;s input button: an audio input for audio
tracks, a MIDI input (or all of them, on one channel or any) for instrument tracks.</li>
<li>Press <b>Record</b> in the transport bar or <kbd>R</kbd>. The metronome (right-click it for a count-in of one or
two bars, or to add a &ldquo;Click&rdquo; track to the mix) helps you keep time.</li>
<li>Press <b>Stop</b> or <kbd>Space</kbd>. A new recording over an older clip becomes a take of its own, so nothing
is lost; pick the take you like.</li>
</ol>
<ul>
<li><b>Loop</b> (<kbd>L</kbd>) repeats a range; <b>Punch</b> records only inside it.</li>
<li><b>Preferences &gt; MIDI recording</b>: <i>Overdub</i> merges a new pass into the clip, <i>Replace</i> overwrites
it.</li>
<li><b>Preferences &gt; Selected track plays from your MIDI keyboard</b> makes the keyboard follow the track you
select.</li>
<li>After a very quiet take Zellbox explains why the waveform looks small and what to do (a recording boost for quiet
microphones is in the Audio &amp; input settings).</li>
</ul>
<p class="back"><a href="#top">Back to contents</a></p>

<h2 id="timeline">13. The timeline</h2>
<p>The timeline shows the ruler with markers and sections, the tempo, chord and key lanes (View menu) and one row
per track. Drag clips to move them, drag their edges to trim them; with Snap on they follow the grid.</p>
<ul>
<li><b>Split</b> at the playhead (<kbd>S</kbd>), <b>Glue</b> selected clips (<kbd>G</kbd>), copy, paste and
duplicate (<kbd>Ctrl</kbd>+<kbd>C</kbd>/<kbd>V</kbd>/<kbd>D</kbd>), delete (<kbd>Del</kbd>).</li>
<li><b>Regions</b>: Alt-drag on the ruler marks a region; <kbd>Del</kbd> deletes it, <kbd>Shift</kbd>+<kbd>Del</kbd>
closes the gap (ripple delete) on tracks, chords and tempo.</li>
<li><b>Sections</b>: duplicate, copy, move or delete a whole song section across every track from the Edit menu or
the marker menu. <b>Insert bars...</b> adds blank bars and moves everything after them later.</li>
<li><b>Markers</b>: <kbd>M</kbd> adds one at the playhead; the arrow keys jump between them.</li>
<li><b>Files</b>: drop audio, MIDI and chord files onto the timeline, or use the Browser. A MIDI file brings its tempo
map, chords and Band-in-a-Box parts with it when it has them.</li>
<li><b>Zoom</b>: <kbd>Ctrl</kbd> + mouse wheel zooms around the mouse, <kbd>F</kbd> zooms to fit the whole song.</li>
<li>Right-click a track or a clip for more: bounce, join, transpose, save a clip as a MIDI or WAV file, clip effects,
reverse, and the music tools below.</li>
</ul>

<h3 id="music-tools">Chords, keys and tempo</h3>
<ul>
<li><b>Chord lane</b>: double-click to add or change a chord; right-click for paste chords from text, chords to MIDI,
copy chords as text, <b>Send all chords to Riffmill</b> and <b>Conform whole song to chords</b>. A MIDI clip&rsquo;s
menu can detect its chords onto the chord lane.</li>
<li><b>Key lane</b>: click an empty spot to add a key change at the nearest bar; double-click a key to change it.
<b>Detect key...</b> on a clip estimates the key from its notes. Changing a key can move the chords and notes along
with it.</li>
<li><b>Tempo lane</b>: add tempo and time-signature changes; <b>Song &gt; Tempo &amp; time signature...</b> sets the
first ones.</li>
<li><b>Tap tempo</b>: while the song plays, tap <kbd>T</kbd> on every downbeat; when playback stops the taps become a
tempo map, so the grid follows a recording made without a click.</li>
<li><b>Even out</b> straightens a recording played without a click: show where bar 1 is, play and tap along, and
Zellbox warps the clip to one steady tempo.</li>
<li>An audio clip can <b>set the song tempo</b> from its own, or <b>fit itself to the song tempo</b>; warp markers pin
beats of a recording to the grid.</li>
<li><b>Preferences &gt; Warp audio to project tempo (all clips)</b> lets every clip follow tempo changes, and
<b>Short fades at cut edges</b> avoids clicks at cuts.</li>
</ul>
<p class="back"><a href="#top">Back to contents</a></p>

<h2 id="piano-roll">14. Piano roll and keyboard</h2>
<p>Double-click a MIDI clip to edit it in the piano roll (double-clicking an empty spot of an instrument track&rsquo;s
row makes a new MIDI clip there and opens it): draw, move, stretch and delete notes, set their velocities
or draw controller values in the lane at the bottom, and see the song&rsquo;s chords in the chord strip above the
notes. Drum parts show the General MIDI drum names instead of piano keys. Every gesture is one undo step.</p>
<p><b>View &gt; Keyboard</b> shows an on-screen keyboard that plays the selected track; it can float in its own
window.</p>
<p class="back"><a href="#top">Back to contents</a></p>

<h2 id="mixer">15. Mixing</h2>
<p><b>View &gt; Mixer</b> shows a strip per track: fader, pan, mute, solo, arm, automation mode, meters, the insert
rack and the sends. FX channels and group buses sit pinned at the right; right-click the mixer&rsquo;s background to
make one.</p>
<ul>
<li><b>Channel Strip</b>: one insert slot that holds an input stage, a gate, a four-band equaliser, a compressor and
a meter, edited together and saved as presets.</li>
<li><b>FX channels</b> take sends from many tracks (a shared reverb or delay); <b>group buses</b> sum tracks (a drum
bus) so they can be processed and levelled together.</li>
<li>Built-in effects and VST3 plugins open in plugin windows with factory and user presets. The Browser&rsquo;s
<b>Plugins</b> tab lists your plugins: <b>Scan System</b> looks for VST3 plugins in the usual places
(<code>~/.vst3</code>, <code>/usr/lib/vst3</code>, <code>/usr/local/lib/vst3</code>) and <b>Scan Folder</b> in a folder
you choose. Each plugin is scanned in a separate process, so a faulty plugin cannot take Zellbox down.</li>
<li><b>View &gt; Floating master</b> shows a large master meter with a CLIP light, the peak level, the master volume
and a <b>Mono check</b>.</li>
</ul>
<p class="back"><a href="#top">Back to contents</a></p>

<h2 id="export">16. Exporting</h2>
<ul>
<li><b>File &gt; Export &gt; Mix</b> renders the whole song, the loop region or the selected region as one WAV,
FLAC, Ogg Vorbis or MP3 file (MP3 at 320, 256 or 192 kbit/s needs the LAME encoder). Sample rate 44.1 to 96 kHz,
16 or 24 bit; a WAV mix can be normalised to -1 dB.</li>
<li><b>File &gt; Export &gt; Stems</b> writes one file per chosen track, each through its own plugins but without the
master&rsquo;s.</li>
<li><b>File &gt; Export &gt; Song as MIDI file...</b> writes every MIDI part of the song as one MIDI file.</li>
<li>From Riffmill: the band as a MIDI file, chord files for Band-in-a-Box and ChordPro sheets
(<a href="#chord-exports">Chords in and out</a>).</li>
</ul>
<p class="back"><a href="#top">Back to contents</a></p>

<h2 id="shortcuts">17. Keyboard shortcuts</h2>
<table>
<tr><th>Key</th><th>Main window</th></tr>
<tr><td><kbd>Space</kbd></td><td>Play / stop</td></tr>
<tr><td><kbd>R</kbd></td><td>Record</td></tr>
<tr><td><kbd>L</kbd></td><td>Loop on / off</td></tr>
<tr><td><kbd>T</kbd></td><td>Tap tempo</td></tr>
<tr><td><kbd>Home</kbd> / <kbd>End</kbd></td><td>To the start / to the end</td></tr>
<tr><td><kbd>&larr;</kbd> / <kbd>&rarr;</kbd></td><td>Previous / next marker</td></tr>
<tr><td><kbd>F</kbd> or <kbd>Ctrl</kbd>+<kbd>Shift</kbd>+<kbd>A</kbd></td><td>Zoom to fit</td></tr>
<tr><td><kbd>S</kbd> / <kbd>G</kbd> / <kbd>M</kbd></td><td>Split / glue / marker at the playhead (timeline)</td></tr>
<tr><td><kbd>Ctrl</kbd>+<kbd>S</kbd>, <kbd>Ctrl</kbd>+<kbd>Shift</kbd>+<kbd>S</kbd></td><td>Save, Save As</td></tr>
<tr><td><kbd>Ctrl</kbd>+<kbd>Z</kbd> / <kbd>Ctrl</kbd>+<kbd>Y</kbd></td><td>Undo / redo</td></tr>
<tr><td><kbd>Ctrl</kbd>+<kbd>C</kbd> / <kbd>V</kbd> / <kbd>D</kbd></td><td>Copy / paste at the playhead / duplicate</td></tr>
<tr><td><kbd>Del</kbd>, <kbd>Shift</kbd>+<kbd>Del</kbd></td><td>Delete; ripple delete a marked region</td></tr>
<tr><th>Key</th><th>Riffmill and Perform</th></tr>
<tr><td><kbd>T</kbd></td><td>Tap the sketch&rsquo;s tempo</td></tr>
<tr><td><kbd>Ctrl</kbd>+<kbd>Z</kbd> / <kbd>Ctrl</kbd>+<kbd>Y</kbd></td><td>Undo / redo in the sketch</td></tr>
<tr><td><kbd>Ctrl</kbd>+<kbd>S</kbd></td><td>Save the project (with the sketch)</td></tr>
<tr><td><kbd>Space</kbd> (Perform screen)</td><td>Start / stop a take</td></tr>
</table>
<p class="back"><a href="#top">Back to contents</a></p>

<h2 id="troubleshooting">18. Troubleshooting</h2>
<h3 id="no-sound">No sound</h3>
<p><b>Help &gt; Why is there no sound?...</b> looks at everything between the project and your ears that Zellbox can
see: the audio device, the system&rsquo;s output and volume, the project&rsquo;s master, tracks, clips, instruments
and playhead, your MIDI keyboards and the Riffmill band&rsquo;s own volume. Problems come first, each with a plain
explanation and, where Zellbox can fix it, a button that does.</p>
<ul>
<li>No device, or the wrong one: <b>Preferences &gt; Audio &amp; input settings...</b></li>
<li>The band is silent but the project plays: check the Riffmill <b>Master Volume</b>, muted lanes and solo
buttons.</li>
<li>A track is silent: its fader, mute, an empty instrument, or clips that end before the playhead.</li>
</ul>
<h3 id="midi-monitor">MIDI monitor</h3>
<p><b>Preferences &gt; MIDI monitor (diagnostic)...</b> opens every MIDI input of the system and shows one row per
input: a light that turns green whenever a message arrives, a message count and the last message (a note with its
channel, a controller number, pitch bend). Play each controller in turn: a row that turns green reaches the
computer.</p>
<p>A red light and &ldquo;could not open&rdquo; usually means Zellbox&rsquo;s own engine already holds that port
&ndash; that is normal, and what matters then is whether you hear the instrument. Devices plugged in later appear when
you open the monitor again. Inputs can be switched off for Zellbox in the Audio &amp; input settings.</p>
<h3 id="logs">Logs and crash reports</h3>
<p>Zellbox keeps its settings, libraries, sketches, set lists and logs in its data folder: %%CRASHLOG%%.</p>
<ul>
<li><b>CrashLog.txt</b> describes a crash: the version, what happened and where.</li>
<li><b>FreezeLog.txt</b> is written when the window stops responding for a while.</li>
<li><b>StartupLog.txt</b> times the steps of start-up (only when the ZELLBOX_STARTUP_LOG environment variable is
set).</li>
<li><b>AudioDeviceLog.txt</b> records what happened to the audio device, <b>PluginLog.txt</b> the plugins, and
<b>DragDropLog.txt</b> how file drops were set up for each window.</li>
</ul>
<p>When you report a problem, please include the log files from %%CRASHLOG%% and say what you did just before.</p>
<h3>Other problems</h3>
<ul>
<li><b>A plugin crashes or hangs during the scan</b>: it is listed as failed and skipped; Zellbox keeps
running.</li>
<li><b>Files cannot be dropped on a window</b>: look at DragDropLog.txt; opening files with File &gt; Open... always
works.</li>
<li><b>Updates</b>: <b>Help &gt; Check for updates now</b>, or let Zellbox check once a week
(<b>Preferences &gt; Check for updates (once a week)</b>).</li>
</ul>
<p class="back"><a href="#top">Back to contents</a></p>

<h2 id="credits">19. Credits and licences</h2>
<p>Zellbox is built on the JUCE framework with an audio engine of its own, and plays its sounds with FluidSynth; Rubber Band
stretches audio and aubio listens for beats and pitches. FLAC, Ogg Vorbis and LAME handle the audio formats. Thanks to
everyone who builds and shares these projects.</p>
<p>%%NOTICES%%</p>
<p>%%EULA%%</p>
<p class="back"><a href="#top">Back to contents</a></p>
</main>
<footer>Zellbox User Guide &ndash; version %%VERSION%%</footer>
<script>
(function () {
    'use strict';
    var field = document.getElementById('q');
    var count = document.getElementById('cnt');
    var bar = document.querySelector('.searchbar');
    var marks = [];
    var current = -1;
    var searched = '';
    var timer = null;

    function unmark() {
        for (var i = 0; i < marks.length; ++i) {
            var m = marks[i];
            var parent = m.parentNode;
            if (parent) {
                parent.replaceChild(document.createTextNode(m.textContent), m);
                parent.normalize();
            }
        }
        marks = [];
        current = -1;
    }

    function excluded(node) {
        for (var n = node.parentNode; n && n !== document.body; n = n.parentNode) {
            if (n === bar || n.nodeName === 'SCRIPT' || n.nodeName === 'STYLE' || n.nodeName === 'MARK')
                return true;
        }
        return false;
    }

    function show(index) {
        if (current >= 0 && current < marks.length)
            marks[current].classList.remove('cur');
        current = index;
        if (current < 0 || marks.length === 0) {
            count.textContent = '0 / 0';
            return;
        }
        marks[current].classList.add('cur');
        marks[current].scrollIntoView({ block: 'center' });
        count.textContent = (current + 1) + ' / ' + marks.length;
    }

    function highlight(query) {
        var needle = query.toLowerCase();
        var walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT, null);
        var hits = [];
        for (var n = walker.nextNode(); n; n = walker.nextNode()) {
            if (n.nodeValue.toLowerCase().indexOf(needle) >= 0 && ! excluded(n))
                hits.push(n);
        }
        for (var i = 0; i < hits.length; ++i) {
            var node = hits[i];
            var text = node.nodeValue;
            var lower = text.toLowerCase();
            var pieces = document.createDocumentFragment();
            var from = 0;
            var at = lower.indexOf(needle);
            while (at >= 0) {
                if (at > from)
                    pieces.appendChild(document.createTextNode(text.substring(from, at)));
                var m = document.createElement('mark');
                m.className = 'hl';
                m.textContent = text.substring(at, at + needle.length);
                pieces.appendChild(m);
                marks.push(m);
                from = at + needle.length;
                at = lower.indexOf(needle, from);
            }
            if (from < text.length)
                pieces.appendChild(document.createTextNode(text.substring(from)));
            node.parentNode.replaceChild(pieces, node);
        }
    }

    function run() {
        timer = null;
        var query = field.value.trim();
        unmark();
        searched = query;
        if (query.length < 2) {
            count.textContent = '';
            return;
        }
        highlight(query);
        show(marks.length > 0 ? 0 : -1);
    }

    function step(delta) {
        if (timer !== null || field.value.trim() !== searched) {
            clearTimeout(timer);
            run();
            return;
        }
        if (marks.length === 0)
            return;
        show((current + delta + marks.length) % marks.length);
    }

    field.addEventListener('input', function () {
        clearTimeout(timer);
        timer = setTimeout(run, 120);
    });
    field.addEventListener('keydown', function (e) {
        if (e.key === 'Enter') {
            e.preventDefault();
            step(e.shiftKey ? -1 : 1);
        }
    });
    document.getElementById('prev').addEventListener('click', function () { step(-1); });
    document.getElementById('next').addEventListener('click', function () { step(1); });
})();
</script>
</body>
</html>
)zbguide";
} // namespace

// The only way to the page from outside this file, since guidePage has internal linkage. The
// caller must replace every occurrence of a placeholder, not just the first: %%VERSION%% stands
// three times (meta tag, subtitle, footer) and %%CRASHLOG%% twice, while %%NOTICES%% and %%EULA%%
// stand once each. With version 0.4 the meta tag becomes content="0.4" and the footer ends in
// "version 0.4". As the first of these lies inside a quoted attribute, the value needs its double
// quotes escaped as well as its angle brackets and ampersands.
juce::String userGuideTemplate()
{
    // Given no length, fromUTF8 reads up to the literal's terminating null, so the page must not
    // contain a null character. Naming the encoding matches the page's own charset declaration,
    // whereas juce::String's plain const char* constructor expects ASCII only. Each call decodes
    // the literal into a new String, so a caller can fill in its copy without changing what the
    // next call gets.
    return juce::String::fromUTF8 (guidePage);
}
} // namespace zell
