"use strict";
// A program on the TAVIRO library's browser display, as a page: its 320 x 200 screen enlarged by
// the largest whole multiple the window holds, without smoothing, on whole device pixels; keys
// and taps handed to it; one line that tells of its key waits and how it ended. The files it
// opens come from beside the page (its program, PROGRAM.js and PROGRAM.wasm, too), each the first
// time it is opened.
const screen = document.getElementById("screen");
const line = document.getElementById("line");
const program = document.currentScript.dataset.program;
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

function fit() {
  const ratio = devicePixelRatio;
  const width = Math.floor(innerWidth * ratio), height = Math.floor(innerHeight * ratio);
  const multiple = Math.max(1, Math.min(Math.floor(width / screenWidth),
                                        Math.floor(height / screenHeight)));
  screen.width = screenWidth * multiple;
  screen.height = screenHeight * multiple;
  screen.style.width = screen.width / ratio + "px";
  screen.style.height = screen.height / ratio + "px";
  screen.style.left = Math.max(0, Math.floor((width - screen.width) / 2)) / ratio + "px";
  screen.style.top = Math.max(0, Math.floor((height - screen.height) / 2)) / ratio + "px";
  repaint();
}
addEventListener("resize", fit);
fit();

// For tests: key waits begun so far, the exit status (null while the program runs), its standard
// output so far, and the screen as handed over (320 x 200 RGB).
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
let errors = "";

function say(text) {
  line.textContent = text;
  line.hidden = !text;
}

// Straight to the program's exports: ccall would take a call made while the program sleeps for
// one more sleeper. Nothing is a key before the first wait, so that input while the page loads
// skips nothing.
function key(name) {
  if (taviro.status !== null || !Module.calledRun || taviro.waits === 0)
    return;
  say("");
  Module.stringToUTF8(name, Module._taviro_key_name(), 32);
  Module._taviro_key();
}
// The browser keeps its own keys: F5, F11, F12, Tab, and those with Ctrl, Alt or Meta (but the
// characters typed with AltGr).
addEventListener("keydown", e => {
  const altGr = e.getModifierState("AltGraph") && e.key.length === 1;
  if (e.key === "Tab" || /^F(5|11|12)$/.test(e.key) ||
      (!altGr && (e.ctrlKey || e.altKey || e.metaKey)))
    return;
  key(e.key);
  e.preventDefault();
});
// A click or tap anywhere is Enter.
addEventListener("click", () => key("Enter"));

async function fetchFile(name) {
  const abort = new AbortController();
  const limit = setTimeout(() => abort.abort(), fetchLimitMs);
  try {
    const response = await fetch(name, {signal: abort.signal});
    return response.ok ? new Uint8Array(await response.arrayBuffer()) : null;
  } catch {
    return null;
  } finally {
    clearTimeout(limit);
  }
}

var Module = {
  print(text) { taviro.output += text + "\n"; },
  printErr(text) {
    errors += text + "\n";
    say(errors.trim());
  },
  taviroShow(rgba) {
    shown.data.set(rgba);
    repaint();
  },
  taviroKeyWait() {
    ++taviro.waits;
    say("Press a key or tap to go on");
  },
  taviroFetch: fetchFile,
  onExit(status) {
    taviro.status = status;
    say(`${(taviro.output + errors).trim()}\n${program} ended with status ${status}.`.trim());
  },
  onAbort(what) {
    taviro.status = -1;
    say(Module.calledRun ? `${program} stopped: ${what}` :
                           `The program ${program}.wasm is missing or cannot be read.`);
  },
};

function start() {
  if (location.protocol === "file:")
    return say("Open this page over http(s): opened as a file, the browser does not let it " +
               "load its program.");
  if (typeof WebAssembly !== "object")
    return say("This browser cannot run the program: it has no WebAssembly.");
  const script = document.createElement("script");
  script.src = program + ".js";
  script.onerror = () => {
    taviro.status = -1;
    say(`The program ${program}.js is missing or cannot be read.`);
  };
  document.body.append(script);
}
start();
