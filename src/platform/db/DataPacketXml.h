#pragma once
// Reader and writer of the XML data-packet format: DATAPACKET Version="2.0"
// with METADATA/FIELDS (attrname, fieldtype, WIDTH, SUBTYPE, required),
// PARAMS (CHANGE_LOG when there are pending changes) and ROWDATA/ROW, where
// changed rows carry RowState. Other tools that know the format read it.
#include "platform/db/RemoteTypes.h"
#include <QByteArray>
#include <QString>
#include <QVector>

class TClientDataSet;
class TDataSet;

class DataPacketXml {
 public:
  // The dataset's records and change log.
  static QByteArray write(const TClientDataSet& ds);
  // Any open dataset: its data fields and visible records, no change log.
  static QByteArray write(TDataSet& ds);
  // A plain packet (no change log).
  static QByteArray write(const QVector<remote::FieldDef>& fields,
                          const QVector<remote::Row>& rows);
  // Replaces the dataset's field defs, records and change log; opens it.
  // EDatabaseError "Formato de paquete de datos no válido" (with detail)
  // when the text is not a data packet.
  static void read(const QByteArray& xml, TClientDataSet& ds);
  // A plain packet (the change log applied: rows as they stand now).
  static remote::DataPacket read(const QByteArray& xml);
};
