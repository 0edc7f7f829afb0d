#pragma once
// The selection a mail carries: the rows of the caller's statement, read
// through the server, written as a CSV file (";" between values, a header
// of field names, UTF-8) that a spreadsheet opens.
#include <QString>

class TCustomRemoteServer;
class TDataSet;

namespace SelectionFile {

// Writes every row of dataSet to path; returns the rows written. Raises a
// Spanish message when the file cannot be written.
int write(TDataSet& dataSet, const QString& path);

// Runs sql on the server's generic provider and writes its rows to path.
int writeQuery(TCustomRemoteServer* connection, const QString& sql, const QString& path);

}  // namespace SelectionFile
