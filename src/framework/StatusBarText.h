#pragma once
// The engine line of the master form's status bar: its text (also the
// caption of the InfoBde menu item) and the colour of the engine panel.
#include <QColor>
#include <QString>
#include <optional>

namespace statusbar {

// "    Motor :<engine>  Base :<base>  Servidor : <server>     Protocolo: <conexion>";
// for engine "ORA" the base is empty and element 1 is shown as the server.
QString engineText(const QString& motor, const QString& element1, const QString& element2,
                   const QString& conexion);

// Panel colour: ORA red, MSSQL blue, PG green; (255, 255, 6) when the server
// traces; none (unchanged) for any other engine.
std::optional<QColor> engineColour(const QString& motor, bool traza);

} // namespace statusbar
