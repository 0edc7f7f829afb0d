// One table of rights texts, read by both ends: the server core's rights
// decisions for a session holding the text, and what the master form shows
// when the login reply carries it. Both must grant the same nine rights.
#include "common/SalaryFormFixture.h"

#include "controls/UVNavegador.h"

#include <QAction>

using namespace test;

namespace {

struct RightsCase {
  const char* text;    // the rights text (UTF-8)
  const char* rights;  // rights 1 to 9 both ends must grant
};

const RightsCase kRightsCases[] = {
    {"1CSSSSSSSSS", "SSSSSSSSS"},
    {"1CSNNSSNNNN", "SNNSSNNNN"},
    {"1CSNNSSNNNNXYZ", "SNNSSNNNN"},   // characters after the nine letters are ignored
    {"1cSSSSSSSSS", "NNNNNNNNN"},      // a lower-case letter is no user type
    {"1Csssssssss", "NNNNNNNNN"},      // nor a lower-case "s" a right
    {"1dSSSSSSSSS", "NNNNNNNNN"},
    {"١CSSSSSSSSS", "NNNNNNNNN"},      // a digit other than 0 to 9 is no company digit
    {"1١CSSSSSSSSS", "NNNNNNNNN"},
    {"1CSSS", "NNNNNNNNN"},            // fewer than nine letters
    {"1", "NNNNNNNNN"},
    {"", "NNNNNNNNN"},
    {"1DNNNNNSNSN", "SSSSSSNSN"},
    {"1ASSSSSSSSS", "NNNSSNNNN"},
    {"1CSSSNSSSSS", "NSSNNSSSS"},      // no browsing: no modifying, no printing
};

// The real server core's connection, with the rights text of the login
// reply replaced: the server writes its texts from the permission rows in
// upper case, so the odd ones reach the form only this way.
class RightsReplyServer : public LocalAppServer {
 public:
  RightsReplyServer(std::shared_ptr<appserver::IServerCore> core, QString rights)
      : LocalAppServer(std::move(core)), m_rights(std::move(rights)) {}
  QVariant call(const QString& method, QVariantList& args) override {
    const QVariant status = LocalAppServer::call(method, args);
    if (method == QLatin1String("ProgramLogin")) {
      QVariantList reply = args.value(1).toList();
      if (reply.size() > 11) reply[11] = m_rights;
      args[1] = reply;
    }
    return status;
  }
 private:
  QString m_rights;
};

// True when the server refuses the call for want of a right.
template <class Fn>
bool refused(Fn fn) {
  try {
    fn();
    return false;
  } catch (const remote::RemoteError& e) {
    return e.message().contains(QStringLiteral("permiso"));
  }
}

// What the server core lets a session holding `text` do, as nine letters:
// rights it does not decide on are read as "-".
QString serverRights(ServerFixture& srv, const QString& text) {
  LocalAppServer conn(srv.core());
  ServerFixture::login(conn, QStringLiteral("ADMIN"));
  execSql(srv, "UPDATE GN_SESIO SET PER_SESI = ?", {text});
  const QString token = conn.token();
  auto& core = *srv.core();

  // A row that is not stored: a change to it passes or fails the rights
  // check and then changes nothing.
  remote::DataPacket p = core.open(token, "DtsPNmDalvo", "SELECT * FROM NM_DALVO WHERE COD_EMPR = 1", {});
  EXPECT_FALSE(p.rows.isEmpty());
  remote::Row row = p.rows.value(0);
  for (int i = 0; i < p.fields.size(); ++i)
    if (p.fields[i].name == QLatin1String("COD_EMPL")) row[i] = 999999;
  auto change = [&](remote::ChangeKind kind) {
    remote::Delta d;
    d.fields = p.fields;
    remote::DeltaRow r;
    r.kind = kind;
    if (kind != remote::ChangeKind::Insert) r.original = row;
    if (kind != remote::ChangeKind::Delete) r.current = row;
    r.changed = QVector<bool>(row.size(), false);
    d.rows << r;
    return [&core, &token, d] { core.applyUpdates(token, "DtsPNmDalvo", QString(), d, -1); };
  };
  auto group = [&](const char* sql) {
    return [&core, &token, sql] {
      QString t = token;
      QVariantList args{QVariantList{QString::fromUtf8(sql)}, QVariant(), QString()};
      if (core.call(t, "EjecutarSQL", args).toInt() != 0) throw remote::RemoteError(args[2].toString());
    };
  };
  auto report = [&] {
    remote::DataPacket r = core.open(token, "DtsPDRepo", QString(), {});
    remote::Delta d;
    d.fields = r.fields;
    remote::DeltaRow ins;
    ins.kind = remote::ChangeKind::Insert;
    ins.current = remote::Row(r.fields.size());
    d.rows << ins;
    core.applyUpdates(token, "DtsPDRepo", QString(), d, -1);
  };
  auto letter = [](bool ok) { return ok ? QLatin1Char('S') : QLatin1Char('N'); };
  QString out(9, QLatin1Char('-'));
  out[0] = letter(!refused(change(remote::ChangeKind::Modify)));
  out[1] = letter(!refused(change(remote::ChangeKind::Insert)));
  out[2] = letter(!refused(change(remote::ChangeKind::Delete)));
  out[4] = letter(!refused(report));
  // The general group statements need their own right and modify or delete.
  const bool groupUpdate = !refused(group("UPDATE NM_DALVO SET DIA_TRAB = DIA_TRAB WHERE COD_EMPR = 1 AND 1 = 0"));
  const bool groupDelete = !refused(group("DELETE FROM NM_DALVO WHERE COD_EMPR = 1 AND 1 = 0"));
  out[6] = letter(groupUpdate);
  out[8] = letter(groupDelete);
  EXPECT_EQ(groupUpdate, out[0] == 'S' && out[6] == 'S');
  EXPECT_EQ(groupDelete, out[2] == 'S' && out[8] == 'S');
  return out;
}

// The server's view of the expected rights: "-" where it decides nothing,
// and the general group rights as the server combines them.
QString serverView(const QString& rights) {
  QString v(9, QLatin1Char('-'));
  v[0] = rights[0];
  v[1] = rights[1];
  v[2] = rights[2];
  v[4] = rights[4];
  v[6] = rights[6] == 'S' && rights[0] == 'S' ? 'S' : 'N';
  v[8] = rights[8] == 'S' && rights[2] == 'S' ? 'S' : 'N';
  return v;
}

}  // namespace

TEST_F(SalaryFormTest, RightsTextsMeanTheSameToServerAndForm) {
  for (const RightsCase& c : kRightsCases) {
    const QString text = QString::fromUtf8(c.text);
    const QString rights = QString::fromLatin1(c.rights);
    SCOPED_TRACE(c.text);

    EXPECT_EQ(serverRights(*srv, text).toStdString(), serverView(rights).toStdString());

    auto core = srv->core();
    remote::setConnector([core, text](const QString&, const QString&) -> remote::AppServerPtr {
      return std::make_shared<RightsReplyServer>(core, text);
    });
    resetSession();
    session(QStringLiteral("ADMIN"), QStringLiteral("1CSSSSSSSSS"));
    start();
    ASSERT_EQ(gStPermisos, text);
    const TButtonSet v = form->VNvgdrFrm->VisibleButtons();
    auto letter = [](bool ok) { return ok ? QLatin1Char('S') : QLatin1Char('N'); };
    QString shown(9, QLatin1Char('N'));
    shown[0] = letter(v.count(nbEdit) > 0);
    shown[1] = letter(v.count(nbInsert) > 0);
    shown[2] = letter(v.count(nbDelete) > 0);
    shown[3] = letter(v.count(nbFirst) > 0);
    // Printing and export also wait for rows; the form keeps the right itself.
    shown[4] = letter(gStPermImprimir == QLatin1String("S"));
    shown[5] = letter(form->LogRegistro2->isVisible());
    shown[6] = letter(form->LogGeneral2->isVisible());
    shown[7] = letter(form->LogRegistro1->isVisible());
    shown[8] = letter(form->LogGeneral1->isVisible());
    EXPECT_EQ(shown.toStdString(), rights.toStdString());
    form->FormClose();
    form.reset();
    dtm.reset();
  }
}
