// Text on surfaces: plain text goes straight onto the surface's DC; text with
// an ink effect, alpha or blit flags is drawn on a temporary surface of the
// same kind over a key colour and then blitted transparently with the effect.

#include "platform/gdi/Gdi.h"
#include "platform/gdi/GdiText.h"
#include "platform/gdi_objects/GdiObjects.h"
#include "platform/windows/Window.h"
#include "runtime/surface/EffectEx.h"
#include "runtime/surface/LibraryGlobals.h"
#include "runtime/surface/SurfaceImplementation.h"

namespace {

constexpr int32_t kEffectMask = 0xFFF;
constexpr int32_t kAlphaBit = 0x1000;
constexpr int32_t kEffectObject = 13;
constexpr uint32_t kBlackKey = 8;  // red 8: a black that stays visible
constexpr int32_t kTransparentMode = 1;

// What an effect asks of a text call.
struct Decoded {
  enum Path { kDirect, kTemporary, kNothing, kRefused } path;
  int32_t effect;
  uintptr_t parameter;
};

// Alpha in the top byte as the blend parameter of effect 1: 127 - alpha / 2.
uintptr_t BlendOfAlpha(uintptr_t value) { return ((uint32_t(value) >> 25) ^ 0x7F); }

// Sorts a call into one of four paths. It starts as direct, the branch for the effect number may
// override that, and the flags are looked at last. Only the low twelve bits choose the effect, so
// kAlphaBit counts only beside number 0.
Decoded Decode(int32_t effect, uintptr_t parameter, uint32_t flags) {
  const int32_t number = effect & kEffectMask;
  Decoded d{Decoded::kDirect, 0, 0};
  if (number == 0) {
    // Here the parameter's top byte is an alpha. 0 draws nothing; 0x80 gives 64 ^ 127 = 63 as the
    // blend; 255 gives 0 but still takes the temporary path, unlike an opaque object colour below.
    if (effect & kAlphaBit) {
      d = (uint32_t(parameter) >> 24) == 0 ? Decoded{Decoded::kNothing, 0, 0}
                                            : Decoded{Decoded::kTemporary, 1, BlendOfAlpha(parameter)};
    }
  } else if (number == 1) {
    // Effect 1 takes its parameter as the blend itself: 128 shows nothing, 0 is plain text and
    // stays direct, and other values go to the blit unchanged.
    if (parameter == 128) d = Decoded{Decoded::kNothing, 0, 0};
    else if (parameter != 0) d = Decoded{Decoded::kTemporary, 1, parameter};
  } else if (number < kEffectObject) {
    d = Decoded{Decoded::kTemporary, number, parameter};
  } else if (number == kEffectObject) {
    // The object's colour lends its alpha; without an object, or opaque, plain.
    auto* object = reinterpret_cast<CEffectEx*>(parameter);
    // A null object counts as opaque black, whose alpha of 255 leaves the call direct. Only the
    // alpha is used; the text keeps the colour given in the call.
    const uint32_t colour = object ? object->GetColor() : 0xFF000000u;
    const uint32_t alpha = colour >> 24;
    if (alpha == 0) d = Decoded{Decoded::kNothing, 0, 0};
    else if (alpha != 255) d = Decoded{Decoded::kTemporary, 1, BlendOfAlpha(colour)};
  } else {
    return Decoded{Decoded::kRefused, 0, 0};
  }
  // Flags are handed only to the blit, so plain text with flags also takes the temporary, with
  // effect 0. A call that draws nothing stays that way.
  if (d.path == Decoded::kDirect && flags != 0) d = Decoded{Decoded::kTemporary, 0, 0};
  return d;
}

// The A and W system calls of the text routines.
struct Narrow {
  using Char = char;
  using LogFont = platform::LOGFONTA;
  static platform::BOOL Out(platform::HDC dc, int32_t x, int32_t y, const platform::RECT* clip, const Char* text,
                            uint32_t length) {
    return platform::ExtTextOutA(dc, x, y, platform::ETO_CLIPPED, clip, text, length, nullptr);
  }
  static int32_t Draw(platform::HDC dc, const Char* text, int32_t count, platform::RECT* rect, uint32_t format,
                      platform::DRAWTEXTPARAMS* params) {
    return platform::DrawTextExA(dc, text, count, rect, format, params);
  }
  static int GetFont(platform::HGDIOBJ font, LogFont* out) { return platform::GetObjectA(font, sizeof *out, out); }
  static platform::HFONT MakeFont(const LogFont* font) { return platform::CreateFontIndirectA(font); }
};

// Has the same member names as Narrow, so one template body serves both.
struct Wide {
  using Char = char16_t;
  using LogFont = platform::LOGFONTW;
  static platform::BOOL Out(platform::HDC dc, int32_t x, int32_t y, const platform::RECT* clip, const Char* text,
                            uint32_t length) {
    return platform::ExtTextOutW(dc, x, y, platform::ETO_CLIPPED, clip, text, length, nullptr);
  }
  static int32_t Draw(platform::HDC dc, const Char* text, int32_t count, platform::RECT* rect, uint32_t format,
                      platform::DRAWTEXTPARAMS* params) {
    return platform::DrawTextExW(dc, text, count, rect, format, params);
  }
  static int GetFont(platform::HGDIOBJ font, LogFont* out) { return platform::GetObjectW(font, sizeof *out, out); }
  static platform::HFONT MakeFont(const LogFont* font) { return platform::CreateFontIndirectW(font); }
};

// The arguments of TextOut and DrawText, decoded from the virtual slots.
struct TextOutCall {
  uintptr_t text;
  int32_t length, x, y;
  uint32_t alignment;
  const platform::RECT* clip;
  uint32_t colour;
  platform::HFONT font;
};

// rect is writable, unlike the clip of TextOutCall, because DrawTextEx stores the measured size in
// it under DT_CALCRECT.
struct DrawTextCall {
  uintptr_t text;
  int32_t count;
  platform::RECT* rect;
  uint32_t format;
  uint32_t colour;
  platform::HFONT font;
  int32_t leftMargin, rightMargin, tabLength;
};

// Selects a font into a DC for the life of the object (null: none).
class FontChoice {
 public:
  FontChoice(platform::HDC dc, platform::HFONT font) : dc_(dc) {
    if (font) previous_ = platform::SelectObject(dc, font);
  }
  // Must run before the DC is released and before the font is deleted, as a selected font cannot
  // be deleted. If there was no font or its selection failed, previous_ is null and nothing is
  // undone.
  ~FontChoice() {
    if (previous_) platform::SelectObject(dc_, previous_);
  }

 private:
  platform::HDC dc_;
  platform::HGDIOBJ previous_ = nullptr;
};

// Draws on the surface's own DC and puts each changed setting back afterwards. Serves the plain
// path and, on the temporary surface, the effect path. Returns 0 when no DC can be had.
template <typename Calls>
int32_t TextOutDirect(cSurfaceImplementation& surface, const TextOutCall& call) {
  platform::HDC dc = surface.GetDC();
  if (!dc) return 0;
  int32_t result;
  {
    FontChoice font(dc, call.font);
    // With a transparent background mode only the glyphs are painted; on a temporary the key
    // colour thus survives between them and drops out in the blit.
    const int32_t mode = platform::SetBkMode(dc, platform::TRANSPARENT);
    const platform::COLORREF colour = platform::SetTextColor(dc, call.colour);
    const uint32_t alignment = platform::SetTextAlign(dc, call.alignment);
    result = Calls::Out(dc, call.x, call.y, call.clip, reinterpret_cast<const typename Calls::Char*>(call.text),
                        uint32_t(call.length));
    // GDI_ERROR means the alignment was not changed, and is itself no alignment to put back.
    if (alignment != platform::GDI_ERROR) platform::SetTextAlign(dc, alignment);
    platform::SetTextColor(dc, colour);
    platform::SetBkMode(dc, mode);
  }
  surface.ReleaseDC(dc);
  return result;
}

template <typename Calls>
int32_t DrawTextDirect(cSurfaceImplementation& surface, const DrawTextCall& call) {
  platform::HDC dc = surface.GetDC();
  if (!dc) return 0;
  int32_t result;
  {
    FontChoice font(dc, call.font);
    platform::DRAWTEXTPARAMS params{sizeof(platform::DRAWTEXTPARAMS), call.tabLength, call.leftMargin,
                                    call.rightMargin, 0};
    const auto* text = reinterpret_cast<const typename Calls::Char*>(call.text);
    // Measuring paints nothing, so mode and colour are left alone; the font is still selected
    // above because the size depends on it.
    if (call.format & platform::DT_CALCRECT) {
      result = Calls::Draw(dc, text, call.count, call.rect, call.format, &params);
    } else {
      const int32_t mode = platform::SetBkMode(dc, platform::TRANSPARENT);
      const platform::COLORREF colour = platform::SetTextColor(dc, call.colour);
      result = Calls::Draw(dc, text, call.count, call.rect, call.format, &params);
      platform::SetTextColor(dc, colour);
      platform::SetBkMode(dc, mode);
    }
  }
  surface.ReleaseDC(dc);
  return result;
}

// The temporary surface of the effect path: made like the surface, filled
// with the key colour, which it also takes as its transparent colour.
cSurfaceImplementation* MakeTemporary(cSurfaceImplementation& surface, int32_t w, int32_t h, uint32_t key) {
  cSurfaceImplementation* temporary = surface.Create(w, h);
  if (!temporary) return nullptr;
  temporary->FillRectColor(0, 0, w, h, key);
  temporary->SetTransparentColor(key);
  return temporary;
}

// Draws the text on a key-coloured surface the size of the clip, then blits that with the effect.
// For a clip of (10, 20)-(110, 60) and text at (15, 25) the temporary is 100 x 40, the text lands
// at (5, 5), and the blit goes to (10, 20) less the device origin.
template <typename Calls>
int32_t TextOutThroughTemporary(cSurfaceImplementation& surface, const TextOutCall& call, const Decoded& d,
                                uint32_t flags) {
  // Without a clip rectangle the whole surface bounds the temporary.
  const platform::RECT area = call.clip ? *call.clip : platform::RECT{0, 0, surface.width, surface.height};
  const int32_t w = area.right - area.left, h = area.bottom - area.top;
  if (w <= 0 || h <= 0) return 0;
  // The origin packs x in the low and y in the high 16 bits: 0x00030005 is x 5, y 3. It shifts
  // only the blit, not the text inside the temporary.
  const uint32_t origin = surface.HasDeviceOrigin() ? uint32_t(surface.GetDeviceOrigin()) : 0;
  const int32_t ox = int32_t(origin & 0xFFFF), oy = int32_t(origin >> 16);
  // The complement differs from the text colour in all 24 bits, so solid text cannot equal the
  // key: red 0x0000FF gives key 0xFFFF00, black gives white.
  const uint32_t key = ~call.colour & 0xFFFFFF;
  cSurfaceImplementation* temporary = MakeTemporary(surface, w, h, key);
  if (!temporary) return 0;
  const platform::RECT inside{0, 0, w, h};
  TextOutCall moved = call;
  moved.x = call.x - area.left;
  moved.y = call.y - area.top;
  moved.clip = &inside;
  const int32_t result = TextOutDirect<Calls>(*temporary, moved);
  temporary->Blit(&surface, area.left - ox, area.top - oy, 0, 0, w, h, kTransparentMode, d.effect, d.parameter, flags);
  temporary->Delete();
  return result;
}

// A quality-3 copy of the font, so no glyph edge blends with the key colour;
// null when the font needs none or the copy fails.
template <typename Calls>
platform::HFONT MonochromeCopy(platform::HFONT font) {
  typename Calls::LogFont record;
  // In all three cases the caller goes on with the font it has: none was given, its record cannot
  // be read, or it is already without antialiasing.
  if (!font || !Calls::GetFont(font, &record) || record.lfQuality == platform::NONANTIALIASED_QUALITY) return nullptr;
  record.lfQuality = platform::NONANTIALIASED_QUALITY;
  platform::HFONT copy = Calls::MakeFont(&record);
  if (copy && !Globals().ntFamily) {
    // Older systems realise a new font once on the screen first.
    if (platform::HDC screen = platform::GetDC(nullptr)) {
      platform::HGDIOBJ previous = platform::SelectObject(screen, copy);
      // The copy must leave the screen DC again, or the caller's DeleteObject would fail on it.
      if (previous) platform::SelectObject(screen, previous);
      platform::ReleaseDC(nullptr, screen);
    }
  }
  return copy;
}

// Works like TextOutThroughTemporary, with the text rectangle in place of the clip and a font free
// of antialiasing.
template <typename Calls>
int32_t DrawTextThroughTemporary(cSurfaceImplementation& surface, const DrawTextCall& call, const Decoded& d,
                                 uint32_t flags) {
  // Must not be null, which DrawTextAny ensures. Drawing uses a local rectangle, so the caller's
  // stays unchanged.
  const platform::RECT area = *call.rect;
  const int32_t w = area.right - area.left, h = area.bottom - area.top;
  if (w <= 0 || h <= 0) return 0;
  const uint32_t origin = surface.HasDeviceOrigin() ? uint32_t(surface.GetDeviceOrigin()) : 0;
  // DrawText reads x as a signed 16-bit value.
  const int32_t ox = int16_t(origin & 0xFFFF), oy = int32_t(origin >> 16);
  // Black text gets the near-black key 8 in place of its complement, which would be white; white
  // text 0xFFFFFF gets key 0. Either way the key differs from the text colour, so solid glyphs
  // survive the transparent blit.
  const uint32_t key = call.colour == 0 ? kBlackKey : ~call.colour & 0xFFFFFF;
  cSurfaceImplementation* temporary = MakeTemporary(surface, w, h, key);
  if (!temporary) return 0;
  platform::HFONT copy = MonochromeCopy<Calls>(call.font);
  platform::RECT inside{0, 0, w, h};
  DrawTextCall moved = call;
  moved.rect = &inside;
  if (copy) moved.font = copy;
  const int32_t result = DrawTextDirect<Calls>(*temporary, moved);
  if (copy) platform::DeleteObject(copy);
  temporary->Blit(&surface, area.left - ox, area.top - oy, 0, 0, w, h, kTransparentMode, d.effect, d.parameter, flags);
  temporary->Delete();
  return result;
}

// Unpacks the raw arguments for both character types and follows the decoded path. Fully
// transparent text counts as done and returns 1; a refused effect returns 0.
template <typename Calls>
int32_t TextOutAny(cSurfaceImplementation& surface, uintptr_t a, uintptr_t b, uintptr_t c, uintptr_t d, uintptr_t e,
                   uintptr_t f, uintptr_t g, uintptr_t h, uintptr_t j, uintptr_t k, uintptr_t l) {
  const TextOutCall call{a, int32_t(b), int32_t(c), int32_t(d), uint32_t(e),
                         reinterpret_cast<const platform::RECT*>(f), uint32_t(g), reinterpret_cast<platform::HFONT>(h)};
  // Decoding comes before the length check so that a call that draws nothing returns 1 even for a
  // negative length.
  const Decoded decoded = Decode(int32_t(j), k, uint32_t(l));
  // A negative length would read the text without end.
  if (call.length < 0 && decoded.path != Decoded::kRefused && decoded.path != Decoded::kNothing) return 0;
  switch (decoded.path) {
    case Decoded::kRefused: return 0;
    case Decoded::kNothing: return 1;
    case Decoded::kDirect: return TextOutDirect<Calls>(surface, call);
    default: return TextOutThroughTemporary<Calls>(surface, call, decoded, uint32_t(l));
  }
}

template <typename Calls>
int32_t DrawTextAny(cSurfaceImplementation& surface, uintptr_t a, uintptr_t b, uintptr_t c, uintptr_t d, uintptr_t e,
                    uintptr_t f, uintptr_t h, uintptr_t i, uintptr_t j, uintptr_t k, uintptr_t l, uintptr_t m) {
  // Tested before all else, so that an effect number above 13 returns 0 even for a call that only
  // measures.
  if ((int32_t(h) & kEffectMask) > kEffectObject) return 0;
  const DrawTextCall call{a, int32_t(b), reinterpret_cast<platform::RECT*>(c), uint32_t(d), uint32_t(e),
                          reinterpret_cast<platform::HFONT>(f), int32_t(k), int32_t(l), int32_t(m)};
  if (!call.rect) return 0;
  // Measuring ignores effect, alpha and flags: the size has to land in the caller's rectangle,
  // which the temporary path replaces with a local one, and text with alpha 0 still has a size.
  if (call.format & platform::DT_CALCRECT) return DrawTextDirect<Calls>(surface, call);
  const Decoded decoded = Decode(int32_t(h), i, uint32_t(j));
  switch (decoded.path) {
    case Decoded::kRefused: return 0;
    case Decoded::kNothing: return 1;
    case Decoded::kDirect: return DrawTextDirect<Calls>(surface, call);
    default: return DrawTextThroughTemporary<Calls>(surface, call, decoded, uint32_t(j));
  }
}

}  // namespace

// (text, length, x, y, alignment, clip rectangle, colour, font, ignored,
// effect, parameter, flags)
int32_t cSurfaceImplementation::TextOutW(uintptr_t a, uintptr_t b, uintptr_t c, uintptr_t d, uintptr_t e,
                                         uintptr_t f, uintptr_t g, uintptr_t h, uintptr_t, uintptr_t j, uintptr_t k,
                                         uintptr_t l) {
  return TextOutAny<Wide>(*this, a, b, c, d, e, f, g, h, j, k, l);
}

int32_t cSurfaceImplementation::TextOutA(uintptr_t a, uintptr_t b, uintptr_t c, uintptr_t d, uintptr_t e,
                                         uintptr_t f, uintptr_t g, uintptr_t h, uintptr_t, uintptr_t j, uintptr_t k,
                                         uintptr_t l) {
  return TextOutAny<Narrow>(*this, a, b, c, d, e, f, g, h, j, k, l);
}

// (text, count, rectangle, format, colour, font, ignored, effect, parameter,
// flags, left margin, right margin, tab length)
int32_t cSurfaceImplementation::DrawTextW(uintptr_t a, uintptr_t b, uintptr_t c, uintptr_t d, uintptr_t e,
                                          uintptr_t f, uintptr_t, uintptr_t h, uintptr_t i, uintptr_t j, uintptr_t k,
                                          uintptr_t l, uintptr_t m) {
  // The seventh argument is dropped, and the margins and tab length come last, after the flags.
  return DrawTextAny<Wide>(*this, a, b, c, d, e, f, h, i, j, k, l, m);
}

int32_t cSurfaceImplementation::DrawTextA(uintptr_t a, uintptr_t b, uintptr_t c, uintptr_t d, uintptr_t e,
                                          uintptr_t f, uintptr_t, uintptr_t h, uintptr_t i, uintptr_t j, uintptr_t k,
                                          uintptr_t l, uintptr_t m) {
  return DrawTextAny<Narrow>(*this, a, b, c, d, e, f, h, i, j, k, l, m);
}
