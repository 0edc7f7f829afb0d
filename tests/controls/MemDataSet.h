#pragma once
// An in-memory dataset for control tests: persistent fields added by the
// test, records loaded directly.
#include "platform/db/TDataSet.h"

class MemDataSet : public TDataSet {
 public:
  using TDataSet::TDataSet;
  void load(QVector<remote::FieldDef> defs, QVector<remote::Row> rows) {
    setRecords(std::move(defs), std::move(rows));
  }
};

inline remote::FieldDef def(const QString& name, remote::FieldType t, int size = 0) {
  remote::FieldDef d;
  d.name = name;
  d.type = t;
  d.size = size;
  return d;
}
