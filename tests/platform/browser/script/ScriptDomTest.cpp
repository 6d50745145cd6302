// Page scripts' DOM: a table of pages whose function builds a text through
// the DOM, called as the host calls page functions; the expected texts are
// the DOM standard's answers (checked once against a browser). Then timers
// on the manual clock, documents doubled to the memory cap, and page
// sources that parse back to the same tree.

#include <gtest/gtest.h>

#include <string>

#include "EngineFixture.h"
#include "platform/browser/script/Script.h"
#include "platform/clock/Clock.h"

using namespace platform;
using namespace platform::browser;

namespace {

// The DOM tests go through this fixture in one of two ways. Answer() loads a page whose scripts
// define f and gives back f's text, which suits the tables of cases. CallText() works on a page
// already loaded, so a test can call several functions in turn on one tree and read the layout
// counters between them. BoxesBuiltAfresh() and ChangeWithoutABuild() build on CallText() and need
// a page that carries kBoxesScript. PageTimers and Restyles derive from this class and add a
// manual clock and a case parameter.
class PageDom : public Engine {
 protected:
  // The clock and the script budget are set through free functions, so what a test sets there is
  // no member that goes away with the fixture. Putting both back here covers the derived fixtures
  // too: PageTimers sets a manual clock and has no TearDown of its own, and the test of endless
  // callbacks leaves its budget of 100 ms for this method to undo.
  void TearDown() override {
    ResetClock();
    SetScriptBudget(kDefaultScriptBudget);
    // The base is taken down last, the mirror of PageTimers::SetUp(), which sets the base up
    // before it touches the clock.
    Engine::TearDown();
  }
  // Loads `body` and calls the function `f` it defines; its text, or the
  // first script error.
  std::string Answer(const std::string& markup) {
    // One test calls Answer() for a whole table on the same listener. Without the clearing, one
    // failed case would be reported as the answer of the cases after it.
    listener_.errors.clear();
    // The load events have been sent when LoadPage() returns: the case of the load listeners
    // expects "script,ready,load" from a call of f alone, with no pump of timers in between. So f
    // sees a page that has finished loading, not one still being parsed.
    auto page = LoadPage(markup);
    ScriptValue value;
    // If loading already reported an error, f may not even be defined. The call is left out then,
    // so the first entry of the error list stays the one that tells what went wrong.
    if (listener_.errors.empty()) page->script().Call("f", {}, &value);
    // Errors are looked at again after the call, since the list may have been filled by the
    // loading or by f itself. An error wins over any value, and its prefix makes a failed
    // comparison show the script's message instead of an empty text.
    if (!listener_.errors.empty()) return "error: " + listener_.errors.front();
    // A function f that returns a number or nothing gives this marker, so each case has to end in
    // a text. Most join an array; others add a number to a text, as in q.length + q[1].value,
    // where 2 and "2" make "22".
    return value.kind == ScriptValue::Kind::String ? value.text : "(not a text)";
  }
  // The text the function `name` of `page` gives.
  static std::string CallText(platform::browser::Page& page, const char* name) {
    // The error list is not looked at here, unlike in Answer(): a script that throws shows only
    // through the text that comes back or through the checks made afterwards. The kind is not
    // checked either, so functions that return nothing, such as most change() functions, can be
    // called through this for their effect.
    ScriptValue value;
    page.script().Call(name, {}, &value);
    return value.text;
  }
  // What boxes() (kBoxesScript) gives on a page built afresh from the
  // markup `page` holds now.
  std::string BoxesBuiltAfresh(platform::browser::Page& page) {
    // The page's present state travels as markup. That works for changes that end up in the tree
    // or its attributes, such as a style set by a script, which is written to the style attribute.
    // State kept apart from the markup, such as a scroll position or a value typed into a control,
    // would not reach the fresh page, so a change() compared this way has to do without it.
    ScriptValue markup;
    page.script().Run("document.documentElement.outerHTML", &markup);
    // The text of the root element does not hold the doctype, and without one the fresh page would
    // be in quirks mode and could lay out differently, so it is put back in front. The page's own
    // scripts are part of the markup and run again, which is how boxes() comes to exist there;
    // change() is defined once more but not called. The temporary page lives until the full
    // expression ends, and the text is returned by value.
    return CallText(*LoadPage("<!DOCTYPE html>" + markup.text), "boxes");
  }
  // Calls change() on `page`, a page of boxes() (kBoxesScript): the change
  // moves boxes, builds nothing anew, and leaves the boxes of its markup
  // built afresh. Its text.
  std::string ChangeWithoutABuild(platform::browser::Page& page) {
    // Reading every box makes the page lay itself out. This has to come before the counter is
    // read, or the first layout of the page would be counted as a build caused by the change.
    const std::string before = CallText(page, "boxes");
    const size_t builds = page.layoutBuilds();
    // A change by itself need not lay anything out; the reads in boxes() afterwards do. The
    // counter is therefore compared only after both calls, when a build the change made necessary
    // would have taken place.
    const std::string answer = CallText(page, "change");
    const std::string after = CallText(page, "boxes");
    // Guards the other two checks: a change() that moves no box, for example because it looks up
    // the wrong element, would leave the counter alone and match the fresh page without testing
    // anything.
    EXPECT_NE(after, before);
    // The counter belongs to this page, so the second page that BoxesBuiltAfresh() loads does not
    // disturb it. Equality means that no full build happened at all, not merely fewer of them.
    EXPECT_EQ(page.layoutBuilds(), builds);
    // The full build of the same markup serves as the reference. Both texts list the boxes in
    // document order, so a difference at the n-th group of four numbers points to the n-th element
    // of the body.
    EXPECT_EQ(BoxesBuiltAfresh(page), after);
    return answer;
  }
};

// boxes(): every element's box in the body, in document order.
constexpr const char* kBoxesScript =
    "function boxes() { var all = document.body.getElementsByTagName('*'), out = [];"
    " for (var i = 0; i < all.length; i++) out.push(all[i].offsetLeft + ',' + all[i].offsetTop + ',' +"
    " all[i].offsetWidth + ',' + all[i].offsetHeight); return out.join(' '); }";

// One page and one expected text. The members are plain pointers to literals, so the tables are
// constant data and a case is written as four texts in this order. CasePage() puts markup and body
// together, and DOM_CASES compares what Answer() gives with expected.
struct DomCase {
  // Printed when the comparison fails. All the cases of a table share one test, so this is what
  // tells them apart in the output.
  const char* name;
  // Stands before the script that defines f, so its elements are in the tree when f runs. It may
  // hold scripts of its own; these run while the page loads, and f then reads what they left
  // behind, as the cases of load order do.
  const char* markup;  // the page's body
  // Pasted into a script element as it is. It must not hold the text of a closing script tag,
  // which would end the element early, and it has to return a text on every path, or Answer()
  // gives its marker instead.
  const char* body;    // of function f, which returns a text
  // Many cases end in join(), which writes null and undefined as nothing. An empty field between
  // two separators is therefore an answer to be matched: in the case of the shallow and deep
  // clones, the empty fourth field is the null parent of the copy.
  const char* expected;
};

// The doctype puts the page in standards mode, and the head always has a title element, which the
// case that sets the title reads back. The script follows the markup with no white space between
// them, so no stray text node appears, but the script element itself is a child of the body and
// counts wherever a case counts or walks the body's children.
std::string CasePage(const DomCase& c) {
  return std::string("<!DOCTYPE html><html><head><title>t</title></head><body>") + c.markup +
         "<script>function f() {" + c.body + "}</script></body></html>";
}

// Where two elements share an id, the earlier in tree order answers. In the first case the second
// "a" gives 1 while it stands last, 4 once it is moved to the front, and 1 again when taken out.
// The positions in the last case are sums of the standard's bits: 20 is 16 (contained) plus 4
// (following), 10 is 8 (contains) plus 2 (preceding). For nodes of different trees the standard
// leaves the order open, so only bits 1 and 32 and the presence of 2 or 4 are asked for.
const DomCase kCoreCases[] = {
    // Checked against chromium.
    {"getElementById follows ids and the tree as they change", "<div id=\"d\"><p id=\"a\">1</p><p id=\"b\">2</p></div>",
     "var d = document.getElementById('d'), out = [];"
     " function g(id) { var e = document.getElementById(id); out.push(e ? e.textContent : '-'); }"
     " g('a'); g('b'); g('c');"
     " var c = document.createElement('p'); c.textContent = '3'; c.id = 'c'; g('c'); d.appendChild(c); g('c');"
     " var a2 = document.createElement('p'); a2.textContent = '4'; a2.setAttribute('id', 'a'); d.appendChild(a2); g('a');"
     " d.insertBefore(a2, d.firstChild); g('a'); d.removeChild(a2); g('a'); d.firstChild.removeAttribute('id'); g('a');"
     " document.getElementById('b').id = 'a'; g('a'); g('b');"
     " d.innerHTML = '<i id=\"b\">5</i><i id=\"a\">6</i>'; g('a'); g('b');"
     " var f = document.createDocumentFragment(), x = document.createElement('b'); x.id = 'x'; x.textContent = '7';"
     " f.appendChild(x); g('x'); d.appendChild(f); g('x');"
     " var w = document.createElement('div'); w.innerHTML = '<s id=\"y\">8</s>'; g('y'); d.appendChild(w); g('y');"
     " return out.join();",
     "1,2,-,-,3,1,4,1,-,2,-,6,5,-,7,-,8"},
    {"create, append, walk", "<div id=\"d\"></div>",
     "var d = document.getElementById('d'); var p = document.createElement('P');"
     "p.appendChild(document.createTextNode('a')); d.appendChild(p); d.appendChild(document.createComment('c'));"
     "return [d.childNodes.length, d.firstChild.nodeName, d.lastChild.nodeType, p.firstChild.nodeValue,"
     " p.parentNode.id, d.innerHTML].join();",
     "2,P,8,a,d,<p>a</p><!--c-->"},
    {"insertBefore, removeChild, replaceChild", "<ul id=\"u\"><li>1</li><li>3</li></ul>",
     "var u = document.getElementById('u'); var two = document.createElement('li'); two.textContent = '2';"
     "u.insertBefore(two, u.lastChild); var out = u.textContent;"
     "var gone = u.removeChild(u.firstChild); out += '|' + gone.textContent + (gone.parentNode === null);"
     "var x = document.createElement('li'); x.textContent = 'x'; var old = u.replaceChild(x, two);"
     "return out + '|' + old.textContent + '|' + u.textContent;",
     "123|1true|2|x3"},
    {"moving a node takes it from its old place", "<div id=\"a\"><b>b</b></div><div id=\"c\"></div>",
     "var a = document.getElementById('a'), c = document.getElementById('c');"
     "c.appendChild(a.firstChild); return a.childNodes.length + ':' + c.innerHTML;",
     "0:<b>b</b>"},
    {"fragments move their children", "<div id=\"d\"></div>",
     "var f = document.createDocumentFragment(); f.appendChild(document.createElement('i'));"
     "f.appendChild(document.createElement('b')); document.getElementById('d').appendChild(f);"
     "return f.childNodes.length + ',' + f.nodeType + ',' + f.nodeName + ',' + document.getElementById('d').innerHTML;",
     "0,11,#document-fragment,<i></i><b></b>"},
    {"cloneNode shallow and deep", "<div id=\"d\" class=\"k\"><span>s</span></div>",
     "var d = document.getElementById('d'); var s = d.cloneNode(false), t = d.cloneNode(true);"
     "return [s.className, s.childNodes.length, t.innerHTML, t.parentNode, t === d].join();",
     "k,0,<span>s</span>,,false"},
    {"a deep clone keeps its children in order", "<ul id=\"u\"><li>1</li><li>2<b>a</b>b<i>c<s>d</s></i></li><li>3</li></ul>",
     "var u = document.getElementById('u'), t = u.cloneNode(true);"
     "return (t.innerHTML === u.innerHTML || t.innerHTML) + ',' + t.textContent;",
     "true,12abcd3"},
    {"siblings, children, contains", "<div id=\"d\">x<i></i>y<b></b>z</div>",
     "var d = document.getElementById('d'), i = d.children[0];"
     "return [d.children.length, d.childNodes.length, i.nextSibling.data, i.nextElementSibling.tagName,"
     " i.previousSibling.nodeValue, d.lastElementChild.tagName, d.contains(i), i.contains(d),"
     " d.hasChildNodes(), i.hasChildNodes(), document.documentElement.parentNode === document,"
     " document.nodeType].join();",
     "2,5,y,B,x,B,true,false,true,false,true,9"},
    {"markup read back escapes what would parse otherwise", "<div id=\"d\"></div>",
     "var d = document.getElementById('d'); d.setAttribute('title', 'a&b\"c');"
     "d.appendChild(document.createTextNode('x & y < z > \"q\"')); return d.outerHTML;",
     "<div id=\"d\" title=\"a&amp;b&quot;c\">x &amp; y &lt; z &gt; \"q\"</div>"},
    {"text nodes", "<p id=\"p\">ab</p>",
     "var t = document.getElementById('p').firstChild; t.appendData('cd'); t.data = t.data + 'e';"
     "return t.length + t.nodeName + t.data + document.getElementById('p').innerHTML;",
     "5#textabcdeabcde"},
    {"inserting into its own subtree is refused", "<div id=\"a\"><div id=\"b\"></div></div>",
     "var a = document.getElementById('a'); try { document.getElementById('b').appendChild(a); }"
     "catch (e) { return e.name; } return 'inserted';",
     "HierarchyRequestError"},
    {"removing a node that is no child is refused", "<div id=\"a\"></div><div id=\"b\"></div>",
     "try { document.getElementById('a').removeChild(document.getElementById('b')); }"
     "catch (e) { return e.name; } return 'removed';",
     "NotFoundError"},
    {"compareDocumentPosition: inside, around, before, after, the document, another tree",
     "<div id=\"a\"><p id=\"b\">x</p><p id=\"c\"></p></div><div id=\"d\"></div>",
     "var g = function (i) { return document.getElementById(i); }, loose = document.createElement('i');"
     "return [g('a').compareDocumentPosition(g('b')), g('b').compareDocumentPosition(g('a')),"
     " g('b').compareDocumentPosition(g('c')), g('c').compareDocumentPosition(g('b')),"
     " g('c').compareDocumentPosition(g('d')), g('b').compareDocumentPosition(g('b')),"
     " g('b').firstChild.compareDocumentPosition(g('c')), document.compareDocumentPosition(g('b')),"
     " g('b').compareDocumentPosition(document), loose.compareDocumentPosition(g('a')) & 1,"
     " loose.compareDocumentPosition(g('a')) & 32, (loose.compareDocumentPosition(g('a')) & 6) !== 0,"
     " loose.appendChild(document.createElement('b')).compareDocumentPosition(loose)].join();",
     "20,10,4,2,4,0,4,20,10,1,32,true,10"},
};

// The live collection is asked for once and read after each change: it holds 1, then 2 when the
// second paragraph takes the class, 3 with the new element, and 2 again when its first member
// loses the class, which leaves the paragraph "p" in front. In the structural selectors, 2n+1
// takes items 1 and 3 of four, and -n+2 counted from the end takes the last two. Class names match
// as whole words in any order, so "b a" finds the element of class "a b" while "b" does not find
// "ab".
const DomCase kQueryCases[] = {
    {"getElementsByClassName", "<p class=\"a b\">1</p><p class=\"b\">2</p><p class=\"ab\">3</p>",
     "var r = document.getElementsByClassName('b'), s = document.getElementsByClassName('b a');"
     "return r.length + ':' + s.length + ':' + s[0].textContent;",
     "2:1:1"},
    {"getElementsByClassName is live", "<p class=\"b\">1</p><p id=\"p\">2</p>",
     "var r = document.getElementsByClassName('b'), before = r.length;"
     "document.getElementById('p').className = 'b'; var grown = r.length;"
     "var q = document.createElement('p'); q.className = 'b'; document.body.appendChild(q);"
     "r[0].className = ''; return [before, grown, r.length, r.item(0).id, Array.prototype.slice.call(r).length].join();",
     "1,2,2,p,2"},
    {"getElementsByName", "<input name=\"q\" value=\"1\"><input name=\"q\" value=\"2\"><input name=\"r\">",
     "var q = document.getElementsByName('q'); return q.length + q[1].value;", "22"},
    {"querySelector and querySelectorAll", "<div id=\"m\"><p class=\"x\">1</p><span><p>2</p></span><p>3</p></div>",
     "var m = document.getElementById('m');"
     "return [m.querySelectorAll('p').length, m.querySelectorAll('div > p').length,"
     " document.querySelector('#m .x').textContent, m.querySelector('span p').textContent,"
     " m.querySelectorAll('p:first-child').length, m.querySelector('p + span').tagName,"
     " m.querySelectorAll('p:not(.x)').length, m.querySelectorAll('p ~ p').length,"
     " document.querySelectorAll('p, span').length, m.querySelector('em')].join();",
     "3,2,1,2,2,SPAN,2,1,4,"},
    {"attribute and structural selectors", "<ul><li data-k=\"a-b\">1</li><li lang=\"en-GB\">2</li><li>3</li><li>4</li></ul>",
     "var t = function (s) { return document.querySelectorAll(s).length; };"
     "return [t('[data-k]'), t('[data-k^=a]'), t('[data-k$=\"b\"]'), t('[lang|=en]'), t('li:nth-child(2n+1)'),"
     " t('li:nth-child(even)'), t('li:last-child'), t('li:nth-last-child(-n+2)'), t('ul:empty')].join();",
     "1,1,1,1,2,2,1,2,0"},
    {"an invalid selector is a SyntaxError", "",
     "try { document.querySelector('p[') } catch (e) { return e.name; } return 'matched';", "SyntaxError"},
    {"matches", "<p id=\"p\" class=\"c\"></p>",
     "var p = document.getElementById('p'); return p.matches('body > p.c') + ',' + p.matches('div p');",
     "true,false"},
};

// The style object, the attribute and the computed style are three views that have to agree, so
// the cases write through one and read through another. In the classList case the list goes from
// a, b to a, b, c by add(), to a, c by remove(), to a, c, d by the first toggle (true) and to c, d
// by the second (false), which gives length 2 and an empty third entry. Some cases read a box or a
// colour between two changes on purpose, so that an answer kept from the earlier layout would
// show.
const DomCase kStyleCases[] = {
    // Checked against chromium.
    {"longhands read from the shorthands written, the last written holding",
     "<div id=\"e\" style=\"margin-left: 9px; margin: 4px; border-top: solid\"></div>",
     "var d = document.createElement('div'), e = document.getElementById('e');"
     "d.style.padding = '1px 2px'; d.style.border = '3px dashed red'; d.style.margin = '1px 2px 3px';"
     "d.style.borderTopWidth = '5px';"
     "return [d.style.paddingLeft, d.style.paddingTop, d.style.borderLeftWidth, d.style.borderTopStyle,"
     " d.style.borderRightColor, d.style.marginBottom, d.style.marginLeft, d.style.borderTopWidth, e.style.marginLeft,"
     " e.style.borderTopWidth, e.style.borderTopColor, e.style.borderLeftStyle].join();",
     "2px,1px,3px,dashed,red,3px,2px,5px,4px,medium,currentcolor,"},
    {"style properties and cssText", "<div id=\"d\" style=\"color: red\"></div>",
     "var d = document.getElementById('d'); d.style.backgroundColor = 'blue'; d.style.color = '';"
     "d.style.marginTop = '3px'; return d.style.cssText + '|' + d.getAttribute('style') + '|' + d.style.marginTop;",
     "background-color: blue; margin-top: 3px;|background-color: blue; margin-top: 3px;|3px"},
    {"cssText replaces the declarations", "<div id=\"d\" style=\"color: red\"></div>",
     "var d = document.getElementById('d'); d.style.cssText = 'width: 5px; float: left';"
     "return d.style.color + '|' + d.style.width + '|' + d.style.cssFloat;",
     "|5px|left"},
    {"style objects answer only for known properties; other names are plain members",
     "<div id=\"d\" style=\"z-index: 2\"></div>",
     "var d = document.getElementById('d'), s = d.style; s.noSuchProperty2 = 'x';"
     "return [typeof s.noSuchProperty, 'noSuchProperty' in s, s.zIndex, 'transform' in s, typeof s.WebkitTransform,"
     " typeof s.webkitTransform, s['z-index'], s.noSuchProperty2, d.getAttribute('style'), typeof s.hasOwnProperty].join();",
     "undefined,false,2,true,string,string,2,x,z-index: 2,function"},
    {"a style element's sheet: its rules as browsers write them, inserted and deleted",
     "<style id=\"s\">p { color: red; foo: bar } /* c; } */ @media print { p { margin-top: 1px } }\n"
     "@font-face { font-family: x; src: url(\"a.woff\") }</style><div id=\"d\"></div>",
     "var s = document.getElementById('s'), sheet = s.sheet, r = sheet.cssRules, out = [sheet === s.sheet, r.length];"
     "for (var i = 0; i < r.length; ++i) out.push(r[i].type + ' ' + r[i].cssText);"
     "out.push(sheet.insertRule('#d { width: 5px }', 1), r.length, r[1].selectorText);"
     "out.push(getComputedStyle(document.getElementById('d')).width);"
     "sheet.deleteRule(0); out.push(r[0].cssText);"
     "try { sheet.insertRule('p {}', 9); } catch (e) { out.push(e.name); }"
     "try { sheet.insertRule('p {} q {}', 0); } catch (e) { out.push(e.name); }"
     "var made = document.createElement('style'); out.push(made.sheet, typeof document.body.sheet);"
     "return out.join('|');",
     "true|3|1 p { color: red; }|4 @media print {\n  p { margin-top: 1px; }\n}|"
     "5 @font-face { font-family: x; src: url(\"a.woff\"); }|1|4|#d|5px|#d { width: 5px; }|IndexSizeError|"
     "SyntaxError||undefined"},
    {"classList", "<div id=\"d\" class=\"a  b\"></div>",
     "var c = document.getElementById('d').classList; c.add('c', 'a'); c.remove('b');"
     "var t1 = c.toggle('d'), t2 = c.toggle('a');"
     "return [c.length, c.contains('c'), t1, t2, c.item(0), document.getElementById('d').className, c[1], c[2]].join();",
     "2,true,true,false,c,c d,d,"},
    {"dataset", "<div id=\"d\" data-user-id=\"7\"></div>",
     "var d = document.getElementById('d'); d.dataset.colorName = 'red';"
     "return d.dataset.userId + ',' + d.getAttribute('data-color-name') + ',' + ('userId' in d.dataset) + ','"
     " + d.dataset.missing;",
     "7,red,true,undefined"},
    {"getComputedStyle", "<div id=\"d\" style=\"display: inline; color: red\"><b id=\"b\">x</b></div>",
     "var s = getComputedStyle(document.getElementById('b'));"
     "return getComputedStyle(document.getElementById('d')).display + ',' + s.color + ',' + s.getPropertyValue('display');",
     "inline,rgb(255, 0, 0),inline"},
    // Checked against chromium.
    {"getComputedStyle answers every property by its name, with initial values where none was set",
     "<div id=\"d\" style=\"background-position: 10px 20px; fill-opacity: 0.5; order: 2\"></div><div id=\"e\"></div>",
     "var s = getComputedStyle(document.getElementById('d')), e = getComputedStyle(document.getElementById('e'));"
     "return [s.backgroundPosition, s.fillOpacity, s.order, e.backgroundPosition, e.fillOpacity, e.order,"
     " e.backgroundImage, e.getPropertyValue('background-position'), 'backgroundPosition' in e, e.noSuch,"
     " e.color, e.backgroundColor].join('|');",
     "10px 20px|0.5|2|0% 0%|1|0|none|0% 0%|true||rgb(0, 0, 0)|rgba(0, 0, 0, 0)"},
    {"getComputedStyle gives the background position's sides, from the shorthand or set alone",
     "<style>#c { background-position: right } #f { background: url(none.png) no-repeat bottom left }</style>"
     "<div id=\"d\" style=\"background-position: 10px 20px\"></div><div id=\"e\"></div><div id=\"c\"></div>"
     "<div id=\"f\"></div>",
     "var out = [];"
     "['d', 'e', 'c', 'f'].forEach(function (id) { var s = getComputedStyle(document.getElementById(id));"
     " out.push(s.backgroundPositionX + ' ' + s.backgroundPositionY); });"
     "var e = document.getElementById('e'); e.style.backgroundPositionX = '42%';"
     "out.push(e.style.backgroundPositionX, getComputedStyle(e).backgroundPositionX); return out.join('|');",
     "10px 20px|0% 0%|100% 50%|0% 100%|42%|42%"},
    {"getComputedStyle colours", "<style>.r { color: #0a0B0c; background-color: rgba(1, 2, 3, 0.5) }</style>"
     "<p id=\"p\" class=\"r\" style=\"border-top-color: navy\">x</p>",
     "var s = getComputedStyle(document.getElementById('p'));"
     "return [s.color, s.backgroundColor, s.getPropertyValue('border-top-color')].join('|');",
     "rgb(10, 11, 12)|rgba(1, 2, 3, 0.5)|rgb(0, 0, 128)"},
    // Each change makes a new layout, in which a node added before the
    // elements moves their place: reads follow them. Checked against chromium.
    {"getComputedStyle after changes, with a box read between",
     "<style>p { color: gray }</style><p id=\"p\" style=\"color: red\">x</p><p id=\"q\">y</p>",
     "var p = document.getElementById('p'), q = document.getElementById('q');"
     "var g = function (e) { return getComputedStyle(e).color; }, out = [g(p), g(q)];"
     "p.style.color = 'blue'; out.push(g(p), g(q), p.offsetWidth > 0);"
     "q.style.color = 'lime'; p.parentNode.insertBefore(document.createElement('div'), p);"
     "out.push(g(p), g(q)); return out.join('|');",
     "rgb(255, 0, 0)|rgb(128, 128, 128)|rgb(0, 0, 255)|rgb(128, 128, 128)|true|rgb(0, 0, 255)|rgb(0, 255, 0)"},
    // The layout reads the markup again, where a div closes its p and a
    // tbody comes round the row: rules match the nodes as the script left
    // them (a script element between siblings, a hidden copy's children).
    // Checked against chromium.
    {"rules match the document's nodes as a script built them",
     "<style>p { color: gray } p > div { color: red } p + p { color: blue } .h b + i { color: green } table > tr { color: navy }</style>"
     "<p id=\"p\">a</p><script></script><p id=\"q\">b</p>"
     "<div class=\"h\" id=\"h\" style=\"display: none\"><b></b><i>c</i></div><table id=\"t\"></table>",
     "var d = document.createElement('div'); d.textContent = 'x'; document.getElementById('p').appendChild(d);"
     "var h = document.getElementById('h'), c = h.cloneNode(true); h.parentNode.replaceChild(c, h);"
     "var r = document.createElement('tr'); document.getElementById('t').appendChild(r);"
     "var g = function (e) { return getComputedStyle(e).color; };"
     "return [g(d), g(document.getElementById('q')), g(c.lastChild), g(r)].join('|');",
     "rgb(255, 0, 0)|rgb(128, 128, 128)|rgb(0, 128, 0)|rgb(0, 0, 128)"},
    // A value a keyword property does not take, or only blanks, leaves the
    // style as it was. Checked against chromium.
    {"keyword properties keep their value past one they do not take", "<div id=\"d\"></div>",
     "var s = document.getElementById('d').style, out = [], set = function (k, v) { s[k] = v; out.push(s[k]); };"
     "set('position', 'absolute'); set('position', 'fake value'); set('position', ' '); set('position', 'RELATIVE');"
     "set('position', ' fixed '); set('display', 'table-cell'); set('display', 'blocky'); set('display', 'inherit');"
     "set('cssFloat', 'left'); set('cssFloat', 'middle'); set('width', '10px'); set('width', ''); set('position', '');"
     "s.setProperty('visibility', 'hidden'); s.setProperty('visibility', 'nope'); out.push(s.visibility);"
     "return out.join('|') + '|' + s.cssText;",
     "absolute|absolute|absolute|relative|fixed|table-cell|table-cell|inherit|left|left|10px|||hidden|"
     "display: inherit; float: left; visibility: hidden;"},
    // The markup's reading leaves a table's parts out of the body; their
    // display is still their rules'. Checked against chromium.
    {"table parts outside a table display as their rules say",
     "<style>.x { display: inline-block }</style>",
     "var out = []; ['thead', 'tr', 'td', 'caption', 'col'].forEach(function (t) {"
     " var e = document.body.appendChild(document.createElement(t)), g = function () { return getComputedStyle(e).display; };"
     " out.push(g()); e.className = 'x'; out.push(g()); e.className = ''; e.style.display = 'block'; out.push(g());"
     " e.style.display = ''; e.hidden = true; out.push(g()); }); return out.join(' ');",
     "table-header-group inline-block block none table-row inline-block block none table-cell inline-block block none "
     "table-caption inline-block block none table-column inline-block block none"},
};

// Calls are logged in the order they happen, so each expected text is a trace. In the first case
// the outer element's capturing listener comes first although it was added last, then the target
// in phase 2, then the outer element again in phase 3. In the focus case the log notes the active
// element as well: moving from a to b, both blur and focusout see the body as active, and focus
// and focusin see b. Elements that cannot take the focus leave the body active and log nothing.
const DomCase kEventCases[] = {
    {"listeners bubble in order with target and currentTarget",
     "<div id=\"o\"><p id=\"i\">x</p></div>",
     "var log = [], o = document.getElementById('o'), i = document.getElementById('i');"
     "var rec = function (e) { log.push(e.type + ':' + this.id + ':' + e.target.id + ':' + e.currentTarget.id"
     " + ':' + e.eventPhase); };"
     "o.addEventListener('click', rec, false); i.addEventListener('click', rec, false);"
     "o.addEventListener('click', function () { log.push('capture'); }, true);"
     "i.click(); return log.join(' ');",
     "capture click:i:i:i:2 click:o:i:o:3"},
    {"stopPropagation and removeEventListener", "<div id=\"o\"><p id=\"i\">x</p></div>",
     "var log = [], o = document.getElementById('o'), i = document.getElementById('i');"
     "var outer = function () { log.push('outer'); };"
     "o.addEventListener('click', outer, false);"
     "i.addEventListener('click', function (e) { log.push('inner'); e.stopPropagation(); }, false);"
     "i.click(); i.removeEventListener('click', i.onclick, false); o.removeEventListener('click', outer, false);"
     "o.click(); return log.join();",
     "inner"},
    // Checked against chromium.
    {"a listener removed while an event runs is not called; one added is not either", "<div id=\"d\"></div>",
     "var d = document.getElementById('d'), out = []; function b() { out.push('b'); }"
     "d.addEventListener('x', function () { out.push('a'); d.removeEventListener('x', b);"
     " d.addEventListener('x', function () { out.push('c'); }); });"
     "d.addEventListener('x', b);"
     "var e = document.createEvent('HTMLEvents'); e.initEvent('x', false, false); d.dispatchEvent(e);"
     "return out.join();",
     "a"},
    {"onclick set by a script runs; returning false prevents the default", "<a id=\"a\" href=\"#x\">a</a>",
     "var a = document.getElementById('a'), ran = 0; a.onclick = function (e) { ran = e.type; return false; };"
     "a.click(); return ran + ',' + location.hash;",
     "click,"},
    {"dispatchEvent with createEvent and preventDefault", "<div id=\"d\"></div>",
     "var d = document.getElementById('d'), seen = '';"
     "document.body.addEventListener('ping', function (e) { seen = e.target.id + e.bubbles; e.preventDefault(); }, false);"
     "var e = document.createEvent('HTMLEvents'); e.initEvent('ping', true, true);"
     "var result = d.dispatchEvent(e); return seen + ',' + result + ',' + e.defaultPrevented;",
     "dtrue,false,true"},
    {"inline handlers see this and event", "<button id=\"b\" onclick=\"window.got = this.id + event.type\">b</button>",
     "document.getElementById('b').click(); return window.got;", "bclick"},
    // Checked against chromium.
    {"focus moves between focusable elements: blur, focusout, focus, focusin; the body holds it between",
     "<input id=\"a\"><input id=\"b\"><div id=\"d\">d</div><div id=\"t\" tabindex=\"-1\">t</div>"
     "<input id=\"x\" disabled><input id=\"h\" style=\"display: none\"><a id=\"l\" href=\"#\">l</a><a id=\"n\">n</a>",
     "var log = [], ae = function () { var e = document.activeElement; return e.id || e.tagName; };"
     "['focus', 'blur', 'focusin', 'focusout'].forEach(function (t) {"
     "  document.addEventListener(t, function (e) {"
     "    log.push(e.type + ':' + e.target.id + ':' + ae() + ':' + (e.relatedTarget ? e.relatedTarget.id : '')); }, true);"
     "});"
     "function $(id) { return document.getElementById(id); }"
     "$('a').focus(); $('b').focus(); log.push('again'); $('b').focus(); $('a').blur(); log.push('blur'); $('b').blur();"
     "log.push(ae()); ['d', 'x', 'h', 'n'].forEach(function (id) { $(id).focus(); }); log.push(ae());"
     "$('t').focus(); $('l').focus(); return log.join(' ');",
     "focus:a:a: focusin:a:a: blur:a:BODY:b focusout:a:BODY:b focus:b:b:a focusin:b:b:a again blur"
     " blur:b:BODY: focusout:b:BODY: BODY BODY focus:t:t: focusin:t:t: blur:t:BODY:l focusout:t:BODY:l"
     " focus:l:l:t focusin:l:l:t"},
    {"load listeners run after the page's scripts",
     "<script>var order = []; window.addEventListener('load', function () { order.push('load'); }, false);"
     "document.addEventListener('DOMContentLoaded', function () { order.push('ready'); }, false);"
     "order.push('script');</script>",
     "return order.join();", "script,ready,load"},
};

// Text written while parsing lands right after the running script: in the first case the siblings
// of the written element are the script before it and the second written element after it, and the
// text reads a, w, i, c. Several writes of one script go on from each other, so a paragraph opened
// by one call is closed by the next, and the newline of writeln() joins "line" and "next" into a
// single text node.
const DomCase kDocumentCases[] = {
    {"document.write while parsing goes after the script",
     "<p>a</p><script>document.write('<b id=\"w\">w</b>'); document.writeln('<i>i</i>');</script><p>c</p>",
     "var b = document.getElementById('w'); return b.previousSibling.nodeName + ',' + b.nextSibling.nodeName + ','"
     " + document.body.innerText.replace(/\\s/g, '');",
     "SCRIPT,I,awic"},
    {"one script's writes parse as one text",
     "<div id=\"d\"><script>document.write('<p>second'); document.write('</p>');"
     "document.writeln('line'); document.write('next');</script></div>",
     "var d = document.getElementById('d'), out = [];"
     "for (var n = d.firstChild; n; n = n.nextSibling) out.push(n.nodeType === 3 ? JSON.stringify(n.data) : n.nodeName);"
     "return out.join();",
     "SCRIPT,P,\"line\\nnext\""},
    {"setting the title", "",
     "document.title = 'New  title'; return document.title + '|' + document.getElementsByTagName('title')[0].text;",
     "New title|New  title"},
    {"location.hash changes the URL, no load", "",
     "var before = location.href; location.hash = 'part'; "
     "return location.hash + ',' + (location.href === before + '#part');",
     "#part,true"},
    {"collections", "<form name=\"f1\"><input name=\"a\"></form><a href=\"x\">1</a><a name=\"n\">2</a>"
     "<img src=\"i.png\"><form id=\"f2\"></form>",
     "return [document.forms.length, document.forms.f1.tagName, document.links.length,"
     " document.anchors[0].textContent, document.images.length].join();",
     "2,FORM,1,2,1"},
    // Checked against chromium.
    {"named properties: the document's forms and images by name, the window's elements by id and name,"
     " not enumerated and not over the script's own",
     "<form name=\"f1\" id=\"fid\"></form><img name=\"pic\" src=\"x.png\"><img id=\"pid\" src=\"y.png\">"
     "<div id=\"dd\"></div><script>var taken = 1;</script><p id=\"taken\"></p>",
     "return [typeof window.dd, document.f1.tagName, document.pic.tagName, typeof document.fid, typeof document.pid,"
     " typeof document.dd, window.f1 === document.f1, taken, Object.keys(window).indexOf('dd')].join();",
     "object,FORM,IMG,undefined,undefined,undefined,true,1,-1"},
    {"importNode copies; createAttribute keeps its value until setAttributeNode gives it an element",
     "<p id=\"e\"><i>x</i></p>",
     "var b = document.getElementById('e'), i = document.importNode(b, true), s = document.importNode(b, false);"
     "var a = document.createAttribute('Data-X'); a.value = 'v';"
     "var out = [i.innerHTML, s.childNodes.length, i === b, i.parentNode, a.nodeType, a.name, a.value,"
     " a.ownerElement, a.specified];"
     "var old = b.setAttributeNode(a); out.push(old, b.getAttribute('data-x'), a.ownerElement === b);"
     "a.value = 'w'; out.push(b.getAttribute('data-x'), b.getAttributeNode('data-x').value); return out.join();",
     "<i>x</i>,0,false,,2,data-x,v,,true,,v,true,w,w"},
    // A named form or picture is the document's property as soon as a
    // script puts it in, and until it takes it out. Checked against chromium.
    {"named forms and pictures follow the script's changes at once", "<div id=\"d\"></div>",
     "var d = document.getElementById('d'), out = [];"
     "d.innerHTML = '<form name=\"kk\"><select id=\"s\"><option value=\"a\">a</option></select></form>';"
     "out.push(typeof document.kk); var f2 = document.createElement('form'); f2.setAttribute('name', 'k2');"
     "var w = document.createElement('div'); w.appendChild(f2); d.appendChild(w); out.push(typeof document.k2, document.k2 === f2);"
     "d.removeChild(w); out.push(typeof document.k2); var i = document.createElement('img'); i.name = 'pic'; d.appendChild(i);"
     "out.push(document.pic === i); d.insertAdjacentHTML('beforeend', '<form name=\"k3\"></form>'); out.push(typeof document.k3);"
     "d.innerHTML = ''; out.push(typeof document.kk, typeof document.k3); return out.join();",
     "object,object,true,undefined,true,object,undefined,undefined"},
};

// What runs through these cases is that a control's value and checkedness are state of their own,
// while the attribute keeps the default. In the select case the list starts with index 1; choosing
// index 0 gives "one", the option's text, as it has no value attribute. After the option "2" is
// chosen again, one option is added at the end and one at the front, so the length is 4 and the
// chosen index moves from 1 to 2. Numbers out of range are held: a meter of 2 to 4 given 9 reads
// 4.
const DomCase kFormCases[] = {
    // Checked against chromium.
    {"an input turned into a radio button or a hidden input keeps the value it had as its attribute, by property"
     " or attribute; one turned back reads its attribute",
     "",
     "var i = document.createElement('input'); i.value = 't'; i.type = 'radio';"
     "var j = document.createElement('input'); j.type = 'checkbox';"
     "var k = document.createElement('input'); k.setAttribute('value', 'a'); k.value = 'b'; k.type = 'hidden';"
     "var l = document.createElement('input'); l.type = 'radio'; l.type = 'text';"
     "var m = document.createElement('input'); m.value = 'u'; m.setAttribute('type', 'radio');"
     "var n = document.createElement('input'); n.value = 'x'; n.type = 'hidden'; n.setAttribute('value', 'y');"
     " n.removeAttribute('type');"
     "return [i.value, i.getAttribute('value'), j.value, j.getAttribute('value'), k.value, k.getAttribute('value'),"
     " l.value, m.value, m.getAttribute('value'), n.value, n.getAttribute('value')].join();",
     "t,t,on,,b,b,,u,u,y,y"},
    // Checked against chromium.
    {"progress and meter values are numbers within their ranges; a table reflects cellSpacing",
     "<progress id=\"p\" max=\"10\" value=\"1.5\"></progress><progress id=\"q\" value=\"7\"></progress>"
     "<meter id=\"m\" min=\"0\" max=\"10\" value=\"5.6\"></meter><meter id=\"n\" min=\"2\" max=\"4\" value=\"9\"></meter>"
     "<meter id=\"o\"></meter><table id=\"t\"></table>",
     "function $(id) { return document.getElementById(id); }"
     "var t = $('t'), before = t.cellSpacing; t.cellSpacing = 2;"
     "return [$('p').value, typeof $('p').value, $('q').value, $('m').value, $('n').value, $('o').value,"
     " JSON.stringify(before), t.getAttribute('cellspacing'), t.cellPadding === '', typeof document.body.cellSpacing].join();",
     "1.5,number,1,5.6,4,0,\"\",2,true,undefined"},
    {"input value and checked", "<input id=\"t\" value=\"a\"><input id=\"c\" type=\"checkbox\">"
     "<input type=\"radio\" name=\"r\" id=\"r1\" checked><input type=\"radio\" name=\"r\" id=\"r2\">",
     "var t = document.getElementById('t'); t.value = 'b';"
     "var c = document.getElementById('c'); c.checked = true;"
     "document.getElementById('r2').checked = true;"
     "return [t.value, c.checked, c.value, document.getElementById('r1').checked, t.type, t.getAttribute('value'),"
     " t.defaultValue].join();",
     "b,true,on,false,text,a,a"},
    {"select", "<select id=\"s\"><option>one</option><option value=\"2\" selected>two</option></select>",
     "var s = document.getElementById('s'); var out = [s.selectedIndex, s.value, s.options.length];"
     "s.selectedIndex = 0; out.push(s.value); s.value = '2'; out.push(s.selectedIndex);"
     "s.add(new Option('three', '3')); s.options.add(new Option('zero', '0'), 0);"
     "out.push(s.length, s.options[0].text, s.options[3].value, s.selectedIndex); return out.join();",
     "1,2,2,one,1,4,zero,3,2"},
    {"textarea", "<textarea id=\"t\">old</textarea>",
     "var t = document.getElementById('t'); var before = t.value; t.value = 'new'; return [before, t.value, t.defaultValue].join();",
     "old,new,old"},
    {"copies keep the values scripts set", "<input id=\"t\" value=\"a\"><textarea id=\"x\">old</textarea>",
     "var t = document.getElementById('t'), x = document.getElementById('x'); t.value = 'b'; x.value = 'new';"
     "return [t.cloneNode(false).value, x.cloneNode(true).value, x.cloneNode(false).value,"
     " t.cloneNode(false).getAttribute('value')].join();",
     "b,new,new,a"},
    {"form.elements", "<form id=\"f\"><input name=\"a\"><fieldset><select name=\"b\"></select></fieldset>"
     "<textarea id=\"c\"></textarea><p>no</p></form>",
     "var e = document.getElementById('f').elements;"
     "return e.length + ',' + e.a.tagName + ',' + e.namedItem('c').tagName + ',' + e[1].tagName + ','"
     " + document.getElementById('c').form.id;",
     "4,INPUT,TEXTAREA,FIELDSET,f"},
    {"a form answers its current controls by name, id and index before its interface",
     "<form id=\"f\" name=\"main\" action=\"/go\"><input name=\"who\" value=\"me\"><input name=\"action\" value=\"a\">"
     "<input id=\"sub\" name=\"submit\"><input type=\"radio\" name=\"r\" value=\"1\">"
     "<input type=\"radio\" name=\"r\" value=\"2\" checked><img name=\"pic\"><input name=\"parentNode\"></form>",
     "var f = document.getElementById('f'), out = [];"
     "out.push(f.who.value, f.action.value, f.submit.id, f.r.length, f.r.value, f.pic.tagName, f[0].name, f.length,"
     " 'who' in f, 'nope' in f, document.forms.main === f);"
     "f.expando = 1; var x = document.createElement('input'); x.name = 'later'; f.appendChild(x);"
     "f.removeChild(f.who);"
     "var heard = 0; f.addEventListener('ping', function (e) { heard = e.currentTarget === f; }, false);"
     "f.onclick = function () { heard += ',' + (this === f); };"
     "var e = document.createEvent('HTMLEvents'); e.initEvent('ping', true, true); f.dispatchEvent(e); f.click();"
     "out.push(f.expando, f.later === x, typeof f.who, typeof f.tagName, heard, document.body.contains(f),"
     " f.getAttribute('action'));"
     "return out.join(',');",
     "me,a,sub,2,2,IMG,who,6,true,false,true,1,true,undefined,string,true,true,true,/go"},
    {"enctype, encoding and method read as their keywords",
     "<form id=\"f\"></form><form id=\"g\" enctype=\"MULTIPART/form-data\" method=\"POST\"></form>"
     "<form id=\"h\" enctype=\"bogus\" method=\"put\"></form>",
     "var g = function (i) { return document.getElementById(i); }, f = g('f');"
     "var out = [f.enctype, f.encoding, g('g').enctype, g('h').enctype, f.method, g('g').method, g('h').method];"
     "f.enctype = 'text/plain'; out.push(f.getAttribute('enctype'), f.encoding);"
     "f.encoding = 'Multipart/Form-Data'; out.push(f.getAttribute('enctype'), f.enctype);"
     "f.method = 'Post'; out.push(f.getAttribute('method'), f.method); return out.join();",
     "application/x-www-form-urlencoded,application/x-www-form-urlencoded,multipart/form-data,"
     "application/x-www-form-urlencoded,get,post,get,text/plain,text/plain,Multipart/Form-Data,"
     "multipart/form-data,Post,post"},
};

// An index of -1 means the end. In the grid case the spacing is 2 and the caption 15 high, so the
// first row stands at 17 and is 30 + 2 + 5 = 37 wide. The next comes at 17 + 10 + 2 = 29; it is 40
// high, so the last stands at 29 + 40 + 2 = 71, and the group of both is 40 + 2 + 7 = 49 high.
// With the row cut to 25, the last one moves up to 29 + 25 + 2 = 56.
const DomCase kTableCases[] = {
    {"rows, cells, insertRow, insertCell", "<table id=\"t\"><tr><td>a</td><td>b</td></tr></table>",
     "var t = document.getElementById('t'); var r = t.insertRow(-1); r.insertCell(0).textContent = 'd';"
     "r.insertCell(0).textContent = 'c'; var h = t.insertRow(0); h.insertCell(-1).textContent = 'h';"
     "return [t.rows.length, t.rows[2].cells[1].textContent, r.rowIndex, r.cells[0].cellIndex,"
     " t.tBodies.length, t.rows[1].cells.length, t.textContent].join();",
     "3,d,2,0,1,2,habcd"},
    {"insertRow into an empty table makes a body", "<table id=\"t\"></table>",
     "var t = document.getElementById('t'); t.insertRow(-1).insertCell(-1); return t.innerHTML;",
     "<tbody><tr><td></td></tr></tbody>"},
    {"deleteRow and deleteCell", "<table id=\"t\"><tr><td>a<td>b<tr><td>c</table>",
     "var t = document.getElementById('t'); t.rows[0].deleteCell(-1); t.deleteRow(-1);"
     "return t.rows.length + t.textContent;",
     "1a"},
    // Checked against chromium.
    {"markup set in a table's parts is read as inside them",
     "<table id=\"t\"><tbody id=\"b\"><tr id=\"r\"><td>a</td></tr></tbody></table>",
     "var t = document.getElementById('t'); document.getElementById('r').innerHTML = '<td>c</td>x<th>h</th>';"
     " document.getElementById('b').insertAdjacentHTML('beforeend', '<tr><td>d</td></tr>');"
     " t.innerHTML += '<tr><td>e</td></tr><caption>c</caption>'; return t.innerHTML;",
     "<tbody id=\"b\"><tr id=\"r\"><td>c</td><th>h</th></tr><tr><td>d</td></tr></tbody>x<tbody><tr><td>e</td></tr>"
     "</tbody><caption>c</caption>"},
    {"an index out of range is refused", "<table id=\"t\"></table>",
     "try { document.getElementById('t').insertRow(5); } catch (e) { return e.name; } return 'inserted';",
     "IndexSizeError"},
    // Rows and their groups stand where the table's grid puts them, below
    // its caption; a row's own height reaches the grid. Checked against chromium.
    {"rows and row groups have the boxes of their rows",
     "<table id=\"t\" cellspacing=\"2\" cellpadding=\"0\" style=\"border: 3px solid\"><caption><div style=\"height: 15px\">"
     "</div></caption><thead id=\"h\"><tr id=\"r0\"><td><div style=\"width: 30px; height: 10px\"></div></td><td><div"
     " style=\"width: 5px; height: 5px\"></div></td></tr></thead><tbody id=\"b\"><tr id=\"r1\" style=\"height: 40px\">"
     "<td id=\"c\"><div style=\"width: 20px; height: 20px\"></div></td><td></td></tr><tr id=\"r2\"><td colspan=\"2\">"
     "<div style=\"height: 7px\"></div></td></tr></tbody></table>",
     "var out = [], g = function (id) { var e = document.getElementById(id);"
     " out.push(id + ':' + [e.offsetLeft, e.offsetTop, e.offsetWidth, e.offsetHeight, getComputedStyle(e).height].join(','));"
     " };"
     "['h', 'r0', 'b', 'r1', 'r2', 'c'].forEach(g); document.getElementById('r1').style.height = '25px'; g('r1'); g('r2');"
     "return out.join(' ');",
     "h:2,17,37,10,10px r0:2,17,37,10,10px b:2,29,37,49,49px r1:2,29,37,40,40px r2:2,71,37,7,7px c:2,29,30,40,40px "
     "r1:2,29,37,25,25px r2:2,56,37,7,7px"},
    // Rows and their groups draw no borders or padding apart from their
    // cells'; other boxes' client offsets are their borders. Checked against chromium.
    {"rows keep no borders or padding of their own; client offsets",
     "<table style=\"border-collapse: separate; border-spacing: 0\"><tbody id=\"b\" style=\"border: 4px solid\"><tr id=\"r\""
     " style=\"border: 10px solid black; padding: 5px\"><td style=\"border: 0; padding: 0; height: 42px; width: 42px\"></td>"
     "</tr></tbody></table><div id=\"d\" style=\"border-left: 3px solid; border-top: 7px solid; width: 10px\"></div>",
     "var out = []; ['b', 'r', 'd'].forEach(function (id) { var e = document.getElementById(id), s = getComputedStyle(e);"
     " out.push([e.offsetWidth, e.offsetHeight, e.clientWidth, e.clientHeight, e.clientLeft, e.clientTop, s.width,"
     " s.height].join()); }); out.push(document.documentElement.clientTop); return out.join(' ');",
     "42,42,42,42,0,0,42px,42px 42,42,42,42,0,0,32px,32px 13,7,10,0,3,7,10px,0px 0"},
};

// Expected sizes rest on the fixture's view of 300 by 200 and, where text is measured, on its
// font. For the boxes out of the flow the containing padding box is 220 by 120: half and a quarter
// of it are 110 and 30, to which the content-box paragraph adds its padding for 114 by 34. The
// third one is 88 wide with margins of 11 and right at 55, so its left is 220 - 55 - 11 - 88 = 66.
// In the scroll case 300 + 8 of padding gives 308, and 308 - 58 = 250 is as far as it goes.
const DomCase kLayoutCases[] = {
    // Checked against chromium.
    {"what a rule hides and the style attribute shows lays out what it holds",
     "<style>#h div, #h tr { display: none } #h { width: 300px }</style><div id=\"h\"><div style=\"display: block\">"
     "<p id=\"p\">b</p></div><table><tbody><tr style=\"display: table-row\"><td id=\"c\">b</td></tr></tbody></table></div>",
     "var p = document.getElementById('p'), c = document.getElementById('c');"
     "return [p.offsetWidth, p.offsetHeight, c.offsetWidth, c.offsetHeight].join();",
     "300,19,12,21"},
    // A border of no style is none wide. Checked against chromium.
    {"borders of no style take no room",
     "<div id=\"d\" style=\"border: 1px; padding: 1px; width: 50px\"></div>"
     "<div id=\"e\" style=\"border: 3px solid; border-style: none; width: 50px\"></div>",
     "var d = document.getElementById('d'), e = document.getElementById('e');"
     "return [d.offsetWidth, getComputedStyle(d).borderLeftWidth, e.offsetWidth, getComputedStyle(e).borderTopWidth].join();",
     "52,0px,50,0px"},
    // Shares of the containing block's padding box, frames inside them for
    // border-box sizing, percentages of margins of that box too, and the
    // content laid out at that width. Checked against chromium.
    {"boxes out of the flow take their percentages of the containing block",
     "<div style=\"position: relative; width: 200px; height: 100px; padding: 10px; margin: 0 8px; border: 5px solid\">"
     "<p id=\"a\" style=\"position: absolute; margin: 0; width: 50%; height: 25%; padding: 2px; border: 3px solid;"
     " box-sizing: border-box\"><span style=\"display: inline-block; width: 100%\"></span></p>"
     "<p id=\"b\" style=\"position: absolute; margin: 0; width: 50%; height: 25%; padding: 2px\"></p>"
     "<p id=\"c\" style=\"position: absolute; width: 40%; height: 4px; margin: 5px 5%; right: 25%; bottom: 10%\"></p></div>",
     "return ['a', 'b', 'c'].map(function (id) { var e = document.getElementById(id);"
     " return [e.offsetLeft, e.offsetTop, e.offsetWidth, e.offsetHeight, getComputedStyle(e).width,"
     " e.firstChild ? e.firstChild.offsetWidth : '-'].join('/'); }).join(' ');",
     "10/10/110/30/110px/100 10/10/114/34/110px/- 66/99/88/4/88px/-"},
    // What jQuery's support checks read. Checked against chromium.
    {"auto and percentage margins and offsets read as the lengths they came to",
     "<div style=\"position: relative; width: 200px; height: 100px; padding: 10px\"><p id=\"a\" style=\"position:"
     " relative; width: 50px; height: 4px; margin: 0 auto; left: 10%; top: 20%\"></p><p id=\"b\" style=\"position:"
     " absolute; width: 40%; height: 4px; margin: 5px 5%; right: 25%; bottom: 10%\"></p><p id=\"c\" style=\"position:"
     " absolute; height: 4px; margin: 0; left: 15px; top: 5%; right: 30px\"></p><p id=\"d\" style=\"width: 60px;"
     " height: 4px; margin-left: 10%; top: 50%\"></p></div>",
     "return ['a', 'b', 'c', 'd'].map(function (id) { var s = getComputedStyle(document.getElementById(id));"
     " return [s.marginLeft, s.marginRight, s.marginTop, s.left, s.top, s.right, s.bottom].join('/'); }).join(' ');",
     "75px/75px/0px/20px/20px/-20px/-20px 11px/11px/5px/55px/94px/55px/12px 0px/0px/0px/15px/6px/30px/110px "
     "20px/0px/16px/auto/50%/auto/auto"},
    // Physical units come to the nearest whole pixels. Checked against chromium.
    {"lengths in physical units",
     "<div id=\"a\" style=\"width: 2cm; height: 10mm\"></div><div id=\"b\" style=\"width: 10pc; height: 1in;"
     " padding: 3pt\"></div><div id=\"c\" style=\"width: 100.5pt; border: 1.5pt solid; height: 1px\"></div>",
     "return ['a', 'b', 'c'].map(function (id) { var e = document.getElementById(id);"
     " return [e.offsetWidth, e.offsetHeight, getComputedStyle(e).paddingLeft].join('/'); }).join(' ');",
     "76/38/0px 168/104/4px 138/5/0px"},
    // A drawing stands in its line as a picture of the size its style or
    // attributes give it, 300 by 150 where none does. Checked against chromium.
    {"svg elements have the boxes of their sizes", "<div id=\"q\"></div>",
     "document.getElementById('q').innerHTML = \"<svg id='a' style='width: 100px; height: 100px'></svg>"
     "<svg id='b' style='width: 100px; height: 100px; border: 2px solid; padding: 1px; margin: 3px'></svg>"
     "<svg id='c' style='width: 100px; height: 100px; border: 2px solid; padding: 1px; box-sizing: border-box'></svg>"
     "<svg id='d'></svg><svg id='e' width='50' height='20'><rect width='10' height='10'/></svg>\";"
     "return ['a', 'b', 'c', 'd', 'e'].map(function (id) { var e = document.getElementById(id), s = getComputedStyle(e);"
     " return [e.getBoundingClientRect().width, e.getBoundingClientRect().height, s.width, s.height, s.display].join('/');"
     " }).join(' ');",
     "100/100/100px/100px/inline 106/106/100px/100px/inline 100/100/100px/100px/inline 300/150/300px/150px/inline "
     "50/20/50px/20px/inline"},
    // Checked against chromium.
    {"under display: none nothing is laid out; visibility: hidden still takes its place",
     "<div style=\"display: none\"><p id=\"c\" style=\"width: 100px; height: 20px; padding: 2px\"></p></div>"
     "<div id=\"v\" style=\"visibility: hidden; width: 50px; height: 10px\"></div>",
     "var c = document.getElementById('c'), v = document.getElementById('v'), s = getComputedStyle(c);"
     "return [c.offsetWidth, s.width, s.height, c.getClientRects().length, v.offsetWidth, v.offsetHeight,"
     " v.getBoundingClientRect().width].join();",
     "0,100px,20px,0,50,10,50"},
    {"offset sizes, client sizes and the bounding box",
     "<div id=\"d\" style=\"position: absolute; left: 10px; top: 20px; width: 50px; height: 30px;"
     " padding: 5px; border: 2px solid black\"></div>",
     "var d = document.getElementById('d'), r = d.getBoundingClientRect();"
     "return [d.offsetWidth, d.offsetHeight, d.clientWidth, d.clientHeight, d.offsetLeft, d.offsetTop,"
     " r.left, r.top, r.width, r.height, d.offsetParent.tagName].join();",
     "64,44,60,40,10,20,10,20,64,44,BODY"},
    {"the view and elements not laid out", "<div id=\"d\" style=\"display: none\"></div>",
     "var d = document.getElementById('d');"
     "return [window.innerWidth, window.innerHeight, d.offsetWidth, d.offsetParent, document.body.scrollTop].join();",
     "300,200,0,,0"},
    {"a change is laid out again", "<div id=\"d\" style=\"width: 40px\">x</div>",
     "var d = document.getElementById('d'), before = d.offsetWidth; d.style.width = '70px';"
     "return before + ',' + d.offsetWidth;",
     "40,70"},
    {"a change undone, and an element replaced by its copy, answer as the page is now",
     "<div id=\"d\" style=\"width: 40px\">x</div>",
     "var d = document.getElementById('d'); d.style.width = '70px'; var wide = d.offsetWidth;"
     "d.style.width = '40px'; var back = d.offsetWidth, copy = d.cloneNode(true); d.parentNode.replaceChild(copy, d);"
     "return [wide, back, copy.offsetWidth, d.offsetWidth].join();",
     "70,40,40,0"},
    // Checked against chromium with serif as DejaVu Serif.
    {"an inline element's box is the union of its text's",
     "<p><span id=\"a\">hello world</span> and <b id=\"b\">bold</b></p>"
     "<div><span id=\"c\" style=\"white-space: pre\">x y</span></div>",
     "return ['a', 'b', 'c'].map(function (id) { var e = document.getElementById(id);"
     " return e.offsetWidth + 'x' + e.offsetHeight + '@' + e.offsetLeft + ',' + e.offsetTop; }).join(' ');",
     "91x19@8,16 39x19@139,16 23x19@8,51"},
    // Checked against chromium (its height is the view's).
    {"a fixed box inside parents that stand in measures against the view",
     "<style>body { margin-left: 200px } .t { position: fixed; top: 0; bottom: 0; left: 0; width: 100px; padding-left: 10px }</style>"
     "<div style=\"max-width: 300px; margin-left: 50px\"><div id=\"t\" class=\"t\">x</div><p>y</p></div>",
     "var r = document.getElementById('t').getBoundingClientRect(); return [r.left, r.top, r.width, r.height].join();",
     "0,0,110,200"},
    // Checked against chromium (a view 200 px high).
    {"a fixed box stands against the view whatever its scroll; an absolute one with auto offsets where it would be",
     "<div style=\"height: 1000px\"></div><div id=\"f\" style=\"position: fixed; left: 10px; top: 20px; margin: 1px;"
     " padding: 2px; width: 30px; height: 30px\"><p id=\"c\" style=\"margin: 3px\">x</p></div>"
     "<div id=\"g\" style=\"position: fixed; bottom: 5px; width: 20px; height: 10px; margin: 2px\"></div>"
     "<div id=\"a\" style=\"position: absolute; margin: 4px; border: 1px solid; padding: 2px\"></div>",
     "var g = function (i) { return document.getElementById(i); }; window.scrollTo(0, 100);"
     "var f = g('f'), r = f.getBoundingClientRect(), c = g('c'), a = g('a').getBoundingClientRect();"
     "return [r.left, r.top, f.offsetParent, f.offsetLeft, f.offsetTop, window.pageYOffset,"
     " g('g').getBoundingClientRect().top, c.offsetParent.id, c.offsetTop, c.getBoundingClientRect().top,"
     " a.left, a.top + window.pageYOffset].join();",
     "11,21,,11,21,100,183,f,5,26,12,1012"},
    // Checked against chromium.
    {"a positioned root moves by its offsets; an absolute box without a positioned ancestor stands against the page",
     "<style>html { margin: 5px; border: 3px solid } body { margin: 2px }</style>"
     "<div id=\"a\" style=\"position: absolute; left: 10px; top: 10px; width: 5px; height: 5px\"></div>"
     "<p id=\"p\" style=\"margin: 0\">x</p>",
     "var g = function (i) { return document.getElementById(i); }, h = document.documentElement;"
     "var rect = function (e) { var r = e.getBoundingClientRect(); return r.left + ',' + r.top; };"
     "var out = [rect(g('a')), rect(g('p')), g('p').offsetLeft, g('p').offsetTop, document.body.offsetTop,"
     " g('a').offsetLeft];"
     "h.style.position = 'relative'; h.style.left = '20px'; h.style.top = '30px';"
     "out.push(rect(h), rect(g('a')), g('p').offsetLeft, g('a').offsetLeft, g('a').offsetParent.tagName);"
     "return out.join(' ');",
     "10,10 10,10 5 5 0 10 25,35 38,48 5 13 BODY"},
    // Checked against chromium.
    {"a table's head is laid out; a cell's height and width are of its content box, each cell's own",
     "<table style=\"border: 2px solid\"><thead><tr><th id=\"h\" style=\"border: 1px solid; width: 100px;"
     " height: 100px\">h</th></tr></thead><tbody><tr><td id=\"d\" style=\"height: 50px; border: 3px solid\">d</td>"
     "</tr></tbody></table>"
     "<table><tr><td id=\"b\" style=\"box-sizing: border-box; width: 100px; height: 50px; padding: 3px\">b</td>"
     "</tr></table>",
     "return ['h', 'd', 'b'].map(function (i) { var r = document.getElementById(i).getBoundingClientRect();"
     " return [r.left, r.top, r.width, r.height].join(); }).join(' ');",
     "12,12,104,104 12,118,104,58 10,182,100,50"},
    // Checked against chromium (a view 200 px high).
    {"a box's scroll moves what it holds but not their offsets; the root's client area is the view",
     "<div id=\"s\" style=\"position: relative; width: 50px; height: 50px; overflow: auto; border: 2px solid;"
     " padding: 3px\"><div id=\"c\" style=\"width: 200px; height: 200px; margin: 1px\"><span id=\"i\">x</span>"
     "</div></div><div style=\"width: 1000px; height: 1000px\"></div>",
     "var g = function (i) { return document.getElementById(i); }; g('s').scrollTop = 5; g('s').scrollLeft = 7;"
     "return ['s', 'c', 'i'].map(function (i) { var e = g(i), r = e.getBoundingClientRect();"
     " return [r.left, r.top, e.offsetLeft, e.offsetTop].join(); }).join(' ') + ' ' +"
     " document.documentElement.clientHeight;",
     "8,8,8,8 7,9,4,4 7,9,4,4 200"},
    // Checked against chromium.
    {"a border-box height holds the padding and borders, a percentage of a parent's length too",
     "<div style=\"height: 200px\"><div id=\"a\" style=\"box-sizing: border-box; width: 100px; height: 100px;"
     " border: 10px solid; padding: 2px; margin: 3px\"></div><div id=\"b\" style=\"box-sizing: border-box;"
     " height: 25%; padding: 4px; display: inline-block\"></div></div>"
     "<div id=\"c\" style=\"box-sizing: border-box; height: 1px; padding: 5px\"></div>",
     "return ['a', 'b', 'c'].map(function (i) { var e = document.getElementById(i);"
     " return [e.offsetHeight, e.clientHeight, getComputedStyle(e).height].join(); }).join(' ');",
     "100,80,100px 50,50,50px 10,10,10px"},
    // A control's own height is of its content, whatever its box sizing.
    // Checked against chromium.
    {"a form control's own height takes its padding and borders outside it in either box sizing",
     "<input id=\"a\" style=\"box-sizing: border-box; padding: 6px; border: 1px solid\">"
     "<input id=\"b\" style=\"box-sizing: content-box; padding: 6px; border: 1px solid\">",
     "var a = document.getElementById('a'), b = document.getElementById('b');"
     "return [a.offsetHeight === b.offsetHeight, a.offsetHeight - a.clientHeight, a.clientHeight > 12].join();",
     "true,2,true"},
    // Checked against chromium.
    {"another frame's element and a column have computed styles",
     "<iframe id=\"fr\"></iframe><table><colgroup><col id=\"c\"></colgroup></table>",
     "var d = document.getElementById('fr').contentDocument;"
     "d.body.innerHTML = '<div id=\"x\" style=\"position: absolute\"></div>';"
     "var c = document.getElementById('c'); c.style.width = '300px';"
     "return [window.getComputedStyle(d.getElementById('x')).position, getComputedStyle(c).width].join();",
     "absolute,300px"},
    {"scroll sizes take the content, scrollTop stops at its end",
     "<div id=\"d\" style=\"height: 50px; width: 100px; padding: 4px; border: 1px solid black; overflow: hidden\">"
     "<div style=\"height: 300px; width: 20px\"></div></div>",
     "var d = document.getElementById('d'); d.scrollTop = 30; var at = d.scrollTop; d.scrollTop = 1000;"
     "return [at, d.scrollTop, d.scrollHeight, d.clientHeight, d.scrollWidth].join();",
     "30,250,308,58,108"},
};

// The thirteen collections are fetched once, and the later reads pick them by their place in the
// array, so a new one has to go at the end. Their lengths are counted three times. The first
// number, the child nodes, goes 3, 5, 4: a paragraph and a text are appended, then the first child
// is removed, which also takes the paragraph counts from 2 back to 1. The identity checks
// afterwards ask for some of the collections again and expect the same objects.
const DomCase kLiveCases[] = {
    {"collections answer the document as it is now, one object each",
     "<div id=\"d\"><p>1</p>x<span>2</span></div><form id=\"f\"><input name=\"n\"></form>"
     "<table id=\"t\"><tr><td>a</td></tr></table><select id=\"s\"><option>o</option></select>"
     "<a href=\"h\">h</a><a name=\"m\">m</a><img src=\"i.png\">",
     "var d = document.getElementById('d'), f = document.getElementById('f'), t = document.getElementById('t'),"
     " s = document.getElementById('s');"
     "var c = [d.childNodes, d.children, d.getElementsByTagName('p'), document.getElementsByTagName('p'),"
     " document.getElementsByName('n'), document.forms, document.links, document.images, document.anchors,"
     " f.elements, t.rows, t.rows[0].cells, s.options];"
     "var count = function () { return c.map(function (l) { return l.length; }).join(' '); };"
     "var before = count();"
     "d.appendChild(document.createElement('p')); d.appendChild(document.createTextNode('t'));"
     "var i = document.createElement('input'); i.name = 'n'; f.appendChild(i);"
     "document.body.appendChild(document.createElement('form'));"
     "var a = document.createElement('a'); a.href = 'x'; a.name = 'an'; document.body.appendChild(a);"
     "document.body.appendChild(document.createElement('img'));"
     "t.insertRow(-1); t.rows[0].insertCell(-1); s.add(new Option('z'));"
     "var after = count();"
     "d.removeChild(d.firstChild);"
     "return [before, after, count(), d.childNodes === c[0], d.children === c[1], f.elements === c[9],"
     " c[0].item(c[0].length - 1).nodeName, Array.prototype.slice.call(c[2]).length, c[5].f.id, c[9].n.length,"
     " c[12][1].text, c[3][1] === c[2][0]].join(',');",
     "3 2 1 1 1 1 1 1 1 1 1 1 1,5 3 2 2 2 2 2 2 2 2 2 2 2,4 2 1 1 2 2 2 2 2 2 2 2 2,true,true,true,#text,1,f,2,z,"
     "false"},
};

// What script libraries test for while they load.
const DomCase kLibraryCases[] = {
    {"implementation makes a document of its own", "",
     "var d = document.implementation.createHTMLDocument('');"
     "d.body.innerHTML = '<form></form><form></form>';"
     "return [document.implementation.hasFeature('HTML', '1.0'), d.body.childNodes.length, d.nodeType,"
     " d.body.parentNode === d.documentElement, d.createElement('p').nodeName,"
     " document.getElementsByTagName('form').length].join();",
     "true,2,9,true,P,0"},
    // Checked against chromium.
    {"the DOM's functions read as native code, a page's as its source", "",
     "var native = /^[^{]+\\{\\s*\\[native \\w/;"
     "return [native.test(document.querySelectorAll), native.test(document.documentElement.matches),"
     " native.test(document.createElement), native.test(function () {}), String(function f() { return 1; })].join();",
     "true,true,true,false,function f() { return 1; }"},
    // No onfocusin, as in chromium.
    {"handler properties, and null hides the attribute", "<div id=\"d\"></div>"
     "<button id=\"b\" onclick=\"window.hits = (window.hits || 0) + 1\">b</button>",
     "var d = document.getElementById('d'), b = document.getElementById('b'), n = 0;"
     "var out = ['onsubmit' in window, 'onfocusin' in window, 'onclick' in document, 'onchange' in d, d.onclick,"
     " typeof b.onclick];"
     "d.onclick = function () { n++; }; d.click(); d.onclick = null; d.click();"
     "b.onclick = null; b.click(); d.onclick = 'text';"
     "return out.concat([n, window.hits, d.onclick]).join();",
     "true,false,true,true,,function,1,,"},
    {"attributes by name, getAttributeNode", "<div id=\"d\" title=\"t\"></div>",
     "var d = document.getElementById('d'), a = d.attributes, n = d.getAttributeNode('title');"
     "n.value = 'u';"
     "return [a.length, a['id'].value, a.id.nodeType, a.getNamedItem('title').value, d.title, n.specified,"
     " n.ownerElement === d, d.getAttributeNode('lang'), a[0].name].join();",
     "2,d,2,u,u,true,true,,id"},
    {"namespaces", "<svg><circle id=\"in\"></circle></svg>",
     "var s = document.createElementNS('http://www.w3.org/2000/svg', 'svg');"
     "var r = s.appendChild(document.createElementNS(s.namespaceURI, 'rect'));"
     "document.body.appendChild(s);"
     "return [r.namespaceURI, document.documentElement.namespaceURI, document.getElementById('in').namespaceURI,"
     " document.createElementNS('http://www.w3.org/1999/xhtml', 'DIV').tagName,"
     " document.createTextNode('x').namespaceURI].join();",
     "http://www.w3.org/2000/svg,http://www.w3.org/1999/xhtml,http://www.w3.org/2000/svg,DIV,"},
    // Each kind of node, parsed, made or copied: the interfaces it is an
    // instance of, and those whose prototype's additions it sees.
    {"interface objects whose prototypes scripts extend", "<div id=\"d\">x<!--c--></div><p id=\"p\"></p>",
     "var names = ['Node', 'Element', 'HTMLElement', 'CharacterData', 'Text', 'Comment', 'Document',"
     " 'HTMLDocument', 'DocumentFragment', 'Attr'];"
     "names.forEach(function (n) { window[n].prototype['added' + n] = n; });"
     "var d = document.getElementById('d'), p = document.getElementById('p');"
     "p.innerHTML = '<i></i>y<!--z-->';"
     "var nodes = {div: d, span: document.createElement('span'), set: p.firstChild, text: d.firstChild,"
     " newText: document.createTextNode('t'), setText: p.childNodes[1], comment: d.lastChild,"
     " newComment: document.createComment('c'), clonedComment: d.lastChild.cloneNode(false),"
     " setComment: p.lastChild, document: document, fragment: document.createDocumentFragment(),"
     " attribute: d.getAttributeNode('id')};"
     "return Object.keys(nodes).map(function (k) {"
     "  var n = nodes[k];"
     "  return k + ':' + names.filter(function (i) { return n instanceof window[i]; }).join(' ') + '/' +"
     "    names.filter(function (i) { return n['added' + i] === i; }).join(' ');"
     "}).concat([typeof Event.prototype.preventDefault, Node.ELEMENT_NODE]).join('|');",
     "div:Node Element HTMLElement/Node Element HTMLElement|span:Node Element HTMLElement/Node Element HTMLElement|"
     "set:Node Element HTMLElement/Node Element HTMLElement|"
     "text:Node CharacterData Text/Node CharacterData Text|newText:Node CharacterData Text/Node CharacterData Text|"
     "setText:Node CharacterData Text/Node CharacterData Text|"
     "comment:Node CharacterData Comment/Node CharacterData Comment|"
     "newComment:Node CharacterData Comment/Node CharacterData Comment|"
     "clonedComment:Node CharacterData Comment/Node CharacterData Comment|"
     "setComment:Node CharacterData Comment/Node CharacterData Comment|"
     "document:Node Document HTMLDocument/Node Document HTMLDocument|fragment:Node DocumentFragment/Node DocumentFragment|"
     "attribute:Node Attr/Node Attr|function|1"},
    {"document states in order, each load event once",
     "<script>var log = [document.readyState];"
     "document.onreadystatechange = function () { log.push(document.readyState); };"
     "document.addEventListener('DOMContentLoaded', function () { log.push('ready'); });"
     "window.onload = function () { log.push('load'); };"
     "window.addEventListener('load', function () { log.push('listener'); });</script>",
     "return log.join() + ',' + document.readyState;",
     "loading,interactive,ready,complete,load,listener,complete"},
    {"layout lists, computed values, a fragment's text, link parts",
     "<div id=\"d\" style=\"width:230px;opacity:0.5;border-top:2px solid red\">x</div>"
     "<span id=\"h\" style=\"display:none\">h</span><a id=\"l\" href=\"http://h.example:81/p/q?s=1#frag\">l</a>",
     "var d = document.getElementById('d'), s = getComputedStyle(d), l = document.getElementById('l');"
     "var f = document.createDocumentFragment(); f.appendChild(document.createElement('i')); f.textContent = '';"
     "return [d.getClientRects().length, document.getElementById('h').getClientRects().length, s.opacity, s.width,"
     " s.borderTopWidth, s.borderLeftWidth, s.marginTop, f.childNodes.length, l.hash, l.host, l.hostname, l.port,"
     " l.pathname, l.search, l.protocol].join('|');",
     "1|0|0.5|230px|2px|0px|0px|0|#frag|h.example:81|h.example|81|/p/q|?s=1|http:"},
    {"a link's href is absolute", "<a id=\"r\" href=\"x.html#h\">r</a>",
     "var r = document.getElementById('r');"
     "return [r.href === location.href.replace(/[^\\/]*$/, '') + 'x.html#h', r.getAttribute('href')].join();",
     "true,x.html#h"},
    {"a checkbox's click toggles it, then change; a prevented one stays",
     "<input type=\"checkbox\" id=\"c\"><input type=\"checkbox\" id=\"k\">",
     "var c = document.getElementById('c'), k = document.getElementById('k'), log = [];"
     "c.onclick = function () { log.push('click ' + c.checked); }; c.onchange = function () { log.push('change'); };"
     "c.click(); c.click(); k.onclick = function () { return false; }; k.click();"
     "return log.concat([c.checked, k.checked]).join();",
     "click true,change,click false,change,false,false"},
    // A group is the radio buttons of one name in one form (or in none);
    // after each step, the ids of the checked ones.
    {"a radio button's click checks it and unchecks its group; a checked one or a prevented click changes nothing",
     "<form id=\"f1\"><input type=\"radio\" name=\"r\" id=\"a\" checked><input type=\"radio\" name=\"r\" id=\"b\">"
     "<input type=\"radio\" name=\"s\" id=\"s\" checked></form><form><input type=\"radio\" name=\"r\" id=\"c\" checked>"
     "</form><input type=\"radio\" name=\"r\" id=\"d\" checked><input type=\"radio\" name=\"r\" id=\"e\">"
     "<input type=\"radio\" id=\"n\">",
     "var ids = ['a', 'b', 's', 'c', 'd', 'e', 'n'], log = [];"
     "function el(id) { return document.getElementById(id); }"
     "ids.forEach(function (id) {"
     "  el(id).onclick = function () { log.push('click ' + id + ' ' + el(id).checked); };"
     "  el(id).onchange = function () { log.push('change ' + id); }; });"
     "function state() { log.push(ids.filter(function (id) { return el(id).checked; }).join('')); }"
     "el('a').click(); state(); el('b').click(); state(); el('b').click(); state(); el('e').click(); state();"
     "el('n').click(); el('n').click(); state();"
     "el('a').onclick = function () { log.push('click a ' + el('a').checked); return false; };"
     "el('a').click(); state();"
     "return log.join();",
     "click a true,ascd,click b true,change b,bscd,click b true,bscd,click e true,change e,bsce,"
     "click n true,change n,click n true,bscen,click a true,bscen"},
    {"history, console, dates, splice, JSON", "",
     "history.pushState({a: 1}, '', '#two'); var out = [history.state.a, location.hash]; console.log('x');"
     "var d = new Date(2011, 2, 5);"
     "out.push(Date.parse('2011/03/05') === d.getTime(), Date.parse('March 5, 2011') === d.getTime(),"
     " new Date('Sat, 05 Mar 2011 10:00:00 GMT').getUTCHours(), String(d).slice(0, 24), d instanceof Date,"
     " typeof Date(), [1, 2].splice().length, JSON.stringify('\\u2028').length, JSON.stringify('\\\\u2028').length);"
     "return out.join('|');",
     "1|#two|true|true|10|Sat Mar 05 2011 00:00:00|true|string|0|3|9"},
    {"window.onerror sees errors first",
     "<script>var seen = []; window.onerror = function (m, u, l) { seen.push(typeof m, l > 0); return true; };</script>"
     "<script>\nnosuch();</script>",
     "return seen.join();", "string,true"},
    {"function source", "<script>function add(a, b) { return a + b; /* sum */ }</script>",
     "return [add.toString(), String(function ($super, c) {}), typeof add.bind(null).toString(),"
     " /native code/.test(Math.max.toString())].join('|');",
     "function add(a, b) { return a + b; /* sum */ }|function ($super, c) {}|string|true"},
    {"zero-delay timers a DOMContentLoaded handler sets run before load, theirs after it",
     "<script>var log = [];"
     "document.addEventListener('DOMContentLoaded', function () { log.push('ready');"
     " setTimeout(function () { log.push('timer'); setTimeout(function () { log.push('nested'); }, 0); });"
     " setTimeout(function () { log.push('later'); }, 60000); });"
     "window.onload = function () { log.push('load'); };</script>",
     "return log.join();", "ready,timer,load"},
    {"what feature tests read: numbers in short form, SVG rectangles only from <svg>",
     "<div id=\"d\" style=\"opacity:1.50\"></div><svg id=\"s\"></svg>",
     "var d = document.getElementById('d'), was = d.style.opacity; d.style.cssText = 'opacity:.55';"
     "var s = document.createElementNS('http://www.w3.org/2000/svg', 'svg');"
     "return [was, d.style.opacity, typeof s.createSVGRect, s.createSVGRect().width, typeof d.createSVGRect,"
     " typeof document.getElementById('s').createSVGRect].join();",
     "1.5,0.55,function,0,undefined,function"},
    {"a global onload function runs once", "<script>var n = 0; function onload() { n++; }</script>",
     "return String(n);", "1"},
    {"Map, Set and WeakMap: keys as SameValueZero tells, order kept through changes made while walking, weak keys untouched", "",
     "var out = [], o = {}, p = {};"
     "var m = new Map([[1, 'a'], ['1', 'b']]);"
     "out.push(Object.prototype.toString.call(m), String(new Set()), Object.prototype.toString.call(new WeakMap()), m.size);"
     "m.set(NaN, 'nan').set(-0, 'zero').set(o, 'o');"
     "out.push(m.get(NaN), m.get(0), m.get(1), m.get('1'), m.get(p), m.has(o), m.has(p), m.size);"
     "m.set(1, 'again'); m['delete']('1'); m.set('1', 'last');"
     "var order = []; m.forEach(function (v, k, map) { order.push(String(k) + '=' + v); if (k === 1) { map['delete'](NaN); map.set('new', 'n'); } });"
     "out.push(order.join(' '));"
     "var seen = [], s = new Set([3, 1, 3, 2, 1]);"
     "s.forEach(function (v, k, set) { seen.push(v + '/' + k); if (v === 3) { set.clear(); set.add(9); } });"
     "out.push(seen.join(' '), s.size, s.has(9), s.has(3));"
     "var keys = []; for (var k in m) keys.push(k);"
     "out.push(keys.length, Object.keys(m).length);"
     "var w = new WeakMap(), w2 = new WeakMap(), f = Object.freeze({});"
     "w.set(o, 1).set(f, 'frozen'); w2.set(o, 2);"
     "out.push(w.get(o), w2.get(o), w.get(f), w.has(p), w.get(1), Object.keys(o).length, JSON.stringify(o));"
     "out.push(w['delete'](o), w.has(o), w2.get(o), w['delete'](o), w['delete'](f), w.has(f));"
     "Object.freeze(o); w2['delete'](o); out.push(w2.has(o));"
     "function err(fn) { try { fn(); return 'none'; } catch (e) { return e instanceof TypeError; } }"
     "out.push(err(function () { w.set('k', 1); }), err(function () { Map(); }), err(function () { Map.prototype.get.call({}, 1); }),"
     " err(function () { new Set(5); }));"
     "return out.join('|');",
     "[object Map]|[object Set]|[object WeakMap]|2|nan|zero|a|b||true|false|5|1=again 0=zero [object Object]=o 1=last new=n|3/3 9/9|1|true|false|0|0|1|2|frozen|false||0|{}|true|false|2|false|true|false|false|true|true|true|true"},
};

// Checked against chromium, but for the ill-formed texts: chromium answers a
// document with a parsererror element, the engine throws a SyntaxError as
// the browsers of its era did.
const DomCase kXmlCases[] = {
    {"a parsed document: names and attributes as written, references, CDATA, comments", "",
     "var d = new DOMParser().parseFromString('<?xml version=\"1.0\"?><!DOCTYPE x [<!ELEMENT x ANY>]>'"
     " + '<root xmlns=\"urn:a\"><Item id=\"1\" camelAttr=\"v&amp;w\">a &lt; b&#x21;&#233;&#x1F600;</Item><![CDATA[<c>]]>'"
     " + '<!-- c --><b/></root>', 'text/xml'), root = d.documentElement, item = root.firstChild;"
     "return [d.nodeType, root.nodeName, root.namespaceURI, d.getElementsByTagName('Item').length,"
     " d.getElementsByTagName('item').length, item.getAttribute('camelAttr'), item.getAttribute('camelattr'),"
     " root.childNodes.length, root.textContent, item.tagName, item.localName].join('|');",
     "9|root|urn:a|1|0|v&w||4|a < b!\xC3\xA9\xF0\x9F\x98\x80<c>|Item|Item"},
    {"its nodes and the nodes it makes are its own", "",
     "var d = new DOMParser().parseFromString('<r><s/></r>', 'application/xml'), e = d.createElement('newOne');"
     "d.documentElement.appendChild(e);"
     "return [d.ownerDocument, d.documentElement.ownerDocument === d, d.documentElement.parentNode === d,"
     " e.nodeName, e.ownerDocument === d, d.getElementsByTagName('newOne')[0] === e,"
     " document.body.ownerDocument === document, document.createElement('newOne').nodeName].join('|');",
     "|true|true|newOne|true|true|true|NEWONE"},
    {"ill-formed texts throw", "",
     "return ['<p>Not a <<b>x</b></p>', '<p></q>', '<p/><q/>', '<p a=1/>', '<p>&nbsp;</p>', 'text', '<p>'].map(function (t) {"
     " try { new DOMParser().parseFromString(t, 'text/xml'); return 'read'; } catch (e) { return e.name; } }).join();",
     "SyntaxError,SyntaxError,SyntaxError,SyntaxError,SyntaxError,SyntaxError,SyntaxError"},
};

// Checked against chromium.
const DomCase kStateCases[] = {
    {"checked, selected and value are the state; the attributes stay the defaults a reset goes back to",
     "<form id=\"f\"><input type=\"checkbox\" id=\"c\" checked><input type=\"radio\" name=\"r\" id=\"r1\" checked>"
     "<input type=\"radio\" name=\"r\" id=\"r2\"><input id=\"t\" value=\"v\">"
     "<select id=\"s\"><option>a</option><option selected>b</option></select></form>",
     "var c = document.getElementById('c'), r1 = document.getElementById('r1'), r2 = document.getElementById('r2'),"
     " s = document.getElementById('s'), t = document.getElementById('t'), out = [];"
     "c.checked = false; out.push(c.getAttribute('checked'), c.checked, c.defaultChecked,"
     " document.querySelectorAll(':checked').length, document.querySelectorAll('[checked]').length);"
     "r2.checked = true; out.push(r1.checked, r1.getAttribute('checked'), r2.getAttribute('checked'));"
     "s.value = 'none'; out.push(s.selectedIndex, s.value);"
     "s.selectedIndex = 0; out.push(s.options[1].getAttribute('selected'), s.options[1].selected,"
     " s.options[1].defaultSelected, s.value);"
     "t.value = 'w'; document.getElementById('f').reset();"
     "out.push(c.checked, r1.checked, r2.checked, s.selectedIndex, t.value);"
     "c.removeAttribute('checked'); out.push(c.checked);"
     "c.checked = true; c.removeAttribute('checked'); out.push(c.checked); return out.join();",
     ",false,true,2,2,false,,,-1,,,false,true,a,true,true,false,1,v,false,true"},
    {"storage by method and by name; style sheets of CSS only", "<style>p{}</style><style type=\"text/plain\">q{}</style>",
     "localStorage.clear(); localStorage.setItem('a', 1); localStorage.b = 'x';"
     "var out = [localStorage.getItem('a'), localStorage.length, localStorage.b, 'a' in localStorage,"
     " localStorage.getItem('none'), localStorage.key(0), Object.prototype.toString.call(localStorage)];"
     "localStorage.removeItem('a'); delete localStorage.b;"
     "out.push(localStorage.length, document.styleSheets.length, document.styleSheets[0].ownerNode.nodeName);"
     "return out.join();",
     "1,2,x,true,,a,[object Storage],0,1,STYLE"},
    {"computed widths without padding, font sizes in px, declared lengths under display: none",
     "<div id=\"a\" style=\"width:30px;height:10px;padding:20px;border:2px solid #fff\"></div>"
     "<div id=\"b\" style=\"display:none;width:2em;font-size:2em\"><span id=\"c\" style=\"font-size:150%\">y</span></div>"
     "<div id=\"e\" style=\"display:none\"></div>",
     "var g = function (id) { return getComputedStyle(document.getElementById(id)); };"
     "return [g('a').width, g('a').height, g('b').width, g('b').height, g('b').fontSize, g('c').fontSize,"
     " g('e').width].join();",
     "30px,10px,64px,auto,32px,48px,auto"},
    {"position and float computed where nothing sets them", "<p id=\"p\">y</p>",
     "var p = document.getElementById('p');"
     "return [getComputedStyle(document.body).position, getComputedStyle(p).position, getComputedStyle(p).cssFloat,"
     " p.offsetParent.nodeName, document.body.offsetParent].join();",
     "static,static,none,BODY,"},
    {"an element out of the document computes nothing until it is put in", "",
     "var d = document.createElement('div'); d.style.width = '10px'; var s = getComputedStyle(d);"
     "var before = [s.width, s.display, s.position, s.marginTop].join('/'); document.body.appendChild(d);"
     "return before + ',' + [s.width, s.display, s.position].join('/');",
     "///,10px/block/static"},
    {"src reads as an absolute URL", "<a id=\"a\" href=\"#5\"></a><script id=\"s\" type=\"x\" src=\"#5\"></script><img id=\"i\">",
     "var s = document.getElementById('s');"
     "return [s.src === document.getElementById('a').href, /^[a-z]+:.*#5$/.test(s.src), document.getElementById('i').src === ''].join();",
     "true,true,true"},
    {"the window's name, a global", "", "var a = [typeof name, name]; window.name = 'x'; a.push(name); return a.join();",
     "string,,x"},
    {"slice() keeps the holes at the end of its part", "",
     "var a = new Array(2), b = [1, , 3, , ];"
     "return [a.slice().length, b.slice(1).length, b.slice(-2).length, b.slice(1, -1).length, [].slice.call({length: 3}).length,"
     " [1, 2, 3].slice(1.7).join('')].join();",
     "2,3,2,2,3,23"},
    // Checked against chromium.
    {"a binary operator reads a variable on its left before its right side runs", "",
     "var out = [], a = 1; a += (a = 5); out.push(a);"
     "var b = 3; out.push(b - b++, b); var c = 2; out.push(c * (c = 10) + c);"
     "var d = 1; function g() { d = 7; return 0; } out.push(d + g(), d);"
     "var e = 5; out.push(e < (e = 0), e === (e = 0)); var s = 'x'; out.push(s + (s = 'y') + s);"
     "var scale = 1; out.push(scale !== (scale = 2));"
     "return out.join();",
     "6,0,4,30,1,7,false,true,xyy,true"},
    // Checked against chromium.
    {"sort() keeps equal items in their order, undefined and holes last", "",
     "var s = 'abcdefghijklmnopqrstuvwxyz0123456789'.split('').sort(function () { return 0; }).join('');"
     "var a = [3, undefined, 10, , 1, 'b', 'a'], r = a.sort();"
     "var b = [{k: 1, n: 'x'}, {k: 0, n: 'y'}, {k: 1, n: 'z'}, {k: 0, n: 'w'}]"
     ".sort(function (p, q) { return p.k - q.k; }).map(function (e) { return e.n; }).join('');"
     "var c = [2, 1].sort(function () { return NaN; }).join(''), t; try { [1].sort(5); } catch (e) { t = e.name; }"
     "return [s, r === a, a.length, a.join('/'), 5 in a, 6 in a, b, c, t].join('|');",
     "abcdefghijklmnopqrstuvwxyz0123456789|true|7|1/10/3/a/b//|true|false|ywxz|21|TypeError"},
    {"only a form has submit()", "<form id=\"f\"></form>",
     "return [typeof document.getElementById('f').submit, typeof document.body.submit].join();",
     "function,undefined"},
};

// Makes one test out of a table. Each case loads a page of its own, but the fixture is shared, so
// whatever outlives a page, such as the storage, passes from one case to the next; the storage
// case clears it first for that reason. EXPECT_EQ rather than ASSERT_EQ lets the loop go on, so
// one run shows all the cases that fail.
#define DOM_CASES(test, table) \
  TEST_F(PageDom, test) { \
    for (const DomCase& c : table) EXPECT_EQ(Answer(CasePage(c)), c.expected) << c.name; \
  }
// Each table needs its entry in this list to be run at all. The entries are separate tests, so a
// filter on the name can run one table alone.
DOM_CASES(CoreTreeEdits, kCoreCases)
DOM_CASES(FindingElements, kQueryCases)
DOM_CASES(StyleAndClasses, kStyleCases)
DOM_CASES(Events, kEventCases)
DOM_CASES(DocumentWriteTitleLocationCollections, kDocumentCases)
DOM_CASES(Forms, kFormCases)
DOM_CASES(Tables, kTableCases)
DOM_CASES(LayoutQueries, kLayoutCases)
DOM_CASES(LiveCollections, kLiveCases)
DOM_CASES(WhatLibrariesTestAtLoad, kLibraryCases)
DOM_CASES(XmlDocuments, kXmlCases)
DOM_CASES(ControlStateStorageComputedStyle, kStateCases)

// Queries lay the page out again only when its markup or the view changed
// since the last build: changes undone, and values set again, cost none.
TEST_F(PageDom, QueriesLayThePageOutAgainOnlyAfterItsMarkupChanged) {
  // same() sets the class and the style to the values they already have, then adds a child and
  // takes it away again, so the markup ends as it began although the tree was written to four
  // times. wider() makes a real change. Both end by reading offsetWidth, which is what asks for a
  // layout.
  auto page = LoadPage(
      "<!DOCTYPE html><html><body><div id=\"d\" class=\"a\" style=\"width: 40px\">x</div><script>"
      "var d = document.getElementById('d');"
      "function same() { d.className = 'a'; d.setAttribute('style', 'width: 40px');"
      " d.appendChild(document.createElement('i')); d.removeChild(d.lastChild); return String(d.offsetWidth); }"
      "function wider() { d.style.width = '70px'; return String(d.offsetWidth); }"
      "</script></body></html>");
  // A call is what makes a pending change cost something, since the function it runs ends in a
  // layout read. The counters below are therefore always looked at after a call, never straight
  // after a change.
  auto call = [&](const char* name) {
    ScriptValue value;
    page->script().Call(name, {}, &value);
    return value.text;
  };
  // The first layout of the page is made here at the latest. Reading the counter before it would
  // count that one against the second call.
  EXPECT_EQ(call("same"), "40");
  const size_t builds = page->layoutBuilds();
  // The second run makes the same writes again. The width of 40 shows that the answer is right,
  // and the unchanged counter that it came from the layout already there.
  EXPECT_EQ(call("same"), "40");
  EXPECT_EQ(page->layoutBuilds(), builds);
  // A changed style is worked out again in place.
  EXPECT_EQ(call("wider"), "70");
  // A width of 70 was answered, so the new style did reach the layout, yet the number of full
  // builds has not moved.
  EXPECT_EQ(page->layoutBuilds(), builds);
  // Exactly one for the whole life of the page: wider() caused it, and neither run of same() did,
  // although each set the style attribute and edited the children.
  EXPECT_EQ(page->layoutRestyles(), 1u);
  // The fixture's view is 300 by 200, so this is a real change of size. The markup stays as it is,
  // which leaves the view as the only reason for a new layout.
  engine_->SetViewSize(200, 100);
  // wider() sets 70px where 70px already stands, so the style brings nothing new. The call serves
  // to ask for a layout under the new view.
  EXPECT_EQ(call("wider"), "70");
  // A change of the view is not taken in place: it costs one full build, and no more than one.
  EXPECT_EQ(page->layoutBuilds(), builds + 1);
}

// A page whose styles a script changed is laid out in place as its markup
// would be built afresh, where that can be done; else it is built anew.
struct RestyleCase {
  // Becomes part of the test's name through the generator given to INSTANTIATE_TEST_SUITE_P.
  // googletest accepts only letters, digits and underscores there and refuses two equal names,
  // hence the words run together.
  const char* name;
  // Has to hold an element of id "t" for the change to work on, and one of id "h" where the change
  // names a second. Styles and scripts in it are loaded again with the fresh page that the result
  // is compared with, so they must give the same page both times.
  const char* markup;  // the page's body
  // Runs as the body of change(), with t and h as global variables found when the page loaded. A
  // read such as offsetHeight between two statements makes the page lay out there, so the later
  // statement starts from a layout already worked out in place instead of being merged with the
  // earlier one.
  const char* change;  // a script's
  // False stands for changes that are expected to give up on the layout at hand. The boxes have to
  // be right in both cases; this member tells only by which way they came about, so it changes
  // when the layout learns to take more changes in place.
  bool inPlace;        // worked out again in place
};

// Paragraphs over a kilobyte in all.
#define LONG_FILLER                                                                                     \
  "<p>filler words, enough of them to make the paragraphs past a kilobyte together: one two three</p>" \
  "<p>filler words, enough of them to make the paragraphs past a kilobyte together: one two three</p>" \
  "<p>filler words, enough of them to make the paragraphs past a kilobyte together: one two three</p>" \
  "<p>filler words, enough of them to make the paragraphs past a kilobyte together: one two three</p>" \
  "<p>filler words, enough of them to make the paragraphs past a kilobyte together: one two three</p>" \
  "<p>filler words, enough of them to make the paragraphs past a kilobyte together: one two three</p>" \
  "<p>filler words, enough of them to make the paragraphs past a kilobyte together: one two three</p>" \
  "<p>filler words, enough of them to make the paragraphs past a kilobyte together: one two three</p>" \
  "<p>filler words, enough of them to make the paragraphs past a kilobyte together: one two three</p>" \
  "<p>filler words, enough of them to make the paragraphs past a kilobyte together: one two three</p>" \
  "<p>filler words, enough of them to make the paragraphs past a kilobyte together: one two three</p>"

// The text before a case's element often decides its way. The two cases of a first child's margin
// make the same change, to 30px, but in the first the outer box opens the body and the page is
// built anew, while in the second a paragraph stands in front and the change is taken in place.
// That is why so many cases begin with a paragraph "x". Each change must move at least one box, as
// the test demands a difference: a change of colour alone would fail it. New cases need a text
// that tells apart a stale box from a right one.
const RestyleCase kRestyleCases[] = {
    {"WidthOfANestedBlock", "<div><p>a</p><div id=\"t\"><p>b c d</p></div></div>",
     "t.style.width = '50px';", true},
    {"HiddenThenShown", "<div><p>a</p><p id=\"t\" style=\"display: none\">b<span>c</span></p><p>d</p></div>",
     "t.style.display = 'block'; t.firstChild.nodeValue = t.firstChild.nodeValue;", true},
    {"MiddleBlockHidden", "<div><p>a</p><p id=\"t\">b</p><p>c</p></div>", "t.style.display = 'none';", true},
    {"FirstChildsMarginCollapsesWithItsParent",
     "<div style=\"margin-top: 10px\"><p id=\"t\" style=\"margin-top: 5px\">a</p></div>",
     "t.style.marginTop = '30px';", false},
    {"FirstChildsMarginCollapsesWithItsParentsInPlace",
     "<p>x</p><div style=\"margin-top: 10px\"><div><p id=\"t\" style=\"margin-top: 5px\">a</p></div></div>",
     "t.style.marginTop = '30px';", true},
    {"FirstChildWidenedKeepsItsCollapsedMargin",
     "<p>x</p><div style=\"margin-top: 10px\"><p id=\"t\" style=\"margin-top: -5px\"><span>a</span></p><p>b</p></div>",
     "t.style.width = '40px';", true},
    {"FirstChildPastAnEmptyBlockKeepsItsCollapsedMargin",
     "<p>x</p><div style=\"margin-top: 10px\"><div></div><p id=\"t\" style=\"margin-top: 25px\">a</p><p>b</p></div>",
     "t.style.width = '40px';", true},
    {"ClassStylesDescendants",
     "<style>.wide p { width: 300px; font-size: 30px } p { margin: 3px }</style><div><p>x</p><div id=\"t\"><p>a b</p></div></div>",
     "t.className = 'wide';", true},
    {"FontSizeReachesEmLengths",
     "<div><p>x</p><div id=\"t\"><p style=\"margin: 1em; padding-left: 2em\">a b c</p></div></div>",
     "t.style.fontSize = '24px';", true},
    {"FloatedAndPlaced",
     "<div><p>x</p><div id=\"t\">float</div><p>text beside the float and below it, long enough to wrap round</p></div>",
     "t.style.cssFloat = 'left'; t.style.width = '80px'; t.style.height = '60px';", true},
    {"AbsolutelyPlaced", "<div style=\"position: relative\"><p>x</p><p id=\"t\">a</p><p>b</p></div>",
     "t.style.position = 'absolute'; t.style.left = '20px'; t.style.top = '7px';", true},
    {"CellInATable",
     "<table><tr><td>a</td><td><div id=\"t\">b</div></td></tr><tr><td>c</td><td>d</td></tr></table>",
     "t.style.width = '200px';", true},
    {"HiddenTableInNewContent", "<style>#h * { display: none }</style><p>x</p><div id=\"t\"></div>",
     "t.innerHTML = '<p>new</p><div id=\"h\"><table><thead><tr><th>a</th></tr></thead>"
     "<tbody><tr><td>b</td></tr></tbody><tfoot><tr><td>c</td></tr></tfoot></table></div>';",
     true},
    {"HiddenTablePartsShownWhereTheyStand",
     "<style>#h * { display: none }</style><p>x</p><div id=\"h\"><table id=\"t\"><thead><tr><th>a</th></tr></thead>"
     "<tbody><tr><td>b</td></tr></tbody><tfoot><tr><td>c</td></tr></tfoot></table></div>",
     "var all = h.getElementsByTagName('*'), d = {TABLE: 'table', THEAD: 'table-header-group',"
     " TBODY: 'table-row-group', TFOOT: 'table-footer-group', TR: 'table-row', TH: 'table-cell', TD: 'table-cell'};"
     " for (var i = 0; i < all.length; i++) all[i].style.display = d[all[i].tagName];",
     true},
    {"SheetAddedAfterARestyle",
     "<style>p { margin: 3px } div { margin: 1px }</style><p id=\"t\">a</p><div id=\"h\">b</div><div>c</div>",
     "t.style.width = '50px'; document.body.offsetHeight; var s = document.createElement('style');"
     " s.textContent = 'div { margin: 4px } #h { width: 40px; padding-left: 20px } .x { margin-left: 9px }'"
     " + ' p { padding: 2px }'; document.head.appendChild(s); document.body.offsetHeight; h.className = 'x';",
     true},
    {"BecomesATableCell", "<div><p>x</p><div id=\"t\">a</div><div>b</div></div>",
     "t.style.display = 'table-cell';", false},
    {"InlineInALine", "<p>one <span id=\"t\">two</span> three four</p>",
     "t.style.fontSize = '40px'; t.style.paddingLeft = '9px';", true},
    {"ItemOfAFlexRow",
     "<div style=\"display: -ms-flexbox; display: flex\"><div>a</div><div id=\"t\">b</div><div>c</div></div>",
     "t.style.width = '150px';", true},
    // Changed content: what an element holds between two of its children.
    {"ItemAppendedToAList", "<p>x</p><ol id=\"t\"><li>a</li><li>b <b>c</b></li></ol><p>after</p>",
     "var li = document.createElement('li'); li.innerHTML = 'new <i>item</i> that is long enough'; t.appendChild(li);",
     true},
    {"BlockInsertedBetweenParagraphs", "<p>x</p><div id=\"t\"><p>a</p><p id=\"b\">b</p></div>",
     "var d = document.createElement('div'); d.style.height = '33px'; t.insertBefore(d, document.getElementById('b'));",
     true},
    {"ChildRemoved", "<p>x</p><div id=\"t\"><p>a</p><p>b b b</p><p>c</p></div>", "t.removeChild(t.children[1]);",
     true},
    {"TextChanged", "<p>x</p><div id=\"t\" style=\"width: 60px\">a b</div><p>c</p>",
     "t.firstChild.nodeValue = 'words enough to wrap over lines';", true},
    {"ContentReplacedWithTablesAndForms",
     "<p>x</p><div id=\"t\" style=\"border-top: 1px solid\"><p>old</p></div><p>y</p>",
     "t.innerHTML = '<table><tr><td>a</td><td>bb</td></tr></table><form><input value=v><select><option>o</select></form>"
     "<ul><li>i</li></ul>';",
     true},
    {"LastChildRuleMovesToTheNewItem",
     "<style>li:last-child { margin-left: 40px } li + li { color: red }</style><p>x</p><ul id=\"t\"><li>a</li></ul>",
     "var li = document.createElement('li'); li.innerHTML = 'b'; t.appendChild(li);", true},
    {"NthChildRulesStyleTheListAnew",
     "<style>li:nth-child(2n) { padding-left: 30px }</style><p>x</p><ul id=\"t\"><li>a</li><li>b</li></ul>",
     "var li = document.createElement('li'); li.innerHTML = 'c'; t.insertBefore(li, t.firstChild);", true},
    {"ItemInAFlexRow",
     "<p>x</p><div id=\"t\" style=\"display: -ms-flexbox; display: flex\"><div>a</div><div>b</div></div>",
     "var d = document.createElement('div'); d.innerHTML = 'c c c'; t.appendChild(d);", true},
    {"FirstChildMeetsItsParentsMargin", "<p>x</p><div id=\"t\" style=\"margin-top: 10px\"><p>a</p></div>",
     "var p = document.createElement('p'); p.style.marginTop = '30px'; p.innerHTML = 'b'; t.insertBefore(p, t.firstChild);",
     true},
    {"SheetAdded", "<p>x</p><div id=\"t\"><p>a</p></div>",
     "var s = document.createElement('style'); s.innerHTML = 'p { margin: 20px }'; t.appendChild(s);", false},
    {"TableRowHiddenAndShown",
     "<p>x</p><table><tr id=\"t\"><td>a</td><td>b</td></tr><tr><td>wide cell</td><td>c</td></tr></table>",
     "t.style.display = 'none';", true},
    {"InsideAHiddenParent", "<p>x</p><div id=\"h\" style=\"display: none\"><p id=\"t\">a</p></div><p>b</p>",
     "t.style.width = '30px'; h.style.display = 'block';", true},
    // Moves, and changes made away from the document.
    {"ParagraphMovedToANarrowBox",
     "<p>x</p><div id=\"t\" style=\"width: 60px\"></div><div id=\"h\"><p>words enough to wrap</p><p>b</p></div>",
     "t.appendChild(h.firstChild);", true},
    {"ChangedWhileTakenOutAndPutBack", "<p>x</p><div id=\"t\"><p>a <b>b</b></p><p>c</p></div>",
     "var p = t.firstChild; t.removeChild(p); p.style.width = '20px'; p.lastChild.style.fontSize = '30px';"
     " t.appendChild(p);",
     true},
    {"ABlockAScriptPutInAParagraphRemoved",
     "<p>x</p><div id=\"t\"><p>a</p><table><tr><td>c</td></tr></table></div><p>b</p><script>"
     "t.firstChild.appendChild(document.createElement('div')).innerHTML = 'in';</script>",
     "t.removeChild(t.firstChild); t.removeChild(t.firstChild);", true},
    {"RowsAndHeadTakenOutAsBlocksAndBack",
     "<p>x</p><table><thead id=\"h\"><tr><th>h</th></tr></thead><tbody><tr id=\"t\"><td>a</td><td>b</td></tr>"
     "<tr><td>wide cell</td><td>c</td></tr></tbody></table>",
     "t.style.cssText = 'position: absolute; visibility: hidden; display: block'; h.style.display = 'block';"
     " document.body.offsetWidth; t.style.cssText = ''; h.style.display = 'table-header-group';"
     " document.body.offsetWidth; t.style.display = 'block'; h.style.display = 'inline';",
     true},
    {"RowMadeABlockBesideHiddenRows",
     "<style>table { border-spacing: 10px }</style><p>x</p><table><tbody><tr style=\"display: none\"><td>h</td></tr>"
     "<tr id=\"t\"><td>a</td><td>b</td></tr><tr style=\"display: none\"><td>h</td></tr><tr><td>wide cell</td>"
     "<td style=\"display: none\">c</td></tr></tbody></table>",
     "t.style.display = 'block';", true},
    {"RowHoldingAHiddenCellMadeABlock",
     "<style>table { border-spacing: 10px }</style><p>x</p><table><tbody><tr id=\"t\"><td>a</td>"
     "<td style=\"display: none\">h</td><td>b</td></tr><tr><td>wide cell</td><td>c</td></tr></tbody></table>",
     "t.style.display = 'block';", true},
    {"RowRestyledRoundACellMadeABlock",
     "<p>x</p><table><tbody><tr id=\"t\"><td style=\"display: block\">a</td><td>b</td></tr><tr><td>wide cell</td>"
     "<td>c</td></tr></tbody></table>",
     "t.style.fontSize = '20px';", true},
    {"ListOfItsOwnWrittenIntoAnItem", "<p>x</p><ol><li id=\"t\"><b>a</b></li><li>b</li></ol>",
     "t.innerHTML = '<b>a</b> <ol><li>c</li><li><span>d</span></li></ol>';", true},
    {"ItemWrittenIntoAnItem", "<p>x</p><ol><li id=\"t\"><b>a</b></li><li>b</li></ol>",
     "t.innerHTML = '<b>a</b> <span><li>c</li></span>';", false},
    {"BlockHoldingAHiddenTableAdded", "<p>x</p><div id=\"t\"><p>a</p></div>",
     "var d = document.createElement('div'); d.innerHTML = '<p>b</p><div style=\"display: none\"><table><thead>"
     "<tr><th>h</th></tr></thead><tbody><tr><td>c</td></tr></tbody></table></div>'; t.appendChild(d);",
     true},
    {"TableWithHiddenPartsAdded", "<p>x</p><div id=\"t\"><p>a</p></div>",
     "var d = document.createElement('div'); d.innerHTML = '<table><tbody><tr><td>b</td></tr>"
     "<tr style=\"display: none\"><td>c</td></tr><tr><td style=\"display: none\">d</td><td>e</td></tr></tbody>"
     "<thead style=\"display: none\"><tr><th>h</th></tr></thead><tfoot style=\"display: none\"><tr><td>f</td></tr>"
     "</tfoot></table>'; t.appendChild(d);",
     true},
    {"RowAddedUnderACellSpanningToTheEnd",
     "<p>x</p><table><tbody id=\"t\"><tr><td rowspan=\"0\">a</td><td>b</td></tr></tbody></table>",
     "var r = t.insertRow(-1); r.insertCell(-1).innerHTML = 'c<br>d';", true},
    {"TablesShownAndHidden",
     "<p>x</p><table id=\"t\" style=\"display: none\"><tr><td>a</td><td>bb</td></tr><tr><td>c</td></tr></table>"
     "<div id=\"h\"><table><tr><td>wide cell</td></tr></table></div>",
     "t.style.display = ''; h.firstChild.style.display = 'none';", true},
    {"TableWithACellMadeABlockShown",
     "<p>x</p><table id=\"t\" style=\"display: none\"><tr><td>a</td><td>bb</td></tr><tr><td style=\"display: block\">"
     "c</td></tr></table>",
     "t.style.display = '';", false},
    {"NodeBackInThePlaceOfItsCopy", "<p>x</p><div id=\"t\"><p class=\"a\">one <b>1</b></p><p>two</p></div>",
     "var p = t.firstChild, q = p.cloneNode(true); t.replaceChild(q, p); document.body.offsetHeight;"
     " p.style.paddingTop = '5px'; p.lastChild.style.fontSize = '30px'; t.replaceChild(p, q);",
     true},
    {"RowsWrittenIntoATableBody",
     "<p>x</p><table><tbody id=\"t\"><tr><td>a</td><td>b</td></tr></tbody></table><p>y</p>",
     "t.innerHTML += '<tr><td>wider cell</td><td>c<br>d</td></tr> <!-- x --> <tr><th>e</th></tr>';", true},
    {"CellsAddedToARowAndAHeadToItsTable",
     "<p>x</p><table id=\"h\" border=\"1\"><tr id=\"t\"><td>a</td></tr><tr><td>b</td><td>c</td></tr></table>",
     "t.insertCell(-1).innerHTML = 'new cell'; t.appendChild(document.createElement('th')).innerHTML = 'th';"
     " h.createTHead().insertRow(0).insertCell(0).innerHTML = 'head';",
     true},
    {"TextPutRightInATableBody", "<p>x</p><table><tbody id=\"t\"><tr><td>a</td></tr></tbody></table>",
     "t.appendChild(document.createTextNode('loose words'));", false},
    // The siblings of new content are styled again where a rule reading
    // siblings may stand for them, or for what they hold (content over a
    // kilobyte is taken child by child).
    {"SiblingsOfNewContentLoseTheirPlacesRules",
     "<style>#t > .b:last-child { padding-bottom: 20px; font-size: 30px } li:last-child { color: red }</style>"
     "<p>x</p><div id=\"t\">" LONG_FILLER "<p class=\"b\" id=\"h\">b</p></div>",
     "t.appendChild(document.createElement('p')).innerHTML = 'end';", true},
    {"SiblingHoldingWhatARuleOnItsPlaceStyles",
     "<style>div:last-child > p { margin-left: 40px; font-size: 30px }</style><p>x</p>"
     "<div id=\"t\">" LONG_FILLER "<div id=\"h\"><p>a</p></div></div>",
     "t.appendChild(document.createElement('div')).innerHTML = 'new';", true},
    // Blocks keep their layouts from one layout to the next where what
    // they read is as it was: each change is laid out before the next.
    {"KeptBlocksFollowWhatTheyRead",
     "<p>x</p><div style=\"line-height: 1.15; font-size: 13px\"><p>w</p>"
     "<p id=\"t\" style=\"margin-bottom: 10px\">a</p><p style=\"margin-top: 5px\">b</p>"
     "<div><p>c <span style=\"float: right\">f</span> d</p><p style=\"margin-top: 20px\">e</p></div>"
     "<div id=\"h\" style=\"height: 100px\"><div style=\"height: 50%\">g</div></div><p>h</p><p>i<br>j</p></div>",
     "var b = document.body; t.style.paddingTop = '5px'; b.offsetHeight; t.style.paddingTop = '8px'; b.offsetHeight;"
     " t.style.marginBottom = '30px'; b.offsetHeight; h.style.height = '60px'; b.offsetHeight;"
     " t.innerHTML = 'a<br>b'; b.offsetHeight; t.innerHTML = 'a<br>b<br>c';",
     true},
    {"KeptBlocksInBoxesFittingWhatTheyHold",
     "<p>x</p><table><tr><td><p>a</p><p id=\"t\">b</p></td></tr></table>"
     "<div style=\"float: left\"><p>c</p><p id=\"h\">d</p></div><p>e</p>",
     "var b = document.body; t.innerHTML = 'bb'; b.offsetHeight; t.innerHTML = 'longer words'; b.offsetHeight;"
     " h.innerHTML = 'dd'; b.offsetHeight; h.innerHTML = 'longer words';",
     true},
    // An inline split around a block it holds is built anew where it, or
    // what stands beside its parts, changes: its parts go together.
    {"InlineAroundABlockRestyled",
     "<style>.w { font-size: 30px }</style><p>x</p><div><span id=\"t\">a<div>b</div>c</span><i>d</i></div><p>e</p>",
     "t.className = 'w';", false},
    {"ChildBesideAnInlineAroundABlockRemoved",
     "<p>x</p><div id=\"h\"><span id=\"t\">a<div>b</div>c</span><i>d</i></div><p>e</p>",
     "h.removeChild(h.lastChild);", false},
    {"InlineAroundABlockInNewContent", "<p>x</p><div id=\"h\"><i>d</i></div><p>e</p>",
     "h.innerHTML = '<span>a<div>b</div>c</span><i>d</i>';", false},
    // A word broken to fit its box is laid out whole once the box holds it.
    {"BrokenWordWidened",
     "<p>x</p><div id=\"t\" style=\"width: 50px; word-wrap: break-word\">a <b>abcdefghijklmnopqrstuvwxyz</b> c</div>"
     "<p id=\"h\">e</p>",
     "t.style.width = '400px';", true},
    {"BrokenWordInASmallerFont",
     "<p>x</p><div id=\"t\" style=\"width: 90px; word-wrap: break-word\">a <b>abcdefghijklmnopqrstuvwxyz</b> c</div>"
     "<p id=\"h\">e</p>",
     "t.style.fontSize = '9px';", true},
    {"KeptBlockReachedByAFloatAbove",
     "<div style=\"height: 10px\"><span style=\"float: left; width: 50px; height: 45px\"></span></div>"
     "<div id=\"t\" style=\"height: 40px\"></div><p><b>words</b> beside the float</p><p>more</p>",
     "var b = document.body; t.style.height = '42px'; b.offsetHeight; t.style.height = '44px'; b.offsetHeight;"
     " t.style.height = '5px';",
     true},
};

// PageDom already brings in googletest's Test class, so the parameter comes through
// WithParamInterface; TestWithParam would add a second Test base. Each entry of kRestyleCases
// becomes a test with a fixture of its own, unlike the tables run by DOM_CASES, where one fixture
// serves all the cases.
class Restyles : public PageDom, public ::testing::WithParamInterface<RestyleCase> {};

// Takes the boxes before the change, applies it, takes them again, and compares the second set
// with a page built from the resulting markup. The counter of restyles then tells whether the
// layout was worked out in place or made anew, which ChangeWithoutABuild() does not distinguish:
// it demands the first.
TEST_P(Restyles, LayOutAsTheMarkupBuiltAfresh) {
  const RestyleCase& c = GetParam();
  // The script comes after the markup, so both lookups find their elements. They are made once, as
  // the page loads: t goes on naming the same node when change() moves it or takes it out, and h
  // is null where the markup has no such id. As boxes() sits in the same script, it travels with
  // the markup into the fresh page.
  const std::string script = std::string("<script>var t = document.getElementById('t'), h = document.getElementById('h');") +
                             kBoxesScript + "function change() {" + c.change + "}</script>";
  // The page opens with the same doctype that BoxesBuiltAfresh() puts in front of the markup, so
  // both are in the same mode and their boxes can be compared.
  auto page = LoadPage(std::string("<!DOCTYPE html><html><body>") + c.markup + script + "</body></html>");
  // Also makes the first layout. A change applied to a page never laid out would be part of its
  // first build, and nothing could be taken in place.
  const std::string before = CallText(*page, "boxes");
  // Read after the first layout and before the change, so that the difference belongs to the
  // change alone.
  const size_t restyles = page->layoutRestyles();
  // The text is dropped, since the changes return nothing. Those that read an offset between their
  // steps lay the page out within this call, the others only when the boxes are read next.
  CallText(*page, "change");
  const std::string after = CallText(*page, "boxes");
  // Without this, a change that had no effect on the layout, or failed with a script error, would
  // still match its fresh copy.
  EXPECT_NE(after, before);
  // Any growth counts, not growth by one, because several changes lay out step by step and restyle
  // more than once. For the cases marked false the counter must not have moved at all.
  EXPECT_EQ(page->layoutRestyles() > restyles, c.inPlace);
  // The real test of the in-place work: margins, floats, tables and broken lines have to come out
  // as if the page had been parsed in its present state. It holds for the cases built anew as
  // well.
  EXPECT_EQ(BoxesBuiltAfresh(*page), after);
}

// The generator names each test after its case, so a failure reads as PageDom/Restyles with the
// case's name at the end instead of a bare index. The name is turned into a std::string because
// that is what googletest expects from a generator.
INSTANTIATE_TEST_SUITE_P(PageDom, Restyles, ::testing::ValuesIn(kRestyleCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Changes in several places of a long element are taken child by child.
TEST_F(PageDom, ChangesAcrossALongElementLayOutAsTheMarkupBuiltAfresh) {
  // Each of the 700 paragraphs holds 92 characters of text besides its tags, which comes to about
  // 76,000 characters inside one element. The ids p0 to p699 let the change pick places far apart
  // in it.
  std::string paragraphs;
  for (int i = 0; i < 700; ++i) paragraphs += "<p id=\"p" + std::to_string(i) + "\">" + std::string(90, 'w') + " w</p>";
  // The change touches five places, and not in document order: paragraphs 3, 400 and 200, a new
  // box in front of 600, and the removal of 650. Nothing is read in between, so all of it reaches
  // the layout in one go. It mixes new content, a class, styles, an insertion and a removal, with
  // long untouched stretches of paragraphs between them.
  auto page = LoadPage(
      "<!DOCTYPE html><html><body><p>x</p><div id=\"t\">" + paragraphs +
      "</div><script>" + kBoxesScript +
      "function change() { document.getElementById('p3').innerHTML = 'short';"
      " document.getElementById('p400').className = 'x'; document.getElementById('p400').style.marginTop = '9px';"
      " var p = document.getElementById('p200'); p.style.width = '300px'; p.innerHTML += ' <b>more</b>';"
      " var d = document.createElement('div'); d.innerHTML = 'new'; document.getElementById('t').insertBefore(d,"
      " document.getElementById('p600')); document.getElementById('t').removeChild(document.getElementById('p650'));"
      "}</script></body></html>");
  // change() returns nothing, so the text is dropped. The checks are those inside: the boxes
  // moved, the count of builds stayed, and the boxes equal those of the same markup loaded anew.
  ChangeWithoutABuild(*page);
}

// The title's text, and scripts that come and go in the head (as libraries
// run code), lay nothing out: they are taken in place, and what follows too.
TEST_F(PageDom, TheTitleAndScriptsInTheHeadChangeInPlace) {
  // Each step is followed by a read of offsetHeight, so the title, the added script and the
  // removed script are laid out one at a time and none can hide behind another. The width set at
  // the end is the change that moves a box, which ChangeWithoutABuild() demands, and it shows that
  // the layout can still be changed in place after the others. The bare name t is the element of
  // that id, reached as a property of the window.
  auto page = LoadPage(
      "<!DOCTYPE html><html><head><title>a</title><style>p { margin: 3px }</style></head><body>"
      "<p id=\"t\">x</p><p>y</p><script>" + std::string(kBoxesScript) +
      "function change() { var b = document.body; document.title = 'b & <c>'; b.offsetHeight;"
      " var s = document.createElement('script'); s.text = 'window.ran = 1;'; document.head.appendChild(s);"
      " b.offsetHeight; document.head.removeChild(s); b.offsetHeight; t.style.width = '50px';"
      " return document.title + '|' + window.ran; }</script></body></html>");
  // The title comes back with its ampersand and angle brackets as they were set, so they were
  // taken as text and not as markup. The 1 shows that the script put into the head did run, and
  // that what it set outlasts its element.
  EXPECT_EQ(ChangeWithoutABuild(*page), "b & <c>|1");
}

// Boxes put in the root after the body and taken away again, as libraries
// measure a test box, lay out in place as a build of the document does.
TEST_F(PageDom, BoxesOfTheRootAfterTheBodyChangeInPlace) {
  // add() appends a box to the root, beside the body, and notes it in the list all; read() gives
  // the root's scroll height and the box of each noted element, or a dash for one that has been
  // taken out. The list keeps the order of the calls, so all[0], which remove() takes away, is the
  // one that block() added. The first box is in the flow with a width in percent, the second is
  // absolute and lies partly outside the view.
  auto page = LoadPage(
      "<!DOCTYPE html><html><body style=\"margin: 5px\"><p>x</p><div id=\"t\">a</div><script>"
      "var root = document.documentElement, all = [];"
      "function add(style, inner) { var d = document.createElement('div'); d.style.cssText = style;"
      " d.innerHTML = inner; all.push(root.appendChild(d)); return read(); }"
      "function read() { var out = [root.scrollHeight]; for (var i = 0; i < all.length; i++) { var d = all[i];"
      " out.push(d.parentNode ? d.offsetLeft + ',' + d.offsetTop + ',' + d.offsetWidth + ',' + d.offsetHeight : '-'); }"
      " return out.join(' '); }"
      "function block() { return add('width: 60%; padding: 3px; margin: 4px', 'a <b>b</b>'); }"
      "function table() { return add('position: absolute; left: -100px; top: 7px', '<table><tr><td>a</td></tr></table>'); }"
      "function remove() { root.removeChild(all[0]); return read(); }"
      "</script></body></html>");
  auto call = [&](const char* name) { return CallText(*page, name); };
  // Lays the page out once before any change, so that the first build does not count against the
  // first step of the loop.
  call("read");
  // The order matters: the steps build on one another on the same page, and remove() needs the box
  // that block() added. When it runs, the table of the second step is still there and has to keep
  // its place.
  for (const char* change : {"block", "table", "remove"}) {
    // Names the step in the messages of the checks below, which would otherwise look the same for
    // all three.
    SCOPED_TRACE(change);
    const size_t builds = page->layoutBuilds();
    // The step ends in read(), so this text is the layout as worked out in place. It is kept as
    // the candidate that the full build is compared with further down.
    const std::string inPlace = call(change);
    // Has to come before the view is resized, since the resizing makes builds on purpose.
    EXPECT_EQ(page->layoutBuilds(), builds);
    // Built anew at another width and back at this one.
    engine_->SetViewSize(301, 200);
    // Makes the page lay out at the width of 301. Without this read, the view would be back at its
    // old size before anyone asked, and the layout worked out in place might simply be kept.
    call("read");
    // Back to the fixture's own size, at which the text to compare was taken; the box with a width
    // of 60% would otherwise differ.
    engine_->SetViewSize(300, 200);
    // The same page now answers from a layout built in full. The tree was not touched in between,
    // so any difference in the root's scroll height or in a box comes from the work done in place.
    EXPECT_EQ(call("read"), inPlace);
  }
}

// A linked sheet can be read through its link element like the sheet of a style element, with its
// rules as the sheet wrote them and the address it came from. Links of another kind, or whose file
// is not there, have none.
TEST_F(PageDom, ALinkedSheetGivesTheRulesItBrought) {
  // The second import stands after a rule, where CSS does not allow one, so it is dropped and the
  // list holds two rules, not three. The first import stays in the list as a rule of its own,
  // although this test writes no file for it.
  WritePage("sheet.css", "@import \"more.css\"; p { color: red }\n@import url(\"late.css\");");
  // The last two fields of the expected text are empty, because join() writes a missing sheet as
  // nothing: the icon link names the same file but is no style sheet, and the link "gone" names a
  // file that was not written. The first import is given back in the form with url(), though the
  // sheet wrote it as a plain string. The address is matched by its end only, since the folder of
  // the test pages varies.
  EXPECT_EQ(Answer("<!DOCTYPE html><html><head><link id=\"l\" rel=\"stylesheet\" href=\"sheet.css\">"
                   "<link id=\"icon\" rel=\"icon\" href=\"sheet.css\"><link id=\"gone\" rel=\"stylesheet\" href=\"no.css\">"
                   "</head><body><script>function f() { var s = document.getElementById('l').sheet;"
                   " return [s.cssRules.length, s.cssRules[1].cssText, s.cssRules[0].cssText, /\\/sheet\\.css$/.test(s.href),"
                   " s.ownerNode.id, document.getElementById('icon').sheet, document.getElementById('gone').sheet].join('|');"
                   "}</script></body></html>"),
            "2|p { color: red; }|@import url(\"more.css\");|true|l||");
}

}  // namespace

namespace {

// Time stands still here unless a test moves it, and timers run only when a test calls
// RunTimers(). A test therefore goes in steps: load a page that sets timers, advance the clock by
// an exact number of milliseconds, pump, and read a global variable of the page. Nothing waits for
// real time, so the expected logs can be exact.
class PageTimers : public PageDom {
 protected:
  void SetUp() override {
    // PageDom has no SetUp of its own, so this reaches the engine's. It goes first, and the clock
    // is set before a test loads any page, so that all the timers of a page are counted from the
    // manual time.
    PageDom::SetUp();
    SetManualClock(1000);
  }
  // Runs a piece of script in the page and gives the number it ends in, mostly just the name of a
  // global variable. The kind of the value is not checked, so the script has to give a number.
  // Unlike Answer(), it works on a page that goes on living, which lets a test look at the same
  // variable after each pump.
  double Number(Page& page, const std::string& code) {
    ScriptValue value;
    page.script().Run(code, &value);
    return value.number;
  }
  // The counterpart for texts. A number has to be turned into a text by the script, as in
  // log.join() + ':' + n, since only the text member is read.
  std::string Text(Page& page, const std::string& code) {
    ScriptValue value;
    page.script().Run(code, &value);
    return value.text;
  }
};

// Timers run by due time and, where that is equal, in the order they were set. Cleared ones do not
// run, an interval can end itself, and an error in one callback stays with that callback.
TEST_F(PageTimers, RunFromThePumpWhenDueInOrder) {
  // The due times are 20, 10, 5, 20, 10 repeated, 30 and 30, and they are deliberately not in the
  // order of setting. One timer passes an argument, one is given as a text of script, and the one
  // due at 5 is cleared before it can run.
  auto page = LoadPage(
      "<script>var log = [];\n"
      "setTimeout(function () { log.push('b'); }, 20);\n"
      "setTimeout(function (x) { log.push(x); }, 10, 'a');\n"
      "var gone = setTimeout(function () { log.push('cleared'); }, 5); clearTimeout(gone);\n"
      "setTimeout(\"log.push('text')\", 20);\n"
      "var n = 0, every = setInterval(function () { if (++n == 3) clearInterval(every); }, 10);\n"
      "setTimeout(function () { throw new Error('thrown'); }, 30);\n"
      "setTimeout(function () { log.push('after the error'); }, 30);\n"
      "</script>");
  // Loading does not run the timers, and with the clock where it was, none is due. The log has to
  // be empty still.
  engine_->RunTimers();
  EXPECT_EQ(Text(*page, "log.join()"), "");
  // At 10 ms the timer with the argument is due and so is the first round of the interval. The
  // cleared one would have been due at 5, so its absence from the log shows that the clearing
  // held.
  AdvanceClock(10);
  engine_->RunTimers();
  EXPECT_EQ(Text(*page, "log.join() + ':' + n"), "a:1");
  // At 20 ms both remaining log entries are due at once. The function was set before the text, so
  // b comes first, and the interval has its second round.
  AdvanceClock(10);
  engine_->RunTimers();
  EXPECT_EQ(Text(*page, "log.join() + ':' + n"), "a,b,text:2");
  // The first of these steps reaches 30 ms, where the interval comes to its third round and clears
  // itself. The other four give it and the spent timers time to run again, which the next check
  // would show as a count above 3 or a doubled entry.
  for (int i = 0; i < 5; ++i) {
    AdvanceClock(10);
    engine_->RunTimers();
  }
  // The entry "after the error" comes from a timer due at the same moment as the one that throws
  // and set after it, so the error did not stop the pump.
  EXPECT_EQ(Text(*page, "log.join() + ':' + n"), "a,b,text,after the error:3");
  // The whole list is compared, so the thrown error reached the host once and nothing else went
  // wrong on the way.
  EXPECT_EQ(listener_.errors, std::vector<std::string>{"Error: thrown"});
}

// A box a script scrolled hears a scroll event after the script, not
// within it (checked against chromium).
TEST_F(PageTimers, AScrolledBoxHearsOfItAfterTheScript) {
  // The box is 100 high and holds 400, so 250 lies within its reach. The inner box d stands 300
  // below the start of the content; scrolled by 250 that leaves 50, and the body's margin of 8
  // makes its top 58. The second setting gives the value already there.
  auto page = LoadPage(
      "<div id=\"p\" style=\"height: 100px; overflow: auto\"><div style=\"height: 300px\"></div>"
      "<div id=\"d\" style=\"height: 100px\"></div></div>"
      "<script>var heard = [], p = document.getElementById('p');\n"
      "p.addEventListener('scroll', function (e) {\n"
      "  heard.push(e.bubbles + ':' + document.getElementById('d').getBoundingClientRect().top); });\n"
      "p.scrollTop = 250; heard.push('set'); p.scrollTop = 250;</script>");
  // The script has ended and the page is loaded, but the event has not been sent: only the entry
  // that the script pushed itself is there.
  EXPECT_EQ(Text(*page, "heard.join()"), "set");
  // The clock was not moved, so the event waits for the next pump, not for any time to pass.
  engine_->RunTimers();
  // One event for the two settings, after the script's own entry. It does not bubble, and the
  // listener already sees the scrolled position, 300 - 250 + 8 = 58.
  EXPECT_EQ(Text(*page, "heard.join()"), "set,false:58");
}

// The page is shown: animation frames come every 16 ms of its clock, as
// libraries that ask document.hidden first expect.
TEST_F(PageTimers, AnimationFramesComeEvery16Ms) {
  // The first frame logs the type of its argument and asks for the next one from within, which is
  // how scripts keep an animation going. The third request is cancelled at once and must not
  // appear in any of the logs below.
  auto page = LoadPage(
      "<script>var log = [];\n"
      "requestAnimationFrame(function (t) { log.push(typeof t); requestAnimationFrame(function () { log.push('2'); }); });\n"
      "cancelAnimationFrame(requestAnimationFrame(function () { log.push('cancelled'); }));\n"
      "</script>");
  EXPECT_EQ(Text(*page, "[document.hidden, document.visibilityState].join()"), "false,visible");
  // One millisecond short of a frame, so the pump has nothing to run.
  AdvanceClock(15);
  engine_->RunTimers();
  EXPECT_EQ(Text(*page, "log.join()"), "");
  // Brings the total to 16. The first frame runs and is given a time as a number.
  AdvanceClock(1);
  engine_->RunTimers();
  // The frame asked for by the first one is not run in the same pump: it counts its own 16 ms from
  // here.
  EXPECT_EQ(Text(*page, "log.join()"), "number");
  // A full frame later the second one runs. The cancelled request has had two chances by now and
  // is still missing from the log.
  AdvanceClock(16);
  engine_->RunTimers();
  EXPECT_EQ(Text(*page, "log.join()"), "number,2");
}

// The delays run from 999 down to 0, over and over, so the timers are not set in the order in
// which they would come due. There are far more of them than the number a page may hold at once,
// so the last setTimeout() gets its place only if each cleared timer gave its own back.
TEST_F(PageTimers, ClearedTimersLeaveTheQueueAtOnce) {
  // Cleared timers stayed queued, each taken out when it came up: a page
  // setting and clearing timers in a loop held the load and the pumps for
  // many seconds.
  auto page = LoadPage(
      "<script>var ran = 0;\n"
      "for (var i = 0; i < 200000; ++i) clearTimeout(setTimeout(function () {}, 999 - i % 1000));\n"
      "setTimeout(function () { ++ran; }, 0);</script>");
  // The longest delay was 999, so everything set by the loop would be due by now. Whatever was
  // left in the queue would be met in this one pump.
  AdvanceClock(1000);
  engine_->RunTimers();
  // The only timer not cleared ran, and ran once.
  EXPECT_EQ(Number(*page, "ran"), 1);
}

// A pump runs what was waiting when it began. f sets two more timers of no delay each time it
// runs, so a pump that also took the new ones would not come to an end.
TEST_F(PageTimers, ATimerSetByATimerWaitsForTheNextPump) {
  auto page = LoadPage("<script>var n = 0; function f() { ++n; setTimeout(f, 0); setTimeout(f, 0); }\n"
                       "setTimeout(f, 0);</script>");
  // The clock stays still: a delay of zero is due at once, and what separates the rounds is the
  // pump alone. Each pump runs twice as many calls as the one before, 1, 2, 4, 8 and 16.
  for (int i = 1; i <= 5; ++i) engine_->RunTimers();
  // The sum is 31. A smaller number would mean that timers were lost, a larger one that some ran
  // in the pump that set them.
  EXPECT_EQ(Number(*page, "n"), 1 + 2 + 4 + 8 + 16);
}

// Two limits hold for a page: how many timers it may have at once, and how many of them run within
// a window of time. setInterval() answers with something that counts as false once the page is
// full, which is how the script counts the ones it got. The clearing at the end goes through the
// numbers from 1 on and so relies on the ids being given out in that order.
TEST_F(PageTimers, APageHoldsBoundedTimersRunAtABoundedRate) {
  auto page = LoadPage("<script>var ids = 0, n = 0;\n"
                       "for (var i = 0; i < 5000; ++i) if (setInterval(function () { ++n; }, 0)) ++ids;</script>");
  // The script asked for 5000, so the limit has to lie at or below that for this check to mean
  // anything. Raising the constant past it calls for a longer loop here.
  EXPECT_EQ(Number(*page, "ids"), static_cast<double>(kMaxPageTimers));
  // Each pump could run them all; in any window only so many run, the rest wait.
  for (int i = 0; i < 100; ++i) {
    // Just enough time for an interval of zero delay to be due again, so each pump finds work
    // waiting. The hundred steps together have to stay within one window and offer at least
    // kMaxTimerRuns calls; a change to the constants has to keep both true.
    AdvanceClock(kMinTimerIntervalMs);
    engine_->RunTimers();
  }
  // Equal, not merely below: the page gets its full share of runs in the window and nothing beyond
  // it.
  EXPECT_EQ(Number(*page, "n"), static_cast<double>(kMaxTimerRuns));
  // Moves past the window, which opens a new share. A single pump then uses it up whole, as there
  // is more waiting than may run.
  AdvanceClock(kTimerWindowMs);
  engine_->RunTimers();
  EXPECT_EQ(Number(*page, "n"), static_cast<double>(2 * kMaxTimerRuns));
  // Cleared, they make room again.
  EXPECT_EQ(Text(*page, "for (var i = 1; i < 1100; ++i) clearInterval(i); String(setTimeout(function () {}, 0) > 0)"),
            "true");
}

// A page whose timers never end must not keep the host from its own work. A callback is stopped
// when its budget is used up, the pump then ends although more timers are due, and the next
// callbacks have to wait until five times the spent time has gone by. Spent and waited time
// together are six parts, of which the page gets one.
TEST_F(PageTimers, EndlessCallbacksTakeOneBudgetAndASixthOfTheHost) {
  // Small, so that the endless loop is cut off after few rounds. TearDown() puts the default back.
  SetScriptBudget(std::chrono::milliseconds(100));
  // Five timers of no delay, each an endless loop that moves within the page. Every callback
  // counts itself in ran before it starts to loop, so ran tells how many were begun, whether or
  // not they could end.
  auto page = LoadPage("<script>var ran = 0, k = 0;\n"
                       "for (var i = 0; i < 5; ++i) setTimeout(function () { ++ran; for (;;) location.hash = k++; }, 0);"
                       "</script>");
  // Each move within the page takes the callback's time.
  listener_.onNavigate = [] { AdvanceClock(1); };
  // The time the pump takes is measured, not assumed to be the budget, because the wait that
  // follows is reckoned from the time really spent.
  const DWORD start = GetTickCount();
  engine_->RunTimers();
  const DWORD took = GetTickCount() - start;
  // One callback spends the pump's time: the others wait for later pumps.
  EXPECT_EQ(listener_.errors, std::vector<std::string>{"RangeError: execution timeout"});
  // Four more timers were due all along. They were not begun in the same pump, as the first had
  // used up its time.
  EXPECT_EQ(Number(*page, "ran"), 1);
  // ... which come once the host had five times as long to itself.
  AdvanceClock(5 * took - 1);
  // One millisecond before the wait is over. With 100 ms spent, this would be 499 ms after the
  // pump.
  engine_->RunTimers();
  EXPECT_EQ(Number(*page, "ran"), 1);
  // The last millisecond of the wait. The pair of pumps around it pins the limit down from both
  // sides.
  AdvanceClock(1);
  engine_->RunTimers();
  // One more callback was begun and, being as endless as the first, took the whole of this pump as
  // well. Only one runs per turn.
  EXPECT_EQ(Number(*page, "ran"), 2);
  // The hook moves the clock at every navigation. It is taken out so that nothing that happens
  // after the test's last check still does so.
  listener_.onNavigate = nullptr;
}

// A page without a doctype, or with an old one, is in quirks mode.
TEST_F(PageDom, CompatModeFollowsTheDoctype) {
  // The body is left open and the script comes straight after it, so the same text can follow each
  // of the three beginnings. Only what stands in front of it differs.
  const std::string f = "<script>function f() { return document.compatMode; }</script>";
  // No doctype at all.
  EXPECT_EQ(Answer("<html><body>" + f), "BackCompat");
  EXPECT_EQ(Answer("<!DOCTYPE html><html><body>" + f), "CSS1Compat");
  // The public identifier of the transitional HTML 4.01 without a system identifier is one of
  // those for which the HTML standard asks for quirks mode. Having a doctype is therefore not
  // enough; which one it is counts.
  EXPECT_EQ(Answer("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\"><html><body>" + f),
            "BackCompat");
}

// Named properties follow the document from one run of its scripts to the
// next (checked against chromium, where they follow it at once).
TEST_F(PageDom, NamedPropertiesFollowTheDocument) {
  // The steps are separate runs on one page, because the names are looked at between runs.
  // Variables declared with var in one run are globals of the page, so f is still there in the
  // next.
  auto page = LoadPage("<div id=\"dd\"></div>");
  auto run = [&](const std::string& code) {
    ScriptValue value;
    page->script().Run(code, &value);
    return value.text;
  };
  // Makes a form with a name after the page has loaded. Nothing in the parsed markup had that
  // name, so an answer to it can only come from following the tree.
  run("var f = document.createElement('form'); f.name = 'late'; document.body.appendChild(f);");
  // The form answers both as a property of the document and as one of the window, and on the
  // window it is the very node the script made. The element "dd" is reached by its id alone, as a
  // plain name.
  EXPECT_EQ(run("[typeof document.late, window.late === f, typeof dd].join()"), "object,true,object");
  // Takes the form out, gives the page a variable of its own by the name of the element "dd", and
  // then changes the tree once more, so that the names have a reason to be brought up to date
  // after the assignment.
  run("document.body.removeChild(f); window.dd = 5; document.body.appendChild(document.createElement('p'));");
  // The form's name is gone from both objects. The script's own 5 stays, although the element "dd"
  // is still in the document: a named element does not overwrite what the page has set.
  EXPECT_EQ(run("[typeof document.late, typeof window.late, dd].join()"), "undefined,undefined,5");
}

TEST_F(PageDom, AFormSendsTheValuesScriptsSet) {
  // All three controls differ from their markup when the form is sent: a text input and a text
  // area with other values, and a checkbox that was not checked. The attributes still hold the old
  // values, so the query shows which of the two the form reads.
  auto page = LoadPage("<form id=\"f\" action=\"next.html\"><input name=\"q\" value=\"old\">"
                       "<textarea name=\"t\">old</textarea><input type=\"checkbox\" name=\"c\"></form>");
  // Drops what loading the page may have noted, so that the count below is of submit() alone.
  listener_.navigations.clear();
  page->script().Run("var f = document.getElementById('f'); f.q.value = 'new one'; f.t.value = 'set';"
                     "f.c.checked = true; f.submit();",
                     nullptr);
  // An assertion that ends the test, since back() on an empty list would be undefined.
  ASSERT_EQ(listener_.navigations.size(), 1u);
  const std::string& url = listener_.navigations.back();
  // The controls come in document order. A space in a value is written as a plus sign, and a
  // checked checkbox without a value attribute sends "on". The form names no method, so the values
  // go into the address as a query.
  EXPECT_EQ(url.substr(url.find('?')), "?q=new+one&t=set&c=on");
}

// As in browsers: submit() goes without the submit event, and a form out
// of the document goes nowhere, from submit() or its button.
TEST_F(PageDom, ScriptsSubmitOnlyFormsInTheDocumentAndWithoutTheirEvent) {
  // The handler both leaves a mark and returns false, so a submit event sent by mistake would show
  // twice over: the mark would be set and the navigation would not happen.
  auto page = LoadPage("<form id=\"f\" action=\"next.html\" onsubmit=\"seen = true; return false\">"
                       "<input name=\"q\" value=\"1\"></form>");
  listener_.navigations.clear();
  // The copy g is never put into the document. It is asked to go in two ways, by submit() and by a
  // click on a button put into it, which submits its form by default. The form f in the page comes
  // last, so a navigation by the copy would stand before it in the list.
  page->script().Run("var seen = false, f = document.getElementById('f'), g = f.cloneNode(true);"
                     "g.appendChild(document.createElement('button')); g.submit(); g.lastChild.click();"
                     "f.submit();",
                     nullptr);
  // Three attempts, one navigation. It has to hold before back() is used.
  ASSERT_EQ(listener_.navigations.size(), 1u);
  // The address is searched for its end part, because the folder in front of it depends on where
  // the page was loaded from.
  EXPECT_NE(listener_.navigations.back().find("next.html?q=1"), std::string::npos);
  ScriptValue seen;
  // String() is needed because the text member is what gets read, and the variable holds a
  // boolean.
  page->script().Run("String(seen)", &seen);
  // The handler did not run for either form, not even for the one that did navigate.
  EXPECT_EQ(seen.text, "false");
}

// Storage lives as long as the process, for every page of the origin.
TEST_F(PageDom, StorageOutlivesThePage) {
  // The markup is of no interest; any page of the origin will do.
  auto page = LoadPage("<p>");
  // Other tests in the same process write to the same storage, so both kinds are emptied before
  // anything is counted on. The value is set as a property, which is the same as setItem().
  page->script().Run("localStorage.clear(); sessionStorage.clear(); localStorage.kept = 'yes';", nullptr);
  // The new page is loaded before the old one is let go, as the right side of the assignment is
  // worked out first.
  page = LoadPage("<p>");
  ScriptValue kept;
  page->script().Run("localStorage.kept + ',' + sessionStorage.length", &kept);
  // The value written by the first page is read by the second. The session storage was emptied and
  // nothing was put in, so it counts none.
  EXPECT_EQ(kept.text, "yes,0");
}

// A document that doubles with each step reaches any limit after few steps, and the step that
// crosses it is as large as everything before. The script has to be stopped by an error it can
// see, with the tree kept below the cap and the page still able to run scripts.
TEST_F(PageDom, DoublingTheDocumentWithCloneNodeStopsAtTheMemoryCap) {
  auto page = LoadPage("<body><div><p>some text</p></div></body>");
  listener_.errors.clear();
  // The memory cap has to be what ends the loop. With the usual budget, copying a large tree could
  // run out of time first and give another error than the one expected below.
  SetScriptBudget(std::chrono::minutes(5));
  ScriptValue doublings;
  // Each round appends a copy of the body to the body itself, so the tree about doubles: after k
  // rounds there are some two to the power of k bodies. The error is caught and thrown again, so
  // it passes through the script's own handling and still reaches the host. k is a global and can
  // be read after the script has failed.
  page->script().Run("var b = document.body, k = 0;\n"
                     "try { for (;;) { b.appendChild(b.cloneNode(true)); ++k; } } catch (e) { throw e; }",
                     nullptr);
  // The long budget was for the one script only; what follows runs with the usual one.
  SetScriptBudget(kDefaultScriptBudget);
  // Exactly one error, of the kind a script gets when memory is refused, and not the timeout. The
  // test ends here otherwise, as the numbers below would mean nothing.
  ASSERT_EQ(listener_.errors, std::vector<std::string>{"Error: alloc failed"});
  page->script().Run("k", &doublings);
  // Each node takes at least its own size of the cap.
  size_t nodes = page->dom().Elements().size();
  // Only elements are counted, each at the bare size of a node, so this is a generous bound. It
  // shows that nodes are charged to the cap: a tree that went past it uncounted would break the
  // inequality.
  EXPECT_LT(nodes, kPageMemoryLimitBytes / sizeof(Node));
  // The other side of the bound: more than ten doublings mean over a thousand copies, so the cap
  // did not strike at a document of ordinary size.
  EXPECT_GT(doublings.number, 10);
  // Empties the list, so that it would hold only errors of the script run next.
  listener_.errors.clear();
  ScriptValue sum;
  // The failed allocation has left the script engine in working order, and the full tree does not
  // keep a small script from running.
  page->script().Run("1 + 1", &sum);
  EXPECT_EQ(sum.number, 2);
}

}  // namespace

namespace {

// The tree as text: one line a node, its depth, kind, name or text, attributes.
std::string Dump(const Node* root) {
  // Built up in document order. Two trees are held equal by the test below when these texts are
  // equal, so whatever should count as a difference has to be written into it.
  std::string out;
  // The nodes still to be visited, each with its depth. A stack of its own takes the place of
  // recursion, so a deeply nested tree does not use up the call stack.
  std::vector<std::pair<const Node*, int>> stack{{root, 0}};
  while (!stack.empty()) {
    // Copied out, not bound by reference: pop_back() ends the entry, and the pushes at the end of
    // the loop may move the whole vector.
    auto [n, depth] = stack.back();
    stack.pop_back();
    // One space for each level. Without the depth, a node inside its neighbour and a node after it
    // would give the same text, and a tree nested wrongly would pass.
    out += std::string(static_cast<size_t>(depth), ' ');
    switch (n->kind) {
      case Node::Kind::Element:
        out += "<" + n->tag;
        // Attributes are written in the order the node holds them, so a change of order counts as
        // a difference. The brackets set names and values apart, which matters because the pages
        // tested have names holding quotes, braces and equals signs.
        for (const auto& [key, value] : n->attributes) out += " [" + key + "]=[" + value + "]";
        out += ">";
        break;
      // The text is written as the tree holds it, after references were resolved. A text that came
      // back escaped once too often would therefore differ from the first.
      case Node::Kind::Text: out += "\"" + n->text + "\""; break;
      case Node::Kind::Comment: out += "<!--" + n->text + "-->"; break;
      // Nodes that are neither element, text nor comment get a bare sign, so they still show their
      // place and depth.
      default: out += "#"; break;
    }
    out += "\n";
    // Children are pushed last to first, so the first child is on top and is taken next. That
    // makes the walk go through a node's whole subtree before its next sibling.
    for (auto it = n->children.rbegin(); it != n->children.rend(); ++it) stack.push_back({*it, depth + 1});
  }
  // Ends with a newline after the last node, so two dumps of different length cannot run into one
  // another when printed.
  return out;
}

// Needs no engine and no script, so it is a plain test without the fixture: text is parsed,
// written out and parsed again, and the two trees are compared.
TEST(PageSource, ParsesBackToTheSameTree) {
  // Each page is chosen for something that is easily lost on the way: attribute names with quotes,
  // braces or a leading equals sign, template code standing among attributes, values holding both
  // kinds of quotes. Parsers drop one newline right after the opening of a preformatted block or a
  // text area, so a text that begins with one needs another in front of it. Elements whose content
  // is raw text must not have it escaped, while ordinary text must.
  const char* pages[] = {
      "<div a\"b=\"1\" c'd='2' {{e}}=\"3\" {%=\"4\" =f=\"5\" g==\"6\" h=\"x\"y>t</div>",
      "<p class=\"a\" {% if x %}selected{% endif %} data-x=\"{{ y }}\">p</p>",
      "<a href=\"?a=1&amp;b=2\" title='say \"hi\"' alt=\"a<b>c\">&lt;x&gt; &amp; &nbsp;</a>",
      "<pre>\n\nindented</pre><textarea>\nfirst</textarea><listing>\nl</listing>",
      "<xmp>a &lt; b <i></xmp><noembed>&amp;</noembed><iframe>&lt;</iframe><noframes>&gt;</noframes>",
      "<script>if (a < b && c > d) {}</script><style>p > i { }</style><!-- c -- d -->",
      "<table><tr><td>1<td>2</table><select><option>o</select>",
      "<svg viewBox=\"0 0 1 1\"><circle r=\"1\"/></svg><math><mi>x</mi></math>",
      "<div =\"a\" ==\"b\" \"=\"c\" '=d>x</div>",
      "<html{% if lang %} lang=\"{{ lang }}\"{% endif %}><head><link href=\"{{ pathto('_static/' + s, 1) }}\" />"
      "</head><body{% block bodyattrs %}{% endblock %}><input placeholder={{ _('Search') }} name=\"q\">"
      "<div class=\"{{ 'a' if b else \"c\" }}\" {{ x|e }}>y</div></body></html>",
  };
  // Every page is checked even if an earlier one fails, as the comparison is an expectation and
  // not an assertion.
  for (const char* page : pages) {
    // The parser may add elements the text leaves out, such as the root, the body or a table's row
    // group. The first tree already has them, so the comparison is with what the parser made of
    // the page and not with the page's own wording.
    std::unique_ptr<Dom> first = Dom::Parse(page);
    // Written from the root element down, so the source is a whole document that can be parsed on
    // its own.
    std::string source = Serialize(first->DocumentElement(), true);
    std::unique_ptr<Dom> second = Dom::Parse(source);
    // Trees are compared and not texts, because the source need not repeat the page letter by
    // letter: quotes and escapes may be written another way and still mean the same. The page and
    // the source are both printed on failure, which shows on which side of the round trip the
    // difference arose.
    EXPECT_EQ(Dump(second->root()), Dump(first->root())) << page << "\nsource: " << source;
  }
}

}  // namespace
