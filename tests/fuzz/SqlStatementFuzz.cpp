// The statement reader on any text. What the checks look at must be what
// runs: the text handed to the database, read again, is accepted, has the
// same kind, table and words (DELETE gains its FROM) and as many parameters
// as were found, and reading it again changes nothing.
#include "appserver/SqlStatement.h"
#include "platform/db/RemoteTypes.h"
#include "FuzzInput.h"

using appserver::SqlStatement;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
  SqlStatement st;
  try {
    st = SqlStatement::parse(text);
  } catch (const remote::RemoteError&) {
    return 0;  // refused: nothing runs
  }
  const QString story = QStringLiteral("input: %1\nruns:  %2").arg(text, st.positionalSql);
  SqlStatement runs;
  try {
    runs = SqlStatement::parse(st.positionalSql);
  } catch (const remote::RemoteError& e) {
    fuzz::broken("the text that runs is itself a statement", story + QStringLiteral("\nrefused: ") + e.message());
  }
  QStringList checked = st.words;
  if (st.kind == SqlStatement::Delete && (checked.size() < 2 || checked[1] != QLatin1String("FROM")))
    checked.insert(1, QStringLiteral("FROM"));
  fuzz::require(runs.kind == st.kind, "the text that runs has the same kind", story);
  fuzz::require(runs.targetTable == st.targetTable, "the text that runs has the same table", story);
  fuzz::require(runs.words == checked, "the words checked are the words that run",
                story + QStringLiteral("\nchecked: %1\nrun:     %2").arg(checked.join(' '), runs.words.join(' ')));
  fuzz::require(runs.paramNames.size() == st.paramNames.size(), "every parameter found is in the text that runs", story);
  fuzz::require(runs.positionalSql == st.positionalSql, "reading the text that runs again changes nothing", story);
  return 0;
}
