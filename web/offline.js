// After one visit the page opens and plays with no network: its service worker keeps every
// file of one build (service_worker.js names them, with their hashes). A page served from
// disk or an insecure origin simply goes without.
export const offline = { registered: null, error: null };
// Once the page has loaded, so that keeping the files never slows the first start.
if ('serviceWorker' in navigator && window.isSecureContext) {
  offline.registered = new Promise((resolve) => {
    const Register = () => resolve(navigator.serviceWorker.register('service_worker.js').catch((e) => {
      offline.error = String(e);
      return null;
    }));
    if (document.readyState === 'complete') Register();
    else window.addEventListener('load', Register);
  });
}
