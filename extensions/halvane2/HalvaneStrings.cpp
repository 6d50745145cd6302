// The resources the host reads from the browser object: those of every
// object (family marker, display name, RCDATA 200), then its own string
// entries: the name with its version, the description, and the display texts
// of the routines with their parameter titles (action i at 25000 + 10 i,
// condition i at 26000 + 10 i, expression i at 27000 + 10 i, titles at +1,
// +2, +3). Registered while the module is loaded.

#include <initializer_list>

#include "halvane2/VuvIWindow.h"
#include "interface/ObjectResources.h"
#include "platform/modules/Modules.h"

namespace {

using platform::UINT;

// One string resource. The text is a literal, so the pointer stays valid until the table's
// destructor has run at unload.
struct Entry {
  UINT id;
  const char16_t* text;
};

// The bases lie 1000 apart and the routines 10 apart, so a routine has room for its text and up to
// nine titles. The last action, 26, starts at 25000 + 260 = 25260 and its third title is 25263,
// well below the first condition at 26000. A hundredth action would start at 25990, and one more
// would run into the conditions.
constexpr UINT kAction = 25000;
constexpr UINT kCondition = 26000;
constexpr UINT kExpression = 27000;

// Where a text shows its parameters, %0, %1 and %2 match the titles at +1, +2 and +3: action 17 is
// 25170, its %1 is the MIME type and that title is 25172. A routine without parameters has just
// the one row, such as "Go Back" at 25030. The array holds only literals and constants, so it is
// filled before any constructor of this module runs and StringTable can read it at load. Rows may
// stand in any order, but an id must appear once, since a second row would set the same string
// again.
const Entry kEntries[] = {
    {4, u"Halvane Object v1.50"},
    {128, u"Halvane Object v1.50"},
    {131, u"Object to display HTML or URL links."},
    {kAction + 0, u"Load URL=%0"},
    {kAction + 1, u"URL string"},
    {kAction + 2, u"Mode 0: Default, 1: Open Window"},
    {kAction + 10, u"Load HTML=%0"},
    {kAction + 11, u"HTML  string"},
    {kAction + 12, u"Mode 0: Default, 1: Internal"},
    {kAction + 20, u"Go Forward"},
    {kAction + 30, u"Go Back"},
    {kAction + 40, u"Stop"},
    {kAction + 50, u"Refresh"},
    {kAction + 60, u"Execute Snippet=%0 with Arguments=%1"},
    {kAction + 61, u"Function or Procedure name"},
    {kAction + 62, u"Arguments string separated by comma, example: 1.23,'hello'"},
    {kAction + 70, u"Argument %0 with value %1, and type %2"},
    {kAction + 71, u"Argument name"},
    {kAction + 72, u"Value"},
    {kAction + 73, u"Type allowed"},
    {kAction + 80, u"Execute Function %0"},
    {kAction + 81, u"Function Name"},
    {kAction + 90, u"Hide Web"},
    {kAction + 100, u"Show Web"},
    {kAction + 110, u"Set X position to %0"},
    {kAction + 111, u"Set X Position"},
    {kAction + 120, u"Set Y position to %0"},
    {kAction + 121, u"Set Y Position"},
    {kAction + 130, u"Set Horizontal size to %0"},
    {kAction + 131, u"Set Horizontal size"},
    {kAction + 140, u"Set Vertical size to %0"},
    {kAction + 141, u"Set Vertical size"},
    {kAction + 150, u"Resize HTML to fit=%0"},
    {kAction + 151, u"Values (1: Enabled, 0: Disabled)"},
    {kAction + 160, u"Allow inline playback of HTML5 media?=%0"},
    {kAction + 161, u"Values (1: Enabled, 0: Disabled)"},
    {kAction + 170, u"Load local HTML=%0, with MIME-type: %1 and directory: %2"},
    {kAction + 171, u"HTML String"},
    {kAction + 172, u"Type/Mime String (exam: txt/html, text/plain)"},
    {kAction + 173, u"Directory String (optional)"},
    {kAction + 180, u"Scroll to Top"},
    {kAction + 190, u"Scroll to End"},
    {kAction + 200, u"Scroll to X=%0, Y=%1"},
    {kAction + 201, u"Set X Position"},
    {kAction + 202, u"Set Y Position"},
    {kAction + 210, u"Set Optical Zoom %0"},
    {kAction + 211, u"Set Zoom Level (0.10 .... 4.00)"},
    {kAction + 220, u"Grab Image to filename %0"},
    {kAction + 221, u"Filename string with extension (.jpg, .png, bmp allowed)"},
    {kAction + 230, u"InsertHTML to ElemId=%0 at=%1 with=%2"},
    {kAction + 231, u"Element ID, ejem: HTML=1"},
    {kAction + 232, u"Where to Insert(0:beforeBegin, 1:afterBegin 2: beforeEnd 3:afterEnd)"},
    {kAction + 233, u"HTML code to insert"},
    {kAction + 240, u"Navigation mode=%0"},
    {kAction + 241, u"Navigation Mode(0: Default, 1: Internal)"},
    {kAction + 250, u"Set User-Agent to %0"},
    {kAction + 251, u"User Agent String"},
    {kAction + 260, u"Download File %0, to dir %1 with name %2"},
    {kAction + 261, u"URL to download"},
    {kAction + 262, u"Destination Dir"},
    {kAction + 263, u"File name"},
    {kCondition + 0, u"%o: On Load complete"},
    {kCondition + 10, u"%o: On Status Change"},
    {kCondition + 20, u"%o: Started Loading?"},
    {kCondition + 30, u"%o: On Navigate"},
    {kCondition + 40, u"%o: On Click"},
    {kCondition + 50, u"%o: On Error"},
    {kCondition + 60, u"%o: On Progress"},
    {kExpression + 0, u"GetErrorVal("},
    {kExpression + 10, u"GetStatusStr$("},
    {kExpression + 20, u"GetCurrentURL$("},
    {kExpression + 30, u"GetNavigateURL$("},
    {kExpression + 40, u"GetLastClicked$("},
    {kExpression + 50, u"GetHTMLSource$("},
    {kExpression + 60, u"ExecuteSnippet("},
    {kExpression + 70, u"CallFunctionInt("},
    {kExpression + 71, u"Function Name"},
    {kExpression + 72, u"Argument String"},
    {kExpression + 80, u"CallFunctionFloat("},
    {kExpression + 90, u"CallFunctionStr$("},
    {kExpression + 100, u"GetPageWidth("},
    {kExpression + 110, u"GetPageHeight("},
    {kExpression + 120, u"GetOpticalZoom("},
    {kExpression + 130, u"GetFormItem$("},
    {kExpression + 131, u"tag name"},
    {kExpression + 140, u"GetTagId("},
    {kExpression + 141, u"Tag Name"},
    {kExpression + 150, u"GetInnerTextbyId$("},
    {kExpression + 151, u"id_name"},
    {kExpression + 152, u"Tag_name"},
    {kExpression + 153, u"Index"},
    {kExpression + 160, u"GetInnerTextbyClass$("},
    {kExpression + 161, u"class_name"},
    {kExpression + 162, u"Tag_name"},
    {kExpression + 163, u"Index"},
    {kExpression + 170, u"WebProgress("},
    {kExpression + 180, u"GetUserAgent$("},
};

// Ties the strings to the lifetime of one static object: the constructor runs at load and the
// destructor at unload. Both walk kEntries, so a new row needs no other change here.
struct StringTable {
  StringTable() {
    for (const Entry& entry : kEntries) platform::SetModuleString(halvane2::HalvaneModule(), entry.id, entry.text);
  }
  // Hands over the same ids with a null text, so no registration is left pointing at literals that
  // go away with the module.
  ~StringTable() {
    for (const Entry& entry : kEntries) platform::SetModuleString(halvane2::HalvaneModule(), entry.id, nullptr);
  }
};

// Objects of one source file are built from top to bottom and destroyed in reverse. The shared
// resources are therefore set up before the table's strings and outlive them at unload. Swapping
// the two lines would change which registration comes last if both ever named the same id.
const ObjectResources resources(u"Halvane Object");
// No code uses this object by name; it exists for its constructor and destructor. A static library
// member that nothing refers to is dropped by an ordinary link, and the strings would go with it.
const StringTable table;

}  // namespace
