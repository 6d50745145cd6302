// The object-embedding interfaces: what a container and an embedded control
// ask of each other (client site, in-place site and frame, commands,
// connection points for events, drawing into a DC). Only the operations our
// callers use, in their slot order.
#pragma once

#include "platform/com/Com.h"
#include "platform/windows/Window.h"

namespace platform {

using HACCEL = void*;

// Declares the contracts between a container, which supplies the sites and the frame, and the
// embedded object, which supplies the rest. The container hands the object a client site and runs
// a verb on it; to activate in place, the object queries that site for the in-place interface and
// asks it for the frame, document window and rectangles. Events flow the other way, through sinks
// attached to connection points. Calls go through virtual slots, so reordering methods breaks code
// built against the old order. The names declared ahead are needed because the interfaces refer to
// one another.
struct IOleInPlaceActiveObject;
struct IOleInPlaceFrame;
struct IOleInPlaceUIWindow;

struct IOleWindow : IUnknown {
  virtual HRESULT GetWindow(HWND* window) = 0;
  virtual HRESULT ContextSensitiveHelp(BOOL enter) = 0;

 protected:
  // Protected and not virtual, here and in the interfaces below: an object cannot be deleted
  // through an interface pointer, and its lifetime ends through Release.
  ~IOleWindow() = default;
};
// The identifiers here differ in their first field alone: this one starts with 0x504C0100. A new
// interface needs a number not used here or in Com.h, or queries would confuse the two.
inline constexpr IID IID_IOleWindow = PlatformGuid(0x100);

struct IOleClientSite : IUnknown {
  virtual HRESULT SaveObject() = 0;
  virtual HRESULT GetMoniker(DWORD assign, DWORD which, IUnknown** moniker) = 0;
  // By COM's rule, an interface pointer handed out through a double pointer carries a reference
  // that the receiver must release.
  virtual HRESULT GetContainer(IUnknown** container) = 0;
  virtual HRESULT ShowObject() = 0;
  virtual HRESULT OnShowWindow(BOOL show) = 0;
  virtual HRESULT RequestNewObjectLayout() = 0;

 protected:
  ~IOleClientSite() = default;
};
inline constexpr IID IID_IOleClientSite = PlatformGuid(0x101);

// Sizes are of this platform's records (pointer-sized handles).
struct OLEINPLACEFRAMEINFO {
  UINT cb;
  BOOL fMDIApp;
  HWND hwndFrame;
  HACCEL haccel;
  UINT cAccelEntries;
};

struct IOleInPlaceSite : IOleWindow {
  // S_OK allows activation and S_FALSE refuses it. SUCCEEDED accepts both, as S_FALSE is 1, so
  // compare with S_OK.
  virtual HRESULT CanInPlaceActivate() = 0;
  // Activation notices nest: in-place first, then UI. On the way out OnUIDeactivate comes before
  // OnInPlaceDeactivate.
  virtual HRESULT OnInPlaceActivate() = 0;
  virtual HRESULT OnUIActivate() = 0;
  virtual HRESULT GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** document, RECT* position,
                                   RECT* clip, OLEINPLACEFRAMEINFO* frameInfo) = 0;
  virtual HRESULT Scroll(SIZE extent) = 0;
  virtual HRESULT OnUIDeactivate(BOOL undoable) = 0;
  virtual HRESULT OnInPlaceDeactivate() = 0;
  virtual HRESULT DiscardUndoState() = 0;
  virtual HRESULT DeactivateAndUndo() = 0;
  virtual HRESULT OnPosRectChange(const RECT* position) = 0;

 protected:
  ~IOleInPlaceSite() = default;
};
inline constexpr IID IID_IOleInPlaceSite = PlatformGuid(0x102);

struct IOleInPlaceUIWindow : IOleWindow {
  virtual HRESULT GetBorder(RECT* border) = 0;
  virtual HRESULT RequestBorderSpace(const RECT* widths) = 0;
  virtual HRESULT SetBorderSpace(const RECT* widths) = 0;
  // A null object withdraws the active one, which is needed before that object goes away.
  virtual HRESULT SetActiveObject(IOleInPlaceActiveObject* object, const char16_t* name) = 0;

 protected:
  ~IOleInPlaceUIWindow() = default;
};
inline constexpr IID IID_IOleInPlaceUIWindow = PlatformGuid(0x103);

// Its own methods follow the inherited ones: three from IUnknown, two from IOleWindow and four
// from IOleInPlaceUIWindow, so InsertMenus is the tenth slot.
struct IOleInPlaceFrame : IOleInPlaceUIWindow {
  virtual HRESULT InsertMenus(HMENU shared, void* widths) = 0;
  virtual HRESULT SetMenu(HMENU shared, HGLOBAL descriptor, HWND activeObject) = 0;
  virtual HRESULT RemoveMenus(HMENU shared) = 0;
  virtual HRESULT SetStatusText(const char16_t* text) = 0;
  virtual HRESULT EnableModeless(BOOL enable) = 0;
  virtual HRESULT TranslateAccelerator(MSG* msg, WORD id) = 0;

 protected:
  ~IOleInPlaceFrame() = default;
};
inline constexpr IID IID_IOleInPlaceFrame = PlatformGuid(0x104);

struct IOleInPlaceActiveObject : IOleWindow {
  // S_OK means the object used the message, S_FALSE that the caller should go on handling it, so
  // here too SUCCEEDED cannot tell them apart.
  virtual HRESULT TranslateAccelerator(MSG* msg) = 0;
  virtual HRESULT OnFrameWindowActivate(BOOL activate) = 0;
  virtual HRESULT OnDocWindowActivate(BOOL activate) = 0;
  virtual HRESULT ResizeBorder(const RECT* border, IOleInPlaceUIWindow* window, BOOL frame) = 0;
  virtual HRESULT EnableModeless(BOOL enable) = 0;

 protected:
  ~IOleInPlaceActiveObject() = default;
};
inline constexpr IID IID_IOleInPlaceActiveObject = PlatformGuid(0x105);

struct IOleInPlaceObject : IOleWindow {
  virtual HRESULT InPlaceDeactivate() = 0;
  virtual HRESULT UIDeactivate() = 0;
  virtual HRESULT SetObjectRects(const RECT* position, const RECT* clip) = 0;
  virtual HRESULT ReactivateAndUndo() = 0;

 protected:
  ~IOleInPlaceObject() = default;
};
inline constexpr IID IID_IOleInPlaceObject = PlatformGuid(0x106);

// Negative verbs are the predefined ones; an object's own verbs count up from 0.
inline constexpr LONG OLEIVERB_SHOW = -1;
inline constexpr DWORD OLECLOSE_NOSAVE = 1;

struct IOleObject : IUnknown {
  // Object and site usually hold references to each other, so the container passes null here to
  // break the cycle when it lets go.
  virtual HRESULT SetClientSite(IOleClientSite* site) = 0;
  virtual HRESULT GetClientSite(IOleClientSite** site) = 0;
  virtual HRESULT SetHostNames(const char16_t* containerApp, const char16_t* containerObject) = 0;
  virtual HRESULT Close(DWORD saveOption) = 0;
  virtual HRESULT DoVerb(LONG verb, MSG* msg, IOleClientSite* site, LONG index, HWND parent,
                         const RECT* position) = 0;

 protected:
  ~IOleObject() = default;
};
inline constexpr IID IID_IOleObject = PlatformGuid(0x107);

// QueryStatus takes an array of these: the caller fills in cmdID and the target answers in cmdf.
struct OLECMD {
  ULONG cmdID;
  DWORD cmdf;
};
struct OLECMDTEXT {
  DWORD cmdtextf;
  ULONG cwActual;
  ULONG cwBuf;
  // The text runs on past this one-element array, into space the caller allocates behind the
  // record; cwBuf gives the room in characters, and cwActual the number written.
  char16_t rgwz[1];
};
inline constexpr DWORD OLECMDID_SHOWSCRIPTERROR = 40;
inline constexpr DWORD OLECMDID_OPTICAL_ZOOM = 63;
inline constexpr DWORD OLECMDEXECOPT_DONTPROMPTUSER = 2;

struct IOleCommandTarget : IUnknown {
  virtual HRESULT QueryStatus(const GUID* group, ULONG count, OLECMD* commands, OLECMDTEXT* text) = 0;
  // A command number has meaning only together with its group; a null group selects the standard
  // commands.
  virtual HRESULT Exec(const GUID* group, DWORD command, DWORD options, VARIANT* in, VARIANT* out) = 0;

 protected:
  ~IOleCommandTarget() = default;
};
inline constexpr IID IID_IOleCommandTarget = PlatformGuid(0x108);

struct IConnectionPoint : IUnknown {
  // The point keeps a reference to the sink until Unadvise is called with the cookie returned
  // here, so losing the cookie keeps the sink alive.
  virtual HRESULT Advise(IUnknown* sink, DWORD* cookie) = 0;
  virtual HRESULT Unadvise(DWORD cookie) = 0;

 protected:
  ~IConnectionPoint() = default;
};
inline constexpr IID IID_IConnectionPoint = PlatformGuid(0x109);

struct IConnectionPointContainer : IUnknown {
  // The argument identifies the event interface the sink implements, not IConnectionPoint.
  virtual HRESULT FindConnectionPoint(const IID& events, IConnectionPoint** point) = 0;

 protected:
  ~IConnectionPointContainer() = default;
};
inline constexpr IID IID_IConnectionPointContainer = PlatformGuid(0x10A);

inline constexpr DWORD DVASPECT_CONTENT = 1;

struct IViewObject : IUnknown {
  // Draws the object's view scaled into `bounds` of `drawDC`.
  virtual HRESULT Draw(DWORD aspect, LONG index, void* aspectInfo, void* targetDevice, HDC targetDC, HDC drawDC,
                       const RECT* bounds, const RECT* metafileBounds, void* cont, ULONG_PTR contArgument) = 0;

 protected:
  ~IViewObject() = default;
};
inline constexpr IID IID_IViewObject = PlatformGuid(0x10B);

}  // namespace platform
