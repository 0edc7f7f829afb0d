#pragma once
// Base of the end-to-end tests: one App (host process, observation port,
// screenshots) per test, on the run's shared X server.
#include "e2e/E2eDriver.h"

#include <gtest/gtest.h>
#include <memory>

namespace e2e {

class E2eTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Display::get().ok()) << Display::get().error().toStdString();
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    QString name = QString::fromUtf8(info->test_suite_name()) + "." + QString::fromUtf8(info->name());
    name.replace('/', '_');
    app = std::make_unique<App>(name);
  }
  void TearDown() override {
    if (HasFailure() && app) {
      app->screenshot("failure");
      std::fprintf(stderr, "host output:\n%s\n", qUtf8Printable(app->hostOutput()));
    }
    app.reset();
  }
  std::unique_ptr<App> app;
};

// The texts of a window's widgets of one class, in tree order.
inline QStringList textsOf(App& a, const QJsonObject& window, const QString& cls) {
  QStringList out;
  for (const auto& v : a.widgets(window))
    if (v.toObject().value("class").toString() == cls) out << v.toObject().value("text").toString();
  return out;
}

}  // namespace e2e
