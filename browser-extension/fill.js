// The fill: collect the fields, ask the host (through the background) what belongs in
// each, set the values in document order as a person's typing would end (the native value
// setter, then input and change), wait for the page where it reacts, collect again and go
// on; then check, outline, report, and keep what each field held for the undo.

(function () {
  "use strict";
  if (globalThis.MizukaFill) return;

  const QUIET_MS = 150;   // the page is quiet after this long without a change
  const BOUND_MS = 2000;  // and is not waited for longer than this
  const OUTLINE_MS = 3000;
  // A postal-code helper asks its server before it writes the address: after a postal code
  // the page gets this long to begin before the fill's values are checked.
  const LOOKUP_MS = 1000;
  const MAX_ROUNDS = 64;  // collections per fill, against a page that re-renders forever
  const FIELD_SELECTOR = "input, select, textarea";
  const WATCHED_ATTRIBUTES = ["hidden", "disabled", "readonly", "type"];

  // The browser's own setters, not whatever the page or a framework put on the element.
  const SETTERS = {
    input: Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set,
    textarea: Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, "value").set,
    select: Object.getOwnPropertyDescriptor(HTMLSelectElement.prototype, "value").set,
  };

  const REASONS = {
    unknown: "何を入れる欄か判断できませんでした",
    "no-data": "プロフィールのこの項目が空です",
    "no-option": "選択肢に合うものがありません",
    "no-match": "このページに合うサイトがないため、ID とパスワードは入れていません（no match）",
    "not-secure": "暗号化されていない接続のため、ID とパスワードは入れていません",
  };
  const INSTALL = "端末で「mizuka --install-browser-host」を実行するか、Mizuka のパッケージを" +
    "インストールしてから、もう一度お試しください。";
  const ERRORS = {
    missing: "Mizuka のブラウザー連携（jp.mizuka.host）が見つかりません。" + INSTALL,
    crashed: "Mizuka のブラウザー連携が途中で終了しました。" + INSTALL,
    timeout: "Mizuka のブラウザー連携から応答がありません。",
    "too-large": "フォームが大きすぎるため、Mizuka に送れません。",
  };

  let running = false;
  let undoing = null; // the undo in progress: a fill waits for it to settle

  function nextTask() {
    return new Promise((resolve) => {
      const channel = new MessageChannel();
      channel.port1.onmessage = () => resolve();
      channel.port2.postMessage(0);
    });
  }
  const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

  function setValue(el, value) {
    if (el.localName === "select" &&
        !Array.from(el.options).some((o) => o.value === value)) return false;
    SETTERS[el.localName].call(el, value);
    el.dispatchEvent(new Event("input", { bubbles: true, composed: true }));
    el.dispatchEvent(new Event("change", { bubbles: true }));
    return true;
  }

  function untouchable(el) {
    return !el.isConnected || el.disabled || el.readOnly || el.matches(":disabled");
  }

  // A name for each field that survives the page replacing its node: the id, the name or
  // the label, with the position among fields of that name.
  function keysOf(fields) {
    const seen = new Map();
    return fields.map((d) => {
      const base = d.id ? `#${d.id}` : d.name ? `n:${d.name}` : `l:${d.tag}:${d.label}`;
      const n = seen.get(base) || 0;
      seen.set(base, n + 1);
      return `${base}@${n}`;
    });
  }

  function nameOf(d) {
    return d.label || d.placeholder || d.name || d.id || "（名前のない欄）";
  }

  function isPostal(d, caption) {
    return /postal-code/.test(d.autocomplete) || /〒|郵便/.test(caption || "") ||
      /〒|郵便/.test(d.label);
  }

  function ask(message) {
    return api.runtime.sendMessage(message).catch(() => ({ type: "error", kind: "crashed" }));
  }

  function hostError(reply) {
    if (reply.kind) return ERRORS[reply.kind] || ERRORS.crashed;
    return reply.message || ERRORS.crashed;
  }

  // Watches the page for what a fill must wait for: fields added or removed, fields shown,
  // hidden or enabled, and values the fill did not set.
  class Watch {
    constructor(doc) {
      this.changed = false;
      this.observer = new MutationObserver((records) => this.note(records));
      this.observer.observe(doc.documentElement, { subtree: true, childList: true,
        attributes: true, attributeFilter: WATCHED_ATTRIBUTES });
    }

    note(records) {
      for (const r of records) {
        if (r.type === "attributes") {
          if (r.target.matches(FIELD_SELECTOR) || r.target.querySelector(FIELD_SELECTOR)) {
            this.changed = true;
          }
          continue;
        }
        for (const n of [...r.addedNodes, ...r.removedNodes]) {
          if (n.nodeType === 1 && (n.matches(FIELD_SELECTOR) || n.querySelector(FIELD_SELECTOR))) {
            this.changed = true;
          }
        }
      }
    }

    // Whether the page changed anything since the last call.
    take() {
      this.note(this.observer.takeRecords());
      const c = this.changed;
      this.changed = false;
      return c;
    }

    stop() { this.observer.disconnect(); }
  }

  function values(elements) {
    return elements.map((e) => e.value);
  }

  function sameValues(a, b) {
    return a.length === b.length && a.every((v, i) => v === b[i]);
  }

  class Fill {
    constructor(token, how) {
      this.token = token;
      this.overwrite = !!how.overwrite;
      this.mode = how.mode || "form";
      this.entry = how.entry;
      this.start = new Map();  // key → {value, filled} when the fill began
      this.done = new Set();   // keys set or decided
      this.set = new Map();    // key → {el, value, before, label, caption}
      this.left = new Map();   // key → {label, detail}
      this.notes = [];
      this.scope = null;
      this.target = null;
    }

    collect() {
      const scope = this.scope && this.scope.isConnected ? this.scope : null;
      const c = MizukaCollect.collect(scope ? { scope } : {});
      this.scope = c.scope;
      c.keys = keysOf(c.fields);
      c.fields.forEach((d, i) => {
        const key = c.keys[i];
        if (!this.start.has(key)) {
          // A field that shows up during the fill held nothing of the user's.
          const first = !this.began;
          this.start.set(key, { value: c.elements[i].value, filled: first && d.filled });
        }
        d.filled = this.overwrite ? false : this.start.get(key).filled;
      });
      this.began = true;
      return c;
    }

    async askFill(c) {
      return ask({ type: "fill", token: this.token, fields: c.fields });
    }

    // Waits until nothing changed for QUIET_MS, at most BOUND_MS; with `until`, not
    // before that time unless the page changed something first.
    async quiet(watch, elements, until) {
      const began = performance.now();
      let last = values(elements);
      let calm = performance.now();
      let changed = false;
      while (performance.now() - began < BOUND_MS) {
        await sleep(25);
        const now = values(elements);
        if (watch.take() || !sameValues(now, last) || elements.some((e) => !e.isConnected)) {
          calm = performance.now();
          last = now;
          changed = true;
        } else if (performance.now() - calm >= QUIET_MS &&
                   (changed || !until || performance.now() >= until)) {
          return;
        }
      }
    }

    // Whether the page answered the value just set: another field's value, or fields
    // replaced; a postal code is given QUIET_MS for the page's lookup to begin.
    async reacted(watch, c, el, before, waitLonger) {
      await nextTask();
      const now = () => watch.take() || !el.isConnected ||
        !sameValues(values(c.elements.filter((e) => e !== el)), before);
      if (now()) return true;
      if (!waitLonger) return false;
      const began = performance.now();
      while (performance.now() - began < QUIET_MS) {
        await sleep(25);
        if (now()) return true;
      }
      return false;
    }

    leave(key, d, detail) {
      if (!this.set.has(key)) this.left.set(key, { label: nameOf(d), detail });
    }

    async run() {
      const doc = document;
      const watch = new Watch(doc);
      try {
        if (this.mode !== "form") {
          this.target = MizukaCollect.deepActive(doc);
          this.scope = scopeOf(this.target);
        }
        let c = this.collect();
        if (this.mode !== "form") {
          if (!c.elements.includes(this.target)) {
            MizukaPanel.error("この欄には入力できません。");
            return;
          }
        }
        if (c.truncated) this.notes.push(`欄が多すぎるため、初めの ${c.fields.length} 個だけを見ました。`);
        if (c.skippedFrames) this.notes.push(`別のサイトの枠（${c.skippedFrames} 個）の中は見ていません。`);
        if (!c.fields.length) { MizukaPanel.error("入力できる欄が見つかりませんでした。"); return; }
        if (this.mode === "pick") { await this.pick(c); return; }
        if (this.mode === "put") { this.choose(c, this.entry); return; }

        let reply = await this.askFill(c);
        for (let round = 0; round < MAX_ROUNDS; round++) {
          if (reply.type === "error") { MizukaPanel.error(hostError(reply)); return; }
          const again = await this.apply(c, reply, watch);
          if (!again) break;
          await this.quiet(watch, c.elements);
          c = this.collect();
          reply = await this.askFill(c);
        }
        await this.finish(watch);
      } finally {
        watch.stop();
        ask({ type: "done", token: this.token });
      }
    }

    // Sets the reply's values in document order. True when the page reacted and the
    // fields must be collected again before going on.
    async apply(c, reply, watch) {
      for (const l of reply.left || []) {
        const d = c.fields[l.index];
        if (!d || this.done.has(c.keys[l.index])) continue;
        if (this.target && c.elements[l.index] !== this.target) continue;
        this.leave(c.keys[l.index], d, l.message || REASONS[l.reason] || l.reason);
      }
      const verdicts = (reply.fields || []).filter((v) => c.fields[v.index])
        .sort((a, b) => a.index - b.index);
      for (let i = 0; i < verdicts.length; i++) {
        const v = verdicts[i];
        const d = c.fields[v.index];
        const el = c.elements[v.index];
        const key = c.keys[v.index];
        if (this.done.has(key) || this.target && el !== this.target) continue;
        if (!el.isConnected) return true; // replaced since it was collected
        this.done.add(key);
        this.left.delete(key);
        if (d.readonly || untouchable(el)) continue;
        if (this.start.get(key).filled && !this.overwrite) {
          this.leave(key, d, "入力済みのため変えていません（上書きは右クリックの「上書きで入力」）");
          continue;
        }
        const wanted = v.option !== undefined ? String(v.option) : String(v.value);
        const others = values(c.elements.filter((e) => e !== el));
        watch.take();
        const before = el.value;
        if (!setValue(el, wanted)) {
          this.leave(key, d, REASONS["no-option"]);
          continue;
        }
        const record = this.set.get(key);
        this.set.set(key, { el, value: wanted, label: nameOf(d), caption: v.caption || "",
          before: record ? record.before : this.start.get(key).value });
        if (before === wanted && el.value === wanted) continue;
        const next = verdicts[i + 1];
        const postalEnds = isPostal(d, v.caption) &&
          !(next && isPostal(c.fields[next.index], next.caption));
        if (await this.reacted(watch, c, el, others, postalEnds)) {
          this.lookupBy = 0;
          return true;
        }
        if (postalEnds) this.lookupBy = performance.now() + LOOKUP_MS;
      }
      return false;
    }

    // Where the field of `key` is now: its node, or the node the page put in its place.
    locate(key, record, fresh) {
      if (record.el.isConnected) return record.el;
      if (!fresh.c) fresh.c = this.collect();
      const i = fresh.c.keys.indexOf(key);
      return i >= 0 ? fresh.c.elements[i] : null;
    }

    // The values the page changed after the fill set them get the fill's once more; those
    // it changes again are the page's and are reported.
    async verify(watch, wantOf, until) {
      const all = () => [...this.set.values()].map((r) => r.el).filter((e) => e.isConnected);
      await this.quiet(watch, all(), until);
      let fresh = {};
      const differing = () => [...this.set.entries()].filter(([key, r]) => {
        const el = this.locate(key, r, fresh);
        if (el) r.el = el;
        return !el || el.value !== wantOf(r);
      });
      const changed = differing();
      if (!changed.length) return [];
      for (const [, r] of changed) if (r.el.isConnected && !untouchable(r.el)) setValue(r.el, wantOf(r));
      await this.quiet(watch, all());
      fresh = {};
      return differing();
    }

    async finish(watch) {
      const changed = await this.verify(watch, (r) => r.value, this.lookupBy);
      for (const [key, r] of changed) {
        this.set.delete(key);
        this.left.set(key, { label: r.label, detail: "ページが値を書き換えました" });
      }
      this.report();
    }

    report() {
      const records = [...this.set.values()];
      outline(records.map((r) => r.el));
      MizukaPanel.report({
        filled: records.map((r) => ({ label: r.label, detail: r.caption })),
        left: [...this.left.values()],
        notes: this.notes,
        onUndo: () => this.undo(),
      });
    }

    // Every field back to what it held before the fill, in document order; the names of
    // those the page would not give back.
    async undo() {
      const done = this.restore();
      undoing = done;
      try {
        return await done;
      } finally {
        if (undoing === done) undoing = null;
      }
    }

    async restore() {
      const watch = new Watch(document);
      try {
        const records = [...this.set.entries()];
        const fresh = {};
        for (const [key, r] of records) {
          const el = this.locate(key, r, fresh);
          if (!el || untouchable(el)) continue;
          r.el = el;
          setValue(el, r.before);
        }
        const changed = await this.verify(watch, (r) => r.before);
        this.set.clear();
        return changed.map(([, r]) => r.label);
      } finally {
        watch.stop();
      }
    }

    // The items of one field (the host's menu), as a list in the page.
    async pick(c) {
      const d = c.fields[c.elements.indexOf(this.target)];
      const reply = await ask({ type: "menu", token: this.token, field: d });
      if (reply.type === "error") { MizukaPanel.error(hostError(reply)); return; }
      MizukaPanel.pick(nameOf(d), reply.entries || [], (entry) => this.choose(c, entry));
    }

    // The entry chosen for the target (from the list or Firefox's menu), set like a fill's
    // value, outlined, reported and undone like one.
    choose(c, entry) {
      const el = this.target;
      const i = c.elements.indexOf(el);
      if (i < 0 || untouchable(el)) return;
      const d = c.fields[i];
      const value = entry.option !== undefined ? String(entry.option) : String(entry.value);
      this.set.set(c.keys[i], { el, value, label: nameOf(d), caption: entry.caption,
        before: el.value });
      if (!setValue(el, value)) {
        this.set.delete(c.keys[i]);
        this.left.set(c.keys[i], { label: nameOf(d), detail: REASONS["no-option"] });
      }
      el.focus();
      this.report();
    }
  }

  // The form a field's fill looks at: its own, or the page.
  function scopeOf(el) {
    if (!el) return null;
    return el.form || el.closest("form") || el.ownerDocument.body;
  }

  // The descriptor of the focused field, which a context menu is open on, with its form
  // around it (its group and neighbours decide its items); null where it is no field.
  function describe() {
    const el = MizukaCollect.deepActive(document);
    if (!el) return null;
    const c = MizukaCollect.collect({ scope: scopeOf(el) });
    const i = c.elements.indexOf(el);
    return i < 0 ? null : c.fields[i];
  }

  // A ring around each field set, for a few seconds; the style attribute is given back
  // as it was before the first ring, however many fills follow each other.
  const outlined = new Map(); // element → {style, timer}

  function outline(elements) {
    for (const e of elements) {
      const ring = outlined.get(e);
      if (ring) clearTimeout(ring.timer);
      const style = ring ? ring.style : e.getAttribute("style");
      e.style.setProperty("outline", "2px solid #2a7ae2", "important");
      e.style.setProperty("outline-offset", "1px", "important");
      const timer = setTimeout(() => {
        outlined.delete(e);
        if (style === null) e.removeAttribute("style");
        else e.setAttribute("style", style);
      }, OUTLINE_MS);
      outlined.set(e, { style, timer });
    }
  }

  // how: {mode: "form" | "field" | "pick" | "put", overwrite, entry}: the whole form, the
  // focused field alone, the list of its items, or one of them (`entry`) into it.
  async function start(token, how) {
    if (running) return;
    running = true;
    // The last fill's panel goes, so that its undo cannot run into this fill.
    MizukaPanel.close();
    try {
      if (undoing) await undoing.catch(() => {});
      await new Fill(token, how || {}).run();
    } catch (e) {
      MizukaPanel.error("入力を完了できませんでした。");
    } finally {
      running = false;
    }
  }

  globalThis.MizukaFill = { start, describe };
})();
