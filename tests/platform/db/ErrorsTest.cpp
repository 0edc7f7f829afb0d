// One family of errors: the server's and the datasets' errors share a root
// and one text function.
#include "platform/db/DbErrors.h"
#include "platform/db/RemoteTypes.h"

#include <gtest/gtest.h>
#include <stdexcept>

TEST(Errors, EveryErrorGivesItsUserText) {
  const QString text = QStringLiteral("El usuario no tiene permiso: «Salario Digno»");
  EXPECT_EQ(errorText(remote::RemoteError(text)), text);
  EXPECT_EQ(errorText(EDatabaseError(text)), text);
  EXPECT_EQ(errorText(std::runtime_error(text.toStdString())), text);
  // A server refusal is one of the system's errors, caught as such.
  try {
    throw remote::RemoteError(text);
  } catch (const Exception& e) {
    EXPECT_EQ(e.message(), text);
    EXPECT_STREQ(e.what(), text.toStdString().c_str());
  }
}
