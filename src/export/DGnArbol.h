#pragma once
// TDtmGnArbol: the payroll organisation-tree service. For a record that
// names a tree node it fills the level names ("DtfNmbNiv1".."7") and the
// joined level codes ("DtfCodNiveles"), reading each node's path once and
// keeping it in a cache.
#include <QHash>
#include <QObject>
#include <QString>
#include <array>

class TCustomRemoteServer;
class TDataSet;

// One tree node and the path from it up to level 1, indexed by level (1..7).
struct TNiveles {
  int RMT_ANIV = 0;
  qint16 NUM_NIVE = 0;
  std::array<int, 8> RMT_ANTE{};
  std::array<int, 8> COD_NIVE{};
  std::array<QString, 8> NOM_NIVE{};
};

class TDtmGnArbol : public QObject {
  Q_OBJECT
 public:
  explicit TDtmGnArbol(QObject* owner = nullptr);
  ~TDtmGnArbol() override;

  // The service a module provides; nullptr when none (the unit's global).
  static TDtmGnArbol*& Global();
  // The tree query, one line per element, each ended by CR LF.
  static QString ConsultaArbol();
  // "02" + "003" ...: levels 2 to 7 zero-padded to 2 or 3 characters.
  static QString CodigosDeNivel(const TNiveles& n);

  // Fills the level fields of ds's record being calculated for the node.
  void LlenarNiveles(TCustomRemoteServer* server, TDataSet* ds, const QVariant& nodeKey, int company);
  // The node's path, from the in-memory tree, the cache or the server;
  // false when the node is not found (not cached).
  bool Nivel(TCustomRemoteServer* server, int nodeKey, int company, TNiveles& out);

  // A tree held in memory (loaded by a module), used before the server.
  void CargarArbol(int company, const QVector<TNiveles>& nodes);
  int ConsultasAlServidor() const { return m_serverReads; }

 private:
  bool leerDelServidor(TCustomRemoteServer* server, int nodeKey, int company, TNiveles& out);
  // Nodes of different companies may share a key, so the company is part of it.
  static quint64 clave(int company, int nodeKey) { return (quint64(quint32(company)) << 32) | quint32(nodeKey); }
  QHash<quint64, TNiveles> m_cache;
  QHash<quint64, TNiveles> m_tree;
  int m_serverReads = 0;
};
