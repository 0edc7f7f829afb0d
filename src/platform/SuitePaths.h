#pragma once
// Where the suite's Windows-style paths live on this machine. The suite root
// is $VELMOR_HOME (default ~/.velmor): "c:\Velmor\Consultas\x.qry" is
// <root>/Consultas/x.qry. USERPROFILE is $HOME and its Desktop $HOME/Desktop.
// Windows paths ignore letter case, so every spelling of one suite path maps
// to one file: existing components are matched without regard to case, and
// missing ones are created with the canonical spelling.
#include <QString>

namespace platform {

class SuitePaths {
 public:
  static QString root();     // suite root, no trailing '/'
  static QString home();     // the user's home ($HOME)
  static QString desktop();  // home()/Desktop

  // Local path of a suite path. Accepts Windows paths ("C:\VELMOR\Version\
  // Textos.ini", "d:\x"), paths built on USERPROFILE with backslashes, and
  // native paths (returned with '\' turned into '/'). Paths under the root
  // or under the home are case-matched against what exists. Another drive
  // maps to <root>/drive_<letter>/. A trailing separator is kept.
  static QString toLocal(const QString& path);

  // Environment as the suite reads it: USERPROFILE → home(), COMPUTERNAME →
  // host name, USERNAME → user name, TEMP/TMP → temp folder; else getenv.
  static QString env(const QString& name);

  // The operating system's name of the current user.
  static QString userName();
};

}  // namespace platform
