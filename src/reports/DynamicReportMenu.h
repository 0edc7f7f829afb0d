#pragma once
// The stored dynamic reports of a program (table GN_DREPO): the statements
// that read them, the captions of their numbered menu items and the way a
// caption is turned back into its report number, and the number rules for
// a new report.
#include <QList>
#include <QString>

namespace dynreports {

// Every read of the program's reports (parameter FORDREP = program code).
QString ReportsStatement();
// The same statement on one line, as the edit dialog sets it.
QString ReportsStatementOneLine();
// The submenu builder's read (parameter P_FOR_DREP).
QString MenuStatement();
// The highest report number of the program (parameter FORDREP), as MAXIMO.
QString MaximumStatement();

// RUT_DREP of every stored report: the template lives in REP_PLAN.
QString TemplatePathConstant();

// "&" + number + " " + name.
QString MenuCaption(int number, const QString& name);

// The number suggested in the new report's name: the row count + 1,
// skipping numbers in use.
int SuggestedNumber(const QList<int>& numbersInUse);

}  // namespace dynreports

// The report number of a numbered menu caption ("&12 Nombre" gives 12).
// EConvertError when the caption carries no number before its first blank.
int NumeroDeMenu(const QString& caption);
