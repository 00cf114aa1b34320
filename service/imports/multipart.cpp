/*
 * Parses a multipart/form-data body from a stream without holding all of it in memory. Source
 * keeps a buffer with a read position, and readFormData walks it from delimiter to delimiter,
 * reading each part's header lines and then its content. The first file part under the wanted
 * field name is copied to the output stream, up to a byte limit. Named text parts are kept, cut to
 * a short length, and anything else is read and dropped. boundaryOf takes the boundary from the
 * Content-Type, and that boundary is what readFormData needs.
 */
#include "imports/multipart.hpp"

#include "core/json_util.hpp"

namespace tsr::imports {

namespace {

// Each read asks the stream for this many bytes, and each turn of the content loop looks at about
// this much beyond a delimiter's length.
constexpr size_t kChunk = 64 * 1024;
// If this many bytes are buffered without a CRLF, the header line is too long and the body is
// malformed.
constexpr size_t kMaxHeaderBytes = 16 * 1024;
// Text parts keep only their first 4 KB; the rest is read and thrown away.
constexpr size_t kMaxFieldBytes = 4 * 1024;

ApiError malformed() { return ApiError(400, "The upload is not a well-formed form."); }

// The value of `name="…"` in a Content-Disposition header.
std::optional<std::string> dispositionParam(std::string_view header, std::string_view name) {
  std::string lower = lowercase(header);
  std::string key = std::string(name) + "=";
  // The key is searched for in a lowercased copy, so NAME= matches too. It must start the header
  // or follow a space or ';', so a search for name= skips the tail of filename=.
  for (size_t at = lower.find(key); at != std::string::npos; at = lower.find(key, at + 1)) {
    if (at > 0 && lower[at - 1] != ' ' && lower[at - 1] != ';') continue;
    size_t v = at + key.size();
    // A quoted value ends at the next unescaped quote, and a backslash takes the character after
    // it as it is. A quote that never closes gives no value.
    if (v < header.size() && header[v] == '"') {
      std::string out;
      for (size_t i = v + 1; i < header.size(); ++i) {
        if (header[i] == '\\' && i + 1 < header.size()) {
          out += header[++i];
        } else if (header[i] == '"') {
          return out;
        } else {
          out += header[i];
        }
      }
      return std::nullopt;
    }
    // An unquoted value runs to the next ';' or to the end, trimmed.
    size_t end = header.find(';', v);
    return trim(header.substr(v, end == std::string::npos ? std::string::npos : end - v));
  }
  return std::nullopt;
}

// view() is what has been read but not consumed, and skip() consumes it. A view holds only until
// the next want(), which may erase or grow the buffer.
class Source {
 public:
  explicit Source(std::istream& in) : in_(in) {}
  // Makes at least `n` bytes available unless the stream ends first.
  bool want(size_t n) {
    while (buf_.size() - pos_ < n) {
      // Consumed bytes are dropped before the buffer grows, so it holds only unread bytes plus
      // what the new reads add.
      if (pos_ > 0) {
        buf_.erase(0, pos_);
        pos_ = 0;
      }
      size_t old = buf_.size();
      buf_.resize(old + kChunk);
      in_.read(buf_.data() + old, static_cast<std::streamsize>(kChunk));
      // A short read shrinks the buffer back to the bytes actually received. A read that adds
      // nothing means the stream has ended before n bytes were available.
      buf_.resize(old + static_cast<size_t>(in_.gcount()));
      if (buf_.size() == old) return false;
    }
    return true;
  }
  std::string_view view() const { return std::string_view(buf_).substr(pos_); }
  void skip(size_t n) { pos_ += n; }

 private:
  std::istream& in_;
  std::string buf_;
  size_t pos_ = 0;
};

}  // namespace

// The type must contain multipart/form-data somewhere, in any case. An empty boundary, or one over
// 200 characters, counts as none.
std::optional<std::string> boundaryOf(std::string_view contentType) {
  std::string lower = lowercase(contentType);
  if (lower.find("multipart/form-data") == std::string::npos) return std::nullopt;
  auto b = dispositionParam(contentType, "boundary");
  if (!b || b->empty() || b->size() > 200) return std::nullopt;
  return b;
}

FormData readFormData(std::istream& in, const std::string& boundary, std::string_view fileField, std::ostream& fileOut,
                      int64_t maxFileBytes) {
  FormData form;
  Source src(in);
  // The first delimiter may open the body, so it has no leading CRLF; every later delimiter does.
  const std::string first = "--" + boundary;
  const std::string delimiter = "\r\n--" + boundary;
  // Preamble up to the first delimiter.
  for (;;) {
    if (!src.want(first.size())) throw malformed();
    auto at = src.view().find(first);
    if (at != std::string_view::npos) {
      src.skip(at + first.size());
      break;
    }
    // With no match, all but the last first.size()-1 bytes are dropped, so a delimiter split
    // across reads is still found. With boundary abc, first is --abc, and from a 10-byte view 6
    // bytes go.
    src.skip(src.view().size() - first.size() + 1);
  }
  for (;;) {
    if (!src.want(2)) throw malformed();
    // After a delimiter, -- closes the body, CRLF opens another part, and anything else is
    // malformed.
    if (src.view().substr(0, 2) == "--") return form;  // the closing delimiter
    if (src.view().substr(0, 2) != "\r\n") throw malformed();
    src.skip(2);
    // The part's headers.
    std::string name, fileName;
    bool isFile = false;
    for (;;) {
      size_t end;
      for (;;) {
        end = src.view().find("\r\n");
        if (end != std::string_view::npos) break;
        // With no line end yet, this asks for one byte more than is buffered. It gives up past 16
        // KB or at the end of the stream.
        if (src.view().size() > kMaxHeaderBytes || !src.want(src.view().size() + 1)) throw malformed();
      }
      std::string line(src.view().substr(0, end));
      src.skip(end + 2);
      if (line.empty()) break;
      if (lowercase(line).starts_with("content-disposition:")) {
        // Each Content-Disposition line resets the name. A filename parameter, even an empty one,
        // marks the part as a file.
        name = dispositionParam(line, "name").value_or("");
        if (auto f = dispositionParam(line, "filename")) {
          isFile = true;
          fileName = *f;
        }
      }
    }
    // Only the first file part under fileField is written out. Later parts of that kind and other
    // files are read and dropped.
    bool toFile = isFile && name == fileField && !form.hasFile;
    if (toFile) {
      form.hasFile = true;
      form.fileName = fileName;
    }
    std::string field;
    // The part's content, up to the next delimiter.
    for (;;) {
      // The result is not checked: at the end of the stream the view is just shorter, and a
      // missing delimiter is caught below.
      src.want(delimiter.size() + kChunk);
      auto view = src.view();
      auto at = view.find(delimiter);
      // Without a match, all but delimiter.size()-1 bytes are taken. With a 7-byte delimiter and a
      // 100-byte view, 94 go and 6 stay in case they begin the delimiter. A shorter view with no
      // match means the body was cut off.
      size_t take = at != std::string_view::npos      ? at
                    : view.size() >= delimiter.size() ? view.size() - delimiter.size() + 1
                                                      : 0;
      if (at == std::string_view::npos && take == 0) throw malformed();
      if (toFile) {
        // room is what is left under the limit. When a piece exceeds it, the part that fits is
        // written, tooLarge is set, and reading stops without the rest of the body.
        size_t room = form.fileBytes < maxFileBytes ? static_cast<size_t>(maxFileBytes - form.fileBytes) : 0;
        if (take > room) form.tooLarge = true;
        size_t write = std::min(take, room);
        fileOut.write(view.data(), static_cast<std::streamsize>(write));
        form.fileBytes += static_cast<int64_t>(write);
        if (form.tooLarge) return form;
      } else if (field.size() < kMaxFieldBytes) {
        field.append(view.substr(0, std::min(take, kMaxFieldBytes - field.size())));
      }
      src.skip(take);
      if (at != std::string_view::npos) {
        src.skip(delimiter.size());
        break;
      }
    }
    // A text part needs a name to be kept, and a repeated name keeps its last value.
    if (!isFile && !name.empty()) form.fields[name] = std::move(field);
  }
}

}  // namespace tsr::imports
