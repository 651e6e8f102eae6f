// The questionnaire's screen in the page: draws the cells that holweb passes on from holquest
// (the cell protocol of console/cell_protocol.h), sends the keys typed, offers the printed pages
// and the data file, and announces each new question and each refusal through a live region.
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

  function rowText(r) {
    return chars[r - 1].join("");
  }

  // Text worth reading out: letters or digits, not a row of blocks and lines.
  function spoken(text) {
    return /[A-Za-z0-9]/.test(text) ? text.replace(/\s+/g, " ").trim() : "";
  }

  // The question last read out: a notice of a download comes before it again.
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

  // The program waits for a key. When more than the echo of a key changed, or the cursor went
  // to another row, the new rows are read out: the question on the cursor's row last, after
  // what came with it (a hint, "Redo from start", "Incorrect answer !").
  function waiting() {
    const row = cursor[0];
    // The row of the last answer, when only its echo was added, is not read again.
    const echoed = lastWaitRow > 0 && rowText(lastWaitRow).startsWith(lastWaitText);
    const others = [...changedSinceWait]
        .filter((r) => r !== row && !(r === lastWaitRow && echoed))
        .sort((a, b) => a - b);
    if (others.length > 0 || row !== lastWaitRow) {
      const parts = others.filter((r) => r < row).map((r) => spoken(rowText(r)));
      const prompt = spoken(rowText(row));
      parts.push(prompt);
      // Each row a sentence of its own, unless it ends as one already.
      const said = parts.filter((p) => p);
      question = said.map((p, i) => i === said.length - 1 || /[.!?,:;]$/.test(p) ? p : p + ".")
          .join(" ");
      say(question);
      keys.setAttribute("aria-label", prompt || "Your answer");
    }
    changedSinceWait.clear();
    lastWaitRow = row;
    lastWaitText = rowText(row).slice(0, cursor[1] - 1);
  }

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
      say("Refused: " + (spoken(rowText(cursor[0])) || "that key"));
    } else if (kind === "pages") {
      showLink(pagesLink, rest);
      tellDevices(true, false);
      notice("The printed pages can be downloaded.");
    } else if (kind === "datafile") {
      const b = rest.indexOf(" ");
      showLink(dataLink, rest.slice(0, b), rest.slice(b + 1));
      tellDevices(false, true);
      notice("The data file " + rest.slice(b + 1) + " can be downloaded.");
    } else if (kind === "holventa-cells") {
      state.textContent = "";
    } else if (kind === "j") {
      // What the program says of its journal: whether the answers are being kept.
      journalNote.textContent = rest;
    } else if (kind === "dropped") {
      const n = Number(rest);
      state.textContent = n + (n === 1 ? " key" : " keys") +
          " came faster than the questionnaire takes them and " +
          (n === 1 ? "was" : "were") + " not typed.";
      say(state.textContent);
    } else if (kind === "end") {
      ended = true;
      endButton.disabled = true;
      againButton.hidden = false;
      frameEnd();
      state.textContent = rest === "0" || rest === "130" ? "The interview has ended." :
          "The interview has ended: the questionnaire stopped unexpectedly.";
    } else if (kind === "gone") {
      sessionStorage.removeItem(TOKEN);
      pagesLink.hidden = true;
      dataLink.hidden = true;
      state.textContent = "The interview has ended; its files have been removed.";
    }
  }

  // The session's token, which only this tab holds (sessionStorage): a reload, or a connection
  // made again, takes the same interview, drawn whole.
  const scheme = location.protocol === "https:" ? "wss://" : "ws://";
  const TOKEN = "holweb-session";
  let socket = null;
  let tries = 0;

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
      if (ended || socket !== mine) return;
      // A lost connection is made again, a few times.
      if (tries < 5) {
        tries += 1;
        state.textContent = "The connection was lost; connecting again.";
        setTimeout(connect, 1000 * tries);
        return;
      }
      ended = true;
      endButton.disabled = true;
      state.textContent = "The connection to the questionnaire was lost.";
    };
  }
  connect();

  // Leaving the page lets holweb know at once; the interview stands for a reload.
  window.addEventListener("pagehide", () => socket.close());

  function send(text) {
    if (!ended && socket.readyState === WebSocket.OPEN) socket.send(text);
  }

  const named = {
    Enter: "enter", Backspace: "backspace", Delete: "delete", ArrowLeft: "left",
    ArrowRight: "right", Home: "home", End: "end", Escape: "escape",
  };

  keys.addEventListener("keydown", (event) => {
    if (event.isComposing) return;
    // CONTROL + BREAK: Ctrl+C (or Ctrl+Pause), when no text of the page is chosen to copy.
    // It asks first, as the End button does: a key pressed by mistake ends nothing.
    if (event.ctrlKey && (event.key === "c" || event.key === "C" || event.key === "Pause" ||
                          event.key === "Cancel")) {
      if (String(window.getSelection()).length === 0) {
        event.preventDefault();
        askToEnd();
      }
      return;
    }
    if (event.ctrlKey || event.altKey || event.metaKey) return;
    const name = named[event.key];
    if (name) {
      event.preventDefault();
      send("k " + name);
    }
  });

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
      send("k enter");
    }
  });
  // What a composition (an accent, a phone's word) leaves in the field.
  keys.addEventListener("input", (event) => {
    if (event.isComposing || !keys.value) return;
    send("s " + keys.value.replace(/[\n\r]/g, ""));
    keys.value = "";
  });
  keys.addEventListener("compositionend", () => {
    if (keys.value) {
      send("s " + keys.value.replace(/[\n\r]/g, ""));
      keys.value = "";
    }
  });
  keys.addEventListener("paste", (event) => {
    event.preventDefault();
    const text = event.clipboardData ? event.clipboardData.getData("text") : "";
    if (text) send("s " + text.replace(/[\n\r]/g, ""));
  });

  // A click on the screen types there (unless text is being chosen to copy).
  screen.addEventListener("mouseup", () => {
    if (String(window.getSelection()).length === 0) keys.focus();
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
    const old = socket;
    ended = false;
    tries = 0;
    endButton.disabled = false;
    againButton.hidden = true;
    pagesLink.hidden = true;
    dataLink.hidden = true;
    state.textContent = "";
    journalNote.textContent = "";
    printerUsed = driveUsed = false;
    devicesNote.textContent = "";
    changedSinceWait.clear();
    lastWaitRow = 0;
    lastWaitText = "";
    question = "";
    connect();
    old.close();
    keys.focus();
  }
  againButton.addEventListener("click", startAgain);
})();
