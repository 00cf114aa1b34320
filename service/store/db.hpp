#pragma once
// A thin SQLite layer: prepared statements with bound parameters only, a
// statement cache, and transactions that run their after-commit work (the
// real-time announcements) only once the data is durable.
#include <sqlite3.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <variant>
#include <vector>

namespace tsr::store {

using SqlValue = std::variant<std::nullptr_t, int64_t, double, std::string>;

class Stmt {
 public:
  Stmt(sqlite3* db, std::string_view sql);
  ~Stmt();
  Stmt(const Stmt&) = delete;
  Stmt& operator=(const Stmt&) = delete;

  Stmt& reset();                             // clears bindings too
  Stmt& bind(int index, const SqlValue& v);  // 1-based
  template <class... A>
  Stmt& bindAll(const A&... args) {
    reset();
    int i = 1;
    (bind(i++, SqlValue(args)), ...);
    return *this;
  }
  bool step();  // true while a row is available
  void run();   // steps to completion
  int columnCount() const;
  bool isNull(int col) const;
  int64_t getInt(int col) const;
  double getDouble(int col) const;
  std::string getText(int col) const;
  std::optional<std::string> getOptText(int col) const;
  SqlValue get(int col) const;

 private:
  sqlite3* db_;
  sqlite3_stmt* st_ = nullptr;
};

class Db {
 public:
  explicit Db(const std::string& path);  // ":memory:" for tests
  ~Db();
  Db(const Db&) = delete;
  Db& operator=(const Db&) = delete;

  void exec(std::string_view sql);
  // Cached prepared statement; reset before use by bindAll.
  Stmt& prepare(const std::string& sql);
  int64_t changes() const;
  sqlite3* handle() const { return db_; }

  class Tx {
   public:
    explicit Tx(Db& db);
    ~Tx();  // rolls back unless committed
    Tx(const Tx&) = delete;
    Tx& operator=(const Tx&) = delete;
    void commit();
    void afterCommit(std::function<void()> fn) { after_.push_back(std::move(fn)); }
    // What the write path works out once per transaction (definitions it has
    // read, records it has created); one T per transaction, gone with it.
    template <class T>
    T& memo() {
      auto& slot = memos_[std::type_index(typeid(T))];
      if (!slot) slot = std::make_shared<T>();
      return *static_cast<T*>(slot.get());
    }

   private:
    Db& db_;
    bool done_ = false;
    std::vector<std::function<void()>> after_;
    std::unordered_map<std::type_index, std::shared_ptr<void>> memos_;
  };

 private:
  sqlite3* db_ = nullptr;
  std::unordered_map<std::string, std::unique_ptr<Stmt>> cache_;
  bool inTx_ = false;
};

// Simple per-statement helpers.
std::string sqlQuote(std::string_view identifier);  // "name" with inner quotes doubled

}  // namespace tsr::store
