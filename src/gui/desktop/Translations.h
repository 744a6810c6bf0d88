#pragma once
// The toolkit's own texts (the edits' context menu, the tab bar's scroll buttons that
// screen readers name, the standard buttons) in the user's language.

namespace mizuka {

// Loads qtbase_<language> for the user's locale from the system's Qt translations, where
// it is installed (qt6-translations-l10n on Debian); else the texts stay English. The few
// the windows show and Qt's translations lack (the shortcut field's hint) are Japanese in
// every locale, as the windows are. Call
// once the application object exists and before the windows are made; a second call
// does nothing.
void LoadToolkitTranslation();

} // namespace mizuka
