#pragma once

namespace controllertest
{
// 120 BPM (two beats a second) until beat 20, at 10 s; 60 BPM from there. Every track plays a synth.
inline constexpr const char* chaseEditXml = R"(<EDIT appVersion="0.1.0">
  <TEMPOSEQUENCE>
    <TEMPO startBeat="0" bpm="120"/>
    <TEMPO startBeat="20" bpm="60"/>
    <TIMESIG startBeat="0" numerator="4" denominator="4"/>
  </TEMPOSEQUENCE>
  <TRACK id="1" name="channels">
    <PLUGIN type="4osc" id="11"/>
    <MIDICLIP id="12" start="0" length="1"><SEQUENCE channel="3"><CONTROL b="0" type="7" val="10240"/></SEQUENCE></MIDICLIP>
    <MIDICLIP id="13" start="1" length="1"><SEQUENCE channel="5"/></MIDICLIP>
    <MIDICLIP id="14" start="2" length="1"><SEQUENCE/></MIDICLIP>
  </TRACK>
  <TRACK id="2" name="trimmed">
    <PLUGIN type="4osc" id="21"/>
    <MIDICLIP id="22" start="2" length="4" offset="1">
      <SEQUENCE channel="1">
        <CONTROL b="1" type="7" val="0"/>
        <CONTROL b="6" type="7" val="11520"/>
        <CONTROL b="14" type="64" val="16256"/>
      </SEQUENCE>
    </MIDICLIP>
  </TRACK>
  <TRACK id="3" name="looped">
    <PLUGIN type="4osc" id="31"/>
    <MIDICLIP id="32" start="0" length="8" loopStartBeats="0" loopLengthBeats="4">
      <SEQUENCE channel="1">
        <CONTROL b="0" type="11" val="2560"/>
        <CONTROL b="2" type="11" val="14080"/>
        <CONTROL b="6" type="10" val="0"/>
      </SEQUENCE>
    </MIDICLIP>
  </TRACK>
  <TRACK id="4" name="tempo">
    <PLUGIN type="4osc" id="41"/>
    <MIDICLIP id="42" start="10" length="4"><SEQUENCE channel="1"><CONTROL b="2" type="1" val="5120"/></SEQUENCE></MIDICLIP>
  </TRACK>
</EDIT>)";
} // namespace controllertest
