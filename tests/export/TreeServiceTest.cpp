// The tree service's level columns from a tree held in memory: names where
// the record's level codes match, the joined codes, nodes per company.
#include "export/DGnArbol.h"

#include "controls/MemDataSet.h"
#include "platform/db/Fields.h"

#include "common/QStringPrinter.h"
#include <gtest/gtest.h>

using remote::FieldType;

namespace {

TNiveles node(int key, int level, int ante, int code, const QString& name) {
  TNiveles n;
  n.RMT_ANIV = key;
  n.NUM_NIVE = qint16(level);
  n.RMT_ANTE[level] = ante;
  n.COD_NIVE[level] = code;
  n.NOM_NIVE[level] = name;
  return n;
}

}  // namespace

TEST(TreeService, ConsultaIsTheTreeQueryLineByLine) {
  const QString q = TDtmGnArbol::ConsultaArbol();
  EXPECT_TRUE(q.startsWith("SELECT DISTINCT AN.RMT_ANIV, AN.RMT_ANTE, AN.NUM_NIVE, AN.COD_NIVE, \r\nAN.IDE_NIVE, NV.NOM_NIVE \r\n"));
  EXPECT_TRUE(q.endsWith("     AND (AN.RMT_ANIV = :PIN_RMT_ANIV)\r\nORDER BY AN.NUM_NIVE, AN.COD_NIVE\r\n"));
  EXPECT_EQ(q.count("\r\n"), 12);
}

TEST(TreeService, JoinedCodesArePaddedPerLevelAndCut) {
  TNiveles n;
  n.COD_NIVE = {0, 9, 1, 2, 3, 4, 5, 6};
  EXPECT_EQ(TDtmGnArbol::CodigosDeNivel(n), QStringLiteral("010020304005006"));
  n.COD_NIVE = {0, 0, 123, 4567, 0, 0, 0, 0};
  EXPECT_EQ(TDtmGnArbol::CodigosDeNivel(n), QStringLiteral("124560000000000"));
}

TEST(TreeService, FillsNamesWhereTheRecordsCodesMatchAndCachesThePath) {
  TDtmGnArbol tree;
  tree.CargarArbol(1, {node(1, 1, 0, 1, "Gerencia General  "), node(2, 2, 1, 1, "Administración"),
                       node(4, 3, 2, 7, "Contabilidad")});
  tree.CargarArbol(2, {node(4, 1, 0, 1, "Otra empresa")});
  MemDataSet ds;
  QVector<remote::FieldDef> defs;
  for (int i = 1; i <= 7; ++i) {
    ds.addField<TIntegerField>(QStringLiteral("COD_NIV%1").arg(i));
    defs << def(QStringLiteral("COD_NIV%1").arg(i), FieldType::Integer);
  }
  for (int i = 1; i <= 7; ++i) ds.addField<TStringField>(QStringLiteral("DtfNmbNiv%1").arg(i), 90, fkCalculated);
  ds.addField<TStringField>("DtfCodNiveles", 20, fkCalculated);
  int company = 1;
  ds.OnCalcFields = [&](TDataSet* d) { tree.LlenarNiveles(nullptr, d, 4, company); };
  ds.load(defs, {remote::Row{1, 1, 7, 0, 0, 0, 0}, remote::Row{1, 2, 7, 0, 0, 0, 0}});
  ds.Open();
  EXPECT_EQ(ds.FieldByName("DtfNmbNiv1")->AsString(), QStringLiteral("Gerencia General"));
  EXPECT_EQ(ds.FieldByName("DtfNmbNiv2")->AsString(), QString::fromUtf8("Administración"));
  EXPECT_EQ(ds.FieldByName("DtfNmbNiv3")->AsString(), QStringLiteral("Contabilidad"));
  EXPECT_EQ(ds.FieldByName("DtfNmbNiv4")->AsString(), QString());
  EXPECT_EQ(ds.FieldByName("DtfCodNiveles")->AsString(), QStringLiteral("010070000000000"));
  ds.Next();  // level 2 code differs from the node's path
  EXPECT_EQ(ds.FieldByName("DtfNmbNiv2")->AsString(), QString());
  EXPECT_EQ(ds.FieldByName("DtfNmbNiv3")->AsString(), QStringLiteral("Contabilidad"));

  TNiveles other;
  ASSERT_TRUE(tree.Nivel(nullptr, 4, 2, other));
  EXPECT_EQ(other.NUM_NIVE, 1);
  EXPECT_EQ(other.NOM_NIVE[1], QStringLiteral("Otra empresa"));
  TNiveles none;
  EXPECT_FALSE(tree.Nivel(nullptr, 99, 1, none));
  EXPECT_EQ(tree.ConsultasAlServidor(), 0);
}
