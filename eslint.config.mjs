// Lints the reader page's scripts and the Node scripts that build, test and measure it with the
// recommended rules, which find faults; layout is left to .editorconfig.
import js from '@eslint/js';
import globals from 'globals';

export default [
  { ignores: ['build/', 'node_modules/'] },
  js.configs.recommended,
  {
    // reader.html loads js/main.js as a module and it imports every other page script, so the
    // scripts share nothing through globals: the browser's own are all they see.
    files: ['assets/js/**/*.js'],
    languageOptions: {
      ecmaVersion: 'latest',
      sourceType: 'module',
      globals: globals.browser,
    },
  },
  {
    // The host has the browser evaluate it as a classic script in every document before the
    // page's own scripts.
    files: ['platform/chromium/WebViewShim.js'],
    languageOptions: {
      ecmaVersion: 'latest',
      sourceType: 'script',
      globals: globals.browser,
    },
  },
  {
    files: ['tests/**/*.mjs', 'bench/**/*.mjs', 'resources/**/*.mjs'],
    languageOptions: {
      ecmaVersion: 'latest',
      sourceType: 'module',
      globals: globals.node,
    },
  },
  {
    // These scripts hand functions to the browser to run in the page; the page's names those
    // functions use are listed here, so any other browser name in Node code is still reported.
    files: ['tests/page/**/*.mjs', 'bench/page/**/*.mjs'],
    languageOptions: {
      globals: {
        CSS: 'readonly',
        ClipboardEvent: 'readonly',
        DragEvent: 'readonly',
        DataTransfer: 'readonly',
        document: 'readonly',
        getComputedStyle: 'readonly',
        MouseEvent: 'readonly',
        MutationObserver: 'readonly',
        requestAnimationFrame: 'readonly',
        window: 'readonly',
      },
    },
  },
];
