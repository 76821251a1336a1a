// The speaker's square wave, band-limited, exactly as the native machines' synthesis makes it:
// at the tone generator's whole-number divider of each frequency, every edge a band-limited
// step at its exact fractional frame, at the audio context's own rate. web/speaker_feed.js renders
// it ahead of the audio output.
export const kTimerHz = 1193182;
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

// The gain one frame on towards `target`: a fade of about 10 ms when muting, so that the
// mute does not click.
function Faded(gain, target) {
  if (gain < target) return Math.min(target, gain + 1 / 480);
  if (gain > target) return Math.max(target, gain - 1 / 480);
  return gain;
}

function PitchHz(hz) {
  if (hz <= 0) return 0;
  const divider = Math.floor(kToneClockHz / hz);
  return divider === 0 ? 0 : kToneClockHz / divider;
}

// The square wave at the tone generator's whole-number divider of each frequency, every edge a
// band-limited step at its exact fractional frame; silent above Nyquist.
export class SpeakerSynth {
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

  // Its whole state, to render again from here.
  Save() {
    return { frame: this.frame, hz: this.hz, pitch: this.pitch, halfPeriod: this.halfPeriod,
             nextEdge: this.nextEdge, level: this.level, gain: this.gain, muted: this.muted,
             ring: this.ring.slice() };
  }

  Load(saved) {
    Object.assign(this, saved);
    this.ring = saved.ring.slice();
  }

  // Silence to `frame` without rendering it (only while silent and nothing rings): the mute's
  // fade goes on through it as it would through rendered frames.
  Pass(frame) {
    const target = this.muted ? 0 : 1;
    for (; this.frame < frame && this.gain !== target; ++this.frame) this.gain = Faded(this.gain, target);
    this.frame = Math.max(this.frame, frame);
  }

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
        this.gain = Faded(this.gain, target);
        out[i] = Math.round(Math.max(-32768, Math.min(32767, v * this.gain))) / 32768;
        ++this.frame;
      }
    }
    return next;
  }
}

