#pragma once
// Where the program's help documents live (the help settings file) and the
// page shown when a help document cannot be found.
#include <QString>

namespace framework {

// "ServidorWeb" of section "AYUDAS" + "\Ayudas", else "C:\VelmoR\Ayuda".
QString carpetaAyuda();
// The help document as something the desktop can open: a URL when the help
// folder is a web address, else the local file.
QString documentoAyuda(const QString& carpeta, const QString& documento);
// Rewrites the fallback page naming the missing document and returns its
// local path; raises Exception when it cannot be written.
QString escribirPaginaSinAyuda(const QString& documento);
// The page's text.
QByteArray paginaSinAyuda(const QString& documento);

}  // namespace framework
