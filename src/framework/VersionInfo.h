#pragma once
// Version data of a program file. Shared libraries carry their version in
// their file name (libname.so.1.2.3); the module's own libraries, built with
// this program and found in its folder, carry the program's build version.
#include <QString>

struct TEXEVersionData {
  QString CompanyName, FileDescription, FileVersion, InternalName, LegalCopyright, LegalTrademarks,
      OriginalFileName, ProductName, ProductVersion, Comments, PrivateBuild, SpecialBuild, DateModified;
};

// Raises Exception when the file does not exist or holds no version.
TEXEVersionData LeerDatosVersion(const QString& path);

// The build version of this program.
QString versionDelPrograma();
