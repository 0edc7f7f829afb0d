// Whose notes, on both engines: a user reads their own and the generic notes
// (of the others only the keys, so numbering still counts them), changes
// and deletes only notes they wrote, and the author of a new note is the
// session's user. Every refused change leaves the notes and files as they were.
#include "appserver/Database.h"
#include "common/ServerFixture.h"
#include <QSqlRecord>
#include <gtest/gtest.h>

using remote::ChangeKind;
using remote::RemoteError;

namespace {

// Each test gets its own server with the same two notes and two files, once per engine, so note
// numbers and row positions can be written out as constants.
class NoteAttack : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    // Leaves SetUp before the fixture exists, so the inserts below do not run either.
    if (GetParam() == "postgres" && !test::ServerFixture::postgresAvailable()) GTEST_SKIP() << "VELMOR_TEST_PG not set";
    srv = std::make_unique<test::ServerFixture>(GetParam() == "sqlite" ? test::ServerFixture::sqlite(10)
                                                                       : test::ServerFixture::postgres(10));
    // Besides the demo's generic note 1 of ADMIN: a private note 2 of ADMIN,
    // and one attached file for each.
    exec("INSERT INTO GN_NOTAS (FOR_NOTA, RMT_NOTA, TIP_ALER, ALE_NOTA, TEM_NOTA, USU_NOTA, USU_ALTE, DES_NOT1) "
         "VALUES ('frmNmDalvo', 2, 'U', 'N', 'Privada de ADMIN', 'ADMIN', 'ADMIN', 'secreto')");
    // The path order and the note order agree: sorted by RMT_NOTA, file row 0 belongs to the
    // generic note and row 1 to the private one. Tests below rely on these positions.
    exec("INSERT INTO GN_NFILE (FOR_NOTA, RMT_NOTA, RUT_FILE, DES_FILE) VALUES ('frmNmDalvo', 1, '/tmp/a.pdf', 'generica')");
    exec("INSERT INTO GN_NFILE (FOR_NOTA, RMT_NOTA, RUT_FILE, DES_FILE) VALUES ('frmNmDalvo', 2, '/tmp/b.pdf', 'privada')");
  }
  // Writes over its own database connection, because a client session is refused statements on
  // these tables.
  void exec(const char* sql) {
    appserver::Database db(srv->url());
    QSqlDatabase c = db.connection();
    db.exec(c, QLatin1String(sql));
  }
  std::shared_ptr<LocalAppServer> as(const char* user) {
    auto c = srv->connect();
    EXPECT_NE(test::ServerFixture::login(*c, QLatin1String(user)), 1);
    return c;
  }
  // Every note and file as the server's own role sees them.
  QString snapshot() {
    // The fixed order makes two snapshots comparable as text. A note gives a line such as
    // "frmNmDalvo|2|Privada de ADMIN|ADMIN|U|secreto|"; columns outside the two selects are not
    // watched.
    appserver::Database db(srv->url());
    QSqlDatabase c = db.connection();
    QString out;
    for (const char* sql : {"SELECT FOR_NOTA, RMT_NOTA, TEM_NOTA, USU_NOTA, TIP_ALER, DES_NOT1 FROM GN_NOTAS ORDER BY RMT_NOTA",
                            "SELECT FOR_NOTA, RMT_NOTA, RUT_FILE, DES_FILE FROM GN_NFILE ORDER BY RUT_FILE"}) {
      QSqlQuery q = db.exec(c, QLatin1String(sql));
      while (q.next()) {
        for (int i = 0; i < q.record().count(); ++i) out += q.value(i).toString().trimmed() + u'|';
        out += u'\n';
      }
    }
    return out;
  }
  // Ignores case, so the engines may report column names either way. A missing column gives -1,
  // which callers would use as an index.
  static int col(const remote::DataPacket& p, const char* name) {
    for (int i = 0; i < p.fields.size(); ++i)
      if (p.fields[i].name.compare(QLatin1String(name), Qt::CaseInsensitive) == 0) return i;
    return -1;
  }
  // The stored row (form, number) of table as the caller's provider gives it.
  remote::DataPacket rows(LocalAppServer& c, const char* provider, const char* table) {
    // Sorted by note number so that callers may pick file rows by position.
    return c.open(QLatin1String(provider), QStringLiteral("SELECT * FROM %1 ORDER BY RMT_NOTA").arg(QLatin1String(table)), {});
  }
  // Builds a delta of one row: no original for an insert, no current for a delete. Values may
  // therefore be given for a modify or an insert, but not for a delete, whose current row is
  // empty.
  static remote::Delta change(const remote::DataPacket& p, ChangeKind k, const remote::Row& row,
                              const QList<QPair<const char*, QVariant>>& values = {}) {
    remote::Delta d;
    d.fields = p.fields;
    remote::DeltaRow r;
    r.kind = k;
    if (k != ChangeKind::Insert) r.original = row;
    if (k != ChangeKind::Delete) r.current = row;
    // Only columns listed in values are flagged. An insert that carries its data in row alone goes
    // out with every flag false.
    r.changed = QVector<bool>(p.fields.size(), false);
    for (const auto& v : values) {
      r.current[col(p, v.first)] = v.second;
      r.changed[col(p, v.first)] = true;
    }
    d.rows << r;
    return d;
  }
  // Looks at the number alone, not the form, which is enough while all notes belong to one form.
  // No match gives an empty row, so check it or use value() where the note may be missing.
  static remote::Row rowOf(const remote::DataPacket& p, int number) {
    for (const auto& r : p.rows)
      if (r[col(p, "RMT_NOTA")].toInt() == number) return r;
    return {};
  }
  std::unique_ptr<test::ServerFixture> srv;
};

TEST_P(NoteAttack, OthersOwnNotesShowOnlyTheirKeys) {
  auto digita = as("DIGITA");
  const auto notes = rows(*digita, "DtsPGnNotas", "GN_NOTAS");
  ASSERT_EQ(notes.rows.size(), 2);  // both keys, so the next number counts both
  EXPECT_EQ(rowOf(notes, 1)[col(notes, "TEM_NOTA")].toString().trimmed(), "Cierre de liquidaciones");
  // The row of note 2 is there, but its content reads as null, the author included.
  for (const char* c : {"TEM_NOTA", "USU_NOTA", "DES_NOT1", "TIP_ALER", "LIT_NOTA"})
    EXPECT_TRUE(rowOf(notes, 2)[col(notes, c)].isNull()) << c;
  const auto max = digita->open(QStringLiteral("DtsPTemporal"),
                                QStringLiteral("SELECT MAX(RMT_NOTA) AS M FROM GN_NOTAS WHERE FOR_NOTA = 'frmNmDalvo'"), {});
  // The hidden note counts in the maximum, so DIGITA's next note becomes 3 and does not collide
  // with ADMIN's 2.
  EXPECT_EQ(max.rows.value(0).value(0).toInt(), 2);
  const auto leak = digita->open(QStringLiteral("DtsPTemporal"),
                                 QStringLiteral("SELECT COUNT(*) FROM GN_NOTAS WHERE DES_NOT1 = 'secreto' OR TEM_NOTA LIKE 'Privada%'"), {});
  // A condition on hidden text must find nothing; a count of 1 would confirm the guess even though
  // no text is shown.
  EXPECT_EQ(leak.rows.value(0).value(0).toInt(), 0);
  const auto files = rows(*digita, "DtsPGnNfile", "GN_NFILE");
  // Unlike notes, files have no key row left behind: the private note's file is missing
  // altogether.
  ASSERT_EQ(files.rows.size(), 1);
  EXPECT_EQ(files.rows[0][col(files, "DES_FILE")].toString().trimmed(), "generica");
  // The author reads all of it.
  auto admin = as("ADMIN");
  // The column position comes from DIGITA's packet, which works because both sessions send the
  // same SELECT *. value() turns a missing row into a failed comparison instead of an index out of
  // range.
  EXPECT_EQ(rowOf(rows(*admin, "DtsPGnNotas", "GN_NOTAS"), 2).value(col(notes, "DES_NOT1")).toString().trimmed(), "secreto");
  EXPECT_EQ(rows(*admin, "DtsPGnNfile", "GN_NFILE").rows.size(), 2);
}

TEST_P(NoteAttack, ChangesToAnotherUsersNotesAreRefusedAndChangeNothing) {
  auto digita = as("DIGITA");
  auto admin = as("ADMIN");
  const auto mine = rows(*admin, "DtsPGnNotas", "GN_NOTAS");  // the true values, as an attacker may guess them
  const auto files = rows(*admin, "DtsPGnNfile", "GN_NFILE");
  const QString before = snapshot();
  // Both notes were written by ADMIN. The generic one is readable by DIGITA, which must not make
  // it writable.
  const remote::Row generic = rowOf(mine, 1), priv = rowOf(mine, 2);
  // Copies the file of note 1 and changes the path, giving a new attachment for a note that DIGITA
  // can read but did not write.
  remote::Row newFile = files.rows[0];
  newFile[col(files, "RUT_FILE")] = QStringLiteral("/tmp/intruso.sh");

  struct Attack { const char* what; const char* provider; remote::Delta delta; };
  // Each entry is sent by DIGITA and carries ADMIN's true values as originals, so a refusal has to
  // come from who owns the note and not from a mismatch with the stored row.
  const Attack attacks[] = {
      {"edit another's private note", "DtsPGnNotas", change(mine, ChangeKind::Modify, priv, {{"TEM_NOTA", "x"}})},
      {"edit another's generic note", "DtsPGnNotas", change(mine, ChangeKind::Modify, generic, {{"TEM_NOTA", "x"}})},
      {"delete another's generic note", "DtsPGnNotas", change(mine, ChangeKind::Delete, generic)},
      {"delete another's private note", "DtsPGnNotas", change(mine, ChangeKind::Delete, priv)},
      {"take over a note as author", "DtsPGnNotas", change(mine, ChangeKind::Modify, priv, {{"USU_NOTA", "DIGITA"}})},
      {"attach a file to another's note", "DtsPGnNfile", change(files, ChangeKind::Insert, newFile)},
      {"delete another's note's file", "DtsPGnNfile", change(files, ChangeKind::Delete, files.rows[0])},
      {"move a file to another's note", "DtsPGnNfile", change(files, ChangeKind::Modify, files.rows[1], {{"RMT_NOTA", 1}})},
  };
  for (const Attack& a : attacks) {
    // Here the refusal must be an exception; a counted error would not satisfy the test.
    EXPECT_THROW(digita->applyUpdates(QLatin1String(a.provider), QString(), a.delta, -1), RemoteError) << a.what;
    // Compared after each change with the same first snapshot, so the first one to leave a trace
    // is named.
    EXPECT_EQ(snapshot(), before) << a.what;
  }
  // Statements of the client never write notes, whoever wrote them.
  for (const char* sql : {"UPDATE GN_NOTAS SET TEM_NOTA = 'x' WHERE RMT_NOTA = 2", "DELETE FROM GN_NOTAS WHERE RMT_NOTA = 1",
                          "INSERT INTO GN_NFILE (FOR_NOTA, RMT_NOTA, RUT_FILE) VALUES ('frmNmDalvo', 2, '/x')",
                          "DELETE FROM GN_NFILE"}) {
    // ADMIN wrote both notes and is refused as well: writing goes through the note providers'
    // deltas, not through statements.
    for (auto* who : {digita.get(), admin.get()}) {
      EXPECT_THROW(who->open(QStringLiteral("DtsPTemporal"), QLatin1String(sql), {}), RemoteError) << sql;
      QVariantList args{QVariantList{QLatin1String(sql)}, QVariant(), QString()};
      // The two paths refuse differently: open raises RemoteError, while EjecutarSQL returns 1.
      EXPECT_EQ(who->call(QStringLiteral("EjecutarSQL"), args).toInt(), 1) << sql;
    }
    EXPECT_EQ(snapshot(), before) << sql;
  }
}

TEST_P(NoteAttack, TheAuthorIsTheSessionsUserAndKeepsTheNote) {
  auto digita = as("DIGITA");
  // An empty result still brings the field list, from which the new row is sized and filled.
  const auto empty = digita->open(QStringLiteral("DtsPGnNotas"), QStringLiteral("SELECT * FROM GN_NOTAS WHERE 1 = 0"), {});
  remote::Row r(empty.fields.size());
  // Writes into r by column name; columns not set stay null.
  auto set = [&](const char* c, const QVariant& v) { r[col(empty, c)] = v; };
  set("FOR_NOTA", "frmNmDalvo");
  set("RMT_NOTA", 3);
  set("TIP_ALER", "U");
  set("TEM_NOTA", "De DIGITA");
  set("USU_NOTA", "ADMIN");  // claims another author
  set("ACT_USUA", "ADMIN");
  EXPECT_TRUE(digita->applyUpdates(QStringLiteral("DtsPGnNotas"), QString(), change(empty, ChangeKind::Insert, r), -1)
                  .errors.isEmpty());
  // Reads the table directly, since a provider would show the row as one session is allowed to see
  // it.
  appserver::Database db(srv->url());
  QSqlDatabase c = db.connection();
  QSqlQuery q = db.exec(c, QStringLiteral("SELECT USU_NOTA, ACT_USUA FROM GN_NOTAS WHERE RMT_NOTA = 3"));
  ASSERT_TRUE(q.next());
  EXPECT_EQ(q.value(0).toString().trimmed(), "DIGITA");
  EXPECT_EQ(q.value(1).toString().trimmed(), "DIGITA");

  // ADMIN neither reads nor changes it; its author edits and deletes it.
  auto admin = as("ADMIN");
  const auto seen = rows(*admin, "DtsPGnNotas", "GN_NOTAS");
  // The row itself still arrives with its number; just the content is null.
  EXPECT_TRUE(rowOf(seen, 3)[col(seen, "TEM_NOTA")].isNull());
  // ADMIN's deletion is built from the full row as its author reads it, so hidden values are not
  // what makes it fail.
  const auto own = rows(*digita, "DtsPGnNotas", "GN_NOTAS");
  const QString before = snapshot();
  EXPECT_THROW(admin->applyUpdates(QStringLiteral("DtsPGnNotas"), QString(), change(own, ChangeKind::Delete, rowOf(own, 3)), -1),
               RemoteError);
  EXPECT_EQ(snapshot(), before);
  // The same kind of change that ADMIN was refused is accepted from the author.
  EXPECT_TRUE(digita->applyUpdates(QStringLiteral("DtsPGnNotas"), QString(),
                                   change(own, ChangeKind::Modify, rowOf(own, 3), {{"TEM_NOTA", "Cambiada"}}), -1)
                  .errors.isEmpty());
  // Read again because the deletion must carry the row as now stored, with the text 'Cambiada'.
  const auto changed = rows(*digita, "DtsPGnNotas", "GN_NOTAS");
  EXPECT_EQ(rowOf(changed, 3)[col(changed, "TEM_NOTA")].toString().trimmed(), "Cambiada");
  EXPECT_TRUE(digita->applyUpdates(QStringLiteral("DtsPGnNotas"), QString(),
                                   change(changed, ChangeKind::Delete, rowOf(changed, 3)), -1)
                  .errors.isEmpty());
  // An empty row means that note 3 is gone even as a key; a merely hidden note would still return
  // its row.
  EXPECT_TRUE(rowOf(rows(*digita, "DtsPGnNotas", "GN_NOTAS"), 3).isEmpty());
}

// Names each run after its engine, sqlite or postgres.
INSTANTIATE_TEST_SUITE_P(Engines, NoteAttack, ::testing::Values("sqlite", "postgres"),
                         [](const auto& info) { return info.param; });

} // namespace
