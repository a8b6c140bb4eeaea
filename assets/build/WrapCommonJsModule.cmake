# Turns a CommonJS file that sets module.exports into an ES module whose default
# export is that value, so the page can import it without a bundler.
# Usage: cmake -DINPUT=<file.js> -DOUTPUT=<file.js> -P WrapCommonJsModule.cmake
file(READ "${INPUT}" body)
file(WRITE "${OUTPUT}.tmp"
  "const module = { exports: {} };\n${body}\nexport default module.exports;\n")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
