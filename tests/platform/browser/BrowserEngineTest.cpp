// The browser engine's document: the `all` collection against Python's HTML
// parser, laid-out scroll sizes, drawing into a memory DC, page dialogs and
// script errors reaching the embedding site.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "EngineFixture.h"
#include "platform/browser/BrowserEngine.h"
#include "platform/browser/HtmlDocument.h"
#include "platform/browser/Text.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi_objects/GdiObjects.h"
#include "platform/windows/Window.h"

using namespace platform;
using namespace platform::browser;

namespace {

class EngineDocument : public Engine {
 protected:
  // Loads the page; its document object (one reference).
  IHTMLDocument2* Load(const std::string& html) {
    IDispatch* dispatch = NewHtmlDocument(engine_, LoadPage(html));
    IHTMLDocument2* document = nullptr;
    dispatch->QueryInterface(IID_IHTMLDocument2, reinterpret_cast<void**>(&document));
    dispatch->Release();
    return document;
  }
};

std::vector<std::string> AllTags(IHTMLDocument2* document) {
  std::vector<std::string> tags;
  IHTMLElementCollection* all = nullptr;
  document->get_all(&all);
  LONG length = 0;
  all->get_length(&length);
  for (LONG i = 0; i < length; ++i) {
    VARIANT index, none;
    VariantInit(&index);
    VariantInit(&none);
    index.vt = VT_I4;
    index.lVal = i;
    IUnknown* item = nullptr;
    all->item(index, none, &item);
    IHTMLElement* element = nullptr;
    item->QueryInterface(IID_IHTMLElement, reinterpret_cast<void**>(&element));
    BSTR tag = nullptr;
    element->get_tagName(&tag);
    tags.push_back(FromBstr(tag));
    SysFreeString(tag);
    element->Release();
    item->Release();
  }
  all->Release();
  return tags;
}

// Start tags in source order from python3's html.parser, upper case, one
// list per file.
std::vector<std::vector<std::string>> PythonTags(const std::vector<std::string>& paths) {
  std::string command =
      "python3 -c \"import sys\nfrom html.parser import HTMLParser\nclass P(HTMLParser):\n"
      " def handle_starttag(self, tag, attrs): print(tag.upper())\n"
      "for f in sys.argv[1:]:\n P().feed(open(f, encoding='utf-8').read()); print('--')\"";
  for (const std::string& path : paths) command += " " + path;
  std::vector<std::vector<std::string>> lists(1);
  FILE* p = popen(command.c_str(), "r");
  char line[256];
  while (p && std::fgets(line, sizeof line, p)) {
    std::string tag = line;
    tag.erase(tag.find_last_not_of("\r\n") + 1);
    if (tag == "--") {
      lists.emplace_back();
    } else {
      lists.back().push_back(tag);
    }
  }
  if (p) pclose(p);
  lists.pop_back();
  return lists;
}

TEST_F(EngineDocument, AllIsEveryElementInDocumentOrderWithUpperCaseTags) {
  const char* fixtures[] = {
      "<html><head><title>t</title></head><body><div><p>a<b>b</b></p><ul><li>1</li><li>2</li></ul></div>"
      "<table><tbody><tr><td>x</td></tr></tbody></table></body></html>",
      "<html><head><meta charset=\"utf-8\"><style>p{}</style><script>var a = '<div>';</script></head>"
      "<body><form><input name=\"a\"><select><option>o</option></select><textarea>t</textarea></form>"
      "<img src=\"x.png\"><br><span><em>e</em><custom-tag>c</custom-tag></span></body></html>",
      "<html><head></head><body><!-- <p>comment</p> --><h1>h</h1><section><article><h2>x</h2></article>"
      "</section></body></html>",
  };
  std::vector<std::vector<std::string>> ours;
  std::vector<std::string> paths;
  for (const char* html : fixtures) {
    IHTMLDocument2* document = Load(html);
    ours.push_back(AllTags(document));
    document->Release();
    paths.push_back((folder_ / ("page" + std::to_string(pages_) + ".html")).string());
  }
  std::vector<std::vector<std::string>> theirs = PythonTags(paths);
  ASSERT_EQ(theirs.size(), ours.size());
  for (size_t i = 0; i < ours.size(); ++i) EXPECT_EQ(ours[i], theirs[i]) << fixtures[i];
}

// 0,0 ┌──────┬──────┐
//     │ red  │green │ 100 x 100 each
//     ├──────┼──────┘
//     │ blue │        page: 600 x 500 (the wide and tall box)
//     └──────┘
const char kBoxes[] =
    "<html><head></head><body style=\"margin:0\">"
    "<div style=\"width:200px;height:100px\">"
    "<div style=\"float:left;width:100px;height:100px;background-color:#ff0000\"></div>"
    "<div style=\"float:left;width:100px;height:100px;background-color:#00ff00\"></div></div>"
    "<div style=\"width:100px;height:100px;background-color:#0000ff\"></div>"
    "<div style=\"width:600px;height:300px;background-color:#000000\"></div>"
    "</body></html>";

TEST_F(EngineDocument, BoxesDrawAtTheirPlacesAndSizeThePage) {
  IHTMLDocument2* document = Load(kBoxes);
  IHTMLElement* body = nullptr;
  document->get_body(&body);
  struct Size {
    const char16_t* name;
    LONG value;
  } sizes[] = {{u"scrollWidth", 600}, {u"scrollHeight", 500}, {u"SCROLLHEIGHT", 500}};
  for (const Size& s : sizes) {
    BSTR name = SysAllocString(s.name);
    VARIANT asked, answer;
    VariantInit(&asked);
    VariantInit(&answer);
    asked.vt = VT_I4;
    asked.lVal = 2000000;
    body->setAttribute(name, asked, 0);  // read-only: no effect
    body->getAttribute(name, 0, &answer);
    EXPECT_EQ(answer.vt, VT_I4);
    EXPECT_EQ(answer.lVal, s.value) << Utf8(s.name);
    SysFreeString(name);
  }
  body->Release();

  IViewObject* view = nullptr;
  ASSERT_EQ(document->QueryInterface(IID_IViewObject, reinterpret_cast<void**>(&view)), S_OK);
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = MakeSurface(dc, 300, 200);
  RECT bounds{0, 0, 300, 200};
  ASSERT_EQ(view->Draw(DVASPECT_CONTENT, -1, nullptr, nullptr, nullptr, dc, &bounds, nullptr, nullptr, 0), S_OK);
  struct Pixel {
    int x, y;
    COLORREF color;
  } pixels[] = {{5, 5, RGB(255, 0, 0)},     {95, 95, RGB(255, 0, 0)}, {105, 5, RGB(0, 255, 0)},
                {50, 150, RGB(0, 0, 255)},   {250, 50, RGB(255, 255, 255)}, {150, 150, RGB(255, 255, 255)}};
  for (const Pixel& p : pixels) EXPECT_EQ(GetPixel(dc, p.x, p.y), p.color) << p.x << "," << p.y;

  // Scrolled down by 100: the blue box at the top; drawn at half size.
  IHTMLWindow2* window = nullptr;
  document->get_parentWindow(&window);
  window->scrollTo(0, 100);
  window->Release();
  RECT half{0, 0, 150, 100};
  ASSERT_EQ(view->Draw(DVASPECT_CONTENT, -1, nullptr, nullptr, nullptr, dc, &half, nullptr, nullptr, 0), S_OK);
  EXPECT_EQ(GetPixel(dc, 10, 10), RGB(0, 0, 255));
  EXPECT_EQ(GetPixel(dc, 10, 60), RGB(0, 0, 0));
  EXPECT_EQ(GetPixel(dc, 100, 10), RGB(255, 255, 255));
  EXPECT_EQ(GetPixel(dc, 200, 10), RGB(255, 255, 255));  // outside the bounds: from the first drawing

  // Scrolling stops at the end of the page.
  engine_->current()->ScrollTo(10000, 10000);
  EXPECT_EQ(engine_->current()->scrollX(), 300 + GetSystemMetrics(SM_CXVSCROLL));
  EXPECT_EQ(engine_->current()->scrollY(), 300);
  view->Release();
  DeleteDC(dc);
  DeleteObject(bitmap);
  document->Release();
}

TEST_F(EngineDocument, HistoryMovesBackAndForward) {
  for (const char* html : {"<html><body>1</body></html>", "<html><body>2</body></html>", "<html><body>3</body></html>"}) {
    Load(html)->Release();
  }
  EXPECT_TRUE(engine_->GoBack());
  EXPECT_NE(engine_->LocationUrl().find("page2.html"), std::string::npos);
  EXPECT_TRUE(engine_->GoBack());
  EXPECT_FALSE(engine_->GoBack());
  EXPECT_TRUE(engine_->GoForward());
  EXPECT_NE(engine_->LocationUrl().find("page2.html"), std::string::npos);
  // A navigation without history replaces the current entry.
  engine_->Navigate("about:blank", true);
  EXPECT_TRUE(engine_->GoForward());
  EXPECT_NE(engine_->LocationUrl().find("page3.html"), std::string::npos);
  EXPECT_TRUE(engine_->GoBack());
  EXPECT_EQ(engine_->LocationUrl(), "about:blank");
}

// A link split around a block it holds is one link on every line it has.
TEST_F(Engine, TheLineAfterABlockInALinkIsThatLink) {
  auto page = LoadPage(
      "<!DOCTYPE html><body style=\"margin:0;line-height:20px\"><a href=\"#end\">start<div style=\"height:10px\">"
      "</div>end of the link</a> after<p id=\"end\" style=\"margin-top:1000px\">e</p>");
  const std::string url = engine_->LocationUrl();
  engine_->Click(5, 40);
  engine_->RunTimers();
  EXPECT_EQ(engine_->LocationUrl(), url + "#end");
  EXPECT_EQ(engine_->current(), page);
}

// Links to another place of the page itself move within it: no load, its
// scripts keep their state, the history takes the places.
TEST_F(Engine, FragmentLinksMoveWithinThePage) {
  // On the manual clock: hashchange waits for the page's share of the host's time.
  SetManualClock(0);
  auto page = LoadPage(
      "<body style=\"margin:0\"><a id=\"a\" href=\"#far\">a</a><a id=\"c\" href=\"page1.html#top\">c</a>"
      "<div style=\"height:1000px\"></div><p id=\"far\">far</p><div style=\"height:1000px\"></div>"
      "<script>var state = 'kept', changes = 0; onhashchange = function () { ++changes; };</script>");
  const std::string url = engine_->LocationUrl();
  auto run = [&](const std::string& code) {
    ScriptValue value;
    page->script().Run(code, &value);
    engine_->RunTimers();  // the pump that fires hashchange
    return value.kind == ScriptValue::Kind::String ? value.text : std::to_string(static_cast<int>(value.number));
  };
  listener_.completed.clear();
  listener_.navigations.clear();
  run("document.getElementById('a').click()");
  EXPECT_EQ(engine_->LocationUrl(), url + "#far");
  EXPECT_EQ(engine_->current(), page);
  EXPECT_EQ(std::to_string(page->scrollY()), run("document.getElementById('far').offsetTop"));
  EXPECT_GT(page->scrollY(), 1000);
  run("document.getElementById('c').click()");
  EXPECT_EQ(run("location.hash + ',' + state + ',' + changes"), "#top,kept,2");
  EXPECT_EQ(page->scrollY(), 0);
  run("location.hash = 'far'");
  EXPECT_EQ(listener_.navigations, (std::vector<std::string>{url + "#far", url + "#top", url + "#far"}));
  // Back and forward between the places of one page load nothing either.
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(engine_->GoBack());
    engine_->RunTimers();
  }
  EXPECT_EQ(engine_->LocationUrl(), url);
  EXPECT_TRUE(engine_->GoForward());
  engine_->RunTimers();
  EXPECT_EQ(run("location.hash + ',' + state + ',' + changes"), "#far,kept,7");
  EXPECT_TRUE(listener_.completed.empty());
  // The page's own URL without a fragment, or a script's reload, loads it again.
  run("location.href = location.href.replace(/#.*$/, '')");
  EXPECT_NE(engine_->current(), page);
  EXPECT_EQ(listener_.completed, std::vector<std::string>{url});
}

}  // namespace
