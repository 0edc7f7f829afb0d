#include "platform/Registry.h"
#include "platform/TempHome.h"

#include <QFileInfo>
#include <gtest/gtest.h>

using platform::Registry;

TEST(Registry, KeysAndValuesIgnoreCaseAndPersist) {
  TempHome t;
  Registry reg;
  EXPECT_FALSE(reg.keyExists("CoSymUndoAsq"));
  EXPECT_EQ(reg.readString("CoSymUndoAsq", "CusVerK", "none"), "none");

  reg.writeString("CoSymUndoAsq", "CusVerK", "marca");
  EXPECT_TRUE(QFileInfo::exists(t.root() + "/registry.ini"));
  EXPECT_TRUE(reg.keyExists("\\cosymundoasq"));
  EXPECT_TRUE(reg.valueExists("COSYMUNDOASQ", "cusverk"));
  // A separate Registry object sees the value, so the data is not private to reg.
  EXPECT_EQ(Registry().readString("cosymundoasq", "CUSVERK"), "marca");
  reg.writeString("COSYMUNDOASQ", "cusverk", "");  // same value, other spelling
  // The second write replaced the value but kept the name's first spelling, and no second entry
  // appeared.
  EXPECT_EQ(reg.valueNames("CoSymUndoAsq"), QStringList({"CusVerK"}));
  // A stored empty string counts as a value, so the default "x" is not used.
  EXPECT_EQ(reg.readString("CoSymUndoAsq", "CusVerK", "x"), "");

  // An empty key exists once created, with its parents.
  reg.createKey("\\Software\\Microsoft\\Office\\16.0\\Excel");
  // The HKEY_CURRENT_USER prefix and a bare leading backslash lead to the same key.
  EXPECT_TRUE(reg.keyExists("HKEY_CURRENT_USER\\software\\microsoft\\office\\16.0\\excel"));
  EXPECT_TRUE(reg.keyExists("\\Software\\Microsoft\\Office"));
  EXPECT_FALSE(reg.keyExists("\\Software\\Microsoft\\Office\\15.0\\Excel"));
  EXPECT_TRUE(reg.valueNames("\\Software\\Microsoft\\Office\\16.0\\Excel").isEmpty());
  EXPECT_EQ(reg.keyNames("\\Software\\Microsoft\\Office"), QStringList({"16.0"}));

  reg.writeInteger("Prueba", "N", 42);
  EXPECT_EQ(reg.readInteger("prueba", "n", -1), 42);
  EXPECT_TRUE(reg.deleteValue("Prueba", "N"));
  EXPECT_FALSE(reg.valueExists("Prueba", "N"));
  // Deleting a key takes its whole subtree along.
  EXPECT_TRUE(reg.deleteKey("software"));
  EXPECT_FALSE(reg.keyExists("\\Software\\Microsoft\\Office\\16.0\\Excel"));
}
