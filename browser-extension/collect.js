// The collector: a descriptor of every visible, enabled field of the form that holds the
// focus, or of the page when nothing in a form is focused (docs/BROWSER.md has the keys).
// It runs as a content script and also on its own (evaluated through DevTools), so it
// uses nothing of the extension: the result of the last line is the JSON of the fields.
//
//   MizukaCollect.collect({limit, scope}) → {fields, elements, truncated, skippedFrames,
//                                            scope}
//   MizukaCollect.json()                   → the same without the elements, as a string

(function (root) {
  "use strict";

  const LIMIT = 500;
  // Input types that take typed text; the others (boxes, buttons, files) are not filled.
  const TEXT_TYPES = new Set(["text", "search", "tel", "url", "email", "password", "number",
    "date", "month", "week", "time", "datetime-local"]);
  const SKIPPED_IN_TEXT = new Set(["SCRIPT", "STYLE", "TEMPLATE", "NOSCRIPT", "SELECT",
    "OPTION", "OPTGROUP", "DATALIST", "TEXTAREA", "INPUT", "BUTTON"]);
  // Where the walk back for the text before a field stops: the rules for table cells and
  // description lists take over there, and nothing outside a block of its own is its label.
  const TEXT_BOUNDARY = new Set(["TD", "TH", "DD", "DT", "LI", "TR", "TABLE", "DL", "UL",
    "OL", "FORM", "FIELDSET", "BODY", "HTML"]);
  // Text that sits between split boxes or marks a field as required is nobody's label.
  const FILLER = /^[\s\-‐‑‒–—―−－ー－ｰ~〜～/／()（）「」[\]【】・･:：、,，.．*＊※]*$|^(必須|任意|\*?required)$/i;
  // A required or optional mark beside a label's words ("氏名 必須", "※必須").
  const MARK = /^[\s*＊※]*[(（【［[]?(必須|任意)[)）】］\]]?[\s*＊※]*$|^[\s*＊※]+$/;
  const MARK_AT_END = /[\s*＊※]*[(（【［[]?(必須|任意)[)）】］\]]?[\s*＊※]*$|[\s*＊※]+$/;
  // The unit after a box ("[1990] 年 [1] 月"): it belongs to the box before it.
  const UNIT = /^(年|月|日|歳|才|様|殿|円)$/;

  function norm(text) {
    return (text || "").replace(/\s+/g, " ").trim();
  }

  function isField(el) {
    if (!el || el.nodeType !== 1) return false;
    const tag = el.localName;
    if (tag === "select" || tag === "textarea") return true;
    return tag === "input" && TEXT_TYPES.has(inputType(el));
  }

  function inputType(el) {
    // An unknown type attribute falls back to text, as the browser treats it.
    return (el.type || "text").toLowerCase();
  }

  function visible(el) {
    if (typeof el.checkVisibility === "function" &&
        !el.checkVisibility({ visibilityProperty: true, checkVisibilityCSS: true })) {
      return false;
    }
    const r = el.getBoundingClientRect();
    if (r.width <= 0 || r.height <= 0) return false;
    const style = el.ownerDocument.defaultView.getComputedStyle(el);
    return style.visibility !== "hidden" && style.display !== "none";
  }

  // The parent across a shadow root (to its host); null at a document.
  function parentOf(node) {
    if (node.parentNode && node.parentNode.nodeType === 11) return node.parentNode.host || null;
    return node.parentElement;
  }

  function closestComposed(el, selector) {
    for (let n = el; n; n = parentOf(n)) {
      if (n.nodeType === 1 && n.matches(selector)) return n;
    }
    return null;
  }

  // The text a person reads in an element: no controls' text, nothing hidden.
  function textOf(el) {
    let out = "";
    const walk = (node) => {
      for (let c = node.firstChild; c; c = c.nextSibling) {
        if (c.nodeType === 3) {
          out += c.data;
        } else if (c.nodeType === 1) {
          if (SKIPPED_IN_TEXT.has(c.tagName)) continue;
          if (c.tagName === "BR") { out += " "; continue; }
          if (typeof c.checkVisibility === "function" && !c.checkVisibility()) continue;
          if (MARK.test(c.textContent)) continue;
          walk(c);
        }
      }
    };
    walk(el);
    return unmark(norm(out));
  }

  function unmark(text) {
    const t = text.replace(MARK_AT_END, "").trim();
    return t || text;
  }

  // Whether the nearest element before a text node (blanks aside) is a field.
  function followsField(node) {
    let p = node.previousSibling;
    while (p && p.nodeType === 3 && !norm(p.data)) p = p.previousSibling;
    return !!p && p.nodeType === 1 && (isField(p) || containsField(p) && !textOf(p));
  }

  function containsField(el) {
    return !!el.querySelector("input, select, textarea");
  }

  // The nearest text before `el` inside its block: previous siblings, then the parents'
  // previous siblings, skipping split boxes and separators, stopping at a sibling that
  // holds another field with text of its own (that text is the other field's label).
  function textBefore(el) {
    for (let node = el; node; ) {
      for (let sib = node.previousSibling; sib; sib = sib.previousSibling) {
        if (sib.nodeType === 3) {
          const t = norm(sib.data);
          if (!t || FILLER.test(t) || MARK.test(t)) continue;
          if (UNIT.test(t) && followsField(sib)) continue;
          return { text: unmark(t) };
        }
        if (sib.nodeType !== 1 || SKIPPED_IN_TEXT.has(sib.tagName) && !isField(sib)) continue;
        if (isField(sib)) continue;
        const t = textOf(sib);
        if (!t || FILLER.test(t)) continue;
        if (UNIT.test(t) && followsField(sib)) continue;
        if (containsField(sib)) return { text: "" };
        return { text: t };
      }
      const parent = node.parentNode;
      if (!parent || parent.nodeType !== 1 || TEXT_BOUNDARY.has(parent.tagName)) {
        return { text: "", boundary: parent && parent.nodeType === 1 ? parent : null };
      }
      node = parent;
    }
    return { text: "" };
  }

  // The label of a field in a table: the nearest cell before it in its row with text
  // (a cell with another field and text stops it), else the column's header cell.
  function tableLabel(cell) {
    const row = cell.parentElement;
    if (!row || row.tagName !== "TR") return "";
    for (let c = cell.previousElementSibling; c; c = c.previousElementSibling) {
      const t = textOf(c);
      if (!t || FILLER.test(t)) continue;
      return containsField(c) ? "" : t;
    }
    const table = row.closest("table");
    if (!table) return "";
    const head = table.tHead && table.tHead.rows[0] ||
      (table.rows[0] && table.rows[0] !== row &&
       Array.from(table.rows[0].cells).every((c) => c.tagName === "TH") ? table.rows[0] : null);
    if (!head || head === row) return "";
    let column = 0;
    for (let c = row.firstElementChild; c && c !== cell; c = c.nextElementSibling) {
      column += c.colSpan || 1;
    }
    let at = 0;
    for (const h of head.cells) {
      if (column < at + (h.colSpan || 1)) return textOf(h);
      at += h.colSpan || 1;
    }
    return "";
  }

  function labelOf(el) {
    const rootNode = el.getRootNode();
    if (el.id && el.labels) {
      for (const l of el.labels) {
        if (l.htmlFor === el.id) { const t = textOf(l); if (t) return t; }
      }
    }
    const wrapping = el.closest("label");
    if (wrapping) { const t = textOf(wrapping); if (t) return t; }
    const aria = norm(el.getAttribute("aria-label"));
    if (aria) return aria;
    const ids = norm(el.getAttribute("aria-labelledby"));
    if (ids) {
      const find = (id) => (rootNode.getElementById ? rootNode.getElementById(id)
        : rootNode.querySelector("#" + CSS.escape(id)));
      const t = norm(ids.split(" ").map(find).filter(Boolean).map((n) => norm(n.textContent))
        .join(" "));
      if (t) return t;
    }
    const before = textBefore(el);
    if (before.text) return before.text;
    const stop = before.boundary;
    if (stop && (stop.tagName === "TD" || stop.tagName === "TH")) return tableLabel(stop);
    if (stop && stop.tagName === "DD") {
      for (let s = stop.previousElementSibling; s; s = s.previousElementSibling) {
        if (s.tagName === "DT") return textOf(s);
      }
    }
    return "";
  }

  function headingText(el) {
    return /^H[1-6]$/.test(el.tagName) || el.getAttribute("role") === "heading"
      ? textOf(el) : null;
  }

  // The nearest heading before `node` in its document, for a scope that starts below it.
  function headingBefore(node) {
    const doc = node.ownerDocument || node;
    if (node === doc || node === doc.documentElement) return "";
    const walker = doc.createTreeWalker(doc.body || doc.documentElement, NodeFilter.SHOW_ELEMENT);
    walker.currentNode = node;
    while (walker.previousNode()) {
      const t = headingText(walker.currentNode);
      if (t) return t;
    }
    return "";
  }

  function legendOf(fieldset) {
    for (const c of fieldset.children) if (c.tagName === "LEGEND") return textOf(c);
    return "";
  }

  function fieldType(el) {
    return el.localName === "input" ? inputType(el) : (el.type || el.localName).toLowerCase();
  }

  function isFilled(el) {
    if (el.localName !== "select") return el.value !== "";
    // A select holds something when an option other than the first one is chosen.
    return el.selectedIndex > 0 && el.value !== "";
  }

  function describe(el, index, section, offset) {
    const r = el.getBoundingClientRect();
    const attr = (n) => el.getAttribute(n) || "";
    const max = parseInt(attr("maxlength"), 10);
    const d = {
      index,
      tag: el.localName,
      type: fieldType(el),
      name: attr("name"),
      id: attr("id"),
      autocomplete: norm(attr("autocomplete")).toLowerCase(),
      inputmode: attr("inputmode"),
      maxlength: Number.isFinite(max) && max >= 0 ? max : -1,
      pattern: attr("pattern"),
      placeholder: attr("placeholder"),
      label: labelOf(el),
      section,
      x: Math.round(r.left + offset.x),
      y: Math.round(r.top + offset.y),
      w: Math.round(r.width),
      h: Math.round(r.height),
      filled: isFilled(el),
      readonly: !!el.readOnly,
    };
    if (el.localName === "select") {
      d.options = Array.from(el.options, (o) => ({ value: o.value, text: norm(o.text) }));
    }
    return d;
  }

  // The element that has the focus, inside open shadow roots and same-origin frames.
  function deepActive(doc) {
    let el = doc.activeElement;
    for (;;) {
      if (!el) return null;
      if (el.shadowRoot && el.shadowRoot.activeElement) { el = el.shadowRoot.activeElement; continue; }
      if (el.localName === "iframe" || el.localName === "frame") {
        let inner = null;
        try { inner = el.contentDocument; } catch (e) { inner = null; }
        if (inner && inner.activeElement && inner.activeElement !== inner.body) {
          el = inner.activeElement;
          continue;
        }
      }
      return el;
    }
  }

  // Where a frame's content sits in the page: the frame's box, its border and padding.
  function frameOffset(frame, outer) {
    const r = frame.getBoundingClientRect();
    const s = frame.ownerDocument.defaultView.getComputedStyle(frame);
    return {
      x: outer.x + r.left + frame.clientLeft + (parseFloat(s.paddingLeft) || 0),
      y: outer.y + r.top + frame.clientTop + (parseFloat(s.paddingTop) || 0),
    };
  }

  function collect(options) {
    const opts = options || {};
    const limit = opts.limit || LIMIT;
    const doc = opts.document || document;
    const win = doc.defaultView;
    let scope = opts.scope || null;
    if (!scope) {
      const active = deepActive(doc);
      scope = active && active !== doc.body && (active.form || closestComposed(active, "form"));
      scope = scope || doc.body || doc.documentElement;
    }
    const out = { fields: [], elements: [], truncated: false, skippedFrames: 0, scope };
    const scopeDoc = scope.ownerDocument;
    // Fields of a form in a frame sit at the frame's place in the page.
    let base = { x: 0, y: 0 };
    for (let w = scopeDoc.defaultView; w && w !== win && w.frameElement; w = w.parent) {
      base = frameOffset(w.frameElement, base);
    }
    base = { x: base.x + win.scrollX, y: base.y + win.scrollY };
    const sections = [];
    let heading = headingBefore(scope);
    const fieldsetSection = closestComposed(scope, "fieldset");
    if (fieldsetSection) sections.push(legendOf(fieldsetSection));

    const visit = (node, offset) => {
      if (out.truncated) return;
      if (node.nodeType !== 1) return;
      const el = node;
      const h = headingText(el);
      if (h) heading = h;
      if (isField(el)) {
        if (!el.matches(":disabled") && visible(el)) {
          if (out.fields.length >= limit) { out.truncated = true; return; }
          const section = sections.length && sections[sections.length - 1] || heading;
          out.fields.push(describe(el, out.fields.length, section, offset));
          out.elements.push(el);
        }
        if (el.localName !== "input") return; // a select's options, a textarea's text
      }
      if (el.localName === "iframe" || el.localName === "frame") {
        let inner = null;
        try { inner = el.contentDocument; } catch (e) { inner = null; }
        if (!inner) { out.skippedFrames++; return; }
        if (inner.body) visit(inner.body, frameOffset(el, offset));
        return;
      }
      const isSet = el.localName === "fieldset";
      if (isSet) sections.push(legendOf(el));
      if (el.shadowRoot) {
        visitChildren(el.shadowRoot, offset);
      } else if (el.localName === "slot") {
        const assigned = el.assignedNodes({ flatten: true });
        if (assigned.length) assigned.forEach((n) => visit(n, offset));
        else visitChildren(el, offset);
      } else {
        visitChildren(el, offset);
      }
      if (isSet) sections.pop();
    };
    const visitChildren = (parent, offset) => {
      for (let c = parent.firstChild; c && !out.truncated; c = c.nextSibling) visit(c, offset);
    };
    visit(scope, base);
    return out;
  }

  function json(options) {
    const r = collect(options);
    return JSON.stringify({ fields: r.fields, truncated: r.truncated,
      skippedFrames: r.skippedFrames });
  }

  root.MizukaCollect = { collect, json, isFilled, deepActive, LIMIT };
})(globalThis);

// Evaluated on its own (no extension around it), the script's value is the JSON.
typeof chrome === "object" && chrome.runtime && chrome.runtime.id ? undefined
  : MizukaCollect.json();
