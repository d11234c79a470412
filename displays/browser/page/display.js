"use strict";
// The browser display's side of a page, which every program's page loads before its own script:
// the program's 320 x 200 screen painted into the canvas #screen by whole multiples without
// smoothing, keys and taps handed to it from its first key wait, the files it opens fetched from
// beside the page, and the program started, with the test interface. The page's script says
// what the page does around it when it calls runProgram, and the words it says problems in: a
// problem is a function of those words (asFile, noWebAssembly, programMissing(name),
// policyBlocks, fileMissing(name, answer), fileWebPage(name), fileLate(name), stopped(what)).
const screen = document.getElementById("screen");
const screenWidth = 320, screenHeight = 200;
const fetchLimitMs = 30000; // a file that has not come by then is missing
const shown = new ImageData(screenWidth, screenHeight); // RGBA, as the program handed it over
const small = document.createElement("canvas");
small.width = screenWidth;
small.height = screenHeight;
let painting = false;

function paint() {
  painting = false;
  small.getContext("2d").putImageData(shown, 0, 0);
  const s = screen.getContext("2d");
  s.imageSmoothingEnabled = false;
  s.drawImage(small, 0, 0, screen.width, screen.height);
}
function repaint() {
  if (!painting) {
    painting = true;
    requestAnimationFrame(paint);
  }
}
// The canvas holds the screen this many times across and down.
function scaleCanvas(across, down) {
  screen.width = screenWidth * across;
  screen.height = screenHeight * down;
  repaint();
}

// The test interface: key waits so far, the screen as shown (320 x 200 RGB), the exit status
// (null while the program runs) and the program's standard output so far.
const taviro = {
  waits: 0,
  status: null,
  output: "",
  frame() {
    const rgb = new Uint8Array(screenWidth * screenHeight * 3);
    for (let i = 0, j = 0; i < rgb.length; i += 3, j += 4) {
      rgb[i] = shown.data[j];
      rgb[i + 1] = shown.data[j + 1];
      rgb[i + 2] = shown.data[j + 2];
    }
    return rgb;
  },
};
window.taviro = taviro;

// What the page does around the program, as runProgram is given it.
let around = {
  keyWait() {}, // a key wait has begun
  keyGiven() {}, // a key or tap goes to the program
  tapIsKey: () => true, // whether a click or tap (its event) is Enter
  progress(filesIn, filesWanted) {}, // how many files are in, of those asked for so far
  stderr(said) {}, // all the program has said on its standard error so far
  ended(status, problem, said) {}, // the program ended; said: its output and errors
  cannotRun(problem) {}, // the program cannot start
};
let programName = "";
let errors = "";

// Straight to the program's exports: ccall would take a call made while the program sleeps for
// one more sleeper, and the runtime would never end. Nothing is a key before the first wait, so
// that input while the page loads skips nothing.
function key(name) {
  if (taviro.status !== null || !Module.calledRun || taviro.waits === 0)
    return;
  around.keyGiven();
  Module.stringToUTF8(name, Module._taviro_key_name(), 32);
  Module._taviro_key();
}
// The browser keeps its own keys: F5, F11, F12, Tab, and those with Ctrl, Alt or Meta (but the
// characters typed with AltGr); at the end, and on a button, the page's buttons take the keys.
addEventListener("keydown", e => {
  const altGr = e.getModifierState("AltGraph") && e.key.length === 1;
  if (taviro.status !== null || e.key === "Tab" || /^F(5|11|12)$/.test(e.key) ||
      (!altGr && (e.ctrlKey || e.altKey || e.metaKey)) || e.target instanceof HTMLButtonElement)
    return;
  key(e.key);
  e.preventDefault();
});
addEventListener("click", e => {
  if (around.tapIsKey(e))
    key("Enter");
});

let filesWanted = 0, filesIn = 0, firstFile = null;
const fileProblems = {}; // by name: what the page says of a file that did not come
// A file's bytes, or null when the server has none: an error status, a web page in its place (a
// server that answers every path with its index) or nothing in time.
async function fetchFile(name) {
  const abort = new AbortController();
  const limit = setTimeout(() => abort.abort(), fetchLimitMs);
  try {
    const response = await fetch(name, {signal: abort.signal});
    const answer = `${response.status}${response.statusText ? " " + response.statusText : ""}`;
    if (!response.ok) {
      fileProblems[name] = t => t.fileMissing(name, answer);
      return null;
    }
    const bytes = new Uint8Array(await response.arrayBuffer());
    const start = new TextDecoder().decode(bytes.subarray(0, 64)).trimStart().toLowerCase();
    if (/^text\/html/i.test(response.headers.get("Content-Type") || "") ||
        start.startsWith("<!doctype html") || start.startsWith("<html")) {
      fileProblems[name] = t => t.fileWebPage(name);
      return null;
    }
    return bytes;
  } catch {
    fileProblems[name] = t => t.fileLate(name);
    return null;
  } finally {
    clearTimeout(limit);
    around.progress(++filesIn, filesWanted);
  }
}

// A policy without 'wasm-unsafe-eval' stops the program before it starts.
let policyBlocksProgram = false;
addEventListener("securitypolicyviolation", e => {
  if (e.blockedURI === "wasm-eval")
    policyBlocksProgram = true;
});

function cannotRun(problem) {
  taviro.status = -1;
  around.cannotRun(problem);
}
function endRun(status, problem) {
  taviro.status = status;
  around.ended(status, problem, (taviro.output + errors).trim());
}

var Module = {
  print(text) { taviro.output += text + "\n"; },
  // Before the program runs only the runtime speaks, of the program's file, which onAbort says.
  printErr(text) {
    if (!Module.calledRun)
      return;
    errors += text + "\n";
    around.stderr(errors.trim());
  },
  taviroShow(rgba) {
    shown.data.set(rgba);
    repaint();
  },
  taviroKeyWait() {
    ++taviro.waits;
    around.keyWait();
  },
  // The bytes of a file beside the page, or null if there are none in time. The first, which the
  // first picture needs, comes alone; the others are asked for together once it is in.
  taviroFetch(name) {
    around.progress(filesIn, ++filesWanted);
    if (!firstFile)
      return firstFile = fetchFile(name);
    return firstFile.then(() => fetchFile(name));
  },
  // The file the program opened last, by the name it was fetched by, may be why it ended.
  onExit(status) {
    endRun(status, fileProblems[Module.taviroOpened?.split("/").pop()] || null);
  },
  onAbort(what) {
    if (Module.calledRun)
      return endRun(-1, t => t.stopped(what));
    const blocked = policyBlocksProgram || /Refused to compile or instantiate/.test(what);
    cannotRun(t => blocked ? t.policyBlocks : t.programMissing(programName + ".wasm"));
  },
};

// Starts PROGRAM.js from beside the page, the page doing around it what the object given says
// (the members of around above).
function runProgram(program, given) {
  programName = program;
  around = {...around, ...given};
  if (location.protocol === "file:")
    return cannotRun(t => t.asFile);
  if (typeof WebAssembly !== "object")
    return cannotRun(t => t.noWebAssembly);
  around.progress(filesIn, filesWanted);
  const script = document.createElement("script");
  script.src = program + ".js";
  script.onerror = () => cannotRun(t => t.programMissing(program + ".js"));
  document.body.append(script);
}
