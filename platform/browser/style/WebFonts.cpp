/*
 * Reads @font-face rules out of a sheet's text, picks the one that fits a text's family, weight
 * and slant, and makes a font file's bytes into a cairo face for drawing and a HarfBuzz face for
 * shaping. Rules pass from FontFaceRules to MatchFontFace; a file's bytes go to WebFontFace::Load,
 * which unpacks a WOFF first. Both faces read one shared copy of the bytes, and each keeps it
 * alive through its own reference. FreeType is used under one process-wide lock.
 */
#include "platform/browser/style/WebFonts.h"

#include <cairo-ft.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <harfbuzz/hb.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <mutex>

#include "platform/browser/Text.h"
#include "platform/browser/document/CssSyntax.h"
#include "platform/browser/style/FontLookup.h"

namespace platform::browser {

namespace {

bool StartsWithCaseless(std::string_view text, std::string_view lower) {
  return text.size() >= lower.size() && Lower(std::string(text.substr(0, lower.size()))) == lower;
}

// What a format() hint or, without one, the file's name says of a source:
// whether the view reads it.
bool ReadableSource(const std::vector<std::string>& components, const std::string& address) {
  // Component 0 is the url() itself. The first format() found decides alone, whatever the file's
  // name ends in.
  for (size_t i = 1; i < components.size(); ++i) {
    if (!StartsWithCaseless(components[i], "format(")) continue;
    std::string hint = Lower(CssReferenceAddress(components[i].substr(7)));
    if (hint.empty()) {
      const std::string& c = components[i];
      // A bare word is cut out by hand: in "format(woff)" the ")" is at 11, so the 4 characters
      // from 7 give "woff".
      hint = Lower(c.substr(7, c.find(')') == std::string::npos ? std::string::npos : c.find(')') - 7));
    }
    return hint == "truetype" || hint == "opentype" || hint == "woff";
  }
  // The query and fragment go first, so "a.eot?#x" still ends in ".eot". A name with no known
  // ending passes, and Load then judges the bytes.
  std::string path = Lower(address.substr(0, address.find_first_of("?#")));
  for (const char* unread : {".eot", ".svg", ".svgz", ".woff2"}) {
    const std::string_view end(unread);
    if (path.size() >= end.size() && path.compare(path.size() - end.size(), end.size(), end) == 0) return false;
  }
  return true;
}

std::string FirstReadableSource(const std::string& value) {
  for (const std::string& part : SplitCssList(value, ',')) {
    const std::vector<std::string> components = CssComponents(part);
    if (components.empty() || !StartsWithCaseless(components[0], "url(")) continue;  // local() is not looked for
    const std::string address = CssReferenceAddress(components[0]);
    if (!address.empty() && ReadableSource(components, address)) return address;
  }
  return {};
}

int WeightOf(const std::string& value) {
  const std::string lower = Lower(value);
  if (lower == "bold") return 700;
  const int weight = std::atoi(lower.c_str());
  // Rounds to the nearest hundred: 349 gives 300, 350 gives 400, and 1000 is held to 900. Words
  // such as "normal" read as 0 and so give 400; of two numbers the first counts.
  return weight >= 1 && weight <= 1000 ? std::clamp((weight + 50) / 100 * 100, 100, 900) : 400;
}

uint32_t Read32(std::string_view b, size_t at) {
  // Font files are big-endian. Going through unsigned char keeps bytes from 0x80 up from being
  // sign-extended into the higher ones. The caller checks that four bytes are there.
  return static_cast<uint32_t>(static_cast<unsigned char>(b[at])) << 24 |
         static_cast<uint32_t>(static_cast<unsigned char>(b[at + 1])) << 16 |
         static_cast<uint32_t>(static_cast<unsigned char>(b[at + 2])) << 8 |
         static_cast<uint32_t>(static_cast<unsigned char>(b[at + 3]));
}

uint16_t Read16(std::string_view b, size_t at) {
  return static_cast<uint16_t>(static_cast<unsigned char>(b[at]) << 8 | static_cast<unsigned char>(b[at + 1]));
}

void Put32(std::string& out, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + static_cast<size_t>(i)] = static_cast<char>(v >> (24 - 8 * i) & 0xFF);
}

void Put16(std::string& out, size_t at, uint16_t v) {
  out[at] = static_cast<char>(v >> 8);
  out[at + 1] = static_cast<char>(v & 0xFF);
}

// One FreeType library for the process's web fonts, never freed: cairo may
// hold a face to the process's end. Faces are made and done under the lock,
// as FreeType asks of faces sharing a library.
std::mutex& LibraryLock() {
  static auto& lock = *new std::mutex;
  return lock;
}

FT_Library Library() {
  // Made on first use, which Load does with the lock held. A failed start is kept as null and not
  // tried again.
  static FT_Library library = [] {
    FT_Library made = nullptr;
    return FT_Init_FreeType(&made) == 0 ? made : nullptr;
  }();
  return library;
}

// What a drawing face holds until cairo lets it go.
struct HeldFace {
  // FreeType reads the memory it was given without copying it, so the bytes must outlive the face.
  std::shared_ptr<const std::string> bytes;
  FT_Face face = nullptr;
};

void ReleaseHeldFace(void* data) {
  auto* held = static_cast<HeldFace*>(data);
  {
    std::lock_guard lock(LibraryLock());
    // The face goes before `held`, whose deletion may free the bytes it reads.
    FT_Done_Face(held->face);
  }
  delete held;
}

// cairo tells user data apart by the key's address, so its contents do not matter.
const cairo_user_data_key_t kHeldFaceKey{};

// Drops one reference, the heap-held pointer given to the blob; the bytes stay while another
// holder has them.
void ReleaseBytes(void* data) { delete static_cast<std::shared_ptr<const std::string>*>(data); }

}  // namespace

std::vector<FontFaceRule> FontFaceRules(std::string_view css) {
  std::vector<FontFaceRule> rules;
  if (!CssMayHold(css, "font-face")) return rules;
  for (const CssItem& item : ReadCssItems(css)) {
    if (!item.block || rules.size() >= kMaxFontFaceRules) continue;
    if (Lower(CssTextWithoutComments(css.substr(item.start, item.preludeEnd - item.start))) != "@font-face") {
      continue;
    }
    FontFaceRule rule;
    // A later declaration overwrites an earlier one of the same name, even a src in which nothing
    // is readable, which leaves the source empty.
    for (const CssDeclaration& d : ReadDeclarations(css.substr(item.blockStart, item.blockEnd - item.blockStart))) {
      if (d.name == "font-family") {
        const std::vector<std::string> names = FontFamilies(d.value);
        const std::string quoted = CssReferenceAddress(d.value);
        // An unquoted value naming several families leaves the family empty, and the rule is then
        // dropped below.
        rule.family = !quoted.empty() ? quoted : names.size() == 1 ? names[0] : std::string();
      } else if (d.name == "src") {
        rule.source = FirstReadableSource(d.value);
      } else if (d.name == "font-weight") {
        rule.weight = WeightOf(d.value);
      } else if (d.name == "font-style") {
        const std::string style = Lower(d.value);
        rule.italic = style == "italic" || style.compare(0, 7, "oblique") == 0;
      }
    }
    if (!rule.family.empty()) rules.push_back(std::move(rule));
  }
  return rules;
}

// The result points into `rules`, so it holds only until that vector is changed or destroyed.
const FontFaceRule* MatchFontFace(const std::vector<FontFaceRule>& rules, const std::string& family, int weight,
                                  bool italic) {
  const std::string wanted = Lower(family);
  const FontFaceRule* best = nullptr;
  // Lower is better: the slant first, then how far the weight is, on the
  // side CSS looks at first.
  auto rank = [&](const FontFaceRule& r) {
    // For 400, a 300 face ranks 100 and a 500 face 2100, so 300 wins; for 600, 700 beats 500 the
    // same way. With weights of 100 to 900 the distance is at most 800, so it cannot outweigh the
    // side, nor both together the slant.
    const int away = std::abs(r.weight - weight);
    const bool firstSide = weight <= 500 ? r.weight <= weight : r.weight >= weight;
    return (r.italic != italic ? 4000 : 0) + (firstSide ? 0 : 2000) + away;
  };
  for (const FontFaceRule& r : rules) {
    if (Lower(r.family) != wanted) continue;
    // A later rule of the same rank wins, as a later declaration does.
    if (!best || rank(r) <= rank(*best)) best = &r;
  }
  return best;
}

std::string UnpackWoff(std::string_view woff, size_t most) {
  most = std::min(most, kMaxWebFontBytes);
  constexpr size_t kHeader = 44, kEntry = 20;
  if (woff.size() < kHeader || Read32(woff, 0) != 0x774F4646) return {};  // "wOFF"
  const uint32_t flavor = Read32(woff, 4);
  const uint16_t tables = Read16(woff, 12);
  const uint32_t sfntSize = Read32(woff, 16);
  // The size the header states serves only to refuse early; the output is sized from the table
  // entries below.
  if (tables == 0 || kHeader + size_t{tables} * kEntry > woff.size() || sfntSize > most) return {};
  const size_t directory = 12 + size_t{tables} * 16;
  // Every table's place is checked before any is unpacked.
  size_t total = directory;
  for (size_t i = 0; i < tables; ++i) {
    const size_t at = kHeader + i * kEntry;
    const size_t offset = Read32(woff, at + 4), packed = Read32(woff, at + 8), length = Read32(woff, at + 12);
    // The offset is checked first so that the subtraction cannot wrap. A table packed to more than
    // its own length is malformed, since WOFF then stores it plain.
    if (offset > woff.size() || packed > woff.size() - offset || packed > length) return {};
    total += (length + 3) & ~size_t{3};
    if (total > most) return {};
  }
  // Filled with zeros, so the padding that brings each table to a multiple of four (10 bytes take
  // 12) is already written.
  std::string sfnt(total, '\0');
  Put32(sfnt, 0, flavor);
  Put16(sfnt, 4, tables);
  // The directory's binary search fields: 10 tables give power 8 and log 3, so 128, 3 and 160 -
  // 128 = 32 are written.
  uint16_t power = 1, log = 0;
  while (power * 2u <= tables) power = static_cast<uint16_t>(power * 2), ++log;
  Put16(sfnt, 6, static_cast<uint16_t>(power * 16));
  Put16(sfnt, 8, log);
  Put16(sfnt, 10, static_cast<uint16_t>(tables * 16 - power * 16));
  size_t next = directory;
  for (size_t i = 0; i < tables; ++i) {
    const size_t at = kHeader + i * kEntry;
    const size_t offset = Read32(woff, at + 4), packed = Read32(woff, at + 8), length = Read32(woff, at + 12);
    if (packed == length) {
      std::copy_n(woff.data() + offset, length, sfnt.data() + next);
    } else {
      // Room on the way in, bytes written on the way out. A stream holding more than `length`
      // makes uncompress fail; one holding less is caught by the comparison.
      uLongf unpacked = static_cast<uLongf>(length);
      if (uncompress(reinterpret_cast<Bytef*>(sfnt.data() + next), &unpacked,
                     reinterpret_cast<const Bytef*>(woff.data() + offset), static_cast<uLong>(packed)) != Z_OK ||
          unpacked != length) {
        return {};
      }
    }
    const size_t entry = 12 + i * 16;
    Put32(sfnt, entry, Read32(woff, at));           // tag
    Put32(sfnt, entry + 4, Read32(woff, at + 16));  // checksum
    // Offsets are new because the tables are laid out afresh; the checksum is of the unpacked
    // table, so it carries over.
    Put32(sfnt, entry + 8, static_cast<uint32_t>(next));
    Put32(sfnt, entry + 12, static_cast<uint32_t>(length));
    next += (length + 3) & ~size_t{3};
  }
  return sfnt;
}

WebFontFace WebFontFace::Load(std::string_view bytes, size_t& room) {
  const bool woff = bytes.size() >= 4 && Read32(bytes, 0) == 0x774F4646;
  // A plain file is held to the room as it is; a WOFF's unpacked size is held to it in UnpackWoff.
  if ((!woff && bytes.size() > std::min(room, kMaxWebFontBytes)) || bytes.size() > kMaxWebFontBytes) return {};
  auto kept = std::make_shared<const std::string>(woff ? UnpackWoff(bytes, room) : std::string(bytes));
  if (kept->empty()) return {};
  // Taken before the faces are made and not given back if they fail, so an unusable file counts
  // too.
  room -= kept->size();
  // The shaper's face first: HarfBuzz checks each table it reads.
  hb_blob_t* blob = hb_blob_create(kept->data(), static_cast<unsigned>(kept->size()), HB_MEMORY_MODE_READONLY,
                                   new std::shared_ptr<const std::string>(kept), ReleaseBytes);
  hb_face_t* shaping = hb_face_create(blob, 0);
  // The face has its own reference to the blob, which lives on until the face goes.
  hb_blob_destroy(blob);
  // HarfBuzz gives an empty face rather than null for bytes it cannot read, hence the glyph count.
  if (hb_face_get_glyph_count(shaping) == 0) {
    hb_face_destroy(shaping);
    return {};
  }
  auto held = std::make_unique<HeldFace>();
  held->bytes = kept;
  {
    // The lock must end with this block: ReleaseHeldFace below takes it again, and a std::mutex
    // cannot be locked twice by one thread.
    std::lock_guard lock(LibraryLock());
    if (!Library() || FT_New_Memory_Face(Library(), reinterpret_cast<const FT_Byte*>(kept->data()),
                                         static_cast<FT_Long>(kept->size()), 0, &held->face) != 0) {
      hb_face_destroy(shaping);
      return {};
    }
    // Only outline fonts: a file of bitmaps alone draws nothing at most sizes.
    if (!FT_IS_SCALABLE(held->face) || held->face->num_glyphs <= 0) {
      FT_Done_Face(held->face);
      hb_face_destroy(shaping);
      return {};
    }
  }
  cairo_font_face_t* drawing = cairo_ft_font_face_create_for_ft_face(held->face, 0);
  if (cairo_font_face_status(drawing) != CAIRO_STATUS_SUCCESS ||
      cairo_font_face_set_user_data(drawing, &kHeldFaceKey, held.get(), ReleaseHeldFace) != CAIRO_STATUS_SUCCESS) {
    // cairo did not take `held`, so it is released by hand, after the cairo face that refers to
    // its FreeType face.
    cairo_font_face_destroy(drawing);
    ReleaseHeldFace(held.release());
    hb_face_destroy(shaping);
    return {};
  }
  held.release();  // cairo's now
  return {drawing, shaping};
}

void WebFontFace::Release() {
  if (drawing) cairo_font_face_destroy(drawing);
  if (shaping) hb_face_destroy(shaping);
  // Nulled so that a second Release does nothing; copies of the struct still hold the old
  // pointers.
  drawing = nullptr;
  shaping = nullptr;
}

}  // namespace platform::browser
