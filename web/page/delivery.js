// HOLVENTA in a web browser: the order to the laboratory, where holweb delivers orders
// (--deliver). Beside the questionnaire's screen, which stays as it is, the page shows what
// would be sent (every field of the data file, with its question and the answer given) and asks
// whether to send it; only the visitor's Send sends anything. page.js passes it holweb's lines.
"use strict";

(function () {
  let panel = null, table = null, status = null, yes = null, no = null;

  function element(tag, attributes, text) {
    const e = document.createElement(tag);
    for (const [name, value] of Object.entries(attributes || {})) e.setAttribute(name, value);
    if (text) e.textContent = text;
    return e;
  }

  function build() {
    panel = element("section", {id: "delivery", "aria-labelledby": "delivery-title"});
    panel.appendChild(element("h2", {id: "delivery-title"}, "Send your order to the laboratory?"));
    panel.appendChild(element("p", {id: "delivery-what"},
        "The laboratory would receive your personal data file (every field below, as you " +
        "answered), your printed pages and the time you say yes. Nothing is sent unless you " +
        "choose Send."));
    const buttons = element("div", {class: "delivery-buttons"});
    yes = element("button", {id: "deliver-yes", type: "button"}, "Send the order to the laboratory");
    no = element("button", {id: "deliver-no", type: "button"}, "Do not send");
    buttons.append(yes, no);
    panel.appendChild(buttons);
    status = element("p", {id: "delivery-status", role: "status"});
    panel.appendChild(status);
    const details = element("details", {id: "delivery-fields"});
    details.appendChild(element("summary", {}, "What would be sent"));
    table = element("table");
    const head = element("tr");
    for (const title of ["Line", "Field", "Question", "Your answer"]) {
      head.appendChild(element("th", {scope: "col"}, title));
    }
    table.appendChild(head);
    details.appendChild(table);
    panel.appendChild(details);
    const style = element("style", {}, `
#delivery { max-width: 60rem; margin: 1rem; color: #ccc; font-size: 1rem; }
#delivery h2 { font-size: 1.2rem; margin: 0.5rem 0; }
#delivery button { background: #222; color: #ccc; border: 1px solid #777;
                   padding: 0.3rem 0.8rem; margin-right: 1rem; font-size: 1rem; }
#delivery button:disabled { color: #555; }
#delivery table { border-collapse: collapse; margin-top: 0.5rem; }
#delivery th, #delivery td { border: 1px solid #444; padding: 0.1rem 0.4rem;
                             text-align: left; vertical-align: top; }
#delivery td.value { white-space: pre-wrap; font-family: monospace; }`);
    document.head.appendChild(style);
    const main = document.querySelector("main");
    main.appendChild(panel);
  }

  function offer(fields, send) {
    if (!panel) build();
    while (table.rows.length > 1) table.deleteRow(1);
    for (const f of fields) {
      const row = element("tr");
      row.appendChild(element("td", {}, String(f.line)));
      row.appendChild(element("td", {}, f.name));
      row.appendChild(element("td", {}, f.question));
      row.appendChild(element("td", {class: "value"},
          f.value + (f.meaning ? " (" + f.meaning + ")" : "")));
      table.appendChild(row);
    }
    yes.onclick = () => send("deliver yes");
    no.onclick = () => send("deliver no");
    yes.disabled = false;
    no.disabled = false;
    status.textContent = "";
  }

  window.holventaDelivery = {
    // One of holweb's lines; true when it was the delivery's.
    message(kind, rest, send) {
      if (kind === "offer") {
        offer(JSON.parse(rest), send);
      } else if (kind === "delivery" && panel) {
        yes.disabled = true;
        no.disabled = true;
        status.textContent = "Sending your order to the laboratory...";
      } else if (kind === "delivered" && panel) {
        yes.disabled = true;
        no.disabled = true;
        status.textContent = "Sent. Your order's reference is " + rest +
            ": write it on the order letter you mail.";
      } else if (kind === "undelivered" && panel) {
        yes.disabled = true;
        no.disabled = true;
        status.textContent = "The laboratory could not be reached. Your order is kept and sent " +
            "as soon as it can be, also after you close this page; trying again in " + rest +
            " seconds.";
      } else if (kind === "declined" && panel) {
        yes.disabled = false;
        no.disabled = true;
        status.textContent = "Nothing was sent. You may still send it while the interview's " +
            "files are kept.";
      } else {
        return false;
      }
      return true;
    },
  };
})();
