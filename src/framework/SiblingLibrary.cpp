#include "framework/SiblingLibrary.h"

#include "platform/LibraryLoader.h"
#include "platform/db/DbErrors.h"

SiblingLibrary::SiblingLibrary(QString fileName, QString failureMessage)
    : m_fileName(std::move(fileName)), m_failureMessage(std::move(failureMessage)) {}

SiblingLibrary::~SiblingLibrary() = default;

void* SiblingLibrary::exportNamed(const char* name) {
  if (!m_loader) m_loader = std::make_unique<platform::LibraryLoader>(m_fileName);
  if (!m_loader->load()) {
    // A loader keeps its first outcome; a fresh one tries the file again.
    m_loader.reset();
    throw Exception(m_failureMessage);
  }
  return m_loader->resolve(name);
}

bool SiblingLibrary::isLoaded() const { return m_loader && m_loader->isLoaded(); }
