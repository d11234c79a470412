"use strict";
// The page around the intro, on the browser display's script (display.js): its layout, its
// controls and captions, and what it says, in English or Korean (words.js), when it cannot run.
// The intro's 320 x 200 screen is shown on a 4:3 picture as large as the window allows beside the
// controls, the captions and the hint: the screen is enlarged by whole multiples, up to two, into
// the canvas, and the browser's compositor smooths the canvas to the picture's size, so that
// painting costs the same at any size. (The compositor's work grows with the canvas: three times
// costs more than twice, for a barely sharper picture.)
const element = id => document.getElementById(id);
const status = element("status");
const hint = element("hint");
const announce = element("announce");
const notice = element("notice");
const message = element("message");
const controls = element("controls");
const languageButton = element("language");
const fullScreen = element("fullscreen");
const captions = element("captions");
const story = element("story");
const shows = element("shows");
const korean = element("korean");
const english = element("english");
const again = element("again");
const largestMultiple = 2;
const restingMs = 3000; // the controls fade in full screen after this long without the pointer

// What the visitor chose, kept for the next visit where the browser lets the page keep it.
function remembered(name) {
  try {
    return localStorage.getItem("taviro." + name);
  } catch {
    return null;
  }
}
function remember(name, value) {
  try {
    localStorage.setItem("taviro." + name, value);
  } catch {
    // not kept, still used
  }
}
const preferred = navigator.languages.find(l => /^(ko|en)\b/i.test(l)) || "en";
let language = remembered("language") || (/^ko/i.test(preferred) ? "ko" : "en");
let captionsOn = remembered("captions") === "on";
const said = () => words[language];

// The places of the picture and the captions, as page.css lays them out before the script runs,
// with the picture on whole device pixels so that none of its edges is blended. In a wide window
// a column beside the picture holds the hint, the captions and the controls; else the hint is
// above the picture, the controls below it, and captions, when on, take room under the picture.
const bar = 60, sideRoom = 200, captionRoom = 120, gap = 8;
const wide = matchMedia("(min-aspect-ratio: 3 / 2)");
function place(e, left, top, width, height) {
  e.style.left = left + "px";
  e.style.top = top + "px";
  e.style.width = width + "px";
  e.style.height = height + "px";
}
function fit() {
  const ratio = devicePixelRatio, width = innerWidth, height = innerHeight;
  const device = v => Math.floor(v * ratio) / ratio;
  let w = wide.matches ? Math.min(width - sideRoom, height * 4 / 3) :
                         Math.min(width, (height - 2 * bar - (captionsOn ? captionRoom : 0)) * 4 / 3);
  w = Math.max(4, Math.floor(w * ratio / 4) * 4) / ratio; // 4:3 in whole device pixels
  const h = w * 3 / 4;
  let left, top;
  if (wide.matches) {
    left = device(width - w - Math.max(0, Math.min((width - w) / 2, width - w - sideRoom)));
    top = device((height - h) / 2);
    const above = status.getBoundingClientRect().bottom;
    const below = controls.getBoundingClientRect().top;
    place(story, gap, above + gap, left - 2 * gap, below - above - 2 * gap);
    place(message, left, 0, width - left, height);
  } else {
    left = device((width - w) / 2);
    top = device(bar + (captionsOn ? 0 : (height - 2 * bar - h) / 2));
    place(story, gap, top + h + gap, width - 2 * gap, height - bar - top - h - 2 * gap);
    place(message, 0, bar, width, height - 2 * bar);
  }
  place(screen, left, top, w, h);
  const end = message.getBoundingClientRect();
  again.style.left = (message.hidden ? left + w / 2 : end.left + end.width / 2) + "px";
  again.style.top = (message.hidden ? top + h / 2 : end.bottom - 40) + "px";
  const multiple = (device, size) =>
      Math.min(largestMultiple, Math.max(1, Math.floor(device / size)));
  scaleCanvas(multiple(w * ratio, screenWidth), multiple(h * ratio, screenHeight));
}
addEventListener("resize", fit);

function toggleFullScreen() {
  if (document.fullscreenElement)
    document.exitFullscreen();
  else
    document.documentElement.requestFullscreen().catch(() => {});
}
// In full screen the controls come back with the pointer or Tab, and rest after a while.
let resting = 0;
function wake() {
  controls.classList.remove("resting");
  clearTimeout(resting);
  resting = setTimeout(() => controls.classList.add("resting"), restingMs);
}
addEventListener("pointermove", wake);
document.addEventListener("fullscreenchange", wake);

let keyPressed = false;

// What the page says in place of the picture, in the visitor's language, with what the intro
// itself said below.
let saying = null;
function say(what, details = "") {
  saying = {what, details};
  status.hidden = true;
  notice.hidden = true;
  screen.hidden = true;
  captions.hidden = true;
  fullScreen.hidden = true;
  story.hidden = true;
  message.hidden = false;
  speak();
  fit();
}

// The hint goes with the first key.
function keyGiven() {
  if (!keyPressed) {
    keyPressed = true;
    hint.hidden = true;
    fit();
  }
}
// Tab and Alt+Enter, which display.js leaves to the browser, are the controls'.
addEventListener("keydown", e => {
  if (e.key === "Tab")
    wake();
  if (e.altKey && !e.ctrlKey && e.key === "Enter") {
    toggleFullScreen();
    e.preventDefault();
  }
});
// A click or tap anywhere is Enter, each tap one, but on the controls and the margin around them;
// a double click of a mouse toggles full screen instead of counting twice.
let pointer = "mouse";
addEventListener("pointerdown", e => pointer = e.pointerType);
const onControls = e => e.target instanceof HTMLButtonElement || controls.contains(e.target);
const tapIsKey = e => !onControls(e) && (pointer !== "mouse" || e.detail <= 1);
addEventListener("dblclick", e => {
  if (pointer === "mouse" && !onControls(e))
    toggleFullScreen();
});
fullScreen.addEventListener("click", () => {
  fullScreen.blur(); // Enter and Space stay the intro's
  toggleFullScreen();
});
again.addEventListener("click", () => location.reload());

// The picture is labelled with the page shown and described by what it shows and its text; each
// page is announced once as it comes. Captions, when on, show the English of a page's text (its
// Korean is in the picture).
let current = -1;
function showStory() {
  const page = said().pages[current], lines = pictureTexts[current];
  shows.textContent = page ? page.shows : "";
  shows.lang = language;
  shows.hidden = !page;
  korean.textContent = lines ? lines.join("\n") : "";
  korean.hidden = !lines;
  english.textContent = words.en.pages[current]?.caption || "";
  english.hidden = !english.textContent;
  story.classList.toggle("unseen", !captionsOn || english.hidden);
  screen.setAttribute("aria-label", said().picture + (page ? ", " + page.name : ""));
}
function showPage(index) {
  current = index;
  showStory();
  const t = said(), page = t.pages[index];
  if (page)
    announce.textContent = `${t.pageOf(index + 1, t.pages.length)}: ${page.name}. ` +
                           `${page.shows} ${t.hint}.`;
}
captions.addEventListener("click", () => {
  captions.blur();
  captionsOn = !captionsOn;
  remember("captions", captionsOn ? "on" : "off");
  captions.setAttribute("aria-pressed", captionsOn);
  showStory();
  fit();
});

// Every word of the page in the visitor's language; what the intro itself says stays as it is.
let loadingWords = t => t.loading;
function speak() {
  const t = said(), other = language === "ko" ? "en" : "ko";
  document.documentElement.lang = language;
  document.querySelector("meta[name=description]").content = t.description;
  element("heading").textContent = t.heading;
  hint.textContent = taviro.waits ? t.hint : loadingWords(t);
  captions.textContent = t.captions;
  fullScreen.textContent = t.fullScreen;
  again.textContent = t.again;
  languageButton.textContent = words[other].language;
  languageButton.lang = other;
  element("update").textContent = t.update;
  if (saying)
    message.textContent = saying.what(t) + (saying.details ? "\n\n" + saying.details : "");
  showStory();
}
languageButton.addEventListener("click", () => {
  languageButton.blur();
  language = language === "ko" ? "en" : "ko";
  remember("language", language);
  speak();
  fit();
});

function ended(code, problem, introSaid) {
  hint.hidden = true;
  announce.textContent = "";
  current = -1;
  showStory();
  captions.hidden = true;
  if (problem)
    say(problem, introSaid);
  else if (code !== 0)
    say(t => introSaid || t.endedWith(code));
  again.hidden = false;
  fit();
  again.focus();
}

function showProgress(filesIn, filesWanted) {
  loadingWords = t => Module.calledRun ? t.loadingFiles(filesIn, filesWanted) : t.loadingProgram;
  if (!taviro.waits)
    hint.textContent = loadingWords(said());
  if (filesIn && filesIn === filesWanted)
    keepForOffline();
}

// Once everything is in, the service worker keeps the site's files for visits without a network;
// a new version that it installs meanwhile plays from the next visit, which a notice says.
function keepForOffline() {
  if ("serviceWorker" in navigator)
    navigator.serviceWorker.register("sw.js").then(r => r.update()).catch(() => {});
}
if ("serviceWorker" in navigator && navigator.serviceWorker.controller) {
  navigator.serviceWorker.addEventListener("controllerchange",
                                           () => element("update").hidden = false);
}

speak();
captions.setAttribute("aria-pressed", captionsOn);
fit();
runProgram("taviro", {
  keyWait() {
    showPage(taviro.waits - 1);
    if (taviro.waits === 1)
      hint.textContent = said().hint;
  },
  keyGiven,
  tapIsKey,
  progress: showProgress,
  // What the intro says on its standard error, such as data that looks wrong, is a notice
  // beside the picture while it runs.
  stderr(lines) {
    notice.textContent = lines;
    notice.hidden = false;
  },
  ended,
  cannotRun: say,
});
