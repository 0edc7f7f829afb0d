#pragma once
// The text and XML exports of a master form's records: tab-separated lines
// of the data fields (the audit fields only for auditors), or the dataset in
// the client dataset's XML data-packet format.
#include "platform/db/TDataSet.h"

#include <QString>
#include <QStringList>

namespace exports {

// What the text export takes from the session.
struct TextOptions {
  QString userType;         // "A": an auditor, who also gets the audit fields
  bool upperCaseSql = false;
};

// True for ACT_USUA, ACT_HORA and ACT_ESTA, in any letter case.
bool isAuditField(const QString& fieldName);

// The fields a line holds: neither calculated nor lookup, and no audit
// field unless the user is an auditor.
QVector<TField*> textFields(const TDataSet& ds, const TextOptions& options);

// Writes one line per record from the first (CR LF after each, no header),
// values in field order with a tab between them. The current record and
// the controls are put back. When an error stops the loop, the lines built
// so far are written and the error is raised again.
void writeText(TDataSet& ds, const QString& fileName, const TextOptions& options);

// Saves the dataset as an XML data packet (records and change log of a
// client dataset; any other dataset: its data fields and records).
void writeXml(TDataSet& ds, const QString& fileName);

// fileName, with "." + extension when it has no suffix.
QString withExtension(const QString& fileName, const QString& extension);

}  // namespace exports
