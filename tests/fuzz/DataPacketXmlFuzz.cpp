// The XML data-packet loader on any text: a text that is no packet raises
// the dataset error and nothing else; a packet that loads writes out in a
// stable form (loading what was written and writing it again gives the
// same text). The format writes an empty text or blob as an empty
// attribute, which reads as null: empties count as nulls here.
#include "platform/db/DataPacketXml.h"
#include "platform/db/DbErrors.h"
#include "FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray xml(reinterpret_cast<const char*>(data), qsizetype(size));
  remote::DataPacket p;
  try {
    p = DataPacketXml::read(xml);
  } catch (const EDatabaseError&) {
    return 0;
  }
  for (remote::Row& r : p.rows)
    for (QVariant& v : r)
      if ((v.typeId() == QMetaType::QString && v.toString().isEmpty()) ||
          (v.typeId() == QMetaType::QByteArray && v.toByteArray().isEmpty()))
        v = QVariant();
  const QByteArray once = DataPacketXml::write(p.fields, p.rows);
  remote::DataPacket again;
  try {
    again = DataPacketXml::read(once);
  } catch (const EDatabaseError& e) {
    fuzz::broken("a written packet loads again", QString::fromUtf8(once) + QStringLiteral("\n") + e.message());
  }
  const QByteArray twice = DataPacketXml::write(again.fields, again.rows);
  fuzz::require(once == twice, "a loaded packet writes out in a stable form",
                QString::fromUtf8(once) + QStringLiteral("\n----\n") + QString::fromUtf8(twice));
  return 0;
}
