#pragma once
// A CSV reader for files people export from spreadsheets and other address
// books: quoted values with doubled quotes and line breaks, CRLF or LF, a
// byte-order mark, comma, semicolon or tab between values (guessed from the
// header line), rows of any length and bytes that are not UTF-8. It reads a
// stream a piece at a time, so a large file is never held in memory.
#include <cstdint>
#include <istream>
#include <string>
#include <string_view>
#include <vector>

namespace tsr::imports {

// A value longer than this is cut and its row fails: no cell of a contact
// holds more, and a stray quote must not swallow the rest of a large file.
inline constexpr size_t kMaxCellBytes = 64 * 1024;

struct CsvRecord {
  std::vector<std::string> cells;  // valid UTF-8 (invalid bytes replaced by U+FFFD)
  int64_t line = 0;                // the file line the record starts on, from 1
  bool invalidUtf8 = false;        // some value held bytes that are not UTF-8
  bool unclosedQuote = false;      // the file ended inside a quoted value
  bool cellTooLong = false;        // some value was longer than kMaxCellBytes
};

// The separator of the file whose first line (or more) is given: whichever of
// comma, semicolon and tab appears most often outside quotes in its first
// record; a comma when none does.
char guessSeparator(std::string_view start);

// Replaces each byte sequence that is not UTF-8 with U+FFFD; true when any was.
bool repairUtf8(std::string& text);

// Whether the start of a file looks like text at all: no NUL bytes, and hardly
// any other control characters.
bool looksLikeText(std::string_view start);

class CsvReader {
 public:
  explicit CsvReader(std::istream& in);
  // The next record, empty lines passed over; false at the end of the file.
  bool next(CsvRecord& record);
  char separator() const { return sep_; }
  // The first bytes of the file (after a byte-order mark), for a look before reading.
  std::string_view start() const { return std::string_view(buf_).substr(0, std::min(end_, size_t(64 * 1024))); }

 private:
  int get();
  int peek();
  bool fill();

  std::istream& in_;
  std::string buf_;
  size_t pos_ = 0, end_ = 0;
  bool eof_ = false;
  char sep_ = ',';
  int64_t line_ = 1;
};

}  // namespace tsr::imports
