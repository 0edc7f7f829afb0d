#pragma once
// The host speaks Spanish whatever the system's language: Qt's own texts
// (standard buttons, calendar, dialogs) and the default locale.
class QApplication;

// Installs Qt's Spanish translations and the Spanish default locale. Call
// before any window is made. False when the translations are missing (the
// locale is set anyway).
bool useSpanish(QApplication& app);
