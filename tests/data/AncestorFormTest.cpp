// Widget helpers of the ancestor form, the variant-array reader and the
// named component list.
#include "data/UCliAncestro.h"
#include "platform/db/RemoteTypes.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <gtest/gtest.h>

// Drives ValOfVarArray through a table. Each row passes a value, an index and a default, and the
// loop makes the same three checks on every result, so a new case needs only a new row.
TEST(ValOfVarArray, ReadsElementsSafely) {
  // Valid indices run from 0 to 3. Index 1 holds an invalid QVariant and index 2 the remote null
  // marker. The two are different values, but both must count as no value.
  const QVariant array = QVariantList{1, QVariant(), remote::nullValue(), QStringLiteral("x")};
  struct Case {
    const char* what;
    QVariant value;
    int index;
    QVariant def;
    QVariant expected;
  } cases[] = {
      {"element present", array, 0, 9, 1},
      {"last element", array, 3, QVariant(), QStringLiteral("x")},
      {"beyond upper bound gives default", array, 4, 9, 9},
      {"negative index gives default", array, -1, 9, 9},
      {"empty element gives default", array, 1, 9, 9},
      {"null element gives default", array, 2, 9, 9},
      {"null element without default is empty", array, 2, QVariant(), QVariant()},
      {"null default is not used", array, 7, remote::nullValue(), QVariant()},
      {"not an array gives default", QVariant(5), 0, 9, 9},
      {"empty value gives default", QVariant(), 0, QStringLiteral("d"), QStringLiteral("d")},
  };
  for (const Case& c : cases) {
    const QVariant got = TFrmCliAncestro::ValOfVarArray(c.value, c.index, c.def);
    EXPECT_EQ(got.isValid(), c.expected.isValid()) << c.what;
    // The null marker must never come out, not even when the caller passes it as the default:
    // index 7 with a nullValue() default yields an invalid QVariant.
    EXPECT_FALSE(remote::isNullValue(got)) << c.what;
    EXPECT_EQ(got, c.expected) << c.what;
  }
}

// Only the end state is checked here, not the order in which the widgets are visited.
TEST(PropagateEnable, ChildrenFirstThenControlAndColour) {
  QWidget panel;
  auto* inner = new QWidget(&panel);
  // The edit is a grandchild of the panel, so it is reached only if the helper descends through
  // inner.
  auto* edit = new QLineEdit(inner);
  auto* button = new QPushButton(&panel);
  const QColor off(Qt::lightGray), on(Qt::white);

  TFrmCliAncestro::PropagateEnable(&panel, false, off, on);
  EXPECT_FALSE(panel.isEnabled());
  EXPECT_FALSE(inner->isEnabled());
  EXPECT_FALSE(edit->isEnabled());
  EXPECT_FALSE(button->isEnabled());
  // The colour goes to a different palette role by widget kind: Base for the line edit, Window for
  // the plain panel. It is read from the Disabled group because the widgets have just been
  // disabled.
  EXPECT_EQ(edit->palette().color(QPalette::Disabled, QPalette::Base), off);
  EXPECT_EQ(panel.palette().color(QPalette::Disabled, QPalette::Window), off);

  TFrmCliAncestro::PropagateEnable(&panel, true, off, on);
  EXPECT_TRUE(edit->isEnabled());
  EXPECT_TRUE(edit->isEnabledTo(&panel));
  EXPECT_EQ(edit->palette().color(QPalette::Active, QPalette::Base), on);

  // The no-colour value leaves the background alone.
  QLineEdit plain;
  // Taken before the call so that the comparison at the end does not depend on the style's default
  // colour.
  const QColor before = plain.palette().color(QPalette::Active, QPalette::Base);
  QCheckBox other;
  // This overload takes an explicit list. An invalid QColor is the no-colour value, and the two
  // widgets have no parent in common.
  TFrmCliAncestro::PropagateEnable(QList<QWidget*>{&plain, &other}, false, QColor(), QColor());
  EXPECT_FALSE(plain.isEnabled());
  EXPECT_FALSE(other.isEnabled());
  EXPECT_EQ(plain.palette().color(QPalette::Active, QPalette::Base), before);
}

// The arguments after the widget are the page index, whether to hide all tabs first, and whether
// the chosen page's own tab is shown. The steps build on each other, so each starts from the state
// the previous one left.
TEST(SetPageControlTab, ShowsOnePageWithOrWithoutItsTab) {
  QTabWidget pages;
  for (int i = 0; i < 3; ++i)
    pages.addTab(new QLabel(QString::number(i)), QStringLiteral("Página %1").arg(i));
  pages.resize(300, 200);
  // A widget reports isVisible() only when its ancestors are shown, so the page checks below need
  // this call.
  pages.show();

  // Wizard style: every tab hidden, page 1 shown alone.
  TFrmCliAncestro::SetPageControlTab(&pages, 1, true, false);
  EXPECT_EQ(pages.currentIndex(), 1);
  EXPECT_TRUE(pages.widget(1)->isVisible());
  for (int i = 0; i < 3; ++i)
    EXPECT_FALSE(pages.isTabVisible(i)) << i;

  // Index out of range: the active page stays, its tab shown.
  TFrmCliAncestro::SetPageControlTab(&pages, 7, true, true);
  EXPECT_EQ(pages.currentIndex(), 1);
  EXPECT_TRUE(pages.isTabVisible(1));
  EXPECT_FALSE(pages.isTabVisible(0));

  // Without hide-all the other tabs keep their visibility; hiding the
  // active tab keeps the active page.
  pages.setTabVisible(0, true);
  // Tab 0 was made visible first for two reasons: it shows that other tabs are left alone, and it
  // gives Qt another tab to move to when the active one is hidden. Page 1 must stay current all
  // the same.
  TFrmCliAncestro::SetPageControlTab(&pages, 1, false, false);
  EXPECT_EQ(pages.currentIndex(), 1);
  EXPECT_TRUE(pages.widget(1)->isVisible());
  EXPECT_TRUE(pages.isTabVisible(0));
  EXPECT_FALSE(pages.isTabVisible(1));
}

TEST(CenterControl, HalvesRoundTowardZero) {
  QWidget parent;
  parent.resize(301, 151);
  QWidget child(&parent);
  child.setGeometry(5, 7, 100, 51);
  TFrmCliAncestro::CenterControl(&child, &parent, false);
  // Parent and child sizes are halved separately: 301 / 2 = 150 and 100 / 2 = 50, so the left edge
  // is 100. The last argument was false, so the top stays at 7.
  EXPECT_EQ(child.x(), 150 - 50);
  EXPECT_EQ(child.y(), 7);
  TFrmCliAncestro::CenterControl(&child, &parent, true);
  // With vertical centring on, 151 / 2 = 75 less 51 / 2 = 25 gives a top of 50.
  EXPECT_EQ(child.y(), 75 - 25);
  // A control wider than its parent goes to a negative left.
  child.resize(401, 10);
  TFrmCliAncestro::CenterControl(&child, &parent, false);
  // 401 / 2 = 200, so the left edge is -50 and is not clamped to zero.
  EXPECT_EQ(child.x(), 150 - 200);
}

TEST(TVListComponents, FindsByTrimmedUpperCaseNameAndClass) {
  // Declared outside the block so that they outlive the list and can show that its objects were
  // deleted with it.
  QPointer<QObject> first, second;
  {
    TVListComponents list;
    EXPECT_EQ(list.Add(), 0);
    list.Items(0)->setObjectName(QStringLiteral(" MnuParametros "));
    EXPECT_EQ(list.Add<QTimer>(), 1);
    list.Items(1)->setObjectName(QStringLiteral("mnuigNquenf"));
    auto* gone = new QObject;
    gone->setObjectName(QStringLiteral("Borrado"));
    EXPECT_EQ(list.Append(gone), 2);
    delete gone;  // deleted elsewhere: an empty slot

    // Blanks and case are ignored on both sides: the stored name has blanks around it here, and
    // the sought name has them in the next check.
    EXPECT_EQ(list.ItemByName(QStringLiteral("mnuparametros")), list.Items(0));
    EXPECT_EQ(list.ItemByName(QStringLiteral("  MNUIGNQUENF")), list.Items(1));
    EXPECT_EQ(list.ItemByName(QStringLiteral("Borrado")), nullptr);
    EXPECT_EQ(list.ItemByName(QStringLiteral("Otro")), nullptr);
    // The class test accepts base classes, so a QTimer also passes as a QObject, but a plain
    // QObject does not pass as a QTimer.
    EXPECT_TRUE(list.ItemIs<QObject>(QStringLiteral("mnuigNquenf")));
    EXPECT_TRUE(list.ItemIs<QTimer>(QStringLiteral("mnuigNquenf")));
    EXPECT_FALSE(list.ItemIs<QTimer>(QStringLiteral("MnuParametros")));
    EXPECT_TRUE(list.ItemIs(1, QTimer::staticMetaObject));
    // The emptied slot 2 and index 9, past the end, both answer false instead of failing.
    EXPECT_FALSE(list.ItemIs(2, QObject::staticMetaObject));
    EXPECT_FALSE(list.ItemIs(9, QObject::staticMetaObject));
    first = list.Items(0);
    second = list.Items(1);
  }
  // The list deletes what it still holds.
  EXPECT_TRUE(first.isNull());
  EXPECT_TRUE(second.isNull());
}
