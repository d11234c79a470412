"use strict";
// The page around the intro: its display, its keys and taps, the files it loads and what it says
// when it cannot run. The intro's 320 x 200 screen is shown on a 4:3 picture as large as the
// window allows, black around it: the page enlarges the screen by whole multiples, up to two,
// into the canvas, and the browser's compositor smooths the canvas to the picture's size, so that
// painting costs the same at any size. (The compositor's work grows with the canvas: three
// times costs more than twice, for a barely sharper picture.)
const screen = document.getElementById("screen");
const loading = document.getElementById("loading");
const hint = document.getElementById("hint");
const notice = document.getElementById("notice");
const message = document.getElementById("message");
const fullScreen = document.getElementById("fullscreen");
const captions = document.getElementById("captions");
const story = document.getElementById("story");
const korean = document.getElementById("korean");
const english = document.getElementById("english");
const again = document.getElementById("again");
const screenWidth = 320, screenHeight = 200, largestMultiple = 2;
const fetchLimitMs = 30000; // a data file that has not come by then is missing
const shown = new ImageData(screenWidth, screenHeight); // RGBA, as the intro handed it over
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

// The picture's place in whole device pixels, so that none of its edges is blended.
function fit() {
  const ratio = devicePixelRatio;
  const width = Math.floor(innerWidth * ratio), height = Math.floor(innerHeight * ratio);
  const w = Math.max(1, Math.min(width, Math.floor(height * 4 / 3)));
  const h = Math.max(1, Math.round(w * 3 / 4));
  screen.style.width = w / ratio + "px";
  screen.style.height = h / ratio + "px";
  screen.style.left = Math.floor((width - w) / 2) / ratio + "px";
  screen.style.top = Math.floor((height - h) / 2) / ratio + "px";
  const multiple = (device, size) =>
      Math.min(largestMultiple, Math.max(1, Math.floor(device / size)));
  screen.width = screenWidth * multiple(w, screenWidth);
  screen.height = screenHeight * multiple(h, screenHeight);
  repaint();
}
addEventListener("resize", fit);
fit();

function toggleFullScreen() {
  if (document.fullscreenElement)
    document.exitFullscreen();
  else
    document.documentElement.requestFullscreen().catch(() => {});
}

// The test interface: key waits begun so far, the screen as shown (320 x 200 RGB), the exit
// status (null while the intro runs) and the intro's standard output so far.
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
let keyPressed = false;

function say(text) {
  loading.hidden = true;
  hint.hidden = true;
  notice.hidden = true;
  screen.hidden = true;
  fullScreen.hidden = true;
  message.textContent = text;
  message.hidden = false;
}

// Straight to the program's exports: ccall would take a call made while the intro sleeps for
// one more sleeper, and the runtime would never end. Nothing is a key before the first wait, so
// that input while the page loads skips no page.
function key(name) {
  if (taviro.status !== null || !Module.calledRun || taviro.waits === 0)
    return;
  if (!keyPressed) {
    keyPressed = true;
    hint.hidden = true;
  }
  Module.stringToUTF8(name, Module._taviro_key_name(), 32);
  Module._taviro_key();
}
// The browser keeps its own keys: F5, F11, F12, Tab, and those with Ctrl, Alt or Meta (but the
// characters typed with AltGr); at the end the buttons take the keys.
addEventListener("keydown", e => {
  if (e.altKey && !e.ctrlKey && e.key === "Enter") {
    toggleFullScreen();
    e.preventDefault();
    return;
  }
  const altGr = e.getModifierState("AltGraph") && e.key.length === 1;
  if (taviro.status !== null || e.key === "Tab" || /^F(5|11|12)$/.test(e.key) ||
      (!altGr && (e.ctrlKey || e.altKey || e.metaKey)) || e.target instanceof HTMLButtonElement)
    return;
  key(e.key);
  e.preventDefault();
});
// A click or tap anywhere is Enter, each tap one; a double click of a mouse toggles full screen
// instead of counting twice.
let pointer = "mouse";
addEventListener("pointerdown", e => pointer = e.pointerType);
addEventListener("click", e => {
  if (!(e.target instanceof HTMLButtonElement) && (pointer !== "mouse" || e.detail <= 1))
    key("Enter");
});
addEventListener("dblclick", e => {
  if (pointer === "mouse" && !(e.target instanceof HTMLButtonElement))
    toggleFullScreen();
});
fullScreen.addEventListener("click", () => {
  fullScreen.blur(); // Enter and Space stay the intro's
  toggleFullScreen();
});
again.addEventListener("click", () => location.reload());

// The picture's label names the page; its text is offered to screen readers, and shown under
// the picture with a translation when captions are on.
let captionsOn = false, pageHasText = false;
function showStory() {
  story.classList.toggle("unseen", !captionsOn || !pageHasText);
}
function showPage(page) {
  screen.setAttribute("aria-label", "TAVIRO, " + page.name);
  pageHasText = Boolean(page.korean);
  korean.textContent = pageHasText ? page.korean.join("\n") : "";
  english.textContent = page.english || "";
  showStory();
}
captions.addEventListener("click", () => {
  captions.blur();
  captionsOn = !captionsOn;
  captions.setAttribute("aria-pressed", captionsOn);
  showStory();
});

function ended(status) {
  taviro.status = status;
  loading.hidden = true;
  hint.hidden = true;
  if (status !== 0)
    say((taviro.output + errors).trim() || "The intro ended with status " + status + ".");
  again.hidden = false;
  again.focus();
}

let filesWanted = 0, filesIn = 0, firstFile = null;
function showProgress() {
  loading.textContent = Module.calledRun ?
      `Loading ... ${filesIn} of ${filesWanted} data files` : "Loading ... the program";
}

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
    ++filesIn;
    showProgress();
    if (filesIn === filesWanted)
      keepForOffline();
  }
}

var Module = {
  print(text) { taviro.output += text + "\n"; },
  // What the intro says on its standard error, such as data that looks wrong, is a notice
  // beside the picture while it runs; before, only the runtime speaks, of the program's file.
  printErr(text) {
    if (!Module.calledRun)
      return;
    errors += text + "\n";
    notice.textContent = errors.trim();
    notice.hidden = false;
  },
  taviroShow(rgba) {
    shown.data.set(rgba);
    if (!loading.hidden) // once: set again, it would have the page's style worked out each frame
      loading.hidden = true;
    repaint();
  },
  taviroKeyWait() {
    ++taviro.waits;
    showPage(pages[taviro.waits - 1] || {name: "a page"});
    if (!keyPressed)
      hint.hidden = false;
  },
  // The bytes of a data file beside the page, or null if there are none in time. The first,
  // which the first picture needs, comes alone; the others are asked for together once it is in.
  taviroFetch(name) {
    ++filesWanted;
    showProgress();
    if (!firstFile)
      return firstFile = fetchFile(name);
    return firstFile.then(() => fetchFile(name));
  },
  onExit: ended,
  onAbort(what) {
    if (!Module.calledRun) {
      say("The program taviro.wasm is missing from this site or cannot be read.");
      taviro.status = -1;
    } else {
      errors += "The page stopped: " + what + "\n";
      ended(-1);
    }
  },
};

// Once everything is in, the service worker keeps the site's files for visits without a network.
function keepForOffline() {
  if ("serviceWorker" in navigator)
    navigator.serviceWorker.register("sw.js").catch(() => {});
}

function start() {
  if (location.protocol === "file:")
    return say("Open this page over http(s): opened as a file, the browser does not let it " +
               "load its program.");
  if (typeof WebAssembly !== "object")
    return say("This browser cannot run the intro: it has no WebAssembly.");
  showProgress();
  const program = document.createElement("script");
  program.src = "taviro.js";
  program.onerror = () => {
    say("The program taviro.js is missing from this site or cannot be read.");
    taviro.status = -1;
  };
  document.body.append(program);
}
start();
