/*
 * Resolves a tree node to the codes and names on its path and writes them into a record's level
 * fields. LlenarNiveles asks Nivel for the path; Nivel looks in the cache, then climbs from parent
 * to parent, taking each node from the loaded tree or else from the server. Finished paths are
 * cached by company and node and stay for the life of the service, so a tree has to be loaded
 * before the first lookup of its nodes.
 */
#include "export/DGnArbol.h"

#include "data/USClientDataSet.h"
#include "platform/db/Fields.h"
#include "platform/db/TDataSet.h"

namespace {
constexpr int kLevels = 7;
// Characters of each level's code in the joined codes (index = level).
constexpr int kCodeWidth[kLevels + 1] = {0, 0, 2, 3, 2, 2, 3, 3};
}  // namespace

TDtmGnArbol::TDtmGnArbol(QObject* owner) : QObject(owner) { setObjectName(QStringLiteral("DtmGnArbol")); }

TDtmGnArbol::~TDtmGnArbol() {
  // Clears the global only when it points here, so destroying one service does not unregister
  // another.
  if (Global() == this) Global() = nullptr;
}

TDtmGnArbol*& TDtmGnArbol::Global() {
  static TDtmGnArbol* service = nullptr;
  return service;
}

QString TDtmGnArbol::ConsultaArbol() {
  const char* const lines[] = {
      "SELECT DISTINCT AN.RMT_ANIV, AN.RMT_ANTE, AN.NUM_NIVE, AN.COD_NIVE, ",
      "AN.IDE_NIVE, NV.NOM_NIVE ",
      "FROM GN_ANIVE AN, GN_NIVEL NV ",
      "WHERE (AN.COD_EMPR = NV.COD_EMPR)",
      "     AND (AN.COD_ARBO = NV.COD_ARBO)",
      "     AND (AN.IDE_ARBO = NV.IDE_ARBO)",
      "     AND (AN.NUM_NIVE = NV.NUM_NIVE)",
      "     AND (AN.COD_NIVE = NV.COD_NIVE)",
      "     AND (AN.IDE_NIVE = NV.IDE_NIVE)",
      "     AND (AN.COD_EMPR = :PSM_COD_EMPR)",
      "     AND (AN.RMT_ANIV = :PIN_RMT_ANIV)",
      "ORDER BY AN.NUM_NIVE, AN.COD_NIVE"};
  QString sql;
  for (const char* l : lines) sql += QLatin1String(l) + QStringLiteral("\r\n");
  return sql;
}

// The result has 15 characters, because longer codes are cut to their width and levels without a
// code give zeros. Codes 2 and 3 at levels 2 and 3 with nothing below give "020030000000000".
QString TDtmGnArbol::CodigosDeNivel(const TNiveles& n) {
  QString out;
  for (int i = 2; i <= kLevels; ++i)
    out += QString::number(n.COD_NIVE[i]).rightJustified(kCodeWidth[i], u'0', true);
  return out;
}

// Adds to the nodes already held; a node with the same company and key is replaced.
void TDtmGnArbol::CargarArbol(int company, const QVector<TNiveles>& nodes) {
  for (const TNiveles& n : nodes) m_tree.insert(clave(company, n.RMT_ANIV), n);
}

bool TDtmGnArbol::Nivel(TCustomRemoteServer* server, int nodeKey, int company, TNiveles& out) {
  const quint64 key = clave(company, nodeKey);
  if (auto it = m_cache.constFind(key); it != m_cache.constEnd()) {
    out = it.value();
    return true;
  }
  TNiveles found;
  found.RMT_ANIV = nodeKey;
  int node = nodeKey;
  // Up the path: the node's own level first, then its parent's, to level 1.
  for (int step = 0; step < kLevels; ++step) {
    TNiveles one;
    const auto inTree = m_tree.constFind(clave(company, node));
    if (inTree != m_tree.constEnd()) one = inTree.value();
    else if (!leerDelServidor(server, node, company, one)) break;
    const int level = one.NUM_NIVE;
    if (level < 1 || level > kLevels) break;
    if (step == 0) found.NUM_NIVE = qint16(level);
    // Just the entry at the node's own level is used, so a loaded node must have its parent, code
    // and name stored at index NUM_NIVE.
    found.RMT_ANTE[level] = one.RMT_ANTE[level];
    found.COD_NIVE[level] = one.COD_NIVE[level];
    found.NOM_NIVE[level] = one.NOM_NIVE[level];
    if (level == 1 || one.RMT_ANTE[level] == 0) break;
    node = one.RMT_ANTE[level];
  }
  // The level is set in the first step, so zero means the node itself was not found, and out is
  // left untouched. A climb that stops higher up still counts as found and is cached with the
  // levels reached.
  if (found.NUM_NIVE == 0) return false;
  m_cache.insert(key, found);
  out = found;
  return true;
}

bool TDtmGnArbol::leerDelServidor(TCustomRemoteServer* server, int nodeKey, int company, TNiveles& out) {
  if (!server) return false;
  SClientDataSet q;
  q.setObjectName(QStringLiteral("CdsArbol"));
  q.setProviderName(QStringLiteral("DtsPTemporal"));
  q.setRemoteServer(server);
  q.setCommandText(ConsultaArbol());
  q.Params().ParamByName(QStringLiteral("PSM_COD_EMPR"))->setValue(company);
  q.Params().ParamByName(QStringLiteral("PIN_RMT_ANIV"))->setValue(nodeKey);
  q.Open();
  // Counted after Open, so an empty answer counts but an Open that throws does not.
  ++m_serverReads;
  if (q.IsEmpty()) return false;
  const int level = q.FieldByName(QStringLiteral("NUM_NIVE"))->AsInteger();
  if (level < 1 || level > kLevels) return false;
  out.RMT_ANIV = nodeKey;
  out.NUM_NIVE = qint16(level);
  out.RMT_ANTE[level] = q.FieldByName(QStringLiteral("RMT_ANTE"))->AsInteger();
  out.COD_NIVE[level] = q.FieldByName(QStringLiteral("COD_NIVE"))->AsInteger();
  out.NOM_NIVE[level] = q.FieldByName(QStringLiteral("NOM_NIVE"))->AsString();
  return true;
}

void TDtmGnArbol::LlenarNiveles(TCustomRemoteServer* server, TDataSet* ds, const QVariant& nodeKey, int company) {
  TField* first = ds->FindField(QStringLiteral("DtfNmbNiv1"));
  // Names are blanked up front when the first one is missing or null, so a record without a node
  // shows empty texts.
  if (!first || first->IsNull())
    for (int i = 1; i <= kLevels; ++i)
      if (TField* f = ds->FindField(QStringLiteral("DtfNmbNiv%1").arg(i))) f->setAsString(QString());
  TNiveles n;
  if (!nodeKey.isValid() || nodeKey.isNull() || !Nivel(server, nodeKey.toInt(), company, n)) return;
  for (int i = 1; i <= kLevels; ++i) {
    TField* name = ds->FindField(QStringLiteral("DtfNmbNiv%1").arg(i));
    const TField* code = ds->FindField(QStringLiteral("COD_NIV%1").arg(i));
    if (!name) continue;
    // A name is written when the record's own code agrees with the path: with COD_NIV2 at 5 and 4
    // in the path, that level's name becomes empty.
    const bool same = code && !code->IsNull() && code->AsInteger() == n.COD_NIVE[i];
    name->setAsString(same ? n.NOM_NIVE[i].trimmed() : QString());
  }
  if (TField* codes = ds->FindField(QStringLiteral("DtfCodNiveles"))) codes->setAsString(CodigosDeNivel(n));
}
