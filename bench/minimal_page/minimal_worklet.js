// A square wave for as long as it is told, silence otherwise.
class MinimalBeep extends AudioWorkletProcessor {
  constructor() {
    super();
    this.left = 0;
    this.half = 1;
    this.phase = 0;
    this.port.onmessage = (e) => {
      this.left = Math.round(e.data.seconds * sampleRate);
      this.half = sampleRate / (2 * e.data.hz);
    };
  }

  process(inputs, outputs) {
    const out = outputs[0][0];
    for (let i = 0; i < out.length && this.left > 0; ++i, --this.left) {
      out[i] = (Math.floor(this.phase++ / this.half) & 1) ? -0.3 : 0.3;
    }
    return true;
  }
}
registerProcessor('minimal-beep', MinimalBeep);
