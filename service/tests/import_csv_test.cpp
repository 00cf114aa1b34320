/*
 * Tests the import inputs: a CSV reader that guesses its separator and yields records with per-row
 * flags, the UTF-8 repair and text sniffing helpers, and a multipart reader that streams one file
 * part to an output stream. readAll drives a CsvReader over an in-memory stream by calling next
 * until it returns false, optionally reporting the guessed separator and the full records. The
 * form tests feed raw bodies with a known boundary and check the fields, the file bytes and the
 * byte cap.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "core/json_util.hpp"
#include "imports/csv.hpp"
#include "imports/multipart.hpp"

using namespace tsr::imports;

namespace {

// separator() is read before the first next call, so the guess is already made when the reader is
// built. The one CsvRecord is reused across calls, so next must replace its cells each time for
// the rows to come out right.
std::vector<std::vector<std::string>> readAll(const std::string& file, char* separator = nullptr,
                                              std::vector<CsvRecord>* records = nullptr) {
  std::istringstream in(file);
  CsvReader reader(in);
  if (separator) *separator = reader.separator();
  std::vector<std::vector<std::string>> out;
  CsvRecord r;
  while (reader.next(r)) {
    out.push_back(r.cells);
    if (records) records->push_back(r);
  }
  return out;
}

using Rows = std::vector<std::vector<std::string>>;

TEST(CsvReader, ReadsTheFilesPeopleExport) {
  struct Case {
    const char* name;
    std::string file;
    char separator;
    Rows rows;
  };
  // Rows whose unquoted cells are empty or blank are skipped, while a row of quoted empty values
  // is kept. The separator is guessed from text outside quotes, so the comma in 1,5 stays inside a
  // value under semicolons.
  const Case cases[] = {
      {"plain LF", "a,b\n1,2\n", ',', {{"a", "b"}, {"1", "2"}}},
      {"CRLF and no final line break", "a,b\r\n1,2", ',', {{"a", "b"}, {"1", "2"}}},
      {"byte-order mark",
       "\xEF\xBB\xBFname,email\nAda,ada@example.com\n",
       ',',
       {{"name", "email"}, {"Ada", "ada@example.com"}}},
      {"quoted separator and doubled quotes",
       "a,b\n\"x, y\",\"say \"\"hi\"\"\"\n",
       ',',
       {{"a", "b"}, {"x, y", "say \"hi\""}}},
      {"line breaks inside quotes",
       "a,b\n\"line one\r\nline two\",2\n",
       ',',
       {{"a", "b"}, {"line one\r\nline two", "2"}}},
      {"semicolons, with a comma inside", "a;b\n1,5;2\n", ';', {{"a", "b"}, {"1,5", "2"}}},
      {"tabs", "a\tb\tc\n1\t\"2;3\"\t4\n", '\t', {{"a", "b", "c"}, {"1", "2;3", "4"}}},
      {"separator guessed outside quotes", "\"a;b;c\",d\n1,2\n", ',', {{"a;b;c", "d"}, {"1", "2"}}},
      {"empty lines and blank rows skipped",
       "a,b\n\n1,2\r\n\r\n,\n  ,  \n3,4\n\n",
       ',',
       {{"a", "b"}, {"1", "2"}, {"3", "4"}}},
      {"a quoted empty row is kept", "a,b\n\"\",\"\"\n", ',', {{"a", "b"}, {"", ""}}},
      {"uneven rows kept as they are", "a,b,c\n1\n1,2,3,4\n", ',', {{"a", "b", "c"}, {"1"}, {"1", "2", "3", "4"}}},
      {"empty trailing value", "a,b\n1,\n", ',', {{"a", "b"}, {"1", ""}}},
      {"quote inside an unquoted value", "a\n5\" screen\n", ',', {{"a"}, {"5\" screen"}}},
      {"text after a closing quote", "a\n\"x\"y\n", ',', {{"a"}, {"xy"}}},
      {"lone CR line ends", "a,b\r1,2\r", ',', {{"a", "b"}, {"1", "2"}}},
      {"one column", "email\nx@example.com\n", ',', {{"email"}, {"x@example.com"}}},
      {"UTF-8 kept",
       "name\nZo\xC3\xAB \xE5\xB1\xB1\xE7\x94\xB0\n",
       ',',
       {{"name"}, {"Zo\xC3\xAB \xE5\xB1\xB1\xE7\x94\xB0"}}},
  };
  for (auto& c : cases) {
    char sep = 0;
    EXPECT_EQ(readAll(c.file, &sep), c.rows) << c.name;
    EXPECT_EQ(sep, c.separator) << c.name;
  }
}

TEST(CsvReader, ReportsWhatItCouldNotReadPerRow) {
  std::vector<CsvRecord> records;
  // Five records: the header, a clean row, a row with bytes that are not UTF-8, a row whose quoted
  // note spans two lines, and a last row whose quote is never closed.
  readAll("name,note\nok,fine\nbad,\xFF\xFE here\nalso ok,\"multi\nline\"\nlast,\"never closed\n", nullptr, &records);
  ASSERT_EQ(records.size(), 5u);
  EXPECT_FALSE(records[1].invalidUtf8);
  EXPECT_TRUE(records[2].invalidUtf8);
  EXPECT_EQ(records[2].cells[1], "\xEF\xBF\xBD\xEF\xBF\xBD here") << "invalid bytes become U+FFFD";
  EXPECT_EQ(records[2].line, 3);
  EXPECT_EQ(records[3].line, 4);
  EXPECT_FALSE(records[3].invalidUtf8);
  EXPECT_EQ(records[4].line, 6) << "the multi-line value counted its lines";
  EXPECT_TRUE(records[4].unclosedQuote);
  // An unclosed quote keeps everything to the end of the input, the final line break included.
  EXPECT_EQ(records[4].cells[1], "never closed\n");
}

TEST(CsvReader, CutsAValueThatRunsOnAndSaysSo) {
  // The quoted value is 10 bytes over the limit; it is cut to exactly kMaxCellBytes, flagged, and
  // the next row is still read normally.
  std::string file = "a,b\n\"" + std::string(kMaxCellBytes + 10, 'x') + "\",2\n3,4\n";
  std::vector<CsvRecord> records;
  readAll(file, nullptr, &records);
  ASSERT_EQ(records.size(), 3u);
  EXPECT_TRUE(records[1].cellTooLong);
  EXPECT_EQ(records[1].cells[0].size(), kMaxCellBytes);
  EXPECT_EQ(records[2].cells, (std::vector<std::string>{"3", "4"}));
}

TEST(CsvReader, ReadsAcrossItsBufferBoundaries) {
  // Values straddle the reader's 64 KiB pieces: none may be split or lost.
  std::string file = "id,text\n";
  // Every row holds a quoted CRLF, so over 5000 rows some values and line breaks fall across piece
  // boundaries.
  for (int i = 0; i < 5000; ++i) file += std::to_string(i) + ",\"value " + std::to_string(i) + "\r\nmore\"\r\n";
  auto rows = readAll(file);
  ASSERT_EQ(rows.size(), 5001u);
  for (int i = 0; i < 5000; ++i) ASSERT_EQ(rows[i + 1][1], "value " + std::to_string(i) + "\r\nmore") << i;
}

TEST(CsvText, RepairsInvalidUtf8AndTellsTextFromBinary) {
  struct Case {
    std::string in, out;
    bool repaired;
  };
  const Case cases[] = {
      {"plain", "plain", false},
      {"caf\xC3\xA9", "caf\xC3\xA9", false},
      {"caf\xE9", "caf\xEF\xBF\xBD", true},                            // Latin-1
      {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD", true},                  // overlong
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD", true},  // surrogate
      {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80", false},                 // emoji
      {"end\xE2\x82", "end\xEF\xBF\xBD\xEF\xBF\xBD", true},            // cut short
  };
  for (auto& c : cases) {
    std::string s = c.in;
    EXPECT_EQ(repairUtf8(s), c.repaired) << c.in;
    EXPECT_EQ(s, c.out) << c.in;
  }
  EXPECT_TRUE(looksLikeText("a,b\r\n1,2\t3\n"));
  // The length 16 is passed so the embedded NUL bytes stay in the string.
  EXPECT_FALSE(looksLikeText(std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16)));
  EXPECT_FALSE(looksLikeText("\x01\x02\x03\x04 binary"));
}

TEST(FormData, WritesTheFilePartAndKeepsTheFields) {
  std::string body =
      "--XyZ\r\nContent-Disposition: form-data; name=\"targetObjectType\"\r\n\r\ncontact\r\n"
      "--XyZ\r\nContent-Disposition: form-data; name=\"file\"; filename=\"../../etc/passwd.csv\"\r\n"
      "Content-Type: text/csv\r\n\r\na,b\r\n1,2\r\n--XyZ--\r\n";
  std::istringstream in(body);
  std::ostringstream out;
  // Only the part named file goes to out; every other part is kept as a field.
  auto form = readFormData(in, "XyZ", "file", out, 1000);
  EXPECT_EQ(form.fields["targetObjectType"], "contact");
  EXPECT_TRUE(form.hasFile);
  EXPECT_EQ(form.fileName, "../../etc/passwd.csv") << "kept as text; it never names a path";
  // The CRLF before the closing boundary belongs to the delimiter, so the file is a,b CRLF 1,2,
  // giving 3 + 2 + 3 = 8 bytes.
  EXPECT_EQ(out.str(), "a,b\r\n1,2");
  EXPECT_EQ(form.fileBytes, 8);

  std::istringstream big(body);
  std::ostringstream cut;
  // With a cap of 4 the form is marked too large and out holds exactly the first 4 bytes.
  auto refused = readFormData(big, "XyZ", "file", cut, 4);
  EXPECT_TRUE(refused.tooLarge);
  EXPECT_EQ(cut.str().size(), 4u);

  for (std::string broken :
       {"no boundary here", "--XyZ\r\nContent-Disposition: form-data; name=\"file\"\r\n\r\nrunaway"}) {
    std::istringstream bad(broken);
    std::ostringstream sink;
    EXPECT_THROW(readFormData(bad, "XyZ", "file", sink, 1000), tsr::ApiError) << broken;
  }
  EXPECT_EQ(boundaryOf("multipart/form-data; boundary=----abc"), "----abc");
  // A quoted boundary parameter is returned without its quotes; a non-multipart type gives an
  // empty optional.
  EXPECT_EQ(boundaryOf("multipart/form-data; boundary=\"q b\""), "q b");
  EXPECT_FALSE(boundaryOf("application/json"));
}

}  // namespace
