/*
 * Carries out remote calls for forms, along with widget helpers and a name-addressed component
 * list. A remote call packs the function name and its arguments into one array, sends it through
 * the connection's server and splits the reply into error text and results, turning exceptions
 * into a status. The form helpers are static and keep no state between calls. The component list
 * holds guarded pointers, so its methods must cope with slots that have become empty.
 */
#include "data/UCliAncestro.h"

#include "data/DataErrors.h"
#include "data/USDCOMConnection.h"
#include "platform/db/RemoteTypes.h"

#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTabBar>
#include <QTabWidget>

TFrmCliAncestro::TFrmCliAncestro(QWidget* parent) : QWidget(parent) {}

TFrmCliAncestro::~TFrmCliAncestro() = default;

namespace {

// Both list types count as arrays because toList() converts either one to a QVariantList.
bool isArray(const QVariant& v) {
  return v.metaType().id() == QMetaType::QVariantList || v.metaType().id() == QMetaType::QStringList;
}

bool isEmptyOrNull(const QVariant& v) { return !v.isValid() || remote::isNullValue(v); }

// 'text' with embedded single quotes doubled.
QString quoted(const QString& text) {
  QString t = text;
  t.replace(QLatin1Char('\''), QLatin1String("''"));
  return QLatin1Char('\'') + t + QLatin1Char('\'');
}

}  // namespace

int TFrmCliAncestro::ExecRemoteFunctionTS(SDCOMConnection* DCOMConn, const QString& FunctionName,
                                          const QVariant& pDataIn, QVariant& pDataOut,
                                          QString& pStError) {
  // The cast selects the overload for the base class; without it this method would call itself
  // without end.
  return ExecRemoteFunctionTS(static_cast<TCustomRemoteServer*>(DCOMConn), FunctionName, pDataIn,
                              pDataOut, pStError);
}

// Both results are reset before pDataIn is read, so pDataIn and pDataOut must not be the same
// variable: the arguments would be lost.
int TFrmCliAncestro::ExecRemoteFunctionTS(TCustomRemoteServer* DCOMConn, const QString& FunctionName,
                                          const QVariant& pDataIn, QVariant& pDataOut,
                                          QString& pStError) {
  pStError.clear();
  pDataOut = QVariant();
  int status = 0;
  try {
    QVariantList request;
    request.append(FunctionName);
    // The arguments are joined to the request one by one, not nested as a single element: function
    // F with [1, 2] sends [F, 1, 2]. A value that is not an array is not sent.
    if (pDataIn.isValid() && isArray(pDataIn))
      request.append(pDataIn.toList());

    // Raised inside the try block, so a missing connection also reaches the caller as status 1
    // with a text.
    if (!DCOMConn)
      data::raiseError(QStringLiteral("No hay una conexión con el servidor de aplicaciones"));
    remote::AppServerPtr server = DCOMConn->appServer();
    // The second element is the slot for the reply, which is read back from args after the call.
    QVariantList args{QVariant(request), QVariant()};
    const QVariant result = server->call(QStringLiteral("Generic"), args);
    bool ok = false;
    status = result.toInt(&ok);
    // An invalid result passes as status 0; only a value that is present but not convertible to an
    // integer is an error.
    if (!ok && result.isValid())
      data::raiseError(QStringLiteral("El estado devuelto por la función remota no es un entero"));

    // From here on pDataOut is an array, even when the reply brings no results. After an earlier
    // failure it stays an invalid QVariant.
    pDataOut = QVariantList();
    const QVariant out = args.value(1);
    if (isArray(out)) {
      const QVariantList reply = out.toList();
      if (!reply.isEmpty()) {
        // The first element is the error text and the rest are results: ["", 7, 8] gives an empty
        // pStError and [7, 8].
        pStError = reply.at(0).toString();
        if (reply.size() > 1)
          pDataOut = QVariantList(reply.begin() + 1, reply.end());
      }
    }
  } catch (const std::exception& e) {
    // A text already taken from the reply is kept, being more specific than the one built here.
    if (pStError.trimmed().isEmpty())
      pStError = QStringLiteral("Error al llamar la función remota ") + quoted(FunctionName) +
                 QStringLiteral("\r\nError: ") + errorText(e);
    status = 1;
  } catch (...) {
    // An error of no known type has no text of its own to add.
    if (pStError.trimmed().isEmpty())
      pStError = QStringLiteral("Error al llamar la función remota ") + quoted(FunctionName) +
                 QStringLiteral("\r\nError: ");
    status = 1;
  }
  return status;
}

int TFrmCliAncestro::ExecRemoteFunction(SDCOMConnection* DCOMConn, const QString& FunctionName,
                                        const QVariant& pDataIn, QVariant& pDataOut,
                                        QString& pStError) {
  pDataOut = QVariant();
  pStError.clear();
  return ExecRemoteFunctionTS(DCOMConn, FunctionName, pDataIn, pDataOut, pStError);
}

int TFrmCliAncestro::ExecRemoteFunction(TCustomRemoteServer* DCOMConn, const QString& FunctionName,
                                        const QVariant& pDataIn, QVariant& pDataOut,
                                        QString& pStError) {
  pDataOut = QVariant();
  pStError.clear();
  return ExecRemoteFunctionTS(DCOMConn, FunctionName, pDataIn, pDataOut, pStError);
}

// The default passes the same empty-or-null test as the element, so a null default comes back as
// an invalid QVariant. With [5, null] and default 9, index 0 gives 5, while indexes 1, 2 and -1
// give 9.
QVariant TFrmCliAncestro::ValOfVarArray(const QVariant& Value, int ValIndex,
                                        const QVariant& DefaultValue) {
  if (isArray(Value) && ValIndex >= 0) {
    const QVariantList list = Value.toList();
    if (ValIndex < list.size() && !isEmptyOrNull(list.at(ValIndex)))
      return list.at(ValIndex);
  }
  if (!isEmptyOrNull(DefaultValue))
    return DefaultValue;
  return QVariant();
}

namespace {

// The palette role that is a widget's "colour": the text area of editors and
// lists, the background of everything else.
QPalette::ColorRole colourRole(const QWidget* w) {
  if (qobject_cast<const QLineEdit*>(w) || qobject_cast<const QAbstractSpinBox*>(w) ||
      qobject_cast<const QComboBox*>(w) || qobject_cast<const QAbstractScrollArea*>(w))
    return QPalette::Base;
  return QPalette::Window;
}

}  // namespace

void TFrmCliAncestro::PropagateEnable(QWidget* control, bool Value, const QColor& aClDisabled,
                                      const QColor& aClEnabled) {
  if (!control)
    return;
  // Direct children only, since the recursion goes down the deeper levels; a full search would
  // visit nested widgets repeatedly.
  const QList<QWidget*> children =
      control->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
  for (QWidget* child : children)
    PropagateEnable(child, Value, aClDisabled, aClEnabled);
  // Each widget gets its own enabled flag. After a disabling call, enabling just the outer widget
  // would leave the inner ones disabled, so the tree has to be enabled through this method too.
  control->setEnabled(Value);
  const QColor& colour = Value ? aClEnabled : aClDisabled;
  if (colour.isValid()) {
    QPalette pal = control->palette();
    const QPalette::ColorRole role = colourRole(control);
    // The same colour in every group, so a disabled control shows it too.
    pal.setColor(QPalette::Active, role, colour);
    pal.setColor(QPalette::Inactive, role, colour);
    pal.setColor(QPalette::Disabled, role, colour);
    control->setPalette(pal);
  }
}

void TFrmCliAncestro::PropagateEnable(const QList<QWidget*>& controls, bool Value,
                                      const QColor& aClDisabled, const QColor& aClEnabled) {
  for (QWidget* control : controls)
    PropagateEnable(control, Value, aClDisabled, aClEnabled);
}

void TFrmCliAncestro::SetPageControlTab(QTabWidget* aPageControl, int aPageIndex, bool hideAll,
                                        bool showActive) {
  if (!aPageControl)
    return;
  // Qt draws without flicker on its own; there is no window style to set.
  // Tabs are hidden on the tab bar only, so a page whose tab is hidden can
  // still be the one shown.
  QTabBar* bar = aPageControl->tabBar();
  // Hiding comes before the page is chosen, because hiding the current tab can move the selection
  // and would undo that choice.
  if (hideAll) {
    for (int i = 0; i < bar->count(); ++i)
      if (bar->isTabVisible(i))
        bar->setTabVisible(i, false);
  }
  if (aPageIndex >= 0 && aPageIndex < aPageControl->count())
    aPageControl->setCurrentIndex(aPageIndex);
  // Read back rather than taken from aPageIndex, which may be out of range; it is -1 when there
  // are no pages.
  const int active = aPageControl->currentIndex();
  if (active >= 0) {
    bar->setTabVisible(active, showActive);
    // Hiding the current tab makes the bar move to another visible one;
    // the active page stays the active page.
    aPageControl->setCurrentIndex(active);
  }
}

void TFrmCliAncestro::CenterControl(QWidget* aControl, QWidget* aParent, bool doVertical) {
  if (!aControl || !aParent)
    return;
  // Each width is halved separately in integers: a parent of 301 and a control of 100 give 150 -
  // 50 = 100. A control wider than its parent gets a negative position. The result is a position
  // inside aParent only if that is the control's actual parent.
  const int left = aParent->width() / 2 - aControl->width() / 2;
  const int top = doVertical ? aParent->height() / 2 - aControl->height() / 2 : aControl->y();
  aControl->move(left, top);
}

void TFrmCliAncestro::ShowLinkedLibraries() {}

// Deleting one item may delete others that it owns; their guarded pointers then read as null and
// are skipped, so nothing is deleted twice.
TVListComponents::~TVListComponents() {
  for (auto it = m_items.rbegin(); it != m_items.rend(); ++it) {
    if (QObject* item = it->data()) {
      // Emptied first, so the slot no longer gives out the item while its destructor runs.
      it->clear();
      delete item;
    }
  }
  m_items.clear();
}

// A null item still takes a slot, and Count() includes empty slots.
int TVListComponents::Append(QObject* item) {
  m_items.emplace_back(item);
  return Count() - 1;
}

QObject* TVListComponents::Items(int index) const {
  if (index < 0 || index >= Count())
    return nullptr;
  return m_items[static_cast<size_t>(index)].data();
}

// The slot stays, so the indexes of later items do not shift. The caller becomes responsible for
// deleting the item and must fetch it with Items() beforehand.
void TVListComponents::Extract(int index) {
  if (index >= 0 && index < Count())
    m_items[static_cast<size_t>(index)].clear();
}

// Empty slots are passed over, and " btnok " finds "BtnOk". With duplicate names the lowest index
// wins.
QObject* TVListComponents::ItemByName(const QString& aName) const {
  const QString wanted = aName.trimmed().toUpper();
  for (const auto& item : m_items)
    if (item && item->objectName().trimmed().toUpper() == wanted)
      return item.data();
  return nullptr;
}

// An unknown name gives false, the same answer as an item of another class.
bool TVListComponents::ItemIs(const QString& aName, const QMetaObject& aClass) const {
  const QObject* item = ItemByName(aName);
  return item && item->metaObject()->inherits(&aClass);
}

bool TVListComponents::ItemIs(int index, const QMetaObject& aClass) const {
  const QObject* item = Items(index);
  return item && item->metaObject()->inherits(&aClass);
}
