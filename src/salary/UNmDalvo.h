#pragma once
// TFrmNmDalvo: the decent-salary maintenance screen. The master form with
// the grid columns and the two detail groups of NM_DALVO (employee and
// contract; settlement values and dates), the date button on the settlement
// date and the settlement-type radio group.
#include "controls/VPField.h"
#include "framework/Ugnnorma.h"

class QGroupBox;
class QToolButton;
class TVrFecha;

class TFrmNmDalvo : public TfrmFormaMaestro {
  Q_OBJECT
 public:
  // Creating the form runs its start-up (FormCreate).
  explicit TFrmNmDalvo(QWidget* parent = nullptr);
  ~TFrmNmDalvo() override;

  void FormCreate() override;
  QString CodiUsuar() const;
  // The value-list lookup: the active contracts of the current company.
  void VPField1AssignSQL();
  void VPField1Click();
  // The printed listing arrives with its own piece; until then it does nothing.
  void spbPreviewClick();

  QGroupBox* GroupBox1 = nullptr;
  QGroupBox* GroupBox2 = nullptr;
  TVPField* VPField1 = nullptr;
  TVNotas* NotasEmpleado = nullptr;  // notes of the current employee code
  TVrFecha* VrFecha1 = nullptr;
  TDBRadioGroup* DBRgTipNomi = nullptr;

 private:
  void buildDetail();
  void buildColumns();
};

// The form of the current load (nullptr when none).
extern TFrmNmDalvo* FrmNmDalvo;
