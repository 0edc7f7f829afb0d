#include "appserver/DemoData.h"
#include "appserver/Crypto.h"
#include "appserver/ServerCore.h"
#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QSqlError>
#include <cmath>

namespace appserver {

using remote::RemoteError;

namespace {

QByteArray logoPng(const QColor& a, const QColor& b) {
  QImage img(160, 100, QImage::Format_ARGB32);
  img.fill(Qt::white);
  {
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(a);
    p.drawEllipse(QRectF(10, 10, 80, 80));
    p.setBrush(b);
    p.drawRect(QRectF(70, 30, 80, 40));
    p.setBrush(a.darker(150));
    p.drawPolygon(QPolygonF({QPointF(100, 90), QPointF(150, 90), QPointF(125, 50)}));
  }
  QByteArray bytes;
  QBuffer buf(&bytes);
  buf.open(QIODevice::WriteOnly);
  img.save(&buf, "PNG");
  return bytes;
}

QDateTime dt(int y, int m, int d, int h = 0, int mi = 0) { return QDateTime(QDate(y, m, d), QTime(h, mi)); }

const char* kGiven[] = {"Ana María", "Carlos", "Luisa", "Jorge", "Paula", "Andrés", "Diana", "Felipe",
                        "Camila", "Julián", "Sofía", "Mateo", "Valentina", "Santiago", "Isabel", "Ricardo"};
const char* kSurname[] = {"García López", "Rodríguez", "Martínez Ruiz", "Hernández", "Gómez Díaz",
                          "Pérez", "Sánchez Mora", "Ramírez", "Torres Vega", "Castro", "Vargas", "Rojas"};

} // namespace

void DemoData::insertRows(QSqlDatabase& c, const QString& table, const QStringList& columns,
                          const QVector<QVariantList>& rows) {
  if (rows.isEmpty()) return;
  const int per = std::max(1, 4000 / int(columns.size()));
  QString one = QStringLiteral("(") + QStringList(columns.size(), QStringLiteral("?")).join(',') + ')';
  QSqlQuery q(c);
  int preparedFor = -1;
  for (int start = 0; start < rows.size(); start += per) {
    const int n = std::min<int>(per, rows.size() - start);
    if (n != preparedFor) {
      const QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES %3")
                              .arg(table, columns.join(QStringLiteral(", ")),
                                   QStringList(n, one).join(QStringLiteral(", ")));
      if (!q.prepare(sql)) throw RemoteError(m_db.errorText(q.lastError()));
      preparedFor = n;
    }
    for (int i = start; i < start + n; ++i)
      for (const QVariant& v : rows[i]) q.addBindValue(m_db.bindValue(v));
    if (!q.exec()) throw RemoteError(QStringLiteral("%1: %2").arg(table, m_db.errorText(q.lastError())));
  }
}

void DemoData::seed(int salaryRows) {
  salaryRows = std::max(0, salaryRows);
  QSqlDatabase c = m_db.connection();
  m_db.transaction(c, [&] {
    for (const char* t : {"NM_DALVO", "NM_CONTR", "BI_EMPLE", "GN_ANIVE", "GN_NIVEL", "GN_NOTAS", "GN_NFILE",
                          "GN_DQUEN", "GN_QUENF", "GN_PERMI", "GN_PROGR", "GN_UEMPR", "GN_USUAR", "GN_EMPRE", "GN_DGRAF"})
      m_db.exec(c, QStringLiteral("DELETE FROM %1").arg(QLatin1String(t)));

    const QDateTime stamp = dt(2024, 1, 15, 8, 0);
    insertRows(c, QStringLiteral("GN_EMPRE"),
               {"COD_EMPR", "INI_EMPR", "NOM_EMPR", "BMP_REPO", "NIT_EMPR", "PAI_EMPR", "EMP_DEFA", "ACT_USUA", "ACT_HORA", "ACT_ESTA"},
               {{1, "VELMOR", "Velmor Demo S.A.", logoPng(QColor(0, 90, 160), QColor(240, 160, 0)), 900123456.0, 1, "S", "ADMIN", stamp, "A"},
                {2, "ANDINAS", "Industrias Andinas Ltda", logoPng(QColor(0, 128, 64), QColor(200, 40, 40)), 800654321.0, 1, "N", "ADMIN", stamp, "A"},
                {3, "VALLE", "Servicios del Valle S.A.S", logoPng(QColor(120, 40, 140), QColor(60, 160, 200)), 901777888.0, 2, "N", "ADMIN", stamp, "A"}});

    const QString pw = demoPassword();
    struct U { const char* code; const char* name; const char* type; const char* letters; bool blocked; QList<int> companies; };
    const QList<U> users = {
        {"ADMIN", "Administrador Velmor", "C", "SSSSSSSSS", false, {1, 2, 3}},
        {"DIGITA", "Digitador de Nómina", "D", "SSSSSSNSN", false, {1, 2}},
        {"AUDITOR", "Auditor Interno", "A", "NNNNNNNNN", false, {1}},
        {"CONSULTA", "Usuario de Consulta", "C", "NNNSSNNNN", false, {1}},
        {"BLOQUEO", "Usuario Bloqueado", "C", "SSSSSSSSS", true, {1}}};
    QVector<QVariantList> urows, uemp, perm;
    for (const U& u : users) {
      const QString mbox = QString::fromLatin1(u.code).toLower() + QStringLiteral("@velmor.test");
      urows << QVariantList{u.code, QString::fromUtf8(u.name), crypto::hashPassword(pw), mbox, crypto::encryptSecret(pw),
                            u.blocked ? "S" : "N",
                            u.blocked ? QVariant(QStringLiteral("Usuario bloqueado por el administrador.")) : QVariant(),
                            u.companies.first(), "ADMIN", stamp, "A"};
      for (int e : u.companies) uemp << QVariantList{u.code, e};
      for (const char* prog : {"VNmDalvo", "VNmMarca"}) perm << QVariantList{u.code, prog, 0, u.type, u.letters};
    }
    insertRows(c, QStringLiteral("GN_USUAR"),
               {"COD_USUA", "NOM_USUA", "PAS_USUA", "USU_MBOX", "PAS_MBOX", "BLO_USUA", "MEN_BLOQ", "EMP_USUA", "ACT_USUA", "ACT_HORA", "ACT_ESTA"},
               urows);
    insertRows(c, QStringLiteral("GN_UEMPR"), {"COD_USUA", "COD_EMPR"}, uemp);
    insertRows(c, QStringLiteral("GN_PERMI"), {"COD_USUA", "COD_PROG", "COD_EMPR", "TIP_USUA", "LET_PERM"}, perm);
    insertRows(c, QStringLiteral("GN_PROGR"), {"COD_PROG", "NOM_PROG", "RTF_HELP", "MAR_PROG", "TAB_PROG"},
               {{"VNmDalvo", QString::fromUtf8("Nómina - Maestro Salario Digno"), "NmDalvo.pdf", "N", "NM_DALVO"},
                {"VNmMarca", QString::fromUtf8("Salario Digno desde el menú"), "NmDalvo.pdf", "S", "NM_DALVO"}});
    insertRows(c, QStringLiteral("GN_QUENF"), {"COD_VARI", "EMP_VARI", "PAI_VARI", "DES_VARI", "VAL_VARI"},
               {{"SALDIGNO", 0, 0, QString::fromUtf8("Salario digno mensual de referencia"), "1300000"},
                {"DIASANIO", 1, 1, QString::fromUtf8("Días del año para la liquidación"), "360"},
                {"REDONDEO", 0, 1, QString::fromUtf8("Redondeo de valores liquidados"), "100"},
                {"TOPEDIF", 2, 0, QString::fromUtf8("Tope de diferencia a pagar"), "5000000"},
                {"OTRAVAR", 0, 0, QString::fromUtf8("Variable de otro proceso"), "X"}});
    insertRows(c, QStringLiteral("GN_DQUEN"), {"COD_PROG", "COD_VARI"},
               {{"VNmDalvo", "SALDIGNO"}, {"VNmDalvo", "DIASANIO"}, {"VNmDalvo", "REDONDEO"}, {"VNmDalvo", "TOPEDIF"}});

    // Two stored graphs of the decent-salary program (the graph library's definition lines).
    insertRows(c, QStringLiteral("GN_DGRAF"),
               {"ACT_USUA", "ACT_HORA", "ACT_ESTA", "FOR_DGRA", "RMT_DGRA", "NOM_DGRA", "DEF_DGRA"},
               {{"ADMIN", stamp, "A", "VNmDalvo", 1, QString::fromUtf8("Diferencia por tipo de liquidación"),
                 "TIPO=BARRAS\nCATEGORIA=TIP_LIQU\nVALOR=DIF_SALA\nFUNCION=SUMA\n"},
                {"ADMIN", stamp, "A", "VNmDalvo", 2, QString::fromUtf8("Liquidaciones por tipo"),
                 "TIPO=TORTA\nCATEGORIA=TIP_LIQU\nVALOR=\nFUNCION=CONTEO\n"}});

    // Organisation tree: one root, two areas, two sections in each.
    QVector<QVariantList> niv, aniv;
    struct Node { int key, ante, level, code; const char* name; };
    const Node nodes[] = {{1, 0, 1, 1, "Gerencia General"}, {2, 1, 2, 1, "Administración"}, {3, 1, 2, 2, "Operaciones"},
                          {4, 2, 3, 1, "Contabilidad"}, {5, 2, 3, 2, "Talento Humano"},
                          {6, 3, 3, 3, "Producción"}, {7, 3, 3, 4, "Logística"}};
    for (int e = 1; e <= 3; ++e)
      for (const Node& n : nodes) {
        niv << QVariantList{e, 1, "ORG", n.level, n.code, "ORG", QString::fromUtf8(n.name)};
        aniv << QVariantList{e, 1, "ORG", n.key, n.ante ? QVariant(n.ante) : QVariant(), n.level, n.code, "ORG"};
      }
    insertRows(c, QStringLiteral("GN_NIVEL"), {"COD_EMPR", "COD_ARBO", "IDE_ARBO", "NUM_NIVE", "COD_NIVE", "IDE_NIVE", "NOM_NIVE"}, niv);
    insertRows(c, QStringLiteral("GN_ANIVE"), {"COD_EMPR", "COD_ARBO", "IDE_ARBO", "RMT_ANIV", "RMT_ANTE", "NUM_NIVE", "COD_NIVE", "IDE_NIVE"}, aniv);

    // Employees and contracts: every fifth employee has a second contract.
    const int contractsWanted = std::max(30, int(std::ceil(salaryRows / 3.0)));
    QVector<QVariantList> emps, cons;
    struct Con { int company; double empl; QString nro; double salary; };
    QVector<Con> contracts;
    const char* states[] = {"A", "A", "A", "I", "P", "J", "B", "X"};
    const char* types[] = {"F", "I", "O"};
    const char* cargos[] = {"GER01", "ANA02", "OPE03", "AUX04"};
    for (int e = 0; contracts.size() < contractsWanted; ++e) {
      const int company = 1 + e % 3;
      const double empl = 10000000.0 + e;
      const QDate born = QDate(1965, 1, 1).addDays((e * 37) % 12000);
      emps << QVariantList{company, empl, QString::fromUtf8(kGiven[e % 16]), QString::fromUtf8(kSurname[e % 12]),
                           "CC", QStringLiteral("E%1").arg(e + 1, 5, 10, QLatin1Char('0')), e % 2 ? "F" : "M",
                           "COLOMBIANA", QDateTime(born, QTime(0, 0)), QString(QLatin1Char("SCUV"[e % 4])), "ADMIN", stamp, "A"};
      const int nContracts = e % 5 == 4 ? 2 : 1;
      for (int k = 0; k < nContracts; ++k) {
        const int idx = contracts.size();
        const char* state = states[idx % 8];
        const char* type = types[idx % 3];
        const QDate start = QDate(2010, 1, 1).addDays((idx * 11) % 4000);
        const int section = 4 + idx % 4;
        const double salary = 1300000.0 + 50000.0 * (idx % 40);
        cons << QVariantList{company, empl, QString::number(k + 1), cargos[idx % 4], 100 + idx % 7, 10 + idx % 3,
                             idx % 5, idx % 2, 1 + idx % 2, type, idx % 2 ? "I" : "F", "T", 1, "ORG",
                             1, section <= 5 ? 1 : 2, section - 3, QVariant(), QVariant(), QVariant(), QVariant(), section,
                             QDateTime(start, QTime(0, 0)),
                             QString::fromLatin1(state) == QLatin1String("I") ? QVariant(QDateTime(start.addYears(3), QTime(0, 0))) : QVariant(),
                             QString::fromLatin1(type) == QLatin1String("F") ? QVariant(QDateTime(start.addYears(1), QTime(0, 0))) : QVariant(),
                             state, salary, "ADMIN", stamp, "A"};
        contracts.push_back({company, empl, QString::number(k + 1), salary});
      }
    }
    insertRows(c, QStringLiteral("BI_EMPLE"),
               {"COD_EMPR", "COD_EMPL", "NOM_EMPL", "APE_EMPL", "TIP_DOCU", "COD_INTE", "SEX_EMPL", "NAC_IONA", "FEC_NACI", "EST_CIVI", "ACT_USUA", "ACT_HORA", "ACT_ESTA"},
               emps);
    insertRows(c, QStringLiteral("NM_CONTR"),
               {"COD_EMPR", "COD_EMPL", "NRO_CONT", "COD_CARG", "COD_CCOS", "COD_CENP", "COD_AREA", "COD_GPRO", "COD_TNOM",
                "TIP_CONT", "TIP_SALA", "FOR_PAGO", "COD_ARBO", "IDE_ARBO", "COD_NIV1", "COD_NIV2", "COD_NIV3", "COD_NIV4",
                "COD_NIV5", "COD_NIV6", "COD_NIV7", "RMT_NIVE", "FEC_INGR", "FEC_DEJA", "FEC_VENC", "IND_ACTI", "SAL_BASI",
                "ACT_USUA", "ACT_HORA", "ACT_ESTA"},
               cons);

    // Decent-salary rows: one settlement a year per contract, newest first.
    QVector<QVariantList> dal;
    dal.reserve(salaryRows);
    const int nc = contracts.size();
    for (int i = 0; i < salaryRows; ++i) {
      const Con& k = contracts[i % nc];
      const int year = 2023 - i / nc;
      const bool re = i % 10 == 9;
      const int days = 360 - (i % 7) * 15;
      const double decent = 1300000.0 + 10000.0 * (year - 2000);
      const double pay = k.salary * days / 30.0;
      const double diff = std::max(0.0, decent * days / 30.0 - pay);
      dal << QVariantList{re ? "DIGITA" : "ADMIN", dt(year + 1, 1, 10 + i % 15, 8 + i % 9, (i * 7) % 60), re ? "M" : "A",
                          i % nc, k.company, k.empl, k.nro, pay, days, decent, diff,
                          dt(year, 12, 31), re ? "R" : "N", pay * 0.9, decent * 12.0};
    }
    insertRows(c, QStringLiteral("NM_DALVO"),
               {"ACT_USUA", "ACT_HORA", "ACT_ESTA", "CAS_CONT", "COD_EMPR", "COD_EMPL", "NRO_CONT", "PAG_ANIO", "DIA_TRAB",
                "SAL_DIGN", "DIF_SALA", "FEC_LIQU", "TIP_LIQU", "VAL_ACUM", "VAL_PROY"},
               dal);

    insertRows(c, QStringLiteral("GN_NOTAS"),
               {"FOR_NOTA", "RMT_NOTA", "ALE_NOTA", "TIP_ALER", "CUM_ALER", "TEM_NOTA", "COR_ALER", "USU_NOTA", "USU_ALTE",
                "FEC_NOTA", "DES_NOT1", "MOS_NOTA", "ACT_USUA", "ACT_HORA", "ACT_ESTA"},
               {{"frmNmDalvo", 1, "N", "G", "N", QString::fromUtf8("Cierre de liquidaciones"), "N", "ADMIN", "ADMIN",
                 stamp, QString::fromUtf8("Revisar las reliquidaciones antes del cierre."), "S", "ADMIN", stamp, "A"}});
    return true;
  });
}

} // namespace appserver
