// The panel in the page: what a fill set and left and why, the undo button, the host's
// errors, and the list of items for one field. It lives in a closed shadow root so that
// the page's styles and scripts neither change it nor read it; it shows no value.

(function () {
  "use strict";
  if (globalThis.MizukaPanel) return;

  // The heading and the buttons stay in view; only the lists between them scroll, so that
  // undo is never below the fold however many fields a fill names.
  const STYLE = `
    :host { all: initial; }
    .panel { position: fixed; right: 16px; bottom: 16px; z-index: 2147483647;
      max-width: 380px; max-height: 60vh; display: flex; flex-direction: column;
      box-sizing: border-box; padding: 12px 14px; border: 1px solid #8a8f98;
      border-radius: 6px; background: #fff; color: #1b1d21;
      box-shadow: 0 4px 16px rgba(0,0,0,.25);
      font: 14px/1.5 system-ui, "Noto Sans CJK JP", sans-serif; }
    h2 { font-size: 15px; margin: 0 24px 6px 0; }
    h3 { font-size: 13px; margin: 10px 0 2px; color: #464b53; }
    p { margin: 0; }
    .lists { flex: 0 1 auto; min-height: 0; overflow: auto; overscroll-behavior: contain; }
    .lists:focus-visible { outline: 2px solid #2a62c9; outline-offset: -2px; }
    ul { margin: 0; padding-left: 18px; }
    li { margin: 1px 0; }
    .why { color: #6a3d00; }
    .error { color: #a0141e; }
    .buttons { flex: none; margin-top: 10px; display: flex; gap: 8px; }
    button { font: inherit; padding: 3px 12px; }
    button:focus-visible { outline: 2px solid #2a62c9; outline-offset: 1px; }
    .close { position: absolute; top: 6px; right: 6px; padding: 0 6px; border: none;
      background: none; font-size: 18px; line-height: 1; cursor: pointer; }
    .entries { list-style: none; padding: 0; }
    .entries button { width: 100%; text-align: left; margin: 2px 0; }
  `;

  let current = null;

  function el(tag, attrs, text) {
    const e = document.createElement(tag);
    for (const [k, v] of Object.entries(attrs || {})) e.setAttribute(k, v);
    if (text !== undefined) e.textContent = text;
    return e;
  }

  function onKey(event) {
    if (event.key === "Escape" && current) close();
  }

  function close() {
    if (!current) return;
    current.resize.disconnect();
    current.host.remove();
    window.removeEventListener("keydown", onKey, true);
    const done = current.onClose;
    current = null;
    if (done) done();
  }

  // The scrolling part is a Tab stop of its own only while it scrolls and holds nothing
  // focusable, so that the keyboard can scroll it; otherwise Firefox would stop on it
  // whenever it scrolls, before the buttons in it or not at all.
  function tabStopWhileScrolling(lists) {
    const update = () => {
      const stop = lists.scrollHeight > lists.clientHeight + 1 &&
        !lists.querySelector("button, [tabindex]");
      lists.tabIndex = stop ? 0 : -1;
      if (stop) {
        lists.setAttribute("role", "group");
        lists.setAttribute("aria-label", "一覧（スクロールできます）");
      } else {
        lists.removeAttribute("role");
        lists.removeAttribute("aria-label");
      }
    };
    const resize = new ResizeObserver(update);
    resize.observe(lists);
    update();
    return resize;
  }

  // A panel with `title`: the close box, the heading and the live line at the top,
  // `build(lists, live)` fills the part that scrolls and gives the buttons that stay at
  // the bottom (an array). Gives the box.
  function open(title, build, onClose) {
    close();
    const host = el("mizuka-panel");
    const shadow = host.attachShadow({ mode: "closed" });
    shadow.append(el("style", {}, STYLE));
    const box = el("div", { class: "panel", role: "region", "aria-label": "Mizuka" });
    const closer = el("button", { class: "close", type: "button", "aria-label": "閉じる",
      title: "閉じる（Esc）" }, "×");
    closer.addEventListener("click", close);
    const live = el("p", { "aria-live": "polite", role: "status" });
    const lists = el("div", { class: "lists" });
    box.append(closer, el("h2", {}, title), live, lists);
    shadow.append(box);
    document.documentElement.append(host);
    window.addEventListener("keydown", onKey, true);
    current = { host, onClose, resize: null };
    const buttons = build(lists, live) || [];
    if (buttons.length) {
      const row = el("div", { class: "buttons" });
      row.append(...buttons);
      box.append(row);
    }
    current.resize = tabStopWhileScrolling(lists);
    return box;
  }

  function closeButton() {
    const ok = el("button", { type: "button" }, "閉じる");
    ok.addEventListener("click", close);
    return ok;
  }

  function list(lists, heading, rows) {
    if (!rows.length) return;
    lists.append(el("h3", {}, heading));
    const ul = el("ul");
    for (const r of rows) {
      const li = el("li", {}, r.label);
      if (r.detail) li.append(" ", el("span", { class: r.why ? "why" : "" }, `— ${r.detail}`));
      ul.append(li);
    }
    lists.append(ul);
  }

  // The report of a fill: {filled: [{label, detail}], left: [{label, detail}], notes: [],
  // onUndo}.
  function report(r) {
    open("Mizuka の入力", (lists, live) => {
      const summary = r.left.length
        ? `${r.filled.length} 個の欄に入力しました。${r.left.length} 個は入力していません。`
        : `${r.filled.length} 個の欄に入力しました。`;
      list(lists, "入力した欄", r.filled);
      list(lists, "入力しなかった欄", r.left.map((x) => Object.assign({ why: true }, x)));
      for (const n of r.notes || []) lists.append(el("p", { class: "why" }, n));
      const ok = closeButton();
      const buttons = [];
      if (r.onUndo && r.filled.length) {
        const undo = el("button", { type: "button", class: "undo" }, "元に戻す");
        undo.addEventListener("click", async () => {
          // The keyboard stays in the panel when its button goes (a disabled button
          // loses the focus at once).
          if (undo.getRootNode().activeElement === undo) ok.focus();
          undo.disabled = true;
          const changed = await r.onUndo();
          live.textContent = changed && changed.length
            ? `入力を元に戻しました。ページが書き換えた欄: ${changed.join("、")}`
            : "入力を元に戻しました。";
          undo.remove();
        });
        buttons.push(undo);
      }
      buttons.push(ok);
      // Said once the region is in the page, so that screen readers announce it.
      setTimeout(() => { live.textContent = summary; }, 50);
      return buttons;
    });
  }

  function error(message) {
    open("Mizuka の入力", (lists, live) => {
      live.classList.add("error");
      setTimeout(() => { live.textContent = message; }, 50);
      return [closeButton()];
    });
  }

  // The items for one field, as buttons; `onPick(entry)` when one is chosen.
  function pick(label, entries, onPick) {
    open(`「${label}」に入力する項目`, (lists, live) => {
      const ul = el("ul", { class: "entries" });
      let first = null;
      let best = null;
      for (const e of entries) {
        const b = el("button", { type: "button" }, e.best ? `${e.caption}（おすすめ）` : e.caption);
        b.addEventListener("click", () => { close(); onPick(e); });
        const li = el("li");
        li.append(b);
        ul.append(li);
        if (!first) first = b;
        if (e.best && !best) best = b;
      }
      lists.append(ul);
      live.textContent = entries.length ? "" : "この欄に入力できる項目はありません。";
      if (best || first) (best || first).focus();
      return [];
    });
  }

  globalThis.MizukaPanel = { report, error, pick, close,
    isOpen: () => !!current };
})();
