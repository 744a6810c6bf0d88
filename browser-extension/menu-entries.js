// Firefox's context menu: the items and forms of the field it is open on (the host's
// "menu" reply) as entries of Mizuka's submenu, put in while the menu is open
// (menus.onShown, then menus.refresh). The entries live until the next menu opens; they
// never hold the ID or the password (the host's menu has neither).

// eslint-disable-next-line no-var
var MizukaMenuEntries = (function () {
  "use strict";

  const PARENT = "mizuka";
  // Where the field cannot be read while the menu opens (no script may go into the page
  // before the user acts), the entry that shows the list in the page, as in Chromium.
  const PICK = "pick";
  const ERRORS = {
    missing: "Mizuka のブラウザー連携（jp.mizuka.host）が見つかりません",
    timeout: "Mizuka のブラウザー連携から応答がありません",
  };

  let showing = 0;          // counts the menus shown: a reply for an earlier one is dropped
  let serial = 0;           // the entries' ids, never used twice
  let ids = [];             // what this file put into the submenu
  let entries = new Map();  // an entry's menu id → the host's entry, or PICK

  function clear(menus) {
    for (const id of ids) menus.remove(id);
    ids = [];
    entries = new Map();
  }

  function add(menus, props) {
    const id = `entry-${++serial}`;
    menus.create({ id, parentId: PARENT, contexts: ["editable"], ...props });
    ids.push(id);
    return id;
  }

  function note(menus, title) {
    return add(menus, { title, enabled: false });
  }

  // Firefox takes "&" as the mark of an access key.
  function title(entry) {
    const caption = String(entry.caption).replace(/&/g, "&&");
    return entry.best ? `${caption}（おすすめ）` : caption;
  }

  // `describe(info, tab)` gives the descriptor of the menu's field, or null.
  function watch(menus, describe) {
    menus.onShown.addListener(async (info, tab) => {
      if (!info.menuIds.includes(PARENT) || !tab) return;
      const now = ++showing;
      clear(menus);
      add(menus, { type: "separator" });
      const loading = note(menus, "項目を読み込んでいます…");
      menus.refresh();
      const field = await describe(info, tab);
      const reply = field && await MizukaHost.request({ type: "menu",
        url: info.frameUrl || info.pageUrl || tab.url || "", field });
      if (now !== showing) return; // the menu has gone, or another is open
      menus.remove(loading);
      ids = ids.filter((id) => id !== loading);
      if (!reply) {
        entries.set(add(menus, { title: "項目と形を選ぶ…" }), PICK);
      } else if (reply.type === "error") {
        note(menus, ERRORS[reply.kind] || reply.message || "項目を読み込めませんでした");
      } else if (!(reply.entries || []).length) {
        note(menus, "この欄に入力できる項目はありません");
      } else {
        for (const entry of reply.entries) entries.set(add(menus, { title: title(entry) }), entry);
      }
      menus.refresh();
    });
    menus.onHidden.addListener(() => { showing++; });
  }

  // The host's entry behind a menu id, PICK, or null.
  function chosen(id) {
    return entries.get(id) || null;
  }

  return { watch, chosen, PICK };
})();
