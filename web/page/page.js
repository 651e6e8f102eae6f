// The questionnaire's screen in the page: draws the cells that holweb passes on from holquest
// (the cell protocol of console/cell_protocol.h), sends the keys typed, offers the printed pages
// and the data file, and announces each new question and each refusal through a live region.
// From the first answer it shows the interview's return code, which takes the interview back
// later in any browser: typed in the page's form, or as the link's "#return=CODE" (a fragment:
// the code never goes into an address the server or a proxy sees).
"use strict";

(function () {
  const ROWS = 25, COLS = 80;
  const screen = document.getElementById("screen");
  const keys = document.getElementById("keys");
  const endButton = document.getElementById("end");
  const pagesLink = document.getElementById("pages");
  const dataLink = document.getElementById("datafile");
  const state = document.getElementById("state");
  const journalNote = document.getElementById("journal");
  const announce = document.getElementById("announce");
  const againButton = document.getElementById("again");
  const devicesNote = document.getElementById("devices");
  const returnBox = document.getElementById("return");
  const returnText = document.getElementById("return-code");
  const laterButton = document.getElementById("later");
  const laterNote = document.getElementById("later-note");
  const continueButton = document.getElementById("continue");
  const takeBackForm = document.getElementById("take-back");
  const codeField = document.getElementById("code");
  const takeBackState = document.getElementById("take-back-state");
  const waitingNote = document.getElementById("waiting");

  // The screen as the program sent it: a character and a look ("fg bg blink") per cell.
  const chars = [], looks = [], rowNodes = [];
  for (let r = 0; r < ROWS; r++) {
    chars.push(new Array(COLS).fill(" "));
    looks.push(new Array(COLS).fill("7 0 0"));
    const node = document.createElement("div");
    node.className = "row";
    screen.appendChild(node);
    rowNodes.push(node);
  }
  let cursor = [1, 1], drawnCursor = [0, 0];
  const dirty = new Set();
  // What changed since the program last waited for a key, for the announcements.
  const changedSinceWait = new Set();
  let lastWaitRow = 0, lastWaitText = "", ended = false, said = "";

  function drawRow(r) {
    const node = rowNodes[r];
    node.textContent = "";
    let c = 0;
    while (c < COLS) {
      const look = looks[r][c];
      const isCursor = !ended && cursor[0] === r + 1 && cursor[1] === c + 1;
      let end = c + 1;
      if (!isCursor) {
        while (end < COLS && looks[r][end] === look &&
               !(!ended && cursor[0] === r + 1 && cursor[1] === end + 1)) end++;
      }
      const span = document.createElement("span");
      const [fg, bg, blink] = look.split(" ");
      span.className = "f" + fg + " g" + bg + (blink === "1" ? " blink" : "") +
          (isCursor ? " cursor on" : "");
      span.textContent = chars[r].slice(c, end).join("");
      node.appendChild(span);
      c = end;
    }
  }

  // A blank screen, for an interview taken back (its program draws it whole).
  function clearScreen() {
    for (let r = 0; r < ROWS; r++) {
      chars[r].fill(" ");
      looks[r].fill("7 0 0");
      dirty.add(r);
    }
    frameEnd();
  }

  function rowText(r) {
    return chars[r - 1].join("");
  }

  // Text worth reading out: letters or digits, not a row of blocks and lines.
  function spoken(text) {
    return /[A-Za-z0-9]/.test(text) ? text.replace(/\s+/g, " ").trim() : "";
  }

  // The question last read out (the prompt row and the lines of its question or menu above
  // it): a notice of a download comes before it again, and the answer field is named after it.
  let question = "";
  function notice(text) {
    say(text + (question ? " " + question : ""));
  }

  function say(text) {
    if (!text) return;
    // The same words again (a second refusal) must still be a change for the screen reader.
    said = text === said ? text + "\u00a0" : text;
    announce.textContent = said;
  }

  // The rows that tell a refused answer: the program's own words.
  const REFUSAL = /^(Redo from start|Incorrect answer !|\*\*\* Your answer is incorrect \*\*\*)$/;
  const REDO = "Redo from start";
  // The hints already read out (a block of rows above a question, such as "Only answer with a
  // CAPITAL LETTER..."): each is read once, the first time it stands above a question.
  const hintsSaid = new Set();
  // Where the answer being typed starts (row, column): the cursor when its question was read.
  let answerAt = [0, 0];
  // An ENTER was sent since the question was read: the same question again, its line emptied,
  // is the answer refused (a question that draws its screen again says no word of it).
  let enterSent = false;
  // The line the field holds (as the screen shows it), and whether a composition is changing it.
  let mirror = "", composing = false;

  // Rows read as one: each row a sentence of its own, unless it ends as one already.
  function sentences(rows) {
    return rows.map((p, i) => i === rows.length - 1 || /[.!?,:;]$/.test(p) ? p : p + ".")
        .join(" ");
  }

  // The rows given (top to bottom) in blocks of adjacent rows that say something.
  function blocks(rows) {
    const out = [];
    let last = -1;
    for (const r of rows) {
      const text = spoken(rowText(r));
      if (!text) { last = -1; continue; }
      if (last >= 0 && r === last + 1) out[out.length - 1].push(text);
      else out.push([text]);
      last = r;
    }
    return out;
  }

  // The program waits for a key. When more than the echo of a key changed, or the cursor went
  // to another row, what is new is read out: the question first (the block of rows that ends on
  // the cursor's row, or above it when the prompt is a "?" alone), after it the hints
  // that stand above it and were not read before. A refusal ("Redo from start", "Incorrect
  // answer !") is read as "Refused:", its words, and the question.
  function waiting() {
    const row = cursor[0];
    // The row of the last answer, when only its echo was added, is not read again.
    const echoed = lastWaitRow > 0 && rowText(lastWaitRow).startsWith(lastWaitText);
    // Nor the row a line typed went on to at column 80.
    const wrapped = echoed && !enterSent && row === lastWaitRow + 1 &&
        lastWaitText.length >= COLS - 1;
    const others = [...changedSinceWait]
        .filter((r) => r !== row && !(r === lastWaitRow && echoed))
        .sort((a, b) => a - b);
    if (others.length > 0 || (row !== lastWaitRow && !wrapped)) {
      const above = others.filter((r) => r < row);
      // The refusal's words stand above the question again; those above them are the screen
      // before it (scrolled, for "Redo from start").
      const refusedAt = above.filter((r) => REFUSAL.test(spoken(rowText(r)))).pop();
      // The refusal's words: its row and the rows right below it that say something.
      const reason = [];
      if (refusedAt) {
        for (let r = refusedAt; r < row && above.includes(r) && spoken(rowText(r)); r++) {
          reason.push(r);
        }
      }
      const rest = refusedAt ? above.filter((r) => r > reason[reason.length - 1]) : above;
      const found = blocks(rest.concat([row]));
      // The last block ends on the prompt row; a "?" alone says nothing, and the block above
      // it is the question.
      let words = sentences(found.pop() || []);
      let refusal = "";
      if (refusedAt) {
        refusal = sentences(reason.map((r) => spoken(rowText(r))));
        // "Redo from start" asks the same question again, often with its prompt row alone.
        if (spoken(rowText(refusedAt)) === REDO && question) words = question;
      }
      const hints = [];
      for (const block of found) {
        const text = sentences(block);
        if (hintsSaid.has(text)) continue;
        hintsSaid.add(text);
        hints.push(text);
      }
      if (words) question = words;
      say(sentences([refusal ? "Refused: " + refusal : "", words].concat(hints)
          .filter((p) => p)));
      answerAt = cursor.slice();
      enterSent = false;
    } else if (enterSent && typedLine() === "" && cursor[0] === answerAt[0] &&
               cursor[1] === answerAt[1]) {
      enterSent = false;
      say("Refused: " + question);
    }
    changedSinceWait.clear();
    lastWaitRow = row;
    lastWaitText = rowText(row).slice(0, cursor[1] - 1);
    showAnswer();
    showQuestion();
  }

  // What is typed of the answer, as the screen shows it: the prompt row after the prompt (and
  // the rows a long line went on to, up to the cursor), without the blanks after its end.
  function typedLine() {
    if (answerAt[0] < 1 || cursor[0] < answerAt[0]) return "";
    let text = rowText(answerAt[0]).slice(answerAt[1] - 1);
    for (let r = answerAt[0] + 1; r <= cursor[0]; r++) text += rowText(r);
    const upToCursor = (cursor[0] - answerAt[0]) * COLS + cursor[1] - answerAt[1];
    return text.slice(0, Math.max(text.trimEnd().length, upToCursor));
  }

  // The answer field is named after the question and holds the line typed, its caret where the
  // screen's cursor is, so that a screen reader reads back both. Its value is only ever set
  // here: the keys typed into it are sent, never its value.
  function showAnswer() {
    if (ended || composing) return;
    keys.setAttribute("aria-label", question || "Your answer");
    mirror = typedLine();
    if (keys.value !== mirror) keys.value = mirror;
    const at = Math.min(mirror.length, Math.max(0,
        (cursor[0] - answerAt[0]) * COLS + cursor[1] - answerAt[1]));
    if (document.activeElement === keys) keys.setSelectionRange(at, at);
  }

  // The field after the end: nothing more to type, and it says so.
  function closeAnswer(why) {
    keys.blur();
    keys.value = mirror = "";
    keys.setAttribute("aria-label", why);
    keys.disabled = true;
    showLastText(why);
  }

  // A narrow window's view (a phone's): the rows of the dialogue the program waits in, from the
  // row below the frame's rule (a row of drawing alone) down to the prompt, in legible type, each
  // row a line of its own, in its cells' colours; the prompt labels the answer field below them.
  // The whole screen is a button away.
  const monitor = document.getElementById("monitor");
  const ask = document.getElementById("ask");
  const questionView = document.getElementById("question");
  const promptView = document.getElementById("prompt");
  const wholeButton = document.getElementById("whole");
  // Box lines, shades and blocks draw; they say nothing in a line of text.
  const DRAWING = /[\u2500-\u25a0]/;
  // The first row of the dialogue last shown, and what it showed.
  let dialogueTop = 1, shown = "";

  function rule(r) {
    const text = rowText(r);
    return text.trim() !== "" && Array.from(text).every((ch) => ch === " " || DRAWING.test(ch));
  }

  // Row r's cells from column `from` up to (not including) column `to`, drawing left out, blanks
  // at its ends dropped and each run of them made one: spans of the cells' colours, or null for a
  // row that says nothing.
  function lineOf(r, from, to) {
    const cells = [];
    for (let c = from - 1; c < to - 1; c++) {
      const ch = DRAWING.test(chars[r - 1][c]) ? " " : chars[r - 1][c];
      if (ch === " " && (cells.length === 0 || cells[cells.length - 1][0] === " ")) continue;
      cells.push([ch, looks[r - 1][c]]);
    }
    while (cells.length > 0 && cells[cells.length - 1][0] === " ") cells.pop();
    if (cells.length === 0) return null;
    const node = document.createElement("div");
    node.className = "line";
    for (let i = 0; i < cells.length;) {
      const [fg, , blink] = cells[i][1].split(" ");
      let end = i + 1;
      while (end < cells.length && cells[end][1] === cells[i][1]) end++;
      const span = document.createElement("span");
      span.className = "f" + fg + (blink === "1" ? " blink" : "");
      span.textContent = cells.slice(i, end).map((cell) => cell[0]).join("");
      node.appendChild(span);
      i = end;
    }
    return node;
  }

  function gap() {
    const node = document.createElement("div");
    node.className = "gap";
    return node;
  }

  // Rows first to last as lines, the blank rows between them as one gap each.
  function linesOf(first, last) {
    const out = [];
    let blank = false;
    for (let r = first; r <= last; r++) {
      const line = lineOf(r, 1, COLS + 1);
      if (!line) {
        blank = out.length > 0;
        continue;
      }
      if (blank) {
        out.push(gap());
        blank = false;
      }
      out.push(line);
    }
    return out;
  }

  function showView(lines, prompt, key) {
    if (key === shown) return;
    shown = key;
    questionView.replaceChildren(...lines);
    promptView.replaceChildren(...prompt);
    // The panel takes the dialogue's background (the prompt's cell).
    const bg = looks[answerAt[0] > 0 ? answerAt[0] - 1 : 0][0].split(" ")[1];
    ask.className = "g" + bg;
  }

  // At a wait: the rows above the prompt's row up to the frame's rule, and the prompt.
  function showQuestion() {
    const [row, col] = answerAt;
    if (row < 1) return;
    let top = row;
    while (top > 1 && !rule(top - 1)) top--;
    dialogueTop = top;
    // (what is typed after the prompt is the field's)
    const key = [top, row, col].concat(chars.slice(top - 1, row - 1).map((c) => c.join("")),
        looks.slice(top - 1, row - 1).map((l) => l.join()), chars[row - 1].slice(0, col - 1),
        looks[row - 1].slice(0, col - 1)).join("\n");
    const lines = linesOf(top, row - 1);
    if (lines.length > 0 && row > top && !lineOf(row - 1, 1, COLS + 1)) lines.push(gap());
    const prompt = lineOf(row, 1, col);
    showView(lines, prompt ? [prompt] : [], key);
  }

  // At the end (or a connection lost for good): what the screen last says below the frame's
  // rule (the closing screen's words, or the text it ended on), and why nothing more is typed.
  function showLastText(why) {
    shown = null;
    showView(linesOf(dialogueTop, ROWS), [document.createTextNode(why + ".")], "");
  }

  // A tap on the question types there; the button shows the whole screen, at its own size.
  ask.addEventListener("click", () => {
    if (!ended && String(window.getSelection()).length === 0) keys.focus();
  });
  wholeButton.addEventListener("click", () => {
    const open = monitor.classList.toggle("whole");
    wholeButton.textContent = open ? "Hide the whole screen" : "Show the whole screen";
    // Panned to the cursor's column.
    const at = screen.querySelector(".cursor");
    if (open && at) {
      screen.scrollLeft += at.getBoundingClientRect().left -
          screen.getBoundingClientRect().left - screen.clientWidth / 2;
    }
  });

  function frameEnd() {
    if (drawnCursor[0] >= 1) dirty.add(drawnCursor[0] - 1);
    dirty.add(cursor[0] - 1);
    for (const r of dirty) drawRow(r);
    dirty.clear();
    drawnCursor = cursor.slice();
  }

  function showLink(link, url, name) {
    link.href = url;
    if (name) {
      link.download = name;
      link.textContent = "Data file " + name;
    }
    link.hidden = false;
  }

  // The name a browser keeps for a download: the data file's own, unless a browser would change
  // it (chromium makes a blank, "~" or "." first "_" or drops it; every browser refuses control
  // characters and " * / : < > ? \ |), where those characters are "_". The file's bytes are the
  // same either way.
  function savedName(name) {
    const out = Array.from(name)
        .map((ch) => /^[\u0000-\u001f\u007f"*/:<>?\\|]$/.test(ch) ? "_" : ch);
    for (let i = 0; i < out.length && /^[\s~.]$/.test(out[i]); i++) out[i] = "_";
    for (let i = out.length - 1; i >= 0 && /^[\s.]$/.test(out[i]); i--) out[i] = "_";
    return out.join("");
  }

  // The name the laboratory knows the file by (the order letter's, the disk label's), said
  // where the download is saved under another; the blanks a name begins with are counted, since
  // nothing shows them.
  const fileNote = document.getElementById("filename");
  function knownAs(name) {
    const blanks = name.length - name.replace(/^\s+/, "").length;
    return "The laboratory knows the file as \u201c" + name + "\u201d" +
        (blanks === 0 ? "" : blanks === 1 ? " (beginning with a blank)" :
         " (beginning with " + blanks + " blanks)") +
        ", the name on the order letter and the disk label.";
  }

  // A download is this page's alone: fetched with the session's token, which no other browser
  // holds (the address by itself serves nothing), and saved from the bytes fetched.
  function save(link, event) {
    event.preventDefault();
    const token = sessionStorage.getItem(TOKEN);
    if (!token) return;
    fetch(link.href, {headers: {"Holweb-Session": token}, cache: "no-store"})
        .then((res) => {
          if (!res.ok) throw new Error(String(res.status));
          return res.blob();
        })
        .then((blob) => {
          const url = URL.createObjectURL(blob);
          const a = document.createElement("a");
          a.href = url;
          a.download = link.download || "download";
          document.body.appendChild(a);
          a.click();
          a.remove();
          setTimeout(() => URL.revokeObjectURL(url), 60000);
        })
        .catch(() => {
          state.textContent = "The file could not be downloaded; it may have been removed.";
        });
  }
  pagesLink.addEventListener("click", (event) => save(pagesLink, event));
  dataLink.addEventListener("click", (event) => save(dataLink, event));

  // Where the PC's printer and drive A: are in the page, said beside the screen from the time
  // the interview first uses them.
  const PRINTER_WORDS =
      "The printer is the Printed pages (PDF) download: what is printed goes there.";
  const DRIVE_WORDS = "Drive A: is the Data file download: what is written on it goes there.";
  let printerUsed = false, driveUsed = false;
  function tellDevices(printer, drive) {
    printerUsed = printerUsed || printer;
    driveUsed = driveUsed || drive;
    const words = [printerUsed ? PRINTER_WORDS : "", driveUsed ? DRIVE_WORDS : ""]
        .filter((w) => w).join(" ");
    if (devicesNote.textContent !== words) devicesNote.textContent = words;
  }

  // The data-file step's screens name the file written "in drive A:".
  function atDataFileStep() {
    for (let r = 1; r <= ROWS; r++) {
      if (rowText(r).includes("file in drive A:")) return true;
    }
    return false;
  }

  function message(line) {
    const blank = line.indexOf(" ");
    const kind = blank < 0 ? line : line.slice(0, blank);
    const rest = blank < 0 ? "" : line.slice(blank + 1);
    if (kind === "t") {
      const f = rest.split(" ");
      const r = Number(f[0]) - 1, c = Number(f[1]) - 1;
      const text = Array.from(rest.slice(f.slice(0, 5).join(" ").length + 1));
      if (!(r >= 0 && r < ROWS && c >= 0 && c + text.length <= COLS)) return;
      const look = f[2] + " " + f[3] + " " + f[4];
      for (let i = 0; i < text.length; i++) {
        chars[r][c + i] = text[i];
        looks[r][c + i] = look;
      }
      dirty.add(r);
      changedSinceWait.add(r + 1);
    } else if (kind === "c") {
      const f = rest.split(" ");
      cursor = [Number(f[0]), Number(f[1])];
      frameEnd();
    } else if (kind === "w") {
      waiting();
      if (!driveUsed && atDataFileStep()) tellDevices(false, true);
    } else if (kind === "b") {
      say("Refused: the key was not taken." + (question ? " " + question : ""));
    } else if (kind === "pages") {
      showLink(pagesLink, rest);
      tellDevices(true, false);
      notice("The printed pages can be downloaded.");
    } else if (kind === "datafile") {
      const b = rest.indexOf(" ");
      const name = rest.slice(b + 1), saved = savedName(name);
      const other = saved === name ? "" : knownAs(name);
      showLink(dataLink, rest.slice(0, b), saved);
      fileNote.textContent = other && "Saved as " + saved + ". " + other;
      tellDevices(false, true);
      notice("The data file " + saved + " can be downloaded." + (other && " " + other));
    } else if (window.holventaDelivery && window.holventaDelivery.message(kind, rest, send)) {
      // An order to the laboratory (delivery.js).
    } else if (kind === "holventa-cells") {
      state.textContent = "";
      waitingNote.textContent = "";
    } else if (kind === "j") {
      // What the program says of its journal: whether the answers are being kept.
      journalNote.textContent = rest;
    } else if (kind === "d") {
      // A device (the printer) keeps the program waiting, until a `d` alone.
      waitingNote.textContent = rest;
    } else if (kind === "dropped") {
      const n = Number(rest);
      state.textContent = n + (n === 1 ? " key" : " keys") +
          " came faster than the questionnaire takes them and " +
          (n === 1 ? "was" : "were") + " not typed.";
      say(state.textContent);
    } else if (kind === "return") {
      const b = rest.indexOf(" ");
      showCode(rest.slice(0, b), Number(rest.slice(b + 1)));
    } else if (kind === "away") {
      putAside(rest === "busy");
    } else if (kind === "end") {
      ended = true;
      forgetCode();
      waitingNote.textContent = "";
      endButton.disabled = true;
      againButton.hidden = false;
      closeAnswer("The interview has ended");
      frameEnd();
      state.textContent = rest === "0" || rest === "130" ? "The interview has ended." :
          "The interview has ended: the questionnaire stopped unexpectedly.";
    } else if (kind === "gone") {
      sessionStorage.removeItem(TOKEN);
      forgetCode();
      pagesLink.hidden = true;
      dataLink.hidden = true;
      state.textContent = "The interview has ended; its files have been removed.";
    }
  }

  // The session's token, which only this tab holds (sessionStorage): a reload, or a connection
  // made again, takes the same interview, drawn whole.
  const scheme = location.protocol === "https:" ? "wss://" : "ws://";
  const TOKEN = "holweb-session";
  // The interview's return code, beside its token.
  const RETURN = "holweb-return";
  let socket = null;
  let tries = 0;
  // The interview is put aside (holweb stopped its program, the answers kept): no connection is
  // made again until the visitor asks.
  let aside = false;

  // How long the answers are kept: whole days, else hours, minutes or seconds.
  function lasting(seconds) {
    const [size, name] = seconds % 86400 === 0 ? [86400, "day"] :
        seconds >= 3600 ? [3600, "hour"] : seconds >= 60 ? [60, "minute"] : [1, "second"];
    const n = Math.floor(seconds / size);
    return n + " " + name + (n === 1 ? "" : "s");
  }

  // From the first answer: the code, the Continue later button and the note it opens, with the
  // link; the form that takes an interview back is not offered beside an interview that has one.
  function showCode(code, seconds) {
    sessionStorage.setItem(RETURN, code + " " + seconds);
    returnText.textContent = code;
    document.getElementById("later-code").textContent = code;
    const link = document.getElementById("return-link");
    link.href = location.origin + "/#return=" + code;
    link.textContent = link.href;
    if (seconds > 0) document.getElementById("keep-for").textContent = lasting(seconds);
    returnBox.hidden = false;
    laterButton.hidden = false;
    takeBackForm.hidden = true;
  }

  function forgetCode() {
    sessionStorage.removeItem(RETURN);
    returnBox.hidden = true;
    laterButton.hidden = true;
    laterButton.setAttribute("aria-expanded", "false");
    laterNote.hidden = true;
    takeBackForm.hidden = false;
  }

  laterButton.addEventListener("click", () => {
    laterNote.hidden = !laterNote.hidden;
    laterButton.setAttribute("aria-expanded", String(!laterNote.hidden));
  });

  function putAside(busy) {
    aside = true;
    endButton.disabled = true;
    closeAnswer("The interview is put aside");
    continueButton.hidden = false;
    state.textContent = busy ?
        "All the questionnaire's places are taken; please try again in a few minutes." :
        "The interview was put aside after a long time without a key; its answers are kept.";
  }

  continueButton.addEventListener("click", () => {
    if (!aside) return;
    aside = false;
    tries = 0;
    continueButton.hidden = true;
    endButton.disabled = false;
    keys.disabled = false;
    keys.setAttribute("aria-label", "Your answer");
    state.textContent = "";
    connect();
    keys.focus();
  });

  function connect() {
    const token = sessionStorage.getItem(TOKEN);
    const protocols = ["holventa-cells"];
    if (token) protocols.push("holventa-session." + token);
    const mine = new WebSocket(scheme + location.host + "/cells", protocols);
    socket = mine;
    socket.onmessage = (event) => {
      // An interview left for a new one says nothing more here.
      if (socket !== mine) return;
      tries = 0;
      for (const line of String(event.data).split("\n")) {
        if (line.startsWith("session ")) {
          sessionStorage.setItem(TOKEN, line.slice(8));
        } else if (line) {
          message(line);
        }
      }
    };
    socket.onclose = () => {
      if (ended || aside || socket !== mine) return;
      // A lost connection is made again, a few times.
      if (tries < 5) {
        tries += 1;
        state.textContent = "The connection was lost; connecting again.";
        setTimeout(connect, 1000 * tries);
        return;
      }
      ended = true;
      endButton.disabled = true;
      closeAnswer("The connection to the questionnaire was lost");
      state.textContent = "The connection to the questionnaire was lost.";
    };
  }
  // The code the page was opened with (the link), taken from the address at once.
  function codeInAddress() {
    const found = /^#return=(.*)$/.exec(location.hash);
    if (!found) return null;
    history.replaceState(null, "", location.pathname + location.search);
    return decodeURIComponent(found[1]);
  }

  // A code as it was written down: any case, blanks and dashes anywhere (holweb reads it so).
  function writtenCode(typed) {
    const letters = typed.toUpperCase().replace(/[\s\-._\/]/g, "");
    if (!/^[ACDEFHJKMNPRTWXY]{20}$/.test(letters)) return null;
    return letters.match(/.{4}/g).join("-");
  }

  // Takes the interview of a return code back: holweb gives its token for it, and the page
  // leaves whatever it showed for that interview, drawn whole. `otherwise` runs when it does not.
  function takeBack(typed, otherwise) {
    const code = writtenCode(typed);
    if (!code) {
      takeBackState.textContent =
          "A return code is twenty letters in five groups, such as HKMC-TWAX-PRFD-EJNY-ACDE.";
      if (otherwise) otherwise();
      return;
    }
    takeBackState.textContent = "Looking for the interview.";
    fetch("/return", {method: "POST", body: code, cache: "no-store"})
        .then((res) => res.text().then((text) => [res.status, text]))
        .then(([status, text]) => {
          if (status === 200) return takenBack(text.trim(), code);
          takeBackState.textContent = status === 404 ? "No interview with this code." :
              status === 429 ? "Too many wrong codes from here; try again in a few minutes." :
              status === 503 ?
              "All the questionnaire's places are taken; please try again in a few minutes." :
              "The interview could not be taken back.";
          if (otherwise) otherwise();
        })
        .catch(() => {
          takeBackState.textContent = "The questionnaire could not be reached.";
          if (otherwise) otherwise();
        });
  }

  function takenBack(token, code) {
    sessionStorage.setItem(TOKEN, token);
    codeField.value = "";
    takeBackState.textContent = "";
    const old = socket;
    reset();
    clearScreen();
    showCode(code, 0);
    connect();
    if (old) old.close();
    keys.focus();
  }

  takeBackForm.addEventListener("submit", (event) => {
    event.preventDefault();
    takeBack(codeField.value);
  });
  window.addEventListener("hashchange", () => {
    const code = codeInAddress();
    if (code) takeBack(code);
  });

  // Opened by the link, the page takes its interview back and starts nothing else meanwhile;
  // a code that takes nothing back leaves a new interview. Reloaded, it shows the code it had.
  const opened = codeInAddress();
  const kept = (sessionStorage.getItem(RETURN) || "").split(" ");
  if (opened) {
    takeBack(opened, () => {
      if (!socket) connect();
    });
  } else {
    if (kept.length === 2 && sessionStorage.getItem(TOKEN)) showCode(kept[0], Number(kept[1]));
    connect();
  }

  // Leaving the page lets holweb know at once; the interview stands for a reload.
  window.addEventListener("pagehide", () => {
    if (socket) socket.close();
  });

  function send(text) {
    if (!ended && !aside && socket && socket.readyState === WebSocket.OPEN) socket.send(text);
  }

  const named = {
    Enter: "enter", Backspace: "backspace", Delete: "delete", ArrowLeft: "left",
    ArrowRight: "right", Home: "home", End: "end", Escape: "escape",
  };

  // A key that answers: CONTROL + BREAK, the editing keys and ENTER sent by name; with
  // `printable`, a character typed too (the field has its characters from its input instead).
  // True when the key was the questionnaire's.
  function answerKey(event, printable) {
    // CONTROL + BREAK: Ctrl+C (or Ctrl+Pause), when no text of the page is chosen to copy.
    // It asks first, as the End button does: a key pressed by mistake ends nothing.
    if (event.ctrlKey && (event.key === "c" || event.key === "C" || event.key === "Pause" ||
                          event.key === "Cancel")) {
      if (String(window.getSelection()).length > 0) return false;
      event.preventDefault();
      askToEnd();
      return true;
    }
    if (event.ctrlKey || event.altKey || event.metaKey) return false;
    const name = named[event.key];
    if (name) {
      event.preventDefault();
      if (name === "enter") enterSent = true;
      send("k " + name);
      return true;
    }
    if (printable && Array.from(event.key).length === 1) {
      event.preventDefault();
      send("s " + event.key);
      return true;
    }
    return false;
  }

  keys.addEventListener("keydown", (event) => {
    if (event.isComposing) return;
    answerKey(event, false);
  });

  // Keys typed where the page has nothing else to do with them (its body, the screen) answer
  // the question, and the field takes the focus. A button or a link keeps ENTER and the space
  // bar, which press it (the End button then asks its question); any other key answers.
  document.addEventListener("keydown", (event) => {
    if (ended || event.target === keys || event.isComposing || event.defaultPrevented) return;
    const control = event.target instanceof Element &&
        event.target.closest("button, a[href], input, select, textarea, [contenteditable]");
    if (control && (event.key === "Enter" || event.key === " ")) return;
    if (control && control.matches("input, select, textarea, [contenteditable]")) return;
    if (answerKey(event, true)) keys.focus();
  });

  // The text the field holds beyond the line it mirrors, which the browser put there (a
  // composition, a phone's word, a drop): sent as typed, and the mirror put back.
  function sendAdded() {
    const before = mirror;
    const now = keys.value;
    let head = 0;
    while (head < before.length && head < now.length && before[head] === now[head]) head++;
    let tail = 0;
    while (tail < before.length - head && tail < now.length - head &&
           before[before.length - 1 - tail] === now[now.length - 1 - tail]) tail++;
    const added = now.slice(head, now.length - tail).replace(/[\n\r]/g, "");
    keys.value = before;
    if (added) send("s " + added);
  }
  // Characters arrive as the field's input, so a phone's keyboard types as a real one does.
  keys.addEventListener("beforeinput", (event) => {
    const type = event.inputType;
    if (type === "insertText" && event.data) {
      event.preventDefault();
      send("s " + event.data.replace(/[\n\r]/g, ""));
    } else if (type === "deleteContentBackward") {
      event.preventDefault();
      send("k backspace");
    } else if (type === "deleteContentForward") {
      event.preventDefault();
      send("k delete");
    } else if (type === "insertLineBreak" || type === "insertParagraph") {
      event.preventDefault();
      enterSent = true;
      send("k enter");
    } else if (type.startsWith("delete") || type.startsWith("history") ||
               type.startsWith("format")) {
      // The line is the program's: what the field would remove, undo or style stays.
      event.preventDefault();
    }
  });
  // What a composition (an accent, a phone's word) leaves in the field.
  keys.addEventListener("compositionstart", () => {
    composing = true;
  });
  keys.addEventListener("input", (event) => {
    if (event.isComposing || composing) return;
    sendAdded();
  });
  keys.addEventListener("compositionend", () => {
    composing = false;
    sendAdded();
  });
  keys.addEventListener("paste", (event) => {
    event.preventDefault();
    const text = event.clipboardData ? event.clipboardData.getData("text") : "";
    if (text) send("s " + text.replace(/[\n\r]/g, ""));
  });

  // A click on the screen types there (unless text is being chosen to copy).
  screen.addEventListener("mouseup", () => {
    if (String(window.getSelection()).length === 0 && !ended) keys.focus();
  });
  keys.focus();

  function askToEnd() {
    if (ended) return;
    if (window.confirm("End the interview now? The answers given are not kept.")) {
      send("k break");
    }
    keys.focus();
  }
  endButton.addEventListener("click", askToEnd);

  // After the end, a new interview in this tab: the page forgets the session's token (and with
  // it the ended interview's downloads, which only the token fetches) and opens a socket
  // without one.
  function startAgain() {
    if (!ended) return;
    sessionStorage.removeItem(TOKEN);
    forgetCode();
    const old = socket;
    reset();
    connect();
    old.close();
    keys.focus();
  }
  againButton.addEventListener("click", startAgain);

  // The page as it stands before an interview: nothing offered, nothing said.
  function reset() {
    ended = false;
    aside = false;
    continueButton.hidden = true;
    tries = 0;
    endButton.disabled = false;
    againButton.hidden = true;
    pagesLink.hidden = true;
    dataLink.hidden = true;
    state.textContent = "";
    journalNote.textContent = "";
    waitingNote.textContent = "";
    printerUsed = driveUsed = false;
    devicesNote.textContent = "";
    changedSinceWait.clear();
    lastWaitRow = 0;
    lastWaitText = "";
    question = "";
    hintsSaid.clear();
    // The answer field, given up at the end, takes the new interview's keys.
    keys.disabled = false;
    keys.setAttribute("aria-label", "Your answer");
  }
})();
