// The fixture display-driver modules through the facade: kinds, driver kinds
// and the hooks reach the module's surfaces of types 4-7 as given.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "korvex/KorvexOrdinals.h"
#include "runtime/surface/DisplayDriverModule.h"
#include "runtime/surface/SurfaceHandle.h"

namespace {

// Loading the library entered the surface layer for this thread; these tests
// expect a library whose prototypes are not built yet.
[[maybe_unused]] const bool kLeftTheLoadEntry = (korvex_ord_461(), true);

// A handle record in raw storage: ordinal 264 constructs it in place and 286 destroys it. Whoever
// calls 286 by hand must run 264 again before this destructor does.
struct Handle {
  alignas(8) unsigned char storage[24];
  Handle() { korvex_ord_264(get()); }
  ~Handle() { korvex_ord_286(get()); }
  cSurfaceHandle* get() { return reinterpret_cast<cSurfaceHandle*>(storage); }
};

// Loads one fixture module and looks up its entry points. A failed load is recorded as a test
// failure and leaves every pointer null, so a test must check the pointers before it calls through
// them or takes the log.
class Module {
 public:
  explicit Module(int32_t kind) {
    const std::string path = std::string(FIXTURE_DIR) + "/" + display_driver::ModuleNameOf(kind);
    // Both builds export the same entry names; RTLD_LOCAL keeps them out of the global symbol
    // scope, and dlsym asks this handle alone.
    handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) {
      ADD_FAILURE() << dlerror();
      return;
    }
    initialize = reinterpret_cast<display_driver::InitializeFn>(dlsym(handle_, display_driver::kInitializeEntry));
    free = reinterpret_cast<display_driver::FreeFn>(dlsym(handle_, display_driver::kFreeEntry));
    prototype = reinterpret_cast<display_driver::GetPrototypeFn>(dlsym(handle_, display_driver::kGetPrototypeEntry));
    log_ = reinterpret_cast<const char* (*)()>(dlsym(handle_, "FixtureLog"));
    clear_ = reinterpret_cast<void (*)()>(dlsym(handle_, "FixtureClearLog"));
  }
  ~Module() {
    // SEFree is code inside the module, so it has to run before dlclose may unmap it. It also
    // nulls the prototypes, which leaves the module's own static destructor nothing to delete.
    if (free) free();
    if (handle_) dlclose(handle_);
  }
  std::string TakeLog() {
    // The module returns a pointer into its own string, so the text is copied before the clear
    // empties that string. Taking the log therefore also starts a new one for the next check.
    std::string text = log_();
    clear_();
    return text;
  }

  display_driver::InitializeFn initialize = nullptr;
  display_driver::FreeFn free = nullptr;
  display_driver::GetPrototypeFn prototype = nullptr;

 private:
  void* handle_ = nullptr;
  const char* (*log_)() = nullptr;
  void (*clear_)() = nullptr;
};

struct Hook {
  const char* name;
  std::function<void(cSurfaceHandle*)> call;
  const char* record;  // after "<type>."
};

// Each row is one facade call and the single record it must leave. The arguments differ from row
// to row, so a call routed to the wrong hook or with swapped arguments changes the text.
const Hook kHooks[] = {
    {"608", [](cSurfaceHandle* h) { korvex_ord_608(h); }, "DriverHook4()"},
    {"876", [](cSurfaceHandle* h) { korvex_ord_876(h, 5); }, "DriverHook11(5)"},
    {"494", [](cSurfaceHandle* h) { korvex_ord_494(h, 6); }, "DriverHook16(6)"},
    {"450", [](cSurfaceHandle* h) { korvex_ord_450(h); }, "DriverHook75()"},
    {"341", [](cSurfaceHandle* h) { korvex_ord_341(h, 1, 2); }, "DriverHook76(1,2)"},
    {"417", [](cSurfaceHandle* h) { korvex_ord_417(h); }, "DriverHook77()"},
    {"1000", [](cSurfaceHandle* h) { korvex_ord_1000(h); }, "DriverHook83()"},
    {"1012", [](cSurfaceHandle* h) { korvex_ord_1012(h, 3); }, "DriverHook85(3)"},
    {"1017", [](cSurfaceHandle* h) { korvex_ord_1017(h, 4); }, "DriverHook86(4)"},
    {"418", [](cSurfaceHandle* h) { korvex_ord_418(h, 1, 2); }, "EnumDisplayModes(1,2)"},
    {"750", [](cSurfaceHandle* h) { korvex_ord_750(h, 1, 2, 3, 4); }, "EnterFullScreen(1,2,3,4)"},
    {"695", [](cSurfaceHandle* h) { korvex_ord_695(h, 7); }, "RestoreDisplayMode(7)"},
    {"772", [](cSurfaceHandle* h) { korvex_ord_772(h); }, "WaitForSync()"},
    {"767", [](cSurfaceHandle* h) { korvex_ord_767(h); }, "PresentFrame()"},
    {"340", [](cSurfaceHandle* h) { korvex_ord_340(h, nullptr); }, "AttachWindow()"},
    {"972 with origin", [](cSurfaceHandle* h) { korvex_ord_972(h, 11, 12, 3, 4, 5, 6); },
     "GradientFillHook(1,2,3,4,5,6)"},
    {"982", [](cSurfaceHandle* h) { korvex_ord_982(h, 8, nullptr); }, "OnAttach(8)"},
};

class DriverModuleTest : public ::testing::TestWithParam<int32_t> {};

// Locals matter here: the module is declared before the handles, so it is destroyed after them and
// their surfaces' virtual functions are still mapped when 286 calls them.
TEST_P(DriverModuleTest, SurfacesAnswerKindsAndReceiveTheirHooks) {
  const int32_t kind = GetParam();
  Module module(kind);
  ASSERT_TRUE(module.initialize && module.free && module.prototype);
  ASSERT_EQ(module.initialize(), 1);
  // Type 3 lies just below the first prototype type, 4, so the module answers null.
  EXPECT_EQ(module.prototype(3), nullptr);

  // Its implementation is what a freshly constructed handle holds. It replaces the borrowed
  // prototype below and later serves as a surface of another kind.
  Handle empty;
  for (int32_t t = display_driver::kFirstPrototypeType; t <= display_driver::kLastPrototypeType; ++t) {
    const int32_t type = display_driver::TypeCodeOf(kind, t);
    const std::string prefix = std::to_string(type) + ".";
    SCOPED_TRACE("type " + std::to_string(type));
    // On the first pass this also drops the line that SEInitialize logged.
    module.TakeLog();  // the previous type's handles going away
    Handle proto, surface, other;
    // The prototype is only borrowed. Destroying a handle sends Delete to its surface, as the end
    // of the loop shows, and SEFree would then delete the same prototype again, so the pointer is
    // taken back out once 372 has used it.
    proto.get()->implementation = module.prototype(t);
    ASSERT_TRUE(korvex_ord_372(surface.get(), 20, 10, proto.get()));
    proto.get()->implementation = empty.get()->implementation;  // the module keeps its prototype
    EXPECT_EQ(module.TakeLog(), prefix + "Create(20,10)\n");
    // The surface itself reports only the combined type code; 573 and 493 must split it back into
    // the prototype type and the driver kind.
    EXPECT_EQ(korvex_ord_573(surface.get()), t);
    EXPECT_EQ(korvex_ord_493(surface.get()), kind);
    EXPECT_EQ(korvex_ord_585(surface.get()), 20);

    // The origin matters to the 972 row: x 11 and y 12 less the origin (10,10) reach the hook as 1
    // and 2, while the size 3 by 4 passes unchanged.
    korvex_ord_736(surface.get(), 10, 10);
    for (const Hook& hook : kHooks) {
      hook.call(surface.get());
      // The whole log is compared, so an extra record fails the test as well as a missing one.
      EXPECT_EQ(module.TakeLog(), prefix + hook.record + "\n") << hook.name;
    }

    // Copies onto kinds 6 and 7 go through the destination's CopyFromSurface.
    ASSERT_TRUE(korvex_ord_372(other.get(), 4, 4, surface.get()));
    // Drops the Create record of the second surface, so that the copy is checked alone.
    module.TakeLog();
    korvex_ord_342(other.get(), surface.get());
    // For types 4 and 5 the copy must leave no record at all.
    const std::string copied = t >= 6 ? prefix + "CopyFromSurface(" + std::to_string(type) + ")\n" : "";
    EXPECT_EQ(module.TakeLog(), copied);
    korvex_ord_361(surface.get(), other.get());
    EXPECT_EQ(module.TakeLog(), prefix + "CopyDisplaySettings(" + std::to_string(type) + ")\n");
    korvex_ord_361(surface.get(), empty.get());  // kinds differ: nothing
    EXPECT_EQ(module.TakeLog(), "");

    korvex_ord_286(surface.get());
    EXPECT_EQ(module.TakeLog(), prefix + "OnDetach(0)\n" + prefix + "Delete()\n");
    // Constructs the record again, because the Handle destructor will run 286 on it once more.
    korvex_ord_264(surface.get());
  }
}

// The values are the DRIVER_KIND numbers the fixture is built with, and the lambda turns them into
// readable test name suffixes.
INSTANTIATE_TEST_SUITE_P(Modules, DriverModuleTest, ::testing::Values(5, 6),
                         [](const auto& info) { return info.param == 5 ? "Direct3D9" : "Direct3D8"; });

}  // namespace
