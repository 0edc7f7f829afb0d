#pragma once
// The corporate page of every dynamic report (company logo, name and tax
// number, title, page, date and time above; program, user and branding
// below), its report variables and options, and the automatic layout that
// puts the chosen fields in columns on a copy of it.
#include <QStringList>

namespace reportengine {
class Report;
}

namespace dynreports {

// Replaces the content of r with the page template.
void BuildInitialTemplate(reportengine::Report& r);
// The options every report of the generator carries (script language,
// preview, zoom, printer) and its designer settings.
void ApplyReportOptions(reportengine::Report& r);
// The report variables of a dynamic report, by category.
void DeclareReportVariables(reportengine::Report& r);
// One column per chosen field (texts: captions, fields: field names) on r,
// which holds a copy of the template. Raises the design messages for no
// field or more than 13.
void QuickDesign(reportengine::Report& r, const QStringList& texts, const QStringList& fields);

}  // namespace dynreports
