#pragma once
// TDlgDependInfo: the libraries the module runs with, where they were
// loaded from, their versions and dates.
#include <QDialog>
#include <QStringList>
#include <vector>

class QTableWidget;

struct TDependInfo {
  QString FileName, Ruta, Version, Fecha;
};

class TDlgDependInfo : public QDialog {
  Q_OBJECT
 public:
  explicit TDlgDependInfo(QWidget* owner = nullptr);

  // The libraries listed, in order.
  static QStringList Librerias();
  // Loads the library by name; the empty record when it cannot be loaded.
  static TDependInfo getLibraryInfo(const QString& FileName);
  void MostrarInfoDependencias();
  // The grid's rows (LIB_NOMB, LIB_FILE, LIB_VERS, LIB_FECH).
  const std::vector<TDependInfo>& Filas() const { return cdsMain; }

  QTableWidget* DBGrid1 = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  std::vector<TDependInfo> cdsMain;
};
