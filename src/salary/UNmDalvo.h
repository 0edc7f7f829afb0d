#pragma once
// TFrmNmDalvo: the decent-salary maintenance screen. The master form with
// the grid columns and the two detail groups of NM_DALVO (employee and
// contract; settlement values and dates), the date button on the settlement
// date and the settlement-type radio group.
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
  // The value-list lookup and the printed listing arrive with their own
  // pieces; until then the buttons are placed and do nothing.
  void VPField1Click();
  void spbPreviewClick();

  QGroupBox* GroupBox1 = nullptr;
  QGroupBox* GroupBox2 = nullptr;
  QToolButton* VPField1 = nullptr;
  TVrFecha* VrFecha1 = nullptr;
  TDBRadioGroup* DBRgTipNomi = nullptr;

 private:
  void buildDetail();
  void buildColumns();
};

// The form of the current load (nullptr when none).
extern TFrmNmDalvo* FrmNmDalvo;
