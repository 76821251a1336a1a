// After one visit the page opens and plays with no network: its service worker keeps every
// file of one build (service_worker.js names them, with their hashes). A page served from
// disk or an insecure origin simply goes without.
export const offline = { registered: null, error: null };

// Called once the program is ready for its start: keeping the files, which asks for them all
// and starts the worker, never slows the first start. Not before the page has loaded.
export function KeepOffline() {
  if (offline.registered || !('serviceWorker' in navigator) || !window.isSecureContext) return;
  offline.registered = new Promise((resolve) => {
    const Register = () => resolve(navigator.serviceWorker.register('service_worker.js').catch((e) => {
      offline.error = String(e);
      return null;
    }));
    if (document.readyState === 'complete') Register();
    else window.addEventListener('load', Register);
  });
}
