// The production message boxes on the offscreen display: a line break of a
// message ("\r", "\r\n" or "\n") is a line break on screen, in the boxes of
// the Ui service and in the suite's error window.
#include "platform/LibraryLoader.h"
#include "platform/ui/Ui.h"
#include "satellites/VMiError/VMiError.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>
#include <gtest/gtest.h>
#include <functional>

using namespace platform;

namespace {

struct Shown {
  QString text;
  int height = 0;
};

// Runs show (which opens a modal box) and reads the box's label while it is up.
Shown readBox(const std::function<void()>& show) {
  Shown seen;
  QTimer::singleShot(0, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) return;
    if (auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
      seen.text = label->text();
      seen.height = label->heightForWidth(400);
    }
    box->done(QMessageBox::Ok);
  });
  show();
  return seen;
}

int oneLineHeight() {
  QLabel one(QStringLiteral("uno"));
  one.setWordWrap(true);
  return one.heightForWidth(400);
}

const char* const kBreaks[] = {"\r", "\r\n", "\n"};

}  // namespace

TEST(MessageBox, LineBreaksOfTheTextShowAsLines) {
  QtUi qt;
  for (const char* br : kBreaks) {
    const QString text = QStringLiteral("uno") + QLatin1String(br) + QStringLiteral("dos");
    const Shown seen = readBox([&] { qt.messageBox(text, QStringLiteral("Caja"), MsgIcon::Error, MsgButtons::OK); });
    EXPECT_EQ(seen.text, "uno\ndos") << "break " << QByteArray(br).toHex().constData();
    EXPECT_GT(seen.height, oneLineHeight() * 3 / 2) << "shown on one line";
  }
}

TEST(MessageBox, TheErrorWindowBreaksItsLinesToo) {
  LibraryLoader lib("VMiError.dll");
  ASSERT_TRUE(lib.load());
  auto show = lib.function<decltype(&PGnMostrarError)>("PGnMostrarError");
  ASSERT_TRUE(show);
  for (const char* br : kBreaks) {
    const QString message = QStringLiteral("uno") + QLatin1String(br) + QStringLiteral("dos");
    const std::u16string wide = message.toStdU16String();
    VMiErrorInfo info{sizeof(VMiErrorInfo), u"EDatabaseError", wide.c_str(), nullptr, nullptr};
    const Shown seen = readBox([&] { show(nullptr, u"Salario Digno", VMIERROR_KIND_DATABASE, &info, 0); });
    EXPECT_EQ(seen.text, "uno\ndos") << "break " << QByteArray(br).toHex().constData();
    EXPECT_GT(seen.height, oneLineHeight() * 3 / 2) << "shown on one line";
  }
}
