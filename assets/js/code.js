// Colours code blocks near the view and copies their text on request.

import { registerRenderer } from './lazy.js';
import { loadHighlighter, loadLanguage } from './vendor.js';
import { copyText } from './clipboard.js';
import { t } from './i18n.js';
import { drawnFor, keepDrawn } from './drawn.js';

const LANGUAGE_FILES = new Set(('1c abnf accesslog actionscript ada angelscript apache applescript arcade arduino armasm '
  + 'asciidoc aspectj autohotkey autoit avrasm awk axapta bash basic bnf brainfuck c cal capnproto ceylon clean '
  + 'clojure-repl clojure cmake coffeescript coq cos cpp crmsh crystal csharp csp css d dart delphi diff django dns '
  + 'dockerfile dos dsconfig dts dust ebnf elixir elm erb erlang-repl erlang excel fix flix fortran freedesktop fsharp '
  + 'gams gauss gcode gherkin glsl gml go golo gradle graphql groovy haml handlebars haskell haxe hsp http hy inform7 '
  + 'ini irpf90 isbl java javascript jboss-cli json julia-repl julia kotlin lasso latex ldif leaf less lisp '
  + 'livecodeserver livescript llvm lsl lua makefile markdown mathematica matlab maxima mel mercury mipsasm mizar '
  + 'mojolicious monkey moonscript n1ql nestedtext nginx nim nix node-repl nsis objectivec ocaml openscad oxygene '
  + 'parser3 perl pf pgsql php-template php plaintext pony powershell processing profile prolog properties protobuf '
  + 'puppet purebasic python-repl python q qml r reasonml rib roboconf routeros rsl ruby ruleslanguage rust sas scala '
  + 'scheme scilab scss shell smali smalltalk sml sqf sql stan stata step21 stylus subunit swift taggerscript tap tcl '
  + 'thrift tp twig typescript vala vbnet vbscript-html vbscript verilog vhdl vim wasm wren x86asm xl xml xquery yaml '
  + 'zephir').split(' '));

const ALIASES = {
  js: 'javascript', jsx: 'javascript', mjs: 'javascript', cjs: 'javascript', node: 'javascript',
  ts: 'typescript', tsx: 'typescript', py: 'python', py3: 'python', gyp: 'python', rb: 'ruby', rs: 'rust',
  sh: 'bash', zsh: 'bash', console: 'shell', shellsession: 'shell', ps: 'powershell', ps1: 'powershell', pwsh: 'powershell',
  bat: 'dos', cmd: 'dos', 'c++': 'cpp', cc: 'cpp', cxx: 'cpp', hpp: 'cpp', h: 'c', 'c#': 'csharp', cs: 'csharp',
  'f#': 'fsharp', fs: 'fsharp', golang: 'go', kt: 'kotlin', kts: 'kotlin', html: 'xml', xhtml: 'xml', svg: 'xml',
  plist: 'xml', vue: 'xml', md: 'markdown', mkd: 'markdown', yml: 'yaml', toml: 'ini', cfg: 'ini', conf: 'ini',
  docker: 'dockerfile', make: 'makefile', mk: 'makefile', tex: 'latex', jsonc: 'json', json5: 'json',
  objc: 'objectivec', 'objective-c': 'objectivec', pl: 'perl', pm: 'perl', psql: 'pgsql', postgres: 'pgsql',
  postgresql: 'pgsql', text: 'plaintext', txt: 'plaintext', proto: 'protobuf', hs: 'haskell', ex: 'elixir',
  exs: 'elixir', erl: 'erlang', clj: 'clojure', ml: 'ocaml', vb: 'vbnet', patch: 'diff', nginxconf: 'nginx',
  https: 'http', gql: 'graphql', sc: 'scala', asm: 'x86asm', wat: 'wasm', jl: 'julia', zig: 'plaintext',
};

// Colouring is linear in the text; a giant block stays plain rather than stall.
const MAX_HIGHLIGHT_CHARS = 200_000;

function languageFile(name) {
  const key = name.toLowerCase();
  const file = ALIASES[key] ?? key;
  return LANGUAGE_FILES.has(file) ? file : null;
}

function colouringOf(code) {
  const language = /(?:^|\s)language-(\S+)/.exec(code.className)?.[1];
  const file = language && languageFile(language);
  if (!file || code.textContent.length > MAX_HIGHLIGHT_CHARS) return null;
  return { file, key: `code|${file}|${code.textContent}` };
}

function reuse(code) {
  const colouring = colouringOf(code);
  const html = colouring && drawnFor(colouring.key);
  if (html === undefined || html === null) return false;
  code.innerHTML = html;
  code.classList.add('hljs');
  return true;
}

registerRenderer('code', async (code) => {
  const colouring = colouringOf(code);
  if (!colouring) return;
  const { file, key } = colouring;
  const [hljs, definition] = await Promise.all([loadHighlighter(), loadLanguage(file)]);
  if (!hljs.getLanguage(file)) hljs.registerLanguage(file, definition);
  const result = hljs.highlight(code.textContent, { language: file, ignoreIllegals: true });
  code.innerHTML = result.value;
  code.classList.add('hljs');
  keepDrawn(key, result.value);
}, reuse);

export function installCodeCopy(article) {
  article.addEventListener('click', async (event) => {
    const button = event.target.closest('.code-copy');
    if (!button) return;
    event.preventDefault();
    const code = button.parentElement.querySelector('code');
    if (!code || !(await copyText(code.textContent))) return;
    button.classList.add('done');
    button.setAttribute('aria-label', t('copied'));
    button.querySelector('use')?.setAttribute('href', '#i-check');
    setTimeout(() => {
      button.classList.remove('done');
      button.setAttribute('aria-label', t('copyCode'));
      button.querySelector('use')?.setAttribute('href', '#i-copy');
    }, 1600);
  });
}
