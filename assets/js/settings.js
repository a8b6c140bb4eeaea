// Theme, text width, zoom and interface language: applied on the page at once and
// reported to the host, which stores them. Zoom alone waits for the host's answer,
// because the host owns the zoom steps.

import { post } from './host.js';
import { setLanguage, effectiveLanguage, currentLanguage } from './i18n.js';

const THEMES = ['system', 'light', 'dark', 'dim', 'dusk'];
const WIDTHS = ['narrow', 'wide', 'full'];
const LANGUAGE_SETTINGS = ['system', 'en', 'zh-CN', 'ja'];

export const settings = {
  theme: 'system',
  width: 'narrow',
  zoom: 100,
  language: 'system',
  systemLanguage: navigator.language,
};

const darkScheme = window.matchMedia('(prefers-color-scheme: dark)');
const themeListeners = new Set();
let keepPlace = (change) => change();

export function onThemeChange(listener) {
  themeListeners.add(listener);
}

// Lets the document view keep the reading position across a change of layout.
export function setPlaceKeeper(keeper) {
  keepPlace = keeper;
}

function resolvedTheme() {
  if (settings.theme !== 'system') return settings.theme;
  return darkScheme.matches ? 'dark' : 'light';
}

export function applyTheme(name) {
  settings.theme = THEMES.includes(name) ? name : 'system';
  const root = document.documentElement;
  const before = root.dataset.theme;
  root.dataset.themeSetting = settings.theme;
  root.dataset.theme = resolvedTheme();
  syncControl('theme', settings.theme);
  if (before !== root.dataset.theme) for (const listener of themeListeners) listener(root.dataset.theme);
}

export function applyWidth(name) {
  settings.width = WIDTHS.includes(name) ? name : 'narrow';
  keepPlace(() => { document.documentElement.dataset.width = settings.width; });
  syncControl('width', settings.width);
}

export function applyZoom(percent) {
  const value = Number(percent);
  settings.zoom = Number.isFinite(value) && value > 0 ? Math.min(Math.max(value, 25), 500) : 100;
  keepPlace(() => document.documentElement.style.setProperty('--zoom', String(settings.zoom / 100)));
  const output = document.getElementById('zoom-value');
  if (output) output.textContent = `${Math.round(settings.zoom)}%`;
}

export function applyLanguage(setting, systemLanguage = settings.systemLanguage) {
  settings.language = LANGUAGE_SETTINGS.includes(setting) ? setting : 'system';
  settings.systemLanguage = systemLanguage ?? '';
  const language = effectiveLanguage(settings.language, settings.systemLanguage);
  if (language !== currentLanguage() || document.documentElement.lang !== language) setLanguage(language);
  const select = document.getElementById('language-select');
  if (select) select.value = settings.language;
}

function syncControl(name, value) {
  for (const input of document.querySelectorAll(`input[name="${name}"]`)) input.checked = input.value === value;
}

export function zoom(direction) {
  post(`zoom|${direction}`);
}

export function installSettingsControls() {
  document.getElementById('settings').addEventListener('change', (event) => {
    const { name, value } = event.target;
    if (name === 'theme') {
      applyTheme(value);
      post(`theme|${settings.theme}`);
    } else if (name === 'width') {
      applyWidth(value);
      post(`width|${settings.width}`);
    } else if (event.target.id === 'language-select') {
      applyLanguage(value);
      post(`language|${settings.language}`);
    }
  });
  document.getElementById('zoom-in').addEventListener('click', () => zoom('in'));
  document.getElementById('zoom-out').addEventListener('click', () => zoom('out'));
  document.getElementById('zoom-reset').addEventListener('click', () => zoom('reset'));
  darkScheme.addEventListener('change', () => applyTheme(settings.theme));
}
