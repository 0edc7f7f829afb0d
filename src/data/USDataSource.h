#pragma once
// SDataSource: a data source that also carries a reference to the data
// navigator shown for it (stored only; nothing here uses it).
#include "platform/db/TDataSource.h"

#include <QPointer>
#include <QWidget>

class SDataSource : public TDataSource {
  Q_OBJECT
 public:
  explicit SDataSource(QObject* owner = nullptr) : TDataSource(owner) {}
  QString className() const override { return QStringLiteral("SDataSource"); }

  // The navigator; reads nullptr once that widget is gone.
  QWidget* SNavigator() const { return m_navigator.data(); }
  void setSNavigator(QWidget* navigator) { m_navigator = navigator; }

 private:
  QPointer<QWidget> m_navigator;
};
