/*
 * Reads delimited text from a stream in 64 KiB chunks and turns it into records, with helpers that
 * check and repair UTF-8 and guess the separator. The constructor reads past a byte-order mark
 * until the first line ends, then guesses the separator from that line. next() runs a small state
 * machine over bytes that peek and get pull from the buffer. fill refills the buffer, first
 * dropping the bytes already consumed. Each finished record has blank lines dropped and its cells
 * repaired to UTF-8.
 */
#include "imports/csv.hpp"

#include <array>

namespace tsr::imports {

namespace {

constexpr size_t kChunk = 64 * 1024;

// Returns 0 for bytes that cannot start a sequence: continuation bytes 0x80 to 0xBF, 0xC0 and 0xC1
// (which could only start overlong forms), and 0xF5 and above.
size_t sequenceLength(unsigned char c) {
  if (c < 0x80) return 1;
  if (c >= 0xC2 && c <= 0xDF) return 2;
  if (c >= 0xE0 && c <= 0xEF) return 3;
  if (c >= 0xF0 && c <= 0xF4) return 4;
  return 0;
}

// Whether bytes [i, i+n) form one well-formed UTF-8 character (no overlong
// forms, no surrogates, nothing past U+10FFFF).
bool wellFormed(std::string_view s, size_t i, size_t n) {
  // A sequence cut off by the end of the string also fails.
  if (i + n > s.size()) return false;
  auto b = [&](size_t k) { return static_cast<unsigned char>(s[i + k]); };
  for (size_t k = 1; k < n; ++k)
    if ((b(k) & 0xC0) != 0x80) return false;
  if (n == 3) {
    // After E0 a second byte below A0 would make an overlong form. After ED a second byte above 9F
    // would encode a surrogate.
    if (b(0) == 0xE0 && b(1) < 0xA0) return false;
    if (b(0) == 0xED && b(1) > 0x9F) return false;
  }
  if (n == 4) {
    // F0 with a second byte below 90 is overlong, and F4 above 8F would go past U+10FFFF.
    if (b(0) == 0xF0 && b(1) < 0x90) return false;
    if (b(0) == 0xF4 && b(1) > 0x8F) return false;
  }
  return true;
}

}  // namespace

// Returns false without touching text when every byte is ASCII. Otherwise it rebuilds the string,
// copying each well-formed sequence and putting one replacement character for each byte that
// starts none.
bool repairUtf8(std::string& text) {
  size_t i = 0;
  for (; i < text.size(); ++i)
    if (static_cast<unsigned char>(text[i]) >= 0x80) break;
  if (i == text.size()) return false;
  std::string out = text.substr(0, i);
  bool repaired = false;
  while (i < text.size()) {
    size_t n = sequenceLength(static_cast<unsigned char>(text[i]));
    if (n > 0 && wellFormed(text, i, n)) {
      out.append(text, i, n);
      i += n;
    } else {
      out += "\xEF\xBF\xBD";
      repaired = true;
      // Advancing by a single byte makes each continuation byte of a broken sequence a lead byte
      // of its own. For example, E2 82 'x' becomes two replacement characters and then 'x'.
      ++i;
    }
  }
  text = std::move(out);
  return repaired;
}

bool looksLikeText(std::string_view start) {
  size_t controls = 0;
  for (char ch : start) {
    auto c = static_cast<unsigned char>(ch);
    if (c == 0) return false;
    if (c < 0x20 && c != '\t' && c != '\r' && c != '\n' && c != '\f') ++controls;
  }
  // Allows at most one control character per hundred bytes: 200 bytes allow 2, and a third fails.
  // An empty start passes.
  return controls * 100 <= start.size();
}

char guessSeparator(std::string_view start) {
  std::array<size_t, 3> counts{};
  const char seps[] = {',', ';', '\t'};
  bool quoted = false;
  for (size_t i = 0; i < start.size(); ++i) {
    char c = start[i];
    if (c == '"') {
      quoted = !quoted;  // a doubled quote toggles twice
      continue;
    }
    if (quoted) continue;
    // Counting stops at the first line break outside quotes, so only the header line votes.
    if (c == '\n' || c == '\r') break;
    for (size_t k = 0; k < 3; ++k)
      if (c == seps[k]) ++counts[k];
  }
  size_t best = 0;
  for (size_t k = 1; k < 3; ++k)
    if (counts[k] > counts[best]) best = k;
  // Ties keep the earlier separator in the order comma, semicolon, tab, because only a strictly
  // larger count wins. So "a;b,c" gives a comma.
  return counts[best] ? seps[best] : ',';
}

CsvReader::CsvReader(std::istream& in) : in_(in) {
  fill();
  // Skipping the mark keeps it out of the separator guess and out of the first header cell.
  if (end_ >= 3 && buf_.compare(0, 3, "\xEF\xBB\xBF") == 0) pos_ = 3;
  // The separator comes from the first record, so keep reading until its line ends
  // (or the look-ahead is as large as any header may be).
  while (!eof_ && buf_.find_first_of("\r\n", pos_) == std::string::npos && end_ - pos_ < 4 * kChunk) fill();
  sep_ = guessSeparator(std::string_view(buf_).substr(pos_, end_ - pos_));
  // Dropping the mark from the buffer makes start() begin at the first real byte.
  if (pos_) {
    buf_.erase(0, pos_);
    end_ -= pos_;
    pos_ = 0;
  }
}

// Unread bytes move to the front before a chunk is appended. A read that yields nothing sets eof_,
// so later calls return false at once.
bool CsvReader::fill() {
  if (eof_) return false;
  if (pos_ > 0) {
    buf_.erase(0, pos_);
    end_ -= pos_;
    pos_ = 0;
  }
  size_t old = buf_.size();
  buf_.resize(old + kChunk);
  in_.read(buf_.data() + old, static_cast<std::streamsize>(kChunk));
  size_t got = static_cast<size_t>(in_.gcount());
  buf_.resize(old + got);
  end_ = buf_.size();
  if (got == 0) eof_ = true;
  return got > 0;
}

int CsvReader::peek() {
  // -1 marks the end of the stream. Widening through unsigned char keeps a 0xFF byte at 255, not
  // -1.
  if (pos_ == end_ && !fill()) return -1;
  return static_cast<unsigned char>(buf_[pos_]);
}

int CsvReader::get() {
  int c = peek();
  if (c >= 0) ++pos_;
  return c;
}

bool CsvReader::next(CsvRecord& record) {
  // Loops so that blank records are read and thrown away without returning to the caller.
  for (;;) {
    record.cells.clear();
    record.invalidUtf8 = record.unclosedQuote = record.cellTooLong = false;
    // line_ is taken before any byte is read, so a record spanning several lines reports its first
    // line.
    record.line = line_;
    if (peek() < 0) return false;

    std::string cell;
    bool anyQuoted = false;
    // Bytes past kMaxCellBytes are dropped, but reading goes on to the cell's real end, so the
    // next record still starts in the right place.
    auto add = [&](int c) {
      if (cell.size() < kMaxCellBytes)
        cell += static_cast<char>(c);
      else
        record.cellTooLong = true;
    };
    auto endCell = [&] {
      record.cells.push_back(std::move(cell));
      cell.clear();
    };
    auto endLine = [&](int c) {
      ++line_;
      // A CR followed by LF counts as one line break.
      if (c == '\r' && peek() == '\n') get();
    };

    enum class State { Start, Plain, Quoted, QuoteInQuoted } state = State::Start;
    bool done = false;
    // Outside quotes, a separator ends the value and a line break ends the record too.
    auto endsValue = [&](int c) {
      if (c == sep_) {
        endCell();
        state = State::Start;
        return true;
      }
      if (c == '\r' || c == '\n') {
        endLine(c);
        endCell();
        done = true;
        return true;
      }
      return false;
    };
    while (!done) {
      int c = get();
      if (c < 0) {
        // Hitting the end inside quotes keeps what was read as the last cell and flags the record.
        if (state == State::Quoted) record.unclosedQuote = true;
        endCell();
        break;
      }
      switch (state) {
        case State::Start:
          if (c == '"') {
            state = State::Quoted;
            anyQuoted = true;
          } else if (!endsValue(c)) {
            add(c);
            state = State::Plain;
          }
          break;
        case State::Plain:
          if (!endsValue(c)) add(c);  // a quote inside an unquoted value is kept as it is
          break;
        case State::Quoted:
          if (c == '"') {
            state = State::QuoteInQuoted;
          } else {
            // Line breaks inside quotes still advance line_, so later records report their true
            // line. A CR followed by LF is counted at the LF.
            if (c == '\n' || (c == '\r' && peek() != '\n')) ++line_;
            add(c);
          }
          break;
        case State::QuoteInQuoted:
          if (c == '"') {
            add('"');
            state = State::Quoted;
          } else if (!endsValue(c)) {
            // Text after a closing quote ("a"b) is kept with the value.
            add(c);
            state = State::Plain;
          }
          break;
      }
    }
    // An empty line, or one of separators and spaces only, as spreadsheets leave below their data.
    bool blank = !anyQuoted;
    for (auto& cell : record.cells)
      if (blank && cell.find_first_not_of(" \t") != std::string::npos) blank = false;
    if (blank) continue;
    // Repair runs only on kept records, after the blank check.
    for (auto& cell : record.cells)
      if (repairUtf8(cell)) record.invalidUtf8 = true;
    return true;
  }
}

}  // namespace tsr::imports
