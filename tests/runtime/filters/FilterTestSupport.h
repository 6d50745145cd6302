// Shared by the filter tests: folders of test plug-ins, and the library's
// managers and sessions driven through the ordinal thunks.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "KorvexHost.h"
#include "runtime/core/KorvexFiles.h"
#include "runtime/filters/CFilterImpl.h"
#include "runtime/filters/CFilterMgr.h"
#include "runtime/filters/CImageFileSession.h"

namespace filters_test {

inline constexpr uint32_t kBmpId = 0x20504D42;  // "BMP "
inline constexpr uint32_t kPpmId = 0x204D5050;  // "PPM "

inline uint32_t Id(const char (&text)[5]) {
  return uint32_t(uint8_t(text[0])) | uint32_t(uint8_t(text[1])) << 8 | uint32_t(uint8_t(text[2])) << 16 |
         uint32_t(uint8_t(text[3])) << 24;
}

inline std::u16string U16(const std::string& text) { return std::u16string(text.begin(), text.end()); }

// A fresh folder holding the named test plug-ins under the given file names
// (links to the built modules); removed with the object.
class PluginFolder {
 public:
  explicit PluginFolder(std::initializer_list<std::pair<std::string, std::string>> plugins);
  ~PluginFolder();
  const std::string& path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// The ordinals the tests call, typed.
struct FilterApi {
  explicit FilterApi(const KorvexHost& host);

  decltype(&korvex_ord_794) create_manager;
  decltype(&korvex_ord_1053) load_w;
  decltype(&korvex_ord_591) load_a;
  decltype(&korvex_ord_1052) load_pattern_w;
  decltype(&korvex_ord_456) free_filters;
  decltype(&korvex_ord_502) count;
  decltype(&korvex_ord_506) id;
  decltype(&korvex_ord_508) index;
  decltype(&korvex_ord_511) name_a;
  decltype(&korvex_ord_1046) name_w;
  decltype(&korvex_ord_505) file_name_a;
  decltype(&korvex_ord_1045) file_name_w;
  decltype(&korvex_ord_504) exts_a;
  decltype(&korvex_ord_1044) exts_w;
  decltype(&korvex_ord_503) deps_a;
  decltype(&korvex_ord_1043) deps_w;
  decltype(&korvex_ord_346) can_read;
  decltype(&korvex_ord_382) create_for_file;
  decltype(&korvex_ord_381) create_by_id;
  decltype(&korvex_ord_380) create_by_index;
  decltype(&korvex_ord_689) remove;
  decltype(&korvex_ord_408) is_image;
  decltype(&korvex_ord_407) is_animation;

  decltype(&korvex_ord_241) session_construct;
  decltype(&korvex_ord_272) session_destruct;
  decltype(&korvex_ord_356) close;
  decltype(&korvex_ord_769) select_by_id;
  decltype(&korvex_ord_770) select_by_index;
  decltype(&korvex_ord_512) session_name_a;
  decltype(&korvex_ord_645) open_input;
  decltype(&korvex_ord_1064) open_file_w;
  decltype(&korvex_ord_655) set_read_format;
  decltype(&korvex_ord_613) read_image;
  decltype(&korvex_ord_586) go_to_frame;
  decltype(&korvex_ord_1065) save_image_file_w;
  decltype(&korvex_ord_1027) begin_save_w;
  decltype(&korvex_ord_708) save_frame;
  decltype(&korvex_ord_481) output_size;

  decltype(&korvex_ord_637) new_input_buf_file;
  decltype(&korvex_ord_1024) input_open_w;
  decltype(&korvex_ord_638) new_input_mem_file;
  decltype(&korvex_ord_366) input_mem_open;
  decltype(&korvex_ord_714) input_mem_seek;  // origin 1, offset 0: where it stands
  decltype(&korvex_ord_398) delete_input;
  decltype(&korvex_ord_243) construct_manager;
  decltype(&korvex_ord_273) destruct_manager;
};

// An image manager (loaded from a folder when one is given), built in place
// and freed at the end.
class Manager {
 public:
  Manager(const FilterApi& api, const std::string& folder);
  explicit Manager(const FilterApi& api);
  ~Manager();
  CImageFilterMgr* get() { return reinterpret_cast<CImageFilterMgr*>(storage_); }

 private:
  const FilterApi& api_;
  alignas(CImageFilterMgr) unsigned char storage_[sizeof(CImageFilterMgr)];
};

// A session on a manager, built and destroyed through the exports.
class Session {
 public:
  Session(const FilterApi& api, CImageFilterMgr* manager);
  ~Session();
  CImageFileSession* get() { return reinterpret_cast<CImageFileSession*>(storage_); }
  CImageFileSession* operator->() { return get(); }

 private:
  const FilterApi& api_;
  alignas(CImageFileSession) unsigned char storage_[sizeof(CImageFileSession)];
};

// The bytes of a file; writes a file.
std::string ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, const std::string& bytes);
// Runs a shell command; its standard output, or a test failure.
std::string Shell(const std::string& command);

}  // namespace filters_test
