#pragma once
// Statement parameters: named values with a type, addressed by name
// (case-insensitive) or by position, as a client dataset sends them with its
// statement. ParseSQL creates one parameter per ":NAME" placeholder.
#include "platform/db/DbErrors.h"
#include "platform/db/RemoteTypes.h"
#include <QDateTime>
#include <QString>
#include <QVariant>
#include <QVector>
#include <memory>

enum TParamType { ptUnknown, ptInput, ptOutput, ptInputOutput, ptResult };

class TParam {
 public:
  TParam() = default;
  explicit TParam(const QString& name, remote::FieldType type = remote::FieldType::String)
      : m_name(name), m_dataType(type) {}

  QString Name() const { return m_name; }
  void setName(const QString& n) { m_name = n; }
  remote::FieldType DataType() const { return m_dataType; }
  void setDataType(remote::FieldType t) { m_dataType = t; }
  TParamType ParamType() const { return m_paramType; }
  void setParamType(TParamType t) { m_paramType = t; }

  QVariant Value() const { return m_value; }
  // Keeps the type; QVariant() is null.
  void setValue(const QVariant& v) { m_value = v; }
  bool IsNull() const { return m_value.isNull(); }
  void Clear() { m_value = QVariant(); }

  // The typed setters also set DataType, as the classic ones do.
  QString AsString() const;
  void setAsString(const QString& v);
  int AsInteger() const;
  void setAsInteger(int v);
  void setAsSmallInt(int v);
  qint64 AsLargeInt() const;
  void setAsLargeInt(qint64 v);
  double AsFloat() const;
  void setAsFloat(double v);
  void setAsCurrency(double v);
  bool AsBoolean() const;
  void setAsBoolean(bool v);
  QDateTime AsDateTime() const;
  void setAsDateTime(const QDateTime& v);
  void setAsDate(const QDate& v);
  QByteArray AsBlob() const;
  void setAsBlob(const QByteArray& v);
  void setAsMemo(const QString& v);

  remote::Param toRemote() const;

 private:
  QString m_name;
  remote::FieldType m_dataType = remote::FieldType::String;
  TParamType m_paramType = ptInput;
  QVariant m_value;
};

class TParams {
 public:
  TParams() = default;
  TParams(const TParams& o);
  TParams& operator=(const TParams& o);

  int Count() const { return int(m_items.size()); }
  TParam* Items(int i) const;                 // throws EDatabaseError when out of range
  TParam& operator[](int i) const { return *Items(i); }
  TParam* FindParam(const QString& name) const; // nullptr when absent
  // EDatabaseError "Parámetro '<name>' no encontrado" when absent.
  TParam* ParamByName(const QString& name) const;
  TParam* CreateParam(remote::FieldType type, const QString& name,
                      TParamType pt = ptInput);
  // Appends (or returns the existing parameter of that name).
  TParam* Add(const QString& name, remote::FieldType type = remote::FieldType::String);
  void Clear() { m_items.clear(); }
  bool IsEmpty() const { return m_items.empty(); }
  // Copies values of same-named parameters from source (kept when absent).
  void AssignValues(const TParams& source);

  // Replaces the list with one parameter per distinct ":NAME" of sql, in
  // order of appearance; text in quotes, "::" casts and names that start
  // with a digit are skipped. Values of parameters that existed are kept
  // when keepValues. Returns the names found.
  QStringList ParseSQL(const QString& sql, bool keepValues = true);

  remote::Params toRemote() const;
  void fromRemote(const remote::Params& p);

 private:
  QVector<std::shared_ptr<TParam>> m_items;
};

// The ":NAME" placeholders of a statement, in order, each name once.
QStringList ParamNamesOfSQL(const QString& sql);
