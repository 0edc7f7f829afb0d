// The field chooser: which fields it offers, the four moves and the double
// clicks, and OK and Cancel through the real dialog.
#include "export/UGnExcex.h"

#include "controls/MemDataSet.h"
#include "controls/VrLsCod.h"
#include "export/scExcelExport.h"
#include "reports/UGnEspera.h"
#include "platform/db/Fields.h"
#include "platform/ui/Ui.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTimer>
#include <QPushButton>
#include <QToolButton>
#include "common/QStringPrinter.h"
#include <gtest/gtest.h>

using remote::FieldType;

namespace {

class FieldChooser : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* n : {"COD_EMPL", "VAL_DIGN", "OCULTO", "FOTO", "ACT_USUA", "ACT_HORA", "ACT_ESTA"})
      names << QLatin1String(n);
    ds.addField<TFloatField>("COD_EMPL")->setDisplayLabel(QString::fromUtf8("Identificación"));
    ds.addField<TFloatField>("VAL_DIGN");
    ds.addField<TStringField>("OCULTO", 5)->setVisible(false);
    ds.addField<TBlobField>("FOTO");
    ds.addField<TStringField>("ACT_USUA", 8);
    ds.addField<TDateTimeField>("ACT_HORA");
    ds.addField<TStringField>("ACT_ESTA", 1);
    ds.addField<TStringField>("DtfNmbNiv1", 90, fkCalculated);
    ds.setObjectName("CdsNmDalvo");
    ds.load({def("COD_EMPL", FieldType::Float), def("VAL_DIGN", FieldType::Float), def("OCULTO", FieldType::String, 5),
             def("FOTO", FieldType::Blob), def("ACT_USUA", FieldType::String, 8),
             def("ACT_HORA", FieldType::DateTime), def("ACT_ESTA", FieldType::String, 1)},
            {remote::Row{7.0, 1.5, "x", QByteArray(), "ADMIN", QDateTime::currentDateTime(), "A"}});
    ds.Open();
  }
  platform::ScriptedUi ui;
  platform::UiScope scope{ui};
  MemDataSet ds;
  QStringList names;
};

TEST_F(FieldChooser, OffersVisibleNonBinaryFieldsAndAuditFieldsOnlyToOtherUserTypes) {
  const struct { const char* type; bool dataOnly; const char* codes; } cases[] = {
      {"C", false, "COD_EMPL,VAL_DIGN,DtfNmbNiv1"},
      {"D", false, "COD_EMPL,VAL_DIGN,DtfNmbNiv1"},
      {"A", false, "COD_EMPL,VAL_DIGN,ACT_USUA,ACT_HORA,ACT_ESTA,DtfNmbNiv1"},
      {"A", true, "COD_EMPL,VAL_DIGN,ACT_USUA,ACT_HORA,ACT_ESTA"}};
  for (const auto& c : cases) {
    TFrmExcelex f;
    f.LlenarDisponibles(&ds, QLatin1String(c.type), c.dataOnly);
    EXPECT_EQ(f.LstCdgDatos->Codigos().join(','), QLatin1String(c.codes)) << c.type;
    EXPECT_EQ(f.LstCdgDatos->Items().value(0), QString::fromUtf8("Identificación"));
    EXPECT_EQ(f.LstCdgDatos->count(), f.LstCdgDatos->Codigos().size());
  }
}

TEST_F(FieldChooser, MovesAppendWithTheirCodes) {
  TFrmExcelex f;
  f.LlenarDisponibles(&ds, "A", false);
  f.LstCdgDatos->item(1)->setSelected(true);
  f.LstCdgDatos->item(3)->setSelected(true);
  f.SpdBttnAsociaUno->click();
  EXPECT_EQ(f.CamposSeleccionados(), (QStringList{"VAL_DIGN", "ACT_HORA"}));
  EXPECT_EQ(f.LstCdgDatos->Codigos(), (QStringList{"COD_EMPL", "ACT_USUA", "ACT_ESTA", "DtfNmbNiv1"}));
  f.LstCdgSeleccion->item(0)->setSelected(true);
  emit f.LstCdgSeleccion->itemDoubleClicked(f.LstCdgSeleccion->item(0));
  EXPECT_EQ(f.CamposSeleccionados(), QStringList{"ACT_HORA"});
  EXPECT_EQ(f.LstCdgDatos->Codigos().last(), QStringLiteral("VAL_DIGN"));  // back at the end
  f.LstCdgDatos->item(0)->setSelected(true);
  emit f.LstCdgDatos->itemDoubleClicked(f.LstCdgDatos->item(0));
  EXPECT_EQ(f.CamposSeleccionados(), (QStringList{"ACT_HORA", "COD_EMPL"}));
  f.SpdBttnAsociaTodo->click();
  EXPECT_EQ(f.LstCdgDatos->count(), 0);
  EXPECT_EQ(f.CamposSeleccionados().size(), 6);
  EXPECT_EQ(f.LstCdgSeleccion->Items().value(1), QString::fromUtf8("Identificación"));
  f.SpdBttnDisponerTodo->click();
  EXPECT_TRUE(f.CamposSeleccionados().isEmpty());
  EXPECT_EQ(f.LstCdgDatos->Codigos().size(), 6);
}

TEST_F(FieldChooser, OkExportsTheChosenFieldsAndCancelNothing) {
  qputenv("VELMOR_SPREADSHEET", "velmor-test-spreadsheet");
  {
    TFrmExcelex f;
    ui.queueModal([](QDialog& d) {
      auto& c = static_cast<TFrmExcelex&>(d);
      c.BitBtn2->click();
      return d.result();
    });
    f.PStGn_CamposExp(&ds, "C");
    EXPECT_TRUE(ui.started.empty());
  }
  TFrmExcelex f;
  ui.queueModal([](QDialog& d) {
    auto& c = static_cast<TFrmExcelex&>(d);
    EXPECT_EQ(c.windowTitle(), QStringLiteral("VelmoR ZOZ - Exportar Excel"));
    c.LstCdgDatos->item(1)->setSelected(true);
    c.SpdBttnAsociaUno->click();
    c.BitBtn1->click();
    return d.result();
  });
  f.PStGn_CamposExp(&ds, "C");
  EXPECT_EQ(f.scExcelExport1->Campos(), QStringList{"VAL_DIGN"});
  EXPECT_EQ(f.scExcelExport1->Dataset(), &ds);
  ASSERT_EQ(ui.started.size(), 1u);
  EXPECT_TRUE(QFile::exists(f.scExcelExport1->ArchivoGenerado()));
  QFile::remove(f.scExcelExport1->ArchivoGenerado());
  qunsetenv("VELMOR_SPREADSHEET");
}

TEST_F(FieldChooser, BothExportsRunUnderTheWaitWindowWithTheirMessage) {
  qputenv("VELMOR_SPREADSHEET", "velmor-test-spreadsheet");
  QTemporaryDir dir;
  ui.queueFile(dir.filePath("salarios"));
  using Export = void (TFrmExcelex::*)(TDataSet*, const QString&);
  const struct { Export run; const char* message; } exports[] = {
      {&TFrmExcelex::PStGn_CamposExp, "Exportando a Excel, espere por favor."},
      {&TFrmExcelex::AccessExport, "Exportando MS Access, espere por favor."}};
  for (const auto& e : exports) {
    TFrmExcelex f;
    QStringList shown;
    ui.queueModal([&shown](QDialog& d) {
      auto& c = static_cast<TFrmExcelex&>(d);
      c.SpdBttnAsociaTodo->click();
      // The first events the export lets run find the wait window up.
      QTimer::singleShot(0, [&shown] {
        for (QWidget* w : QApplication::topLevelWidgets())
          if (auto* wait = qobject_cast<TFrmEspera*>(w); wait && wait->isVisible()) shown << wait->Label1->text();
      });
      c.BitBtn1->click();
      return d.result();
    });
    (f.*e.run)(&ds, "A");
    EXPECT_EQ(shown, QStringList{QString::fromUtf8(e.message)});
    for (QWidget* w : QApplication::topLevelWidgets()) EXPECT_FALSE(qobject_cast<TFrmEspera*>(w));  // freed after
    QFile::remove(f.scExcelExport1->ArchivoGenerado());
  }
  qunsetenv("VELMOR_SPREADSHEET");
}

}  // namespace
