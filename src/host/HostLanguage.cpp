/*
 * Sets the default locale first and then tries to load Qt's own translations, reporting only
 * whether the second step worked.
 */
#include "host/HostLanguage.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

bool useSpanish(QApplication& app) {
  const QLocale spanish(QLocale::Spanish, QLocale::Spain);
  QLocale::setDefault(spanish);
  // The application owns the translator, because installing it does not take ownership.
  auto* qt = new QTranslator(&app);
  if (!qt->load(spanish, QStringLiteral("qtbase"), QStringLiteral("_"),
                QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    delete qt;
    return false;
  }
  QApplication::installTranslator(qt);
  return true;
}
