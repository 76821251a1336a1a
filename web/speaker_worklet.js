// The speaker on the browser's audio thread: the program's thread posts what the speaker plays
// from its clock's present on (the frequency now and since when, then the changes to come at
// their cycles, as the note player will make them), and this processor renders the square wave from it with
// band-limited edges, exactly as the native machines' synthesis does, at the context's own rate.
//
// A cycle is played a fixed lag after the moment the clock reached it: the lag is the page's
// (a few milliseconds) less the audio's own latency, so the processor renders the changes
// announced ahead before their moment comes. A sound that starts before it could be announced
// (a key's beep) starts at once and keeps its length. The mapping from cycles to frames moves
// only while the speaker is silent, so that every note keeps its exact length however the two
// clocks wander.
'use strict';

const kTimerHz = 1193182;
const kToneClockHz = 1193180;
const kKernelFrames = 64;
const kPhases = 256;
const kKaiserBeta = 9;
const kRingFrames = 128;  // a power of two above the kernel's length
const kAmplitude = Math.fround(32767 / 3);

function BesselI0(x) {
  let sum = 1, term = 1;
  for (let k = 1; k < 50; ++k) {
    term *= (x / (2 * k)) * (x / (2 * k));
    sum += term;
    if (term < sum * 1e-17) break;
  }
  return sum;
}

// The band-limited step's tail (the step minus 1) by phase, kPhases rows of the kernel's
// frames and the rise to the next row: the running integral of a Kaiser-windowed sinc whose
// passband ends at 20 kHz at 48 kHz (and as far below Nyquist at other rates).
function StepRows(rate) {
  const n = kKernelFrames * kPhases;
  const fc = Math.min(20000, rate * 20000 / 48000) / rate;
  const half = kKernelFrames / 2;
  const impulse = new Float64Array(n + 1);
  for (let j = 0; j <= n; ++j) {
    const x = j / kPhases - half;
    const r = x / half;
    const window = BesselI0(kKaiserBeta * Math.sqrt(Math.max(0, 1 - r * r))) / BesselI0(kKaiserBeta);
    const arg = 2 * Math.PI * fc * x;
    const sinc = x === 0 ? 1 : Math.sin(arg) / arg;
    impulse[j] = 2 * fc * sinc * window;
  }
  const step = new Float64Array(n + 1);
  for (let j = 1; j <= n; ++j) step[j] = step[j - 1] + (impulse[j - 1] + impulse[j]) / 2;
  const tail = new Float32Array(n + 2);
  for (let j = 0; j <= n; ++j) tail[j] = step[j] / step[n] - 1;
  const low = new Float32Array((kPhases + 1) * kKernelFrames);
  const rise = new Float32Array(low.length);
  for (let p = 0; p <= kPhases; ++p) {
    for (let k = 0; k < kKernelFrames; ++k) {
      const j = k * kPhases + p;
      low[p * kKernelFrames + k] = tail[j];
      rise[p * kKernelFrames + k] = tail[j + 1] - tail[j];
    }
  }
  return { low, rise };
}

function PitchHz(hz) {
  if (hz <= 0) return 0;
  const divider = Math.floor(kToneClockHz / hz);
  return divider === 0 ? 0 : kToneClockHz / divider;
}

// The square wave at the tone generator's whole-number divider of each frequency, every edge a
// band-limited step at its exact fractional frame; silent above Nyquist.
class SpeakerSynth {
  constructor(rate) {
    this.rate = rate;
    this.rows = StepRows(rate);
    this.frame = 0;       // the next frame to come out
    this.hz = 0;          // the frequency last set
    this.pitch = 0;       // 0 while silent
    this.halfPeriod = 0;  // frames
    this.nextEdge = 0;
    this.level = 0;       // the unfiltered wave now: 0, +A or -A
    this.gain = 1;
    this.muted = false;
    this.ring = new Float32Array(kRingFrames);
  }

  Sounding() { return this.pitch > 0; }

  AddStep(at, size) {
    this.level = Math.fround(this.level + size);
    const first = Math.max(Math.ceil(at), this.frame);
    const offset = first - at;
    if (offset >= kKernelFrames) return;
    const skip = Math.floor(offset);
    const pos = (offset - skip) * kPhases;
    const phase = Math.floor(pos);
    const w = pos - phase;
    const base = phase * kKernelFrames;
    const { low, rise } = this.rows;
    for (let k = skip; k < kKernelFrames; ++k) {
      this.ring[(first + k - skip) & (kRingFrames - 1)] += size * (low[base + k] + w * rise[base + k]);
    }
  }

  SetSpeaker(at, hz) {
    this.hz = hz;
    let pitch = PitchHz(hz);
    if (pitch >= this.rate / 2) pitch = 0;  // would only alias: stay silent
    if (pitch === this.pitch) return;
    if (pitch === 0) {
      this.AddStep(at, -this.level);
      this.pitch = 0;
      return;
    }
    const half = this.rate / (2 * pitch);
    if (this.pitch === 0) {
      this.AddStep(at, Math.fround(kAmplitude - this.level));
      this.nextEdge = at + half;
    } else {
      // A new pitch goes on from where the wave is in its half period.
      this.nextEdge = at + (this.nextEdge - at) / this.halfPeriod * half;
    }
    this.halfPeriod = half;
    this.pitch = pitch;
  }

  // Fills `out` with the next frames; `changes` ({ frame, hz }, in time order) act at their
  // frames, or at once when those have passed. Returns how many acted.
  Render(out, changes) {
    const frames = out.length;
    let next = 0;
    let i = 0;
    while (i < frames) {
      const now = this.frame;
      let upcoming = Infinity;
      for (;;) {
        const edge = this.pitch > 0 ? this.nextEdge : Infinity;
        const event = next < changes.length ? changes[next].frame : Infinity;
        if (edge <= event) {
          if (edge > now) { upcoming = edge; break; }
          this.AddStep(edge, this.level > 0 ? -2 * kAmplitude : 2 * kAmplitude);
          this.nextEdge += this.halfPeriod;
        } else {
          if (event > now) { upcoming = event; break; }
          this.SetSpeaker(Math.max(event, this.frame), changes[next++].hz);
        }
      }
      let run = frames - i;
      if (upcoming < now + run) run = Math.ceil(upcoming) - now;
      const target = this.muted ? 0 : 1;
      for (const end = i + run; i < end; ++i) {
        const slot = this.frame & (kRingFrames - 1);
        const v = this.level + this.ring[slot];
        this.ring[slot] = 0;
        // A fade of about 10 ms when muting, so that the mute does not click.
        if (this.gain < target) this.gain = Math.min(target, this.gain + 1 / 480);
        else if (this.gain > target) this.gain = Math.max(target, this.gain - 1 / 480);
        out[i] = Math.round(Math.max(-32768, Math.min(32767, v * this.gain))) / 32768;
        ++this.frame;
      }
    }
    return next;
  }
}

class SpeakerProcessor extends AudioWorkletProcessor {
  constructor(options) {
    super();
    const settings = options.processorOptions || {};
    this.synth = new SpeakerSynth(sampleRate);
    this.lagFrames = (settings.lagMs ?? 10) * sampleRate / 1000;
    this.restFrames = sampleRate;  // silent this long: the page may let its audio rest
    this.timeline = [];            // { cycle, hz } not yet played
    this.cycleBase = null;         // cycles are counted from here, to keep the sums small
    this.offset = null;            // frame = (cycle - cycleBase) * rate / kTimerHz + offset
    this.playedCycle = -Infinity;  // the cycles before this one have been rendered
    this.recent = [];              // frame less the cycle's frames, as the last posts showed
    this.lastSeq = 0;
    this.silentFrames = 0;
    this.idleSaid = false;
    this.tickFrames = 0;           // while the page is hidden, a tick this often keeps its time
    this.sinceTick = 0;
    this.recording = false;
    this.record = null;
    this.recordAt = 0;
    this.recordFrame = 0;
    this.stopped = false;
    this.changes = [];
    this.port.onmessage = (e) => this.OnMessage(e.data);
  }

  FramesOf(cycle) { return (cycle - this.cycleBase) * sampleRate / kTimerHz; }

  OnMessage(m) {
    switch (m.t) {
      case 'schedule': {
        if (this.cycleBase === null) this.cycleBase = m.now;
        // The frame being rendered as the post arrives against the clock's cycle as it was
        // posted; the least of the last few is the truest (the others waited longer on the way).
        this.recent.push(this.synth.frame - this.FramesOf(m.now));
        if (this.recent.length > 16) this.recent.shift();
        if (this.offset === null) this.offset = this.Target();
        this.timeline = [{ cycle: m.since, hz: m.hz }];
        for (let i = 0; i + 1 < m.changes.length; i += 2) this.timeline.push({ cycle: m.changes[i], hz: m.changes[i + 1] });
        this.lastSeq = m.seq;
        this.silentFrames = 0;
        this.idleSaid = false;
        break;
      }
      case 'lag':
        this.lagFrames = m.ms * sampleRate / 1000;
        break;
      case 'mute':
        this.synth.muted = !!m.muted;
        break;
      case 'clock':
        this.tickFrames = m.everyMs > 0 ? Math.round(m.everyMs * sampleRate / 1000) : 0;
        this.sinceTick = 0;
        this.idleSaid = false;  // said again, so a page shown again can rest
        break;
      case 'record':
        this.recording = !!m.on;
        break;
      case 'stop':
        this.stopped = true;
        this.port.onmessage = null;
        break;
    }
  }

  Target() { return (this.recent.length > 0 ? Math.min(...this.recent) : 0) + this.lagFrames; }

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

  process(inputs, outputs) {
    if (this.stopped) return false;
    const out = outputs[0][0];
    if (!out) return true;
    // A schedule posted again repeats what has been played already: that part only says what
    // the speaker should play now, which differs only when the program changed its mind.
    let passed = 0;
    let expected = null;
    let run = 0;  // where the run of changes that set `expected` begins
    for (const c of this.timeline) {
      if (c.cycle >= this.playedCycle) break;
      if (c.hz !== expected) run = passed;
      expected = c.hz;
      ++passed;
    }
    if (!this.synth.Sounding() && expected && expected !== this.synth.hz) {
      // A sound that should have begun already (it could not be announced ahead): it starts
      // now, whole.
      this.timeline.splice(0, run);
      this.offset = this.synth.frame - this.FramesOf(this.timeline[0].cycle);
      this.playedCycle = this.timeline[0].cycle;
    } else {
      if (passed > 0) this.timeline.splice(0, passed);
      if (expected !== null && expected !== this.synth.hz) this.synth.SetSpeaker(this.synth.frame, expected);
      if (!this.synth.Sounding() && this.timeline.length > 0) this.Replace();
    }
    const changes = this.changes;
    changes.length = 0;
    for (const c of this.timeline) changes.push({ frame: this.FramesOf(c.cycle) + this.offset, hz: c.hz });
    const played = this.synth.Render(out, changes);
    if (played > 0) this.timeline.splice(0, played);
    this.playedCycle = Math.max(this.playedCycle,
                                this.cycleBase + (this.synth.frame - this.offset) * kTimerHz / sampleRate);
    for (let ch = 1; ch < outputs[0].length; ++ch) outputs[0][ch].set(out);

    if (this.synth.Sounding() || this.timeline.length > 0) {
      this.silentFrames = 0;
    } else {
      this.silentFrames += out.length;
      if (this.silentFrames >= this.restFrames && !this.idleSaid) {
        this.idleSaid = true;
        this.port.postMessage({ t: 'idle', seq: this.lastSeq });
      }
    }
    if (this.tickFrames > 0) {
      this.sinceTick += out.length;
      if (this.sinceTick >= this.tickFrames) {
        this.sinceTick = 0;
        this.port.postMessage({ t: 'tick' });
      }
    }
    if (this.recording) {
      if (!this.record) {
        this.record = new Float32Array(1024);
        this.recordAt = 0;
        this.recordFrame = currentFrame;  // the context's frame of the piece's first sample
      }
      this.record.set(out, this.recordAt);
      this.recordAt += out.length;
      if (this.recordAt >= this.record.length) {
        this.port.postMessage({ t: 'record', samples: this.record, frame: this.recordFrame },
                              [this.record.buffer]);
        this.record = null;
      }
    }
    return true;
  }
}

registerProcessor('quafflin-speaker', SpeakerProcessor);
