#pragma once
// Outside programs the tools menu starts: the calculator is the setting
// VELMOR_CALCULATOR (a program with its arguments), else the first desktop
// calculator found on PATH.
#include <QString>
#include <QStringList>

namespace ToolPrograms {

// The calculator's command line (program first); empty when none is set or found.
QStringList calculator();

// Starts the calculator through the Ui; raises a Spanish message when there
// is none or it does not start.
void startCalculator();

}  // namespace ToolPrograms
