#pragma once
// The suite's windows speak Colombian Spanish: Qt's own texts (standard buttons, dialogs, the
// calendar) from Qt's Spanish translation, and month and day names, numbers and dates from the
// Colombian locale. Installed once per process by whoever starts the windows first (the launcher,
// or the module's load in a host that did not); a second call does nothing.
namespace zentra {

// False when Qt's Spanish translation is not installed on this machine (the locale is set anyway).
bool InstallSpanish();

}  // namespace zentra
