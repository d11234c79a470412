"use strict";
// A program on the TAVIRO library's browser display, as a page, on the display's script
// (display.js): its screen enlarged by the largest whole multiple the window holds, on whole
// device pixels, and one line that tells of its key waits, its errors and how it ended.
const line = document.getElementById("line");
const program = document.currentScript.dataset.program;
const words = {
  hint: "Press a key or tap to go on",
  asFile: "Open this page over http(s): opened as a file, the browser does not let it load " +
          "its program.",
  noWebAssembly: "This browser cannot run the program: it has no WebAssembly.",
  programMissing: name => `The program ${name} is missing or cannot be read.`,
  policyBlocks: "The site's Content-Security-Policy does not let the page run its program: " +
                "add 'wasm-unsafe-eval' to its script-src.",
  fileMissing: (name, answer) => `The file ${name} is missing: the server answered ${answer}.`,
  fileWebPage: name => `The file ${name} is missing: the server sent a web page in its place.`,
  fileLate: name => `The file ${name} did not come in time.`,
  stopped: what => `${program} stopped: ${what}`,
};

function fit() {
  const ratio = devicePixelRatio;
  const width = Math.floor(innerWidth * ratio), height = Math.floor(innerHeight * ratio);
  const multiple = Math.max(1, Math.min(Math.floor(width / screenWidth),
                                        Math.floor(height / screenHeight)));
  scaleCanvas(multiple, multiple);
  screen.style.width = screen.width / ratio + "px";
  screen.style.height = screen.height / ratio + "px";
  screen.style.left = Math.max(0, Math.floor((width - screen.width) / 2)) / ratio + "px";
  screen.style.top = Math.max(0, Math.floor((height - screen.height) / 2)) / ratio + "px";
}
addEventListener("resize", fit);
fit();

function say(text) {
  line.textContent = text;
  line.hidden = !text;
}

runProgram(program, {
  keyWait: () => say(words.hint),
  keyGiven: () => say(""),
  stderr: say,
  // An exit status of its own, unless the page stopped it.
  ended(status, problem, said) {
    const end = status < 0 ? "" : `${program} ended with status ${status}.`;
    say([said, problem && problem(words), end].filter(Boolean).join("\n"));
  },
  cannotRun: problem => say(problem(words)),
});
