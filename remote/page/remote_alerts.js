// The phone's own part in the remote: its alerts for its player (vibration, a sound, a flash)
// and keeping its screen awake while it is joined. remote.js runs after it and uses Phone.
'use strict';
const Phone = (() => {
  const $ = (id) => document.getElementById(id);

  // --- alerts ---------------------------------------------------------------------------
  // The sound needs a tap first (the browsers' rule): the first touch of the page opens it.
  let audio = null;
  function OpenAudio() {
    if (audio) { if (audio.state === 'suspended') audio.resume(); return; }
    const Context = window.AudioContext || window.webkitAudioContext;
    if (Context) audio = new Context();
  }
  function Beep() {
    if (!audio || audio.state !== 'running') return;
    const t = audio.currentTime;
    const tone = audio.createOscillator();
    const level = audio.createGain();
    tone.type = 'square';
    tone.frequency.setValueAtTime(880, t);
    tone.frequency.setValueAtTime(1320, t + 0.12);
    level.gain.setValueAtTime(0.15, t);
    level.gain.exponentialRampToValueAtTime(0.001, t + 0.3);
    tone.connect(level).connect(audio.destination);
    tone.start(t);
    tone.stop(t + 0.3);
  }
  function Alert() {
    if (navigator.vibrate) navigator.vibrate([200, 100, 200]);
    Beep();
    // A flash for the phones that do not vibrate.
    document.body.classList.remove('flash');
    void document.body.offsetWidth;
    document.body.classList.add('flash');
  }

  // --- staying awake ----------------------------------------------------------------------
  // Screen Wake Lock where the page is a secure context; otherwise (plain http on the LAN) a
  // muted, looping, inline video, which the browsers let a tap start.
  let wakeLock = null;
  function Awake(how) { document.body.dataset.awake = how; }
  async function KeepAwake() {
    if (document.visibilityState !== 'visible') return;
    if (wakeLock && !wakeLock.released) return;
    if ('wakeLock' in navigator && window.isSecureContext) {
      try {
        wakeLock = await navigator.wakeLock.request('screen');
        Awake('wake-lock');
        wakeLock.addEventListener('release', () => { if (document.body.dataset.awake === 'wake-lock') Awake('none'); });
        return;
      } catch (e) {
        // Refused (no permission, low battery): the video below.
      }
    }
    StartVideo();
  }
  let videoMade = false;
  function StartVideo() {
    const video = $('awake-video');
    if (!videoMade) {
      videoMade = true;
      const canvas = document.createElement('canvas');
      canvas.width = canvas.height = 16;
      const paint = canvas.getContext('2d');
      let shade = 0;
      setInterval(() => { shade ^= 1; paint.fillStyle = shade ? '#010101' : '#000'; paint.fillRect(0, 0, 16, 16); }, 500);
      if (!canvas.captureStream) { Awake('none'); return; }
      const stream = canvas.captureStream(2);
      video.srcObject = stream;
      // A clip of its own to loop, where the browser can record one.
      if (window.MediaRecorder) {
        try {
          const recorder = new MediaRecorder(stream);
          const parts = [];
          recorder.ondataavailable = (e) => parts.push(e.data);
          recorder.onstop = () => {
            const clip = new Blob(parts, { type: recorder.mimeType || 'video/webm' });
            if (clip.size === 0) return;
            video.srcObject = null;
            video.src = URL.createObjectURL(clip);
            video.play().catch(() => {});
          };
          recorder.start();
          setTimeout(() => recorder.stop(), 1000);
        } catch (e) {
          // The stream itself plays on.
        }
      }
    }
    video.muted = true;
    video.play().then(() => Awake('video'), () => Awake('video-waits-for-a-tap'));
  }
  // A tap may start what could not start by itself.
  function KeepAwakeAfterTap() {
    if (document.body.dataset.awake !== 'wake-lock' && document.body.dataset.awake !== 'video') KeepAwake();
  }

  Awake('none');
  return { OpenAudio, Alert, KeepAwake, KeepAwakeAfterTap };
})();
