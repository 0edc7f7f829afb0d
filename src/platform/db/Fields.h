#pragma once
// Field objects of a dataset: one per column (data fields) or per computed
// value (calculated and lookup fields). A field reads and writes the value of
// its dataset's active record (the current record, the record being edited,
// or the record being calculated inside OnCalcFields) and converts it to and
// from text with the process-wide FormatSettings.
//
// Naming: members documented for the classic dataset classes keep their
// names in Delphi case: getters are the property name (FieldName(),
// AsString(), Required()...), setters are "set" + the property name
// (setFieldName(), setAsString(), setRequired()...). Events are public
// std::function members (OnValidate, OnChange) so callers can keep a handler
// and install their own.
//
// Ownership: a field belongs to the dataset given to setDataSet() (or to
// TDataSet::addField), which deletes it. Persistent fields are created by
// code before Open; a dataset without fields creates them from the packet.
#include "platform/db/DbErrors.h"
#include "platform/db/RemoteTypes.h"
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QVariant>
#include <functional>
#include <limits>
#include <memory>

class TDataSet;
class TField;

enum TFieldKind { fkData, fkCalculated, fkLookup, fkInternalCalc };
enum TAlignment { taLeftJustify, taRightJustify, taCenter };

using TFieldNotifyEvent = std::function<void(TField* sender)>;

class TField {
 public:
  explicit TField(remote::FieldType type);
  virtual ~TField();
  TField(const TField&) = delete;
  TField& operator=(const TField&) = delete;

  // "TStringField", "TIntegerField", "TBlobField", ...
  virtual QString className() const = 0;
  remote::FieldType DataType() const { return m_dataType; }

  // ---- identity and layout
  TDataSet* DataSet() const { return m_dataSet; }
  // Makes the dataset own the field (appended to its field list); nullptr detaches.
  void setDataSet(TDataSet* ds);
  QString FieldName() const { return m_fieldName; }
  void setFieldName(const QString& name) { m_fieldName = name; }
  // Index in the dataset's field list (-1 when detached).
  int Index() const;
  // Column of the record buffer holding a data field's value (-1: none yet).
  int FieldNo() const { return m_column + 1; }
  TFieldKind FieldKind() const { return m_kind; }
  void setFieldKind(TFieldKind k) { m_kind = k; }
  bool Calculated() const { return m_kind == fkCalculated || m_kind == fkInternalCalc; }
  bool Lookup() const { return m_kind == fkLookup; }
  bool IsDataField() const { return m_kind == fkData; }

  QString DisplayLabel() const { return m_displayLabel.isEmpty() ? m_fieldName : m_displayLabel; }
  void setDisplayLabel(const QString& s) { m_displayLabel = s; }
  bool HasDisplayLabel() const { return !m_displayLabel.isEmpty(); }
  // The label when there is one, otherwise the field name.
  QString DisplayName() const { return DisplayLabel(); }
  int DisplayWidth() const;
  void setDisplayWidth(int w) { m_displayWidth = w; }
  bool Visible() const { return m_visible; }
  void setVisible(bool v) { m_visible = v; }
  qintptr Tag() const { return m_tag; }
  void setTag(qintptr t) { m_tag = t; }
  bool ReadOnly() const { return m_readOnly; }
  void setReadOnly(bool r) { m_readOnly = r; }
  bool Required() const { return m_required; }
  void setRequired(bool r) { m_required = r; }
  int Size() const { return m_size; }
  void setSize(int s) { m_size = s; }
  TAlignment Alignment() const { return m_alignment; }
  void setAlignment(TAlignment a) { m_alignment = a; }
  QString EditMask() const { return m_editMask; }
  void setEditMask(const QString& m) { m_editMask = m; }
  // Part of the update table's key (from the packet's field definitions).
  bool InKey() const { return m_inKey; }
  void setInKey(bool k) { m_inKey = k; }
  // Numeric and date fields: the format for DisplayText / for Text.
  QString DisplayFormat() const { return m_displayFormat; }
  void setDisplayFormat(const QString& f) { m_displayFormat = f; }
  QString EditFormat() const { return m_editFormat; }
  void setEditFormat(const QString& f) { m_editFormat = f; }
  // Float/BCD fields: show as money when no DisplayFormat is set.
  bool Currency() const { return m_currency; }
  void setCurrency(bool c) { m_currency = c; }

  // Lookup fields: value of LookupResultField in LookupDataSet at the record
  // whose LookupKeyFields equal this dataset's KeyFields.
  TDataSet* LookupDataSet() const { return m_lookupDataSet; }
  void setLookupDataSet(TDataSet* ds) { m_lookupDataSet = ds; }
  QString KeyFields() const { return m_keyFields; }
  void setKeyFields(const QString& s) { m_keyFields = s; }
  QString LookupKeyFields() const { return m_lookupKeyFields; }
  void setLookupKeyFields(const QString& s) { m_lookupKeyFields = s; }
  QString LookupResultField() const { return m_lookupResultField; }
  void setLookupResultField(const QString& s) { m_lookupResultField = s; }

  // ---- value of the active record
  QVariant Value() const;         // QVariant() when null
  void setValue(const QVariant& v);
  // Value stored in the record before the current edit (the current value
  // when not editing).
  QVariant OldValue() const;
  bool IsNull() const;
  void Clear() { setValue(QVariant()); }
  bool CanModify() const;

  QString AsString() const;
  void setAsString(const QString& s);
  qint64 AsLargeInt() const;
  void setAsLargeInt(qint64 v);
  int AsInteger() const;
  void setAsInteger(int v);
  double AsFloat() const;
  void setAsFloat(double v);
  double AsCurrency() const { return AsFloat(); }
  void setAsCurrency(double v) { setAsFloat(v); }
  bool AsBoolean() const;
  void setAsBoolean(bool v);
  QDateTime AsDateTime() const;
  void setAsDateTime(const QDateTime& v);
  QVariant AsVariant() const { return Value(); }
  void setAsVariant(const QVariant& v) { setValue(v); }
  QByteArray AsBytes() const;
  void setAsBytes(const QByteArray& v);

  // Text: the value as typed in an edit (EditFormat); DisplayText: as shown
  // (DisplayFormat, currency, "(MEMO)"...). setText parses like setAsString.
  QString Text() const { return textOf(Value(), false); }
  void setText(const QString& s) { setAsString(s); }
  QString DisplayText() const { return textOf(Value(), true); }

  // Text of an arbitrary value of this field's type, as Text()/DisplayText()
  // would give it (grids use it with TDataSet::valueAt).
  virtual QString textOf(const QVariant& value, bool displayText) const;
  // Converts a value to this field's stored representation; throws
  // EConvertError when it cannot (a QString is parsed with FormatSettings).
  virtual QVariant convert(const QVariant& value) const;
  // Validates the text a user typed for this field's type (no store).
  bool IsValidText(const QString& s) const;

  // Raises EDatabaseError "El campo '<DisplayName>' debe tener un valor"
  // when the field is required and null.
  void CheckRequired() const;
  // Asks the data links of the dataset to focus this field's control.
  void FocusControl();

  // ---- events: OnValidate runs before a new value is stored (Value()
  // reads the new value; raising keeps the old one); OnChange after.
  TFieldNotifyEvent OnValidate;
  TFieldNotifyEvent OnChange;

 protected:
  virtual QString asStringOf(const QVariant& v) const;

 private:
  friend class TDataSet;
  remote::FieldType m_dataType;
  TDataSet* m_dataSet = nullptr;
  QString m_fieldName;
  QString m_displayLabel;
  QString m_displayFormat;
  QString m_editFormat;
  QString m_editMask;
  QString m_keyFields, m_lookupKeyFields, m_lookupResultField;
  TDataSet* m_lookupDataSet = nullptr;
  TFieldKind m_kind = fkData;
  TAlignment m_alignment = taLeftJustify;
  qintptr m_tag = 0;
  int m_size = 0;
  int m_displayWidth = 0;
  int m_column = -1;   // data fields: record column; calculated: calc slot
  bool m_visible = true;
  bool m_readOnly = false;
  bool m_required = false;
  bool m_currency = false;
  bool m_inKey = false;
  // OnValidate in progress: Value() reads this.
  const QVariant* m_validating = nullptr;
};

// ---- the field classes -------------------------------------------------

class TStringField : public TField {
 public:
  TStringField() : TField(remote::FieldType::String) { setSize(20); }
  QString className() const override { return QStringLiteral("TStringField"); }
  // CHAR(n): fixed width column.
  bool FixedChar() const { return m_fixedChar; }
  void setFixedChar(bool f) { m_fixedChar = f; }
  QVariant convert(const QVariant& value) const override;
 protected:
  explicit TStringField(remote::FieldType t) : TField(t) { setSize(20); }
 private:
  bool m_fixedChar = false;
};

class TWideStringField : public TStringField {
 public:
  TWideStringField() : TStringField(remote::FieldType::WideString) {}
  QString className() const override { return QStringLiteral("TWideStringField"); }
};

// Integer family: TSmallintField, TIntegerField, TWordField, TLargeintField.
class TNumericField : public TField {
 public:
  // Numbers are right-aligned unless told otherwise, in grids and edits.
  explicit TNumericField(remote::FieldType type) : TField(type) { setAlignment(taRightJustify); }
  QString textOf(const QVariant& value, bool displayText) const override;
};

class TIntegerField : public TNumericField {
 public:
  TIntegerField() : TNumericField(remote::FieldType::Integer) {}
  QString className() const override { return QStringLiteral("TIntegerField"); }
  QVariant convert(const QVariant& value) const override;
  qint64 MinValue() const { return m_min; }
  qint64 MaxValue() const { return m_max; }
 protected:
  TIntegerField(remote::FieldType t, qint64 min, qint64 max)
      : TNumericField(t), m_min(min), m_max(max) {}
 private:
  qint64 m_min = -2147483648LL;
  qint64 m_max = 2147483647LL;
};

class TSmallintField : public TIntegerField {
 public:
  TSmallintField() : TIntegerField(remote::FieldType::SmallInt, -32768, 32767) {}
  QString className() const override { return QStringLiteral("TSmallintField"); }
};

class TWordField : public TIntegerField {
 public:
  TWordField() : TIntegerField(remote::FieldType::Word, 0, 65535) {}
  QString className() const override { return QStringLiteral("TWordField"); }
};

class TLargeintField : public TIntegerField {
 public:
  TLargeintField()
      : TIntegerField(remote::FieldType::LargeInt, std::numeric_limits<qint64>::min(),
                      std::numeric_limits<qint64>::max()) {}
  QString className() const override { return QStringLiteral("TLargeintField"); }
};

class TFloatField : public TNumericField {
 public:
  TFloatField() : TNumericField(remote::FieldType::Float) {}
  QString className() const override { return QStringLiteral("TFloatField"); }
  QVariant convert(const QVariant& value) const override;
  int Precision() const { return m_precision; }
  void setPrecision(int p) { m_precision = p; }
 protected:
  explicit TFloatField(remote::FieldType t) : TNumericField(t) {}
 private:
  int m_precision = 15;
};

class TCurrencyField : public TFloatField {
 public:
  TCurrencyField() : TFloatField(remote::FieldType::Currency) { setCurrency(true); }
  QString className() const override { return QStringLiteral("TCurrencyField"); }
};

class TBCDField : public TFloatField {
 public:
  TBCDField() : TFloatField(remote::FieldType::BCD) {}
  QString className() const override { return QStringLiteral("TBCDField"); }
};

class TBooleanField : public TField {
 public:
  TBooleanField() : TField(remote::FieldType::Boolean) {}
  QString className() const override { return QStringLiteral("TBooleanField"); }
  // "True;False" by default: the texts for true and false.
  QString DisplayValues() const { return m_displayValues; }
  void setDisplayValues(const QString& v) { m_displayValues = v; }
  QString textOf(const QVariant& value, bool displayText) const override;
  QVariant convert(const QVariant& value) const override;
 private:
  QString m_displayValues = QStringLiteral("True;False");
};

// Date family: values are QDate (TDateField), QTime (TTimeField) or
// QDateTime (TDateTimeField); AsDateTime works for all three.
class TDateTimeField : public TField {
 public:
  TDateTimeField() : TField(remote::FieldType::DateTime) {}
  QString className() const override { return QStringLiteral("TDateTimeField"); }
  QString textOf(const QVariant& value, bool displayText) const override;
  QVariant convert(const QVariant& value) const override;
 protected:
  explicit TDateTimeField(remote::FieldType t) : TField(t) {}
};

class TDateField : public TDateTimeField {
 public:
  TDateField() : TDateTimeField(remote::FieldType::Date) {}
  QString className() const override { return QStringLiteral("TDateField"); }
};

class TTimeField : public TDateTimeField {
 public:
  TTimeField() : TDateTimeField(remote::FieldType::Time) {}
  QString className() const override { return QStringLiteral("TTimeField"); }
};

// Blob family: TBlobField holds QByteArray, TMemoField holds QString.
class TBlobField : public TField {
 public:
  TBlobField() : TField(remote::FieldType::Blob) {}
  QString className() const override { return QStringLiteral("TBlobField"); }
  // DisplayText "(BLOB)" / "(blob)" when null; Text the contents.
  QString textOf(const QVariant& value, bool displayText) const override;
  QVariant convert(const QVariant& value) const override;
  qint64 BlobSize() const;
  void LoadFromFile(const QString& fileName);
  void SaveToFile(const QString& fileName) const;
 protected:
  explicit TBlobField(remote::FieldType t) : TField(t) {}
};

class TMemoField : public TBlobField {
 public:
  TMemoField() : TBlobField(remote::FieldType::Memo) {}
  QString className() const override { return QStringLiteral("TMemoField"); }
  QVariant convert(const QVariant& value) const override;
};

// A new field of the class that stands for type (size for strings).
std::unique_ptr<TField> CreateField(remote::FieldType type, int size = 0);
// The field type name used in messages ("String", "Integer", ...).
QString FieldTypeName(remote::FieldType type);
