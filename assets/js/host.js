// The bridge to the host: commands go out as plain strings, messages come in as
// parsed objects. The same API exists in the Windows web view and in the shim the
// Linux host injects before any page script runs.

const webview = window.chrome?.webview;

export function post(command) {
  webview?.postMessage(command);
}

export function onHostMessage(handler) {
  webview?.addEventListener('message', (event) => {
    let data = event.data;
    if (typeof data === 'string') {
      try { data = JSON.parse(data); } catch { return; }
    }
    if (data && typeof data === 'object' && typeof data.type === 'string') handler(data);
  });
}
