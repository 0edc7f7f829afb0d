#pragma once
// TFrmCliAncestro: the ancestor of every master form. It offers the generic
// remote-function call over the server connection, a safe reader of
// variant-array elements and small widget helpers (enable a control tree,
// show one page of a tab widget, centre a control in its parent).
// TVListComponents: a list of components addressed by name.
#include <QColor>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QWidget>
#include <vector>

class QTabWidget;
class SDCOMConnection;
class TCustomRemoteServer;

class TFrmCliAncestro : public QWidget {
  Q_OBJECT
 public:
  explicit TFrmCliAncestro(QWidget* parent = nullptr);
  ~TFrmCliAncestro() override;

  // Calls the server function functionName through the server's "Generic"
  // dispatcher. pDataIn: an array (QVariantList) of arguments, or empty.
  // pDataOut: the function's results (an array), pStError: its error text.
  // Returns the function's status (0 = success); never raises: transport and
  // server errors give status 1 with the reason in pStError.
  static int ExecRemoteFunctionTS(SDCOMConnection* DCOMConn, const QString& FunctionName,
                                  const QVariant& pDataIn, QVariant& pDataOut, QString& pStError);
  static int ExecRemoteFunctionTS(TCustomRemoteServer* DCOMConn, const QString& FunctionName,
                                  const QVariant& pDataIn, QVariant& pDataOut, QString& pStError);
  // The same, after clearing both out-values.
  static int ExecRemoteFunction(SDCOMConnection* DCOMConn, const QString& FunctionName,
                                const QVariant& pDataIn, QVariant& pDataOut, QString& pStError);
  static int ExecRemoteFunction(TCustomRemoteServer* DCOMConn, const QString& FunctionName,
                                const QVariant& pDataIn, QVariant& pDataOut, QString& pStError);

  // Element ValIndex of the array Value when it exists and is neither empty
  // (invalid QVariant) nor null (remote::nullValue()); else DefaultValue
  // when that is neither empty nor null; else an empty QVariant.
  static QVariant ValOfVarArray(const QVariant& Value, int ValIndex,
                                const QVariant& DefaultValue = QVariant());

  // Enables or disables control and every widget inside it (children first),
  // then paints its background aClEnabled or aClDisabled; an invalid QColor
  // is the "no colour" value and leaves the background alone.
  static void PropagateEnable(QWidget* control, bool Value, const QColor& aClDisabled,
                              const QColor& aClEnabled);
  static void PropagateEnable(const QList<QWidget*>& controls, bool Value,
                              const QColor& aClDisabled, const QColor& aClEnabled);

  // Optionally hides every tab, activates page aPageIndex when it exists and
  // sets the active page's tab visible or not; the pages themselves stay
  // usable (a tab widget without visible tabs shows its active page alone).
  static void SetPageControlTab(QTabWidget* aPageControl, int aPageIndex, bool hideAll,
                                bool showActive);

  // Centres aControl horizontally (and vertically when doVertical) in aParent.
  static void CenterControl(QWidget* aControl, QWidget* aParent, bool doVertical);

  // Opens the linked-libraries dialog modally; the framework overrides this
  // once that dialog exists.
  virtual void ShowLinkedLibraries();
};

// A list of components (QObjects) found by their names. The list owns what it
// holds: destroying it deletes every item still alive, last first.
class TVListComponents {
 public:
  TVListComponents() = default;
  ~TVListComponents();
  TVListComponents(const TVListComponents&) = delete;
  TVListComponents& operator=(const TVListComponents&) = delete;

  // Creates a new component of class T without owner, appends it and
  // returns its index.
  template <class T = QObject>
  int Add() {
    return Append(new T());
  }
  // Appends an existing component (the list takes it over); returns its index.
  int Append(QObject* item);

  int Count() const { return static_cast<int>(m_items.size()); }
  // The item at index (nullptr for an empty slot or an index out of range).
  QObject* Items(int index) const;
  // Empties slot index without deleting the item.
  void Extract(int index);

  // The first item whose objectName, trimmed and upper-cased, equals aName
  // trimmed and upper-cased; nullptr when none.
  QObject* ItemByName(const QString& aName) const;

  // True when the item (by name or index) exists and is a T or a descendant.
  template <class T>
  bool ItemIs(const QString& aName) const {
    return qobject_cast<T*>(ItemByName(aName)) != nullptr;
  }
  template <class T>
  bool ItemIs(int index) const {
    return qobject_cast<T*>(Items(index)) != nullptr;
  }
  // The same with the class given at run time (T::staticMetaObject).
  bool ItemIs(const QString& aName, const QMetaObject& aClass) const;
  bool ItemIs(int index, const QMetaObject& aClass) const;

 private:
  // Guarded pointers: an item deleted elsewhere becomes an empty slot.
  std::vector<QPointer<QObject>> m_items;
};
