#pragma once
// The test observation port of velmor-host: off unless VELMOR_PROBE names a
// local socket path. It answers one JSON request per line with what the
// screen shows (windows, widget trees, focus, a screenshot) and never changes
// a widget: the end-to-end suite sends its input through the X server.
#include <QJsonObject>
#include <QObject>

class QLocalServer;
class QLocalSocket;
class QWidget;

class ScreenProbe : public QObject {
  Q_OBJECT
 public:
  // Starts listening when VELMOR_PROBE is set; otherwise returns nullptr.
  static ScreenProbe* startFromEnvironment(QObject* parent);

  // One request in, one reply out (public so it can be read in isolation).
  static QJsonObject answer(const QJsonObject& request);

 private:
  explicit ScreenProbe(QObject* parent);
  void serve(QLocalSocket* socket);

  QLocalServer* server_;
};
