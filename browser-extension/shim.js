// One name for the extension API in both browsers: Firefox has `browser` (and `chrome`),
// Chromium only `chrome`; both return promises in Manifest V3.
// eslint-disable-next-line no-var
var api = globalThis.browser || globalThis.chrome;
