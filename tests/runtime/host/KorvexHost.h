#pragma once
// A host for Korvex in tests: loads libkorvex.so with dlopen, as the host
// application does, and finds exports by ordinal through the library's
// exported table. Declarations of the thunks come from the consumer header.

#include <cstdint>
#include <string>

#include "korvex/KorvexOrdinals.h"

class KorvexHost {
 public:
  // Loads the library; a failure is a test failure and leaves loaded() false.
  explicit KorvexHost(const std::string& path = KORVEX_LIBRARY_PATH);
  ~KorvexHost();
  KorvexHost(const KorvexHost&) = delete;
  KorvexHost& operator=(const KorvexHost&) = delete;

  bool loaded() const { return handle_ != nullptr; }
  void* handle() const { return handle_; }
  // The address of an ordinal from the exported table; null when not exported.
  void* Ordinal(uint32_t ordinal) const;
  // The ordinal typed as its declaration, e.g. Get<decltype(korvex_ord_610)>(610).
  template <typename Function>
  Function* Get(uint32_t ordinal) const {
    return reinterpret_cast<Function*>(Ordinal(ordinal));
  }
  const KorvexOrdinal* table() const { return table_; }
  uint32_t count() const { return count_; }

 private:
  void* handle_ = nullptr;
  const KorvexOrdinal* table_ = nullptr;
  uint32_t count_ = 0;
};
