/*
 * Exercises an in-memory client dataset and the objects that read from it: prefix index, fields,
 * data sources and links. Most tests load the generated people() packet with setData(), then move,
 * edit, search or filter and check the record number, the state and the event log. The fixture
 * gives every test a fresh dataset and log. Handlers must be assigned before the action they
 * observe, and the expected numbers follow from the way people() builds its rows. The index tests
 * take Locate() as the reference result.
 */
#include "platform/db/FormatSettings.h"
#include "platform/db/PrefixIndex.h"
#include "platform/db/TClientDataSet.h"
#include "platform/db/TDataSource.h"

#include <gtest/gtest.h>

using remote::FieldType;

namespace {

// Builds n predictable rows: codes count up from 100, four names repeat in turn, COD_EMPR
// alternates between 1 and 2, and dates advance one day from 1 January 2020. Row i = 1 is 101,
// beatriz, 2, 2 January. With n = 0 just the fields remain.
remote::DataPacket people(int n = 4) {
  remote::DataPacket p;
  // The fourth value marks a field as required, which is why Post refuses a new record that has no
  // NOM_EMPL.
  p.fields = {{"COD_EMPL", FieldType::Float, 0, true, false, true},
              {"NOM_EMPL", FieldType::String, 30, true},
              {"COD_EMPR", FieldType::SmallInt},
              {"FEC_INGR", FieldType::Date}};
  const char* names[] = {"Ana", "beatriz", "Carlos", "Bernardo"};
  for (int i = 0; i < n; ++i)
    p.rows.append({double(100 + i), QString(names[i % 4]), i % 2 + 1, QDate(2020, 1, 1).addDays(i)});
  return p;
}

struct DataSetTest : ::testing::Test {
  TClientDataSet ds;
  QStringList log;
  void SetUp() override {
    ResetFormatSettings();
    // The dataset's name opens several of the error messages compared below.
    ds.setName("QryPrueba");
  }
  // Replaces whatever handler the event had. The lambda keeps the name pointer, not a copy, so
  // callers must pass a string literal.
  void record(TDataSetNotifyEvent& ev, const char* name) {
    ev = [this, name](TDataSet*) { log << name; };
  }
  // Call this after setData(), so that the events of opening stay out of the log, and before
  // assigning a special handler, which it would overwrite.
  void recordAll() {
    record(ds.BeforeInsert, "BeforeInsert");
    record(ds.AfterInsert, "AfterInsert");
    record(ds.BeforeEdit, "BeforeEdit");
    record(ds.AfterEdit, "AfterEdit");
    record(ds.BeforePost, "BeforePost");
    record(ds.AfterPost, "AfterPost");
    record(ds.BeforeCancel, "BeforeCancel");
    record(ds.AfterCancel, "AfterCancel");
    record(ds.BeforeDelete, "BeforeDelete");
    record(ds.AfterDelete, "AfterDelete");
    record(ds.BeforeScroll, "BeforeScroll");
    record(ds.AfterScroll, "AfterScroll");
    record(ds.OnNewRecord, "OnNewRecord");
  }
};

TEST_F(DataSetTest, Navigation) {
  int afterScroll = 0;
  ds.AfterScroll = [&](TDataSet*) { ++afterScroll; };
  ds.setData(people());
  EXPECT_EQ(afterScroll, 1);  // opening on a record
  EXPECT_EQ(ds.RecordCount(), 4);
  EXPECT_TRUE(ds.Bof());
  EXPECT_FALSE(ds.Eof());
  EXPECT_EQ(ds.RecNo(), 1);
  QStringList seen;
  // Next() on the last record sets Eof without leaving the record, so RecNo is still 4 after the
  // loop and Prior() goes to 3.
  for (ds.First(); !ds.Eof(); ds.Next()) seen << ds.FieldByName("NOM_EMPL")->AsString();
  EXPECT_EQ(seen, QStringList({"Ana", "beatriz", "Carlos", "Bernardo"}));
  EXPECT_EQ(ds.RecNo(), 4);
  ds.Prior();
  EXPECT_EQ(ds.RecNo(), 3);
  // MoveBy() returns the distance really moved: from record 3 of 4 just one step is possible, and
  // running into the end sets Eof.
  EXPECT_EQ(ds.MoveBy(10), 1);
  EXPECT_TRUE(ds.Eof());
  ds.setRecNo(2);
  EXPECT_EQ(ds.FieldByName("COD_EMPL")->AsInteger(), 101);
  ds.First();
  // Prior() on the first record stays there and sets Bof.
  ds.Prior();
  EXPECT_TRUE(ds.Bof());
  EXPECT_EQ(ds.RecNo(), 1);

  ds.Close();
  EXPECT_EQ(ds.RecordCount(), 0);
  EXPECT_EQ(ds.FieldCount(), 0);  // packet fields go with the records
  EXPECT_THROW(ds.First(), EDatabaseError);
  // Fields without rows give an open but empty dataset: Bof and Eof are both true and the record
  // number is 0.
  ds.setData(remote::DataPacket{people().fields, {}, {}});
  EXPECT_TRUE(ds.IsEmpty());
  EXPECT_TRUE(ds.Eof() && ds.Bof());
  EXPECT_EQ(ds.RecNo(), 0);
}

TEST_F(DataSetTest, EditingEventOrder) {
  ds.setData(people());
  recordAll();
  // Takes the place of the recorder, so it must log its own name to keep the sequence complete.
  ds.OnNewRecord = [&](TDataSet* d) {
    log << "OnNewRecord";
    d->FieldByName("COD_EMPR")->setAsInteger(7);
  };
  ds.Append();
  EXPECT_EQ(ds.State(), dsInsert);
  EXPECT_FALSE(ds.Modified());  // defaults do not count as typing
  EXPECT_EQ(ds.FieldByName("COD_EMPR")->AsInteger(), 7);
  ds.FieldByName("COD_EMPL")->setAsFloat(200);
  ds.FieldByName("NOM_EMPL")->setAsString("Diana");
  ds.Post();
  // OnNewRecord runs before AfterInsert, so defaults are already in place when AfterInsert
  // handlers see the record. Setting field values adds nothing to this log.
  EXPECT_EQ(log, QStringList({"BeforeInsert", "BeforeScroll", "OnNewRecord", "AfterInsert",
                              "AfterScroll", "BeforePost", "AfterPost"}));
  EXPECT_EQ(ds.RecordCount(), 5);
  EXPECT_EQ(ds.RecNo(), 5);

  log.clear();
  ds.First();
  ds.Edit();
  ds.FieldByName("NOM_EMPL")->setAsString("Ana María");
  ds.Cancel();
  EXPECT_EQ(ds.FieldByName("NOM_EMPL")->AsString(), "Ana");
  ds.Delete();
  // The scroll events are interleaved with those of the delete: BeforeScroll comes before
  // AfterDelete, and AfterScroll closes the sequence.
  EXPECT_EQ(log, QStringList({"BeforeScroll", "AfterScroll", "BeforeEdit", "AfterEdit",
                              "BeforeCancel", "AfterCancel", "BeforeDelete", "BeforeScroll",
                              "AfterDelete", "AfterScroll"}));
  EXPECT_EQ(ds.RecordCount(), 4);
  // After deleting Ana the following record moves up and becomes the current one.
  EXPECT_EQ(ds.FieldByName("NOM_EMPL")->AsString(), "beatriz");

  // Insert goes before the current record; Cancel of an insert returns there.
  ds.setRecNo(2);
  ds.Insert();
  // A record being inserted has no position yet; its number is -1 until it is posted or cancelled.
  EXPECT_EQ(ds.RecNo(), -1);
  ds.Cancel();
  EXPECT_EQ(ds.RecNo(), 2);
  ds.Insert();
  ds.FieldByName("COD_EMPL")->setAsFloat(1);
  ds.FieldByName("NOM_EMPL")->setAsString("Nuevo");
  ds.Post();
  EXPECT_EQ(ds.RecNo(), 2);
  // The rows are now beatriz, Nuevo, Carlos, Bernardo and Diana, so the record after the new one
  // is the one that was current at the insert.
  ds.Next();
  EXPECT_EQ(ds.FieldByName("NOM_EMPL")->AsString(), "Carlos");

  // Scrolling while editing posts the change (CheckBrowseMode).
  ds.Edit();
  ds.FieldByName("NOM_EMPL")->setAsString("Carlos A.");
  // Leaving the record posts the edit, so the state is back to browse and Locate can find the new
  // name.
  ds.First();
  EXPECT_EQ(ds.State(), dsBrowse);
  EXPECT_TRUE(ds.Locate("NOM_EMPL", "Carlos A."));
}

TEST_F(DataSetTest, AbortRequiredReadOnlyAndStateErrors) {
  ds.setData(people());
  // Abort() in a Before handler stops the operation: the exception reaches the caller and the
  // state stays as it was.
  ds.BeforeEdit = [](TDataSet*) { Abort(); };
  EXPECT_THROW(ds.Edit(), EAbort);
  EXPECT_EQ(ds.State(), dsBrowse);
  ds.BeforeEdit = nullptr;

  // BeforePost runs before the required check, so it can fill audit values.
  ds.Append();
  ds.FieldByName("COD_EMPL")->setAsFloat(300);
  try {
    ds.Post();
    FAIL();
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.Message(), "El campo 'NOM_EMPL' debe tener un valor");
  }
  // A refused Post leaves the record in insert mode with its values, so the user can complete it
  // and try again.
  EXPECT_EQ(ds.State(), dsInsert);
  ds.FieldByName("NOM_EMPL")->setDisplayLabel("Nombre");
  ds.FieldByName("NOM_EMPL")->Clear();
  EXPECT_THROW(ds.Post(), EDatabaseError);
  // Fills the missing name just before the check, so the same Post that failed above now succeeds.
  ds.BeforePost = [](TDataSet* d) { d->FieldByName("NOM_EMPL")->setAsString("Auto"); };
  ds.Post();
  EXPECT_EQ(ds.FieldByName("NOM_EMPL")->AsString(), "Auto");
  ds.BeforePost = [](TDataSet*) { Abort(); };
  ds.Edit();
  EXPECT_THROW(ds.Post(), EAbort);
  EXPECT_EQ(ds.State(), dsEdit);
  // The aborted Post left the dataset in edit mode. It has to be back in browse mode for the next
  // write to be refused.
  ds.Cancel();
  ds.BeforePost = nullptr;

  try {
    ds.FieldByName("NOM_EMPL")->setAsString("x");
    FAIL();
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.Message(), "QryPrueba: El conjunto de datos no está en modo de edición o inserción");
  }
  ds.setReadOnly(true);
  try {
    ds.Edit();
    FAIL();
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.Message(), "QryPrueba: No se puede modificar un conjunto de datos de sólo lectura");
  }
  EXPECT_THROW(ds.Delete(), EDatabaseError);
  EXPECT_THROW(ds.Append(), EDatabaseError);
  // Must be switched off again, or the Delete below would fail for being read-only instead of for
  // having no record.
  ds.setReadOnly(false);
  ds.EmptyDataSet();
  EXPECT_THROW(ds.Delete(), EDatabaseError);
  ds.Edit();  // editing an empty dataset inserts
  EXPECT_EQ(ds.State(), dsInsert);
}

TEST_F(DataSetTest, LocateLookupAndBookmarks) {
  ds.setData(people());
  // Without options a text key must match in case and in full.
  EXPECT_FALSE(ds.Locate("NOM_EMPL", "ana"));
  EXPECT_TRUE(ds.Locate("NOM_EMPL", "ana", loCaseInsensitive));
  EXPECT_EQ(ds.RecNo(), 1);
  EXPECT_TRUE(ds.Locate("NOM_EMPL", "Ber", loPartialKey));
  EXPECT_EQ(ds.RecNo(), 4);
  // Field names are matched in any case, and the values pair with them in order: beatriz is row i
  // = 1, which has COD_EMPR 2.
  EXPECT_TRUE(ds.Locate("nom_empl;COD_EMPR", QVariantList{"BEATRIZ", 2}, loCaseInsensitive));
  EXPECT_EQ(ds.RecNo(), 2);
  // Both values occur in the data but not in one record, so the search fails.
  EXPECT_FALSE(ds.Locate("NOM_EMPL;COD_EMPR", QVariantList{"beatriz", 1}, 0));
  EXPECT_EQ(ds.RecNo(), 2);  // not found: no move
  // A key given as text is also compared with a numeric field.
  EXPECT_TRUE(ds.Locate("COD_EMPL", "102"));
  EXPECT_TRUE(ds.Locate("FEC_INGR", QDate(2020, 1, 4)));
  EXPECT_EQ(ds.RecNo(), 4);
  // One result field returns the bare value, several return a list in the order asked, and a
  // failed lookup returns an invalid QVariant. The current record does not change.
  EXPECT_EQ(ds.Lookup("COD_EMPL", 101, "NOM_EMPL"), QVariant("beatriz"));
  EXPECT_EQ(ds.Lookup("COD_EMPL", 101, "NOM_EMPL;COD_EMPR"), QVariant(QVariantList{"beatriz", 2}));
  EXPECT_FALSE(ds.Lookup("COD_EMPL", 999, "NOM_EMPL").isValid());
  EXPECT_EQ(ds.RecNo(), 4);

  ds.setRecNo(3);
  const TBookmark b = ds.GetBookmark();
  ds.First();
  ds.Insert();  // rows shift; the bookmark still finds its record
  ds.FieldByName("COD_EMPL")->setAsFloat(1);
  ds.FieldByName("NOM_EMPL")->setAsString("Primero");
  ds.Post();
  // Carlos was record 3 when marked and is record 4 after the insert at the front. The bookmark
  // follows the record, not the position.
  ds.GotoBookmark(b);
  EXPECT_EQ(ds.FieldByName("NOM_EMPL")->AsString(), "Carlos");
  EXPECT_EQ(ds.RecNo(), 4);
  ds.Delete();
  // Once its record is deleted the bookmark is no longer valid, and going to it throws instead of
  // landing on a neighbour.
  EXPECT_FALSE(ds.BookmarkValid(b));
  EXPECT_THROW(ds.GotoBookmark(b), EDatabaseError);
}

// The prefix index finds the row a scanning locate on the beginning, ignoring
// case, finds, and follows the records as they change.
TEST_F(DataSetTest, PrefixIndexFindsWhatTheLocateFinds) {
  remote::DataPacket p = people(0);
  const char* names[] = {"ana", "Bernardo", "ANABEL", "", "beatriz", "Ángel", "ÁNGELA", "ana", "b"};
  // Row 3 gets a null instead of its empty string, so the index must cope with missing names as
  // well.
  for (int i = 0; i < 9; ++i)
    p.rows.append({double(100 + i), i == 3 ? QVariant() : QVariant(QString(names[i])), i % 2 + 1, QDate()});
  ds.setData(p);
  TField* nom = ds.FieldByName("NOM_EMPL");
  PrefixIndex index;
  // Gives the reference answer in the index's terms. Locate moves the current record, so the
  // position is restored afterwards. Record numbers start at 1 and index rows at 0, hence the
  // minus one; -1 means no match.
  auto scanned = [&](const QString& prefix) {
    const int before = ds.RecNo();
    const int row = ds.Locate("NOM_EMPL", prefix, loPartialKey | loCaseInsensitive) ? ds.RecNo() - 1 : -1;
    ds.setRecNo(before);
    return row;
  };
  // Covers both cases, accented letters, a letter no name begins with, and prefixes longer than
  // the nearest name, such as "anabelx".
  const QStringList prefixes = {"a", "AN", "anab", "anabelx", "b", "BE", "bea", "c", "á", "ángel", "ÁNGELA", "ángelas"};
  auto agree = [&](const char* when) {
    for (const QString& prefix : prefixes)
      EXPECT_EQ(index.firstRow(ds, nom, prefix), scanned(prefix)) << when << ": " << prefix.toStdString();
  };
  agree("loaded");
  EXPECT_EQ(index.firstRow(ds, nom, "ANAB"), 2);
  // An empty prefix is answered with no match instead of the first row.
  EXPECT_EQ(index.firstRow(ds, nom, ""), -1);

  ds.setRecNo(1);  // the first "ana" becomes "Zoe"
  ds.Edit();
  nom->setAsString("Zoe");
  ds.Post();
  // The same index object is asked again after each change without being told of it, so it must
  // notice by itself that the records differ.
  agree("edited");
  ds.setRecNo(1);
  ds.Insert();
  ds.FieldByName("COD_EMPL")->setAsFloat(1);
  nom->setAsString("Anita");
  ds.Post();
  agree("inserted");
  EXPECT_EQ(index.firstRow(ds, nom, "ani"), 0);
  // After the insert, record 4 is ANABEL. Deleting it leaves "anab" without a match and shifts the
  // rows behind it.
  ds.setRecNo(4);
  ds.Delete();
  agree("deleted");
  // Rows are now counted within the filtered view: Bernardo, at row 2 before, becomes row 0.
  ds.setFilter("COD_EMPR = 2");
  ds.setFiltered(true);
  agree("filtered");
  ds.setFiltered(false);
  ds.Close();
  EXPECT_EQ(index.firstRow(ds, nom, "a"), -1);
}

// Over many rows the matches of a short beginning span many blocks of the
// index, and the lowest of them may sit anywhere in its run.
TEST_F(DataSetTest, PrefixIndexFindsTheLowestMatchOverManyRows) {
  remote::DataPacket p = people(0);
  const char* stems[] = {"ana", "Ánge", "ωmega", "ANDRÉS", "bea", "Ωme", "an"};
  // 3001 is prime and i stays below it, so no k repeats. For example i = 0 gives k = 13, stem 6
  // and suffix 13, "an13"; i = 1 gives k = 1930, "Ωme30".
  for (int i = 0; i < 3000; ++i) {
    // Pseudo-random stems and suffixes, so equal beginnings lie far apart.
    const int k = (i * 7919 + 13) % 3001;
    // Multiples of 97 give a null name, scattering missing values among the rest.
    const QVariant name = k % 97 == 0 ? QVariant() : QVariant(QString::fromUtf8(stems[k % 7]) + QString::number(k % 50));
    p.rows.append({double(i), name, 1, QDate()});
  }
  ds.setData(p);
  TField* nom = ds.FieldByName("NOM_EMPL");
  PrefixIndex index;
  // Mixes upper and lower case, accented and Greek letters, prefixes that reach into the digits,
  // and "z", which matches nothing.
  for (const char* prefix : {"a", "AN", "ana1", "ánge4", "Ω", "ωME", "ωmega49", "andrés", "b", "bea7", "z"}) {
    const QString text = QString::fromUtf8(prefix);
    const int row = ds.Locate("NOM_EMPL", text, loPartialKey | loCaseInsensitive) ? ds.RecNo() - 1 : -1;
    EXPECT_EQ(index.firstRow(ds, nom, text), row) << prefix;
  }
}

// Latin-1 texts are ordered by bytes: every Latin-1 character, its other
// case and its neighbours (the micro sign folds beyond Latin-1, ÿ's capital
// is beyond it) must still be found as the scan finds them.
TEST_F(DataSetTest, PrefixIndexOrdersEveryLatin1CharacterAsTheLocate) {
  remote::DataPacket p = people(0);
  // Two passes over the characters 255 down to 1, the first with suffix "b" and the second with
  // "A". Rows run against character order, so a wrong choice among equal matches shows up: "ÿa"
  // must find row 255, not row 0.
  for (int i = 0; i < 2 * 255; ++i) {
    const QChar c(char16_t(255 - i % 255));
    p.rows.append({double(i), QVariant(QString(c) + (i < 255 ? QStringLiteral("b") : QStringLiteral("A"))), 1, QDate()});
  }
  ds.setData(p);
  TField* nom = ds.FieldByName("NOM_EMPL");
  PrefixIndex index;
  for (int c = 1; c < 256; ++c) {
    // Looks up the character alone and followed by a lower-case "a", while the stored suffix is
    // "A", so case must also be ignored after the first position.
    for (const QString& prefix : {QString(QChar(char16_t(c))), QString(QChar(char16_t(c))) + QStringLiteral("a")}) {
      const int row = ds.Locate("NOM_EMPL", prefix, loPartialKey | loCaseInsensitive) ? ds.RecNo() - 1 : -1;
      // An assertion instead of an expectation stops at the first failing character, which avoids
      // hundreds of follow-up messages.
      ASSERT_EQ(index.firstRow(ds, nom, prefix), row) << "character " << c;
    }
  }
}

TEST_F(DataSetTest, Filters) {
  // Eight rows: codes 100 to 107, each name twice, COD_EMPR 1 on the even codes, dates from 1 to 8
  // January.
  ds.setData(people(8));
  struct Case {
    const char* filter;
    int options;
    // The star matches any ending unless foNoPartialCompare makes it literal: 'B*' finds the two
    // Bernardos, four rows when case is ignored, and none as literal text. Dates are read day
    // first, so '03/01/2020' leaves 4 to 8 January, five rows.
    int count;
  } cases[] = {
      {"COD_EMPR = 1", 0, 4},
      {"COD_EMPR <> 1", 0, 4},
      {"NOM_EMPL = 'Ana'", 0, 2},
      {"NOM_EMPL = 'ana'", foCaseInsensitive, 2},
      {"NOM_EMPL = 'B*'", 0, 2},
      {"NOM_EMPL = 'B*'", foCaseInsensitive, 4},
      {"NOM_EMPL = 'B*'", foNoPartialCompare, 0},
      {"COD_EMPL >= 104 AND COD_EMPR = 1", 0, 2},
      {"(COD_EMPL < 101 OR COD_EMPL > 106) AND NOT NOM_EMPL = 'x'", 0, 2},
      {"FEC_INGR > '03/01/2020'", 0, 5},
      {"NOM_EMPL IS NULL", 0, 0},
      {"", 0, 8},
  };
  for (const auto& c : cases) {
    // Switched off first, so that the new options and the new expression take effect together.
    ds.setFiltered(false);
    ds.setFilterOptions(c.options);
    ds.setFilter(c.filter);
    ds.setFiltered(true);
    EXPECT_EQ(ds.RecordCount(), c.count) << c.filter;
  }
  // Filtered is still on, so the new expression applies at once and the current record becomes the
  // first match, 101.
  ds.setFilter("COD_EMPR = 2");
  EXPECT_EQ(ds.RecordCount(), 4);
  EXPECT_EQ(ds.FieldByName("COD_EMPL")->AsInteger(), 101);
  ds.OnFilterRecord = [](TDataSet* d, bool& accept) {
    accept = d->FieldByName("COD_EMPL")->AsInteger() > 103;
  };
  ds.setFiltered(false);
  ds.setFiltered(true);
  // Expression and handler must both accept a row: COD_EMPR = 2 leaves 101, 103, 105 and 107, and
  // the handler keeps the last two.
  EXPECT_EQ(ds.RecordCount(), 2);
  ds.OnFilterRecord = nullptr;
  ds.setFiltered(false);
  EXPECT_EQ(ds.RecordCount(), 8);
  // With the filter off, a bad expression is accepted as text; the syntax error or unknown field
  // is reported when the filter is switched on.
  ds.setFilter("COD_EMPR = = 1");
  EXPECT_THROW(ds.setFiltered(true), EDatabaseError);
  ds.setFilter("NO_EXISTE = 1");
  EXPECT_THROW(ds.setFiltered(true), EDatabaseError);
}

TEST_F(DataSetTest, CalculatedFieldsAreComputedOnlyWhenRead) {
  // Declaring a calculated field means declaring the data fields too, because once a dataset has
  // its own fields those of the packet are not added.
  ds.addField<TFloatField>("COD_EMPL");
  ds.addField<TStringField>("NOM_EMPL", 30);
  ds.addField<TSmallintField>("COD_EMPR");
  ds.addField<TDateField>("FEC_INGR");
  auto* calc = ds.addField<TStringField>("DtfNombre", 40, fkCalculated);
  TDataSetState stateInside = dsInactive;
  // While this runs the state is dsCalcFields, which allows writing the calculated field although
  // the dataset is not being edited.
  ds.OnCalcFields = [&](TDataSet* d) {
    stateInside = d->State();
    d->FieldByName("DtfNombre")->setAsString(d->FieldByName("NOM_EMPL")->AsString().toUpper());
  };
  // A large packet shows that opening calculates nothing: the cost follows the rows read, not the
  // rows loaded.
  ds.setData(people(100000));
  EXPECT_EQ(ds.calcFieldsRuns(), 0);
  for (int row = 500; row < 520; ++row) EXPECT_FALSE(ds.displayTextAt(row, calc).isEmpty());
  EXPECT_EQ(ds.calcFieldsRuns(), 20);
  EXPECT_EQ(stateInside, dsCalcFields);
  for (int row = 500; row < 520; ++row) ds.valueAt(row, calc);
  EXPECT_EQ(ds.calcFieldsRuns(), 20);  // cached
  // The current record is still the first one, outside rows 500 to 519, so reading it costs one
  // more run.
  EXPECT_EQ(calc->AsString(), "ANA");
  EXPECT_EQ(ds.calcFieldsRuns(), 21);
  EXPECT_EQ(ds.State(), dsBrowse);

  ds.Edit();
  ds.FieldByName("NOM_EMPL")->setAsString("Zoe");
  EXPECT_EQ(calc->AsString(), "ZOE");  // recomputed for the edited values
  // A value set by hand holds while the record is being edited; after Post the handler's result
  // replaces it.
  calc->setAsString("Puesto a mano");  // a value picked from a list
  EXPECT_EQ(calc->AsString(), "Puesto a mano");
  ds.Post();
  EXPECT_EQ(calc->AsString(), "ZOE");
  const int before = ds.calcFieldsRuns();
  // Resync drops the cached results, so the next read runs the handler exactly once more.
  ds.Resync();
  EXPECT_EQ(calc->AsString(), "ZOE");
  EXPECT_EQ(ds.calcFieldsRuns(), before + 1);

  // A failing calculation reaches the reader and is not cached.
  ds.OnCalcFields = [](TDataSet*) { throw EDatabaseError("sin servidor"); };
  ds.Resync();
  EXPECT_THROW(calc->AsString(), EDatabaseError);
  // The state must return to browse even when the handler throws, or the dataset would stay stuck
  // in dsCalcFields.
  EXPECT_EQ(ds.State(), dsBrowse);
  ds.OnCalcFields = nullptr;
  EXPECT_TRUE(calc->IsNull());
}

TEST_F(DataSetTest, PersistentFieldsBindByName) {
  auto* nom = ds.addField<TStringField>("NOM_EMPL", 30, fkData, true);
  nom->setDisplayLabel("Nombre");
  ds.addField<TFloatField>("COD_EMPL");
  ds.setData(people());
  // The packet has four fields, but just the two declared ones are bound. They keep the order in
  // which they were added, not the packet's, so index 0 is the name.
  EXPECT_EQ(ds.FieldCount(), 2);
  EXPECT_EQ(ds.Fields(0)->AsString(), "Ana");
  EXPECT_EQ(ds.Fields(1)->AsInteger(), 100);
  ds.Close();
  EXPECT_EQ(ds.FieldCount(), 2);  // persistent fields stay
  ds.addField<TStringField>("NO_VIENE");
  try {
    ds.setData(people());
    FAIL();
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.Message(), "QryPrueba: Campo 'NO_VIENE' no encontrado");
  }
  // A declared field that the packet lacks makes the opening fail as a whole; the dataset is left
  // closed, not half bound.
  EXPECT_FALSE(ds.Active());
}

// Writes down each notification a data source passes on, so tests can compare both their kind and
// their order.
struct RecordingLink : TDataLink {
  QStringList events;
  TField* lastField = nullptr;
  void ActiveChanged() override { events << "active"; }
  void DataSetChanged() override { events << "changed"; }
  void DataSetScrolled(int) override { events << "scrolled"; }
  void RecordChanged(TField* f) override {
    events << "record";
    lastField = f;
  }
  void EditingChanged() override { events << "editing"; }
};

TEST_F(DataSetTest, DataSourcesAndLinks) {
  TDataSource src;
  // Notifications travel from the dataset through the source to its links, and edit requests go
  // the other way.
  src.setDataSet(&ds);
  RecordingLink link;
  link.setDataSource(&src);
  int dataChanges = 0;
  src.OnDataChange = [&](QObject*, TField*) { ++dataChanges; };
  ds.setData(people());
  EXPECT_TRUE(link.Active());
  EXPECT_EQ(link.events.first(), "active");

  link.events.clear();
  ds.Next();
  EXPECT_EQ(link.events, QStringList({"scrolled"}));

  // A control typing into a field: AutoEdit puts the dataset in edit mode,
  // and Post collects the pending text through UpdateData.
  TFieldDataLink edit;
  QString typed;
  // Stands in for a control: its text stays outside the dataset until this handler copies it into
  // the field.
  edit.OnUpdateData = [&] { edit.Field()->setAsString(typed); };
  edit.setDataSource(&src);
  edit.setFieldName("NOM_EMPL");
  ASSERT_NE(edit.Field(), nullptr);
  EXPECT_TRUE(edit.Edit());
  EXPECT_EQ(ds.State(), dsEdit);
  EXPECT_TRUE(link.Editing());
  typed = "Bea";
  // Marks the text as pending, so that Post asks for it before storing the record.
  edit.setModified();
  ds.Post();
  EXPECT_EQ(ds.FieldByName("NOM_EMPL")->AsString(), "Bea");
  EXPECT_FALSE(link.Editing());
  // Without AutoEdit a control cannot start editing by itself: Edit() returns false and the
  // dataset stays in browse mode.
  src.setAutoEdit(false);
  EXPECT_FALSE(edit.Edit());
  EXPECT_EQ(ds.State(), dsBrowse);

  // Controls disabled: nothing is sent; enabling sends one DataSetChanged.
  link.events.clear();
  dataChanges = 0;
  // Calls nest, so the first EnableControls still leaves the controls disabled, and the whole loop
  // passes without an event.
  ds.DisableControls();
  ds.DisableControls();
  for (ds.First(); !ds.Eof(); ds.Next()) {
  }
  ds.EnableControls();
  EXPECT_TRUE(link.events.isEmpty());
  EXPECT_TRUE(ds.ControlsDisabled());
  ds.EnableControls();
  EXPECT_FALSE(ds.ControlsDisabled());
  EXPECT_EQ(link.events, QStringList({"changed"}));
  EXPECT_EQ(dataChanges, 1);

  ds.Close();
  EXPECT_FALSE(link.Active());
  // Closing removes the packet's fields, so the link has to let go of the one it pointed to.
  EXPECT_EQ(edit.Field(), nullptr);
}

} // namespace
