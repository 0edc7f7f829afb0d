#include "controls/VrFecha.h"

#include "controls/Glyphs.h"
#include "controls/UDateInfo.h"
#include "platform/db/FormatSettings.h"
#include "platform/ui/DBControlErrors.h"

TVrFecha::TVrFecha(QWidget* parent) : QToolButton(parent) {
  Glyphs::assign(this, QStringLiteral("Fecha"), 2);
  setAutoRaise(true);
  setFixedSize(28, 28);
  // The press is handled here first; connections made by the owner run after.
  // A date the field rejects stops the press: OnClick does not run then.
  connect(this, &QToolButton::clicked, this, [this] {
    if (DBGuard([this] { ElegirFecha(); }) && OnClick) DBGuard([this] { OnClick(); });
  });
}

TVrFecha::~TVrFecha() { FDataLink.setDataSource(nullptr); }

void TVrFecha::setDataSource(TDataSource* ds) {
  if (TDataSource* old = FDataLink.DataSource()) disconnect(old, &QObject::destroyed, this, nullptr);
  FDataLink.setDataSource(ds);
  // A data source that goes away unlinks the button.
  if (ds)
    connect(ds, &QObject::destroyed, this, [this] { FDataLink.setDataSource(nullptr); });
}

void TVrFecha::Click() { click(); }

void TVrFecha::ElegirFecha() {
  if (FormatSettings.ShortDateFormat.trimmed().isEmpty())
    FormatSettings.ShortDateFormat = QStringLiteral("dd/MM/yyyy");

  TField* field = FDataLink.DataSource() ? FDataLink.Field() : nullptr;
  QString texto = field ? field->DisplayText() : FFecha;
  if (texto.isEmpty() || texto == QLatin1String("Unknown")) texto = DateToStr(QDate::currentDate());

  {
    TVelmorDate calendario(parentWidget());
    calendario.GetDate(texto);
  }
  FFecha = texto;

  TDataSource* ds = FDataLink.DataSource();
  if (!ds || !field || FFecha == QLatin1String("Unknown")) return;
  TDataSet* dataSet = ds->DataSet();
  if (ds->AutoEdit()) {
    ds->Edit();
    field->setText(FFecha);
  } else if (dataSet && dataSet->State() == dsInsert) {
    field->setText(FFecha);
  }
}
