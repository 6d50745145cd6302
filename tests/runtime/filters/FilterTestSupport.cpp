/*
 * Gives the filter tests their fixtures: a temporary folder of links to built plug-ins, a table of
 * typed functions looked up by ordinal in a KorvexHost, and managers and sessions built in place
 * through that table. Manager and Session keep a reference to their FilterApi and call it again on
 * destruction, so the table must outlive them.
 */
#include "FilterTestSupport.h"

#include <unistd.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <iterator>

namespace filters_test {

namespace fs = std::filesystem;

PluginFolder::PluginFolder(std::initializer_list<std::pair<std::string, std::string>> plugins) {
  // mkdtemp overwrites the six X in place, so the pattern must be a writable string; afterwards it
  // holds the real folder name.
  std::string pattern = (fs::temp_directory_path() / "filters-XXXXXX").string();
  EXPECT_NE(mkdtemp(pattern.data()), nullptr);
  path_ = pattern;
  for (const auto& [file, module] : plugins) {
    if (module.empty()) {
      WriteBytes(File(file), "not a library\n");
    } else {
      // {"a.ift", "bmp"} makes a.ift a link to bmp.ift in FILTER_PLUGIN_DIR, so a test picks the
      // file names, and with them the name order, freely.
      fs::create_symlink(fs::path(FILTER_PLUGIN_DIR) / (module + ".ift"), File(file));
    }
  }
}

PluginFolder::~PluginFolder() {
  // The error_code overload keeps a failed removal from throwing out of the destructor. Links are
  // removed, not the modules they point to.
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

// The function type comes from the member itself; the number must match the korvex_ord_ name in
// that member's declaration.
#define ORDINAL(field, n) field(host.Get<std::remove_pointer_t<decltype(field)>>(n))

FilterApi::FilterApi(const KorvexHost& host)
    : ORDINAL(create_manager, 794), ORDINAL(load_w, 1053), ORDINAL(load_a, 591), ORDINAL(load_pattern_w, 1052),
      ORDINAL(free_filters, 456), ORDINAL(count, 502), ORDINAL(id, 506), ORDINAL(index, 508),
      ORDINAL(name_a, 511), ORDINAL(name_w, 1046), ORDINAL(file_name_a, 505), ORDINAL(file_name_w, 1045),
      ORDINAL(exts_a, 504), ORDINAL(exts_w, 1044), ORDINAL(deps_a, 503), ORDINAL(deps_w, 1043),
      ORDINAL(can_read, 346), ORDINAL(create_for_file, 382), ORDINAL(create_by_id, 381),
      ORDINAL(create_by_index, 380), ORDINAL(remove, 689), ORDINAL(is_image, 408), ORDINAL(is_animation, 407),
      ORDINAL(session_construct, 241), ORDINAL(session_destruct, 272), ORDINAL(close, 356),
      ORDINAL(select_by_id, 769), ORDINAL(select_by_index, 770), ORDINAL(session_name_a, 512),
      ORDINAL(open_input, 645), ORDINAL(open_file_w, 1064), ORDINAL(set_read_format, 655),
      ORDINAL(read_image, 613), ORDINAL(go_to_frame, 586), ORDINAL(save_image_file_w, 1065),
      ORDINAL(begin_save_w, 1027), ORDINAL(save_frame, 708), ORDINAL(output_size, 481),
      ORDINAL(new_input_buf_file, 637), ORDINAL(input_open_w, 1024), ORDINAL(new_input_mem_file, 638),
      ORDINAL(input_mem_open, 366), ORDINAL(input_mem_seek, 714), ORDINAL(delete_input, 398),
      ORDINAL(construct_manager, 243), ORDINAL(destruct_manager, 273) {}

Manager::Manager(const FilterApi& api) : api_(api) { api_.construct_manager(get()); }

Manager::Manager(const FilterApi& api, const std::string& folder) : Manager(api) {
  const std::u16string wide = U16(folder);
  api_.load_w(get(), wide.c_str(), 7);
}

Manager::~Manager() {
  // Destroying a manager leaves its filter list allocated, so the list is freed first.
  api_.free_filters(get());
  api_.destruct_manager(get());
}

Session::Session(const FilterApi& api, CImageFilterMgr* manager) : api_(api) {
  api_.session_construct(get(), manager);
}

Session::~Session() { api_.session_destruct(get()); }

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::string& path, const std::string& bytes) {
  // The temporary stream closes at the end of this statement, so the file is complete on return.
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::string Shell(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) {
    ADD_FAILURE() << "cannot run " << command;
    return out;
  }
  std::array<char, 4096> chunk;
  size_t got;
  while ((got = fread(chunk.data(), 1, chunk.size(), pipe)) > 0) out.append(chunk.data(), got);
  // For a pipeline this is the last command's status. A failure is recorded, but the output read
  // so far is still returned.
  const int status = pclose(pipe);
  EXPECT_EQ(status, 0) << command;
  return out;
}

}  // namespace filters_test
