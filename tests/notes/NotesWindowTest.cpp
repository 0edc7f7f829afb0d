#include "notes/NotesFixture.h"
#include "controls/UVNavegador.h"
#include "controls/Vdbcmcod.h"
#include "notes/NoteCheckBox.h"
#include "notes/VNotas.h"
#include "platform/ui/DBCtrls.h"
#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QStatusBar>
#include <QPainter>
#include <QStyleOptionComboBox>
#include <QTabBar>
#include <QTemporaryDir>
#include <QToolButton>
#include <QPushButton>

namespace {

using test::NotesFixture;

class NotesWindow : public NotesFixture {
 protected:
  void SetUp() override {
    NotesFixture::SetUp();
    // Besides the demo's generic form note 1 of ADMIN ("Cierre de liquidaciones"):
    const char* rows[][6] = {
        {"2", "U", "ADMIN", "", "", "Propia de ADMIN"},
        {"3", "U", "DIGITA", "", "", "Propia de DIGITA"},
        {"4", "U", "ADMIN", "COD_EMPL", "1001", "Empleado 1001"},
        {"5", "G", "ADMIN", "COD_EMPL", "1002", "Generica 1002"},
    };
    for (const auto& r : rows)
      exec(QStringLiteral("INSERT INTO GN_NOTAS (FOR_NOTA, RMT_NOTA, TIP_ALER, USU_NOTA, USU_ALTE, CAM_NOTA, CON_CAMP, "
                          "TEM_NOTA, ALE_NOTA, MOS_NOTA) VALUES ('frmNmDalvo', ?, ?, ?, ?, ?, ?, ?, 'N', 'S')"),
           {QString(r[0]).toInt(), r[1], r[2], r[2], *r[3] ? QVariant(r[3]) : QVariant(), *r[4] ? QVariant(r[4]) : QVariant(),
            r[5]});
  }
  // Posts the note being edited as the navigator's post button does.
  void post(TFrmNotas& w) { w.DBNvgNotas->BtnClick(nbPost); }
};

// Own notes and generic ones, for the form and for one field value; never
// another user's own note, never a form note among field notes.
TEST_F(NotesWindow, EachUserSeesOwnAndGenericNotes) {
  struct Case { const char* user; const char* campo; const char* valor; QStringList expected; };
  const Case cases[] = {
      {"CONSULTA", "", "", {"Cierre de liquidaciones"}},
      {"DIGITA", "", "", {"Cierre de liquidaciones", "Propia de DIGITA"}},
      {"ADMIN", "", "", {"Cierre de liquidaciones", "Propia de ADMIN"}},
      {"ADMIN", "COD_EMPL", "1001", {"Empleado 1001"}},
      {"DIGITA", "COD_EMPL", "1001", {}},
      {"DIGITA", "COD_EMPL", "1002", {"Generica 1002"}},
  };
  for (const Case& c : cases) {
    TFrmNotas probe;
    EXPECT_EQ(probe.PExistenNotas(nullptr, as(c.user), c.user, "frmNmDalvo", c.campo, c.valor, ""), !c.expected.isEmpty())
        << c.user << " " << c.valor;
    QStringList shown;
    openNotes(c.user, [&](TFrmNotas& w) { shown = subjects(*w.QryGnNotas); }, c.campo, c.valor);
    shown.sort();
    EXPECT_EQ(shown, c.expected) << c.user << " " << c.valor;
  }
}

// The caption of a field value's notes, and the status bar: the user, a
// fixed text and the time the window opened, each whole in its panel.
TEST_F(NotesWindow, CaptionAndStatusBar) {
  openNotes("DIGITA", [&](TFrmNotas& w) {
    EXPECT_EQ(w.windowTitle(), "Maestro Salario Digno-Empleado-1002");
    const auto panels = w.SttsBrNotas->findChildren<QLabel*>();
    ASSERT_EQ(panels.size(), 3);
    EXPECT_EQ(panels[0]->text(), "DIGITA");
    EXPECT_EQ(QDateTime::fromString(panels[2]->text(), "dd/MM/yyyy hh:mm").date(), QDate::currentDate());
    for (QLabel* l : panels)
      EXPECT_LE(l->fontMetrics().horizontalAdvance(l->text()), l->contentsRect().width()) << l->text().toStdString();
  }, "COD_EMPL", "1002");
}

// The button's glyph follows the notes of the form; a field button without
// its dataset says so.
TEST_F(NotesWindow, ButtonGlyphAndMissingDataSet) {
  exec(QStringLiteral("DELETE FROM GN_NOTAS WHERE TIP_ALER = 'G'"));
  TVNotas b;
  b.setServidor(as("CONSULTA"));
  b.setUsuario("CONSULTA");
  b.setForma("frmNmDalvo");
  EXPECT_FALSE(b.ExistenNotas());
  ui.queueModal([](QDialog& d) {
    auto& w = static_cast<TFrmNotas&>(d);
    w.QryGnNotas->Insert();
    w.QryGnNotas->FieldByName("TEM_NOTA")->setAsString("Nueva de CONSULTA");
    w.QryGnNotas->Post();
    return int(platform::mrOk);
  });
  b.Click();
  EXPECT_TRUE(b.ExistenNotas());
  EXPECT_EQ(one("SELECT USU_NOTA FROM GN_NOTAS WHERE TEM_NOTA = 'Nueva de CONSULTA'").toString().trimmed(), "CONSULTA");

  b.setCampo("COD_EMPL");
  b.click();
  ASSERT_FALSE(ui.messages.empty());
  EXPECT_EQ(ui.messages.back().text, "La propiedad DataSet no ha sido asiganda.");
}

// The checks in their order, then numbering by the largest number + 1 even
// with free numbers below it; the first note of a form gets 1.
TEST_F(NotesWindow, SaveChecksAndNumbering) {
  struct Case { const char* what; std::function<void(TDataSet&)> set; const char* message; };
  const Case cases[] = {
      {"alert without date, no subject", [](TDataSet& d) { d.FieldByName("TEM_NOTA")->Clear(); d.FieldByName("ALE_NOTA")->setAsString("S"); },
       "No Existe Fecha de Control Para Cumplimiento de Alerta!!"},
      {"alert without priority", [](TDataSet& d) {
         d.FieldByName("ALE_NOTA")->setAsString("S");
         d.FieldByName("FEC_ALER")->setAsDateTime(QDateTime(QDate(2027, 1, 5), QTime(0, 0)));
         d.FieldByName("PRI_ALER")->Clear(); }, "No Existe Prioridad de Alerta!!"},
      {"no subject", [](TDataSet& d) { d.FieldByName("TEM_NOTA")->setAsString("  "); }, "No Existe Tema/Objeto de NOTA/ALERTA!!!"},
  };
  const QVariant before = one("SELECT COUNT(*) FROM GN_NOTAS");
  openNotes("DIGITA", [&](TFrmNotas& w) {
    for (const Case& c : cases) {
      w.QryGnNotas->Insert();
      w.QryGnNotas->FieldByName("TEM_NOTA")->setAsString("Tema");
      c.set(*w.QryGnNotas);
      ui.messages.clear();
      post(w);
      ASSERT_FALSE(ui.messages.empty()) << c.what;
      EXPECT_EQ(ui.messages.back().text, c.message) << c.what;
      EXPECT_EQ(w.QryGnNotas->State(), dsInsert) << c.what;
      w.QryGnNotas->Cancel();
    }
  });
  EXPECT_EQ(one("SELECT COUNT(*) FROM GN_NOTAS"), before);

  exec("INSERT INTO GN_NOTAS (FOR_NOTA, RMT_NOTA, TIP_ALER, USU_NOTA, TEM_NOTA) VALUES ('frmNmDalvo', 9, 'U', 'ADMIN', 'x')");
  int numero = 0;
  openNotes("DIGITA", [&](TFrmNotas& w) {
    w.QryGnNotas->Insert();
    w.QryGnNotas->FieldByName("TEM_NOTA")->setAsString("Siguiente");
    post(w);
    numero = w.FRMT_NOTA;
  });
  EXPECT_EQ(numero, 10);  // another user's own note 9 counts; 6 to 8 are free
  EXPECT_EQ(one("SELECT RMT_NOTA FROM GN_NOTAS WHERE TEM_NOTA = 'Siguiente'").toInt(), 10);
  openNotes("DIGITA", [&](TFrmNotas& w) {
    w.QryGnNotas->Insert();
    w.QryGnNotas->FieldByName("TEM_NOTA")->setAsString("Primera de otra forma");
    post(w);
  }, {}, {}, "frmOtra");
  EXPECT_EQ(one("SELECT RMT_NOTA FROM GN_NOTAS WHERE FOR_NOTA = 'frmOtra'").toInt(), 1);
}

// New-note defaults, the alert switch driven through the check box, and
// the edit stamps.
TEST_F(NotesWindow, AlertSwitchDefaultsAndEditStamps) {
  openNotes("DIGITA", [&](TFrmNotas& w) {
    w.QryGnNotas->Insert();
    TDataSet& d = *w.QryGnNotas;
    EXPECT_EQ(field(d, "ALE_NOTA"), "N");
    EXPECT_EQ(field(d, "MOS_NOTA"), "S");
    EXPECT_EQ(field(d, "TIP_ALER"), "U");
    EXPECT_EQ(field(d, "USU_ALTE"), "DIGITA");
    EXPECT_FALSE(w.DBCCBPrio->isEnabled());
    w.QryGnNotas->FieldByName("TEM_NOTA")->setAsString("Con alerta");
    w.DBChkBxAlertas->click();
    EXPECT_EQ(field(d, "PRI_ALER"), "1");
    EXPECT_EQ(w.DBCCBPrio->currentText(), "Media");
    EXPECT_TRUE(w.DBCCBPrio->isEnabled());
    EXPECT_TRUE(w.DBChkBxCorreo->isEnabled());
    d.FieldByName("FEC_ALER")->setAsDateTime(QDateTime(QDate(2027, 3, 1), QTime(0, 0)));
    w.DBChkBxCorreo->click();
    EXPECT_EQ(field(d, "COR_ALER"), "S");
    w.DBChkBxAlertas->click();  // off again: date and priority go, mail and show marks "N"
    EXPECT_TRUE(d.FieldByName("FEC_ALER")->IsNull());
    EXPECT_TRUE(d.FieldByName("PRI_ALER")->IsNull());
    EXPECT_EQ(field(d, "COR_ALER"), "N");
    EXPECT_EQ(field(d, "MOS_NOTA"), "N");
    EXPECT_FALSE(w.DBChkBxCorreo->isEnabled());
    post(w);
  });
  EXPECT_EQ(one("SELECT ACT_ESTA FROM GN_NOTAS WHERE TEM_NOTA = 'Con alerta'").toString(), "A");
  EXPECT_TRUE(one("SELECT FEC_ALER FROM GN_NOTAS WHERE TEM_NOTA = 'Con alerta'").isNull());

  const QDateTime start = QDateTime::currentDateTime().addSecs(-2);
  openNotes("DIGITA", [&](TFrmNotas& w) {
    ASSERT_TRUE(w.QryGnNotas->Locate("TEM_NOTA", "Con alerta"));
    w.QryGnNotas->Edit();
    w.QryGnNotas->FieldByName("DES_NOT2")->setAsString("segunda línea");
    post(w);
  });
  EXPECT_EQ(one("SELECT ACT_ESTA FROM GN_NOTAS WHERE TEM_NOTA = 'Con alerta'").toString(), "M");
  EXPECT_EQ(one("SELECT DES_NOT2 FROM GN_NOTAS WHERE TEM_NOTA = 'Con alerta'").toString().trimmed(), "segunda línea");
  EXPECT_GE(one("SELECT ACT_HORA FROM GN_NOTAS WHERE TEM_NOTA = 'Con alerta'").toDateTime(), start);
}

// Attached files: added through the file dialog, saved at once with their
// stamps, opened with the desktop's program; a path that is gone says why.
TEST_F(NotesWindow, AttachedFilesAddOpenAndFail) {
  QTemporaryDir dir;
  const QString path = dir.filePath("contrato.pdf");
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("%PDF");
  f.close();
  ui.queueFile("  " + path + "  ");
  openNotes("DIGITA", [&](TFrmNotas& w) {
    ASSERT_TRUE(w.QryGnNotas->Locate("TEM_NOTA", "Propia de DIGITA"));
    w.PageControl1->setCurrentIndex(2);
    w.VNavegador2->BtnClick(nbInsert);
    w.SpdBttnArchivo->click();
    EXPECT_EQ(field(*w.QryGnNfile, "RUT_FILE"), path);
    w.QryGnNfile->FieldByName("DES_FILE")->setAsString("Contrato firmado");
    w.VNavegador2->BtnClick(nbPost);
    EXPECT_EQ(w.QryGnNfile->RecordCount(), 1);
    w.BtnAbrir->click();
    ASSERT_EQ(ui.opened.size(), 1u);
    EXPECT_EQ(ui.opened[0], path);
    QFile::remove(path);
    w.BtnAbrir->click();
  });
  EXPECT_EQ(ui.fileDialogs.front(), "Archivo a Adicionar");
  EXPECT_EQ(one("SELECT DES_FILE FROM GN_NFILE WHERE RMT_NOTA = 3").toString().trimmed(), "Contrato firmado");
  EXPECT_EQ(one("SELECT ACT_USUA FROM GN_NFILE WHERE RMT_NOTA = 3").toString().trimmed(), "DIGITA");
  ASSERT_FALSE(ui.messages.empty());
  EXPECT_TRUE(ui.messages.back().text.startsWith("Error al Abrir el Archivo: ")) << ui.messages.back().text.toStdString();
  EXPECT_EQ(ui.messages.back().caption, "Notas Velmor ZOZ");
  EXPECT_EQ(ui.messages.back().icon, platform::MsgIcon::Error);
}

// Deleting a note asks, then asks again for its files, and removes the
// files from the server with the note; a No keeps everything.
TEST_F(NotesWindow, DeletingANoteWithTwoFiles) {
  for (const char* p : {"/tmp/uno.txt", "/tmp/dos.txt"})
    exec("INSERT INTO GN_NFILE (FOR_NOTA, RMT_NOTA, RUT_FILE, DES_FILE) VALUES ('frmNmDalvo', 3, ?, 'd')", {p});
  auto remove = [&](int firstAnswer, int secondAnswer) {
    ui.messages.clear();
    ui.queueAnswer(firstAnswer);
    ui.queueAnswer(secondAnswer);
    openNotes("DIGITA", [&](TFrmNotas& w) {
      ASSERT_TRUE(w.QryGnNotas->Locate("TEM_NOTA", "Propia de DIGITA"));
      EXPECT_EQ(w.QryGnNfile->RecordCount(), 2);
      w.DBNvgNotas->BtnClick(nbDelete);
    });
  };
  remove(platform::mrYes, platform::mrNo);
  EXPECT_EQ(one("SELECT COUNT(*) FROM GN_NFILE WHERE RMT_NOTA = 3").toInt(), 2);
  EXPECT_EQ(one("SELECT COUNT(*) FROM GN_NOTAS WHERE RMT_NOTA = 3").toInt(), 1);
  remove(platform::mrYes, platform::mrYes);
  ASSERT_EQ(ui.messages.size(), 2u);
  EXPECT_EQ(ui.messages[0].text, "Desea Eliminar el Registro?");
  EXPECT_EQ(ui.messages[1].text,
            "La nota seleccionada contiene archivos asociados que serán eliminados.\r\nDesea continuar?");
  EXPECT_EQ(one("SELECT COUNT(*) FROM GN_NFILE WHERE RMT_NOTA = 3").toInt(), 0);
  EXPECT_EQ(one("SELECT COUNT(*) FROM GN_NOTAS WHERE RMT_NOTA = 3").toInt(), 0);
}

// The leftmost column of img, from `from` on, with a dark (text) pixel.
int firstDarkColumn(const QImage& img, int from, int to) {
  for (int x = from; x < to; ++x)
    for (int y = 0; y < img.height(); ++y)
      if (qGray(img.pixel(x, y)) < 90) return x;
  return -1;
}

// The window draws its page tabs in the notes' colour with the caption 6
// pixels in, and each priority with its icon and the text 22 pixels in, in
// the list and in the closed box.
TEST(NotesDrawing, TabsAndPriorities) {
  TFrmNotas w;
  w.show();
  QTabBar* tabs = w.PageControl1->tabBar();
  const QImage bar = tabs->grab().toImage();
  for (int i = 0; i < tabs->count(); ++i) {
    const QRect r = tabs->tabRect(i);
    EXPECT_EQ(QColor(bar.pixel(r.left() + 3, r.center().y())), QColor(203, 219, 234)) << "tab " << i;
    const QImage inner = bar.copy(r.adjusted(1, 1, -1, -3));  // inside the tab's lines
    EXPECT_GE(firstDarkColumn(inner, 0, inner.width()) + 1, 6) << "tab " << i;
  }

  QComboBox* prio = w.DBCCBPrio;
  prio->setEnabled(true);  // as with an alert: black text
  QImage item(160, 20, QImage::Format_RGB32);
  item.fill(Qt::white);
  {
    QPainter p(&item);
    QStyleOptionViewItem opt;
    opt.rect = item.rect();
    opt.palette = prio->palette();
    prio->view()->itemDelegate()->paint(&p, opt, prio->model()->index(0, 0));
  }
  EXPECT_GT(QColor(item.pixel(9, 10)).red(), 150) << "no icon of Alta";
  const int text = firstDarkColumn(item, 19, item.width());
  EXPECT_GE(text, 22);
  EXPECT_LE(text, 24);

  prio->setCurrentIndex(2);
  const QImage closed = prio->grab().toImage();
  QStyleOptionComboBox opt;
  opt.initFrom(prio);
  const QRect field = prio->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, prio);
  const int shown = firstDarkColumn(closed.copy(field), 19, field.width());
  EXPECT_GE(shown, 22);
  EXPECT_LE(shown, 24);
}

} // namespace
