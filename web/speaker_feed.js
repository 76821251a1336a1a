// The speaker rendered ahead of the audio output: what the program's machine tells it the
// speaker plays and will play becomes samples here (web/speaker_synth.js), quantum by quantum
// (128 frames, the output's own step), as the output would render it, keeping what it rendered
// ahead and the state before each quantum. What the program says afterwards takes effect at
// the output's present frame, as if the output had heard it there: the rendering goes back to
// that frame and on again, and says from which quantum on it comes out differently (web/sound.js
// hands the quanta to the output and replaces only those).
//
// A cycle is played a fixed lag after the moment the clock reached it: the lag is the page's
// (a few milliseconds) less the audio's own latency, so the changes announced ahead are placed
// before their moment comes. A sound that starts before it could be announced (a key's beep)
// starts at once and keeps its length. The mapping from cycles to frames moves only while the
// speaker is silent, so that every note keeps its exact length however the two clocks wander.
import { SpeakerSynth, kTimerHz } from './speaker_synth.js';

export const kQuantum = 128;
const kRecordFrames = 1024;

// What the output plays, rendered ahead: the speaker's synthesis and the mapping from the
// clock's cycles to the output's frames, quantum by quantum.
class SpeakerFeed {
  constructor(rate, lagMs) {
    this.rate = rate;
    this.synth = new SpeakerSynth(rate);
    this.lagFrames = lagMs * rate / 1000;
    // The timeline and the recent figures are never changed in place, only replaced, so
    // that the state kept before each quantum may share them.
    this.timeline = [];            // { cycle, hz } not yet played
    this.cycleBase = null;         // cycles are counted from here, to keep the sums small
    this.offset = null;            // frame = (cycle - cycleBase) * rate / kTimerHz + offset
    this.playedCycle = -Infinity;  // the cycles before this one have been rendered
    this.recent = [];              // frame less the cycle's frames, as the last posts showed
    this.changes = [];
  }

  Frame() { return this.synth.frame; }

  Save() {
    return { synth: this.synth.Save(), lagFrames: this.lagFrames, timeline: this.timeline,
             cycleBase: this.cycleBase, offset: this.offset, playedCycle: this.playedCycle,
             recent: this.recent };
  }

  Load(saved) {
    this.synth.Load(saved.synth);
    this.lagFrames = saved.lagFrames;
    this.timeline = saved.timeline;
    this.cycleBase = saved.cycleBase;
    this.offset = saved.offset;
    this.playedCycle = saved.playedCycle;
    this.recent = saved.recent;
  }

  // Whether nothing sounds, nothing is to come and nothing of an edge is left to fade: the
  // frames from here on are silent until the program says otherwise.
  Quiet() {
    if (this.synth.Sounding() || this.timeline.length > 0) return false;
    const ring = this.synth.ring;
    for (let i = 0; i < ring.length; ++i) if (ring[i] !== 0) return false;
    return true;
  }

  FramesOf(cycle) { return (cycle - this.cycleBase) * this.rate / kTimerHz; }

  Target() { return (this.recent.length > 0 ? Math.min(...this.recent) : 0) + this.lagFrames; }

  // As the clock reaches the cycle `now`, the speaker plays `hz` set at the cycle `since`,
  // then `changes`; heard at the frame being rendered.
  Schedule(now, since, hz, changes) {
    if (this.cycleBase === null) this.cycleBase = now;
    // The frame being rendered as the post arrives against the clock's cycle as it was
    // posted; the least of the last few is the truest (the others waited longer on the way).
    this.recent = this.recent.slice(this.recent.length >= 16 ? 1 : 0);
    this.recent.push(this.synth.frame - this.FramesOf(now));
    if (this.offset === null) this.offset = this.Target();
    const timeline = [{ cycle: since, hz }];
    for (let i = 0; i + 1 < changes.length; i += 2) timeline.push({ cycle: changes[i], hz: changes[i + 1] });
    this.timeline = timeline;
  }

  // Placed again only while silent, so that no note is stretched or cut short: at the lag,
  // unless by then a sound should have started already (it was posted too late to be
  // announced ahead): then that sound starts at once, whole.
  Replace() {
    const target = this.Target();
    let hz = null;
    let start = 0;
    for (const c of this.timeline) {
      if (this.FramesOf(c.cycle) + target > this.synth.frame) break;
      if (c.hz !== hz) start = c.cycle;
      hz = c.hz;
    }
    this.offset = hz ? this.synth.frame - this.FramesOf(start) : target;
  }

  // The next quantum into `out`.
  Render(out) {
    // A schedule posted again repeats what has been played already: that part only says
    // what the speaker should play now, which differs only when the program changed its mind.
    let passed = 0;
    let expected = null;
    let run = 0;  // where the run of changes that set `expected` begins
    for (const c of this.timeline) {
      if (c.cycle >= this.playedCycle) break;
      if (c.hz !== expected) run = passed;
      expected = c.hz;
      ++passed;
    }
    const synth = this.synth;
    if (!synth.Sounding() && expected && expected !== synth.hz) {
      // A sound that should have begun already (it could not be announced ahead): it
      // starts now, whole.
      this.timeline = this.timeline.slice(run);
      this.offset = synth.frame - this.FramesOf(this.timeline[0].cycle);
      this.playedCycle = this.timeline[0].cycle;
    } else {
      if (passed > 0) this.timeline = this.timeline.slice(passed);
      if (expected !== null && expected !== synth.hz) synth.SetSpeaker(synth.frame, expected);
      if (!synth.Sounding() && this.timeline.length > 0) this.Replace();
    }
    const changes = this.changes;
    changes.length = 0;
    for (const c of this.timeline) changes.push({ frame: this.FramesOf(c.cycle) + this.offset, hz: c.hz });
    const played = synth.Render(out, changes);
    if (played > 0) this.timeline = this.timeline.slice(played);
    this.MarkPlayed();
  }

  // Passes silence to `frame` without rendering it (only when Quiet()).
  SkipTo(frame) {
    this.synth.Pass(frame);
    this.MarkPlayed();
  }

  MarkPlayed() {
    if (this.offset === null) return;
    this.playedCycle = Math.max(this.playedCycle,
                                this.cycleBase + (this.synth.frame - this.offset) * kTimerHz / this.rate);
  }
}

// The quanta rendered ahead of the output ({ frame, samples, before, loud }, from the output's
// frame on, in order), and a record of what the output has played, in pieces of kRecordFrames,
// while recording.
export class AheadRender {
  constructor(rate, lagMs, frame) {
    this.feed = new SpeakerFeed(rate, lagMs);
    this.feed.synth.frame = frame;
    this.ahead = [];
    this.rendered = frame;   // the frame after the last one rendered
    this.loudUntil = frame;  // the frame after the last sound rendered
    this.recording = false;
    this.onRecord = null;    // gets each recorded piece (a Float32Array) and { frame }
    this.record = null;
    this.recordAt = 0;
    this.recordFrame = 0;
  }

  Quiet() { return this.feed.Quiet(); }

  SetRecording(on) {
    this.recording = on;
    if (!on) this.record = null;
  }

  Record(samples, frame) {
    if (!this.recording) return;
    for (let i = 0; i < samples.length;) {
      if (!this.record) {
        this.record = new Float32Array(kRecordFrames);
        this.recordAt = 0;
        this.recordFrame = frame + i;  // the context's frame of the piece's first sample
      }
      const n = Math.min(samples.length - i, kRecordFrames - this.recordAt);
      this.record.set(samples.subarray(i, i + n), this.recordAt);
      this.recordAt += n;
      i += n;
      if (this.recordAt === kRecordFrames) {
        if (this.onRecord) this.onRecord(this.record, { frame: this.recordFrame });
        this.record = null;
      }
    }
  }

  // Renders the quanta up to `end` (they are played as they come) and keeps them; silence
  // from where the feed falls quiet on is left to pass as it is played (unless recording).
  RenderTo(end) {
    while (this.rendered < end) {
      if (!this.recording && this.feed.Quiet()) return;
      const before = this.feed.Save();
      const samples = new Float32Array(kQuantum);
      this.feed.Render(samples);
      let loud = false;
      for (let i = 0; i < kQuantum; ++i) if (samples[i] !== 0) { loud = true; break; }
      this.ahead.push({ frame: this.rendered, samples, before, loud });
      if (loud) this.loudUntil = this.rendered + kQuantum;
      this.rendered += kQuantum;
    }
  }

  // The quanta before `frame` have been played: recorded, and let go of.
  Drop(frame) {
    const ahead = this.ahead;
    let done = 0;
    for (; done < ahead.length && ahead[done].frame + kQuantum <= frame; ++done) {
      this.Record(ahead[done].samples, ahead[done].frame);
    }
    if (done > 0) ahead.splice(0, done);
  }

  // What the output has played up to `frame` is final. Should the page's thread come back
  // late, what it did not render in time is gone, but the feed goes through it all the same;
  // silence it passes at once, unless recording.
  Settle(frame) {
    this.Drop(frame);
    while (this.rendered < frame) {
      if (this.feed.Quiet() && !this.recording) {
        this.feed.SkipTo(frame);
        this.rendered = frame;
        break;
      }
      this.RenderTo(Math.min(frame, this.rendered + 64 * kQuantum));
      this.Drop(frame);
    }
  }

  // Back to the first quantum kept, `change` (a function of the feed) heard there, and on
  // again at least `aheadFrames` from there and as far as before. Returns how many of the
  // quanta came out as before (those from there on are new), and the frame from which what was
  // rendered before no longer holds (null when all of it does).
  Change(change, aheadFrames) {
    const old = this.ahead;
    if (old.length > 0) this.feed.Load(old[0].before);
    const from = old.length > 0 ? old[0].frame : this.rendered;
    this.ahead = [];
    this.rendered = from;
    change(this.feed);
    this.RenderTo(Math.max(from + aheadFrames, old.length > 0 ? old[old.length - 1].frame + kQuantum : 0));
    let same = 0;
    while (same < old.length && same < this.ahead.length && Same(old[same].samples, this.ahead[same].samples)) ++same;
    return { same, changedFrom: same < old.length ? from + same * kQuantum : null };
  }
}

function Same(a, b) {
  for (let i = 0; i < a.length; ++i) if (a[i] !== b[i]) return false;
  return true;
}
