// The extension's background: how a fill starts (the toolbar button, the command, the
// context menu, and Mizuka through the host's "start"), and the one way from the pages to
// the host. A page's script cannot reach it: only this extension's content scripts.

if (typeof importScripts === "function") importScripts("shim.js", "host.js", "menu-entries.js");

(function () {
  "use strict";

  const CONTENT = ["shim.js", "collect.js", "panel.js", "fill.js"];
  const GRANT_MS = 60000;
  // The fill a user started, per tab: only its requests say `user`, which the host needs
  // before it gives an ID or a password.
  const grants = new Map();

  const menus = api.menus || api.contextMenus;
  // Firefox can change a menu while it is open: there the field's items and their forms
  // are entries of Mizuka's submenu (menu-entries.js). Chromium cannot, and shows them as
  // a list in the page instead (「項目と形を選ぶ…」).
  const liveMenus = !!(menus.onShown && menus.refresh);

  async function createMenus() {
    await menus.removeAll();
    const editable = { contexts: ["editable"] };
    menus.create({ id: "mizuka", title: "Mizuka", ...editable });
    menus.create({ id: "field", parentId: "mizuka", title: "このフィールドに入力", ...editable });
    if (!liveMenus) {
      menus.create({ id: "pick", parentId: "mizuka", title: "項目と形を選ぶ…", ...editable });
    }
    menus.create({ id: "overwrite", parentId: "mizuka", title: "上書きで入力", ...editable });
    menus.create({ id: "action-overwrite", title: "上書きで入力", contexts: ["action"] });
  }

  function newToken() {
    const bytes = crypto.getRandomValues(new Uint8Array(16));
    return Array.from(bytes, (b) => b.toString(16).padStart(2, "0")).join("");
  }

  // Starts a fill in `tab` (its frame `frameId`, else the page); false where the browser
  // lets no script in (its own pages, the web store).
  async function startFill(tab, how, frameId) {
    if (!tab || tab.id === undefined) return false;
    const token = newToken();
    grants.set(tab.id, { token, until: Date.now() + GRANT_MS });
    const target = { tabId: tab.id };
    if (frameId) target.frameIds = [frameId];
    try {
      await api.scripting.executeScript({ target, files: CONTENT });
      await api.scripting.executeScript({
        target,
        func: (t, h) => { globalThis.MizukaFill.start(t, h); },
        args: [token, how],
      });
      MizukaHost.open();
      return true;
    } catch (e) {
      grants.delete(tab.id);
      return false;
    }
  }

  async function activeTab(windowId) {
    const query = windowId === undefined ? { active: true, currentWindow: true }
      : { active: true, windowId };
    const tabs = await api.tabs.query(query);
    return tabs[0];
  }

  function granted(sender, token) {
    const g = sender.tab && grants.get(sender.tab.id);
    return !!g && g.token === token && g.until > Date.now();
  }

  api.runtime.onMessage.addListener((message, sender, sendResponse) => {
    if (sender.id !== api.runtime.id || !sender.tab || !message) return false;
    const url = sender.url || sender.tab.url || "";
    if (message.type === "fill") {
      MizukaHost.request({ type: "fill", url, user: granted(sender, message.token),
        fields: message.fields }).then(sendResponse);
      return true;
    }
    if (message.type === "menu") {
      MizukaHost.request({ type: "menu", url, field: message.field }).then(sendResponse);
      return true;
    }
    if (message.type === "done") {
      if (granted(sender, message.token)) grants.delete(sender.tab.id);
      return false;
    }
    return false;
  });

  api.action.onClicked.addListener((tab, info) => {
    const shift = !!(info && info.modifiers && info.modifiers.includes("Shift"));
    startFill(tab, { mode: "form", overwrite: shift });
  });

  api.commands.onCommand.addListener(async (name, tab) => {
    if (name !== "fill") return;
    startFill(tab && tab.id !== undefined ? tab : await activeTab(), { mode: "form" });
  });

  menus.onClicked.addListener((info, tab) => {
    const pick = { mode: "pick", overwrite: true };
    const entry = liveMenus && MizukaMenuEntries.chosen(info.menuItemId);
    const how = entry === MizukaMenuEntries.PICK ? pick : entry ? { mode: "put", entry } : {
      field: { mode: "field", overwrite: true },
      pick,
      overwrite: { mode: "form", overwrite: true },
      "action-overwrite": { mode: "form", overwrite: true },
    }[info.menuItemId];
    if (how) startFill(tab, how, info.menuItemId === "action-overwrite" ? 0 : info.frameId);
  });

  if (liveMenus) {
    // The descriptor of the field the menu is open on, from its frame; null where no
    // script may go.
    MizukaMenuEntries.watch(menus, async (info, tab) => {
      const target = { tabId: tab.id, frameIds: [info.frameId || 0] };
      try {
        await api.scripting.executeScript({ target, files: CONTENT });
        const [r] = await api.scripting.executeScript({
          target, func: () => globalThis.MizukaFill.describe(),
        });
        return r && r.result;
      } catch (e) {
        return null;
      }
    });
  }

  // Mizuka handed its fill over: the focused window's tab takes it, if a window of this
  // browser has the focus.
  MizukaHost.onStart(async (message) => {
    let taken = false;
    try {
      const win = await api.windows.getLastFocused({ windowTypes: ["normal"] });
      if (win && win.focused) taken = await startFill(await activeTab(win.id), { mode: "form" });
    } catch (e) {
      taken = false;
    }
    MizukaHost.send({ type: "started", id: message.id, taken });
  });

  api.runtime.onInstalled.addListener(createMenus);
  api.runtime.onStartup.addListener(createMenus);
  // The host is told at once that the extension is there, so that Mizuka hands it fills.
  MizukaHost.open();
})();
