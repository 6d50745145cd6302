// The script-side part of the page DOM (ES5, run once per page before its
// scripts): the node, element and document interfaces, style, classes,
// events, forms, tables and timers, built on the native primitives `N` of
// ScriptDom.cpp. It leaves `fire` (event dispatch) and `runTimer` in the
// stash for the engine.

namespace platform::browser {

// Holds the script source of one function that builds the page's DOM interfaces. Called with the
// two prototypes, the natives and the stash, it links the prototypes, then adds accessors that
// read the native tree or an element's attributes at each use. Events, the document, location and
// timers build on those, and the collection getters are wrapped as live lists last, so the order
// of the sections matters. Tree and attribute state stays native, while the script keeps
// listeners, cached proxies and the timer queue. Afterwards the engine gets in through the stash,
// for forms, events and timers.
extern const char kDomPrelude[];
// The text is a raw string, so the backslashes in its patterns and the '\n' of writeln reach the
// script engine as written. The sequence of a closing parenthesis, JS and a double quote would end
// the literal early. The source is one function expression without a name, so it has to be
// evaluated as an expression and then called with its four arguments; as a statement it would be a
// syntax error.
const char kDomPrelude[] = R"JS(
function (nodeProto, elementProto, N, stash) {
var global = new Function('return this')();
var window = global;
var document = global.document;
var defineProperty = Object.defineProperty;

function acc(object, name, get, set) {
  var d = {get: get, configurable: true, enumerable: true};
  if (set) d.set = set;
  defineProperty(object, name, d);
}
function method(object, name, fn) {
  defineProperty(object, name, {value: fn, writable: true, configurable: true, enumerable: false});
}
function hidden(object, name, value) {
  defineProperty(object, name, {value: value, writable: true, configurable: true, enumerable: false});
}
function list(items) {
  method(items, 'item', function (i) { return this[i] === undefined ? null : this[i]; });
  return items;
}
function domError(name, message) {
  var e = new Error(message);
  e.name = name;
  return e;
}
function isNode(n) { return n !== null && typeof n === 'object' && N.isNode(n); }
function isElement(n) { return isNode(n) && n !== document && N.type(n) === 1; }
// Read through the natives: a form's control names hide its properties.
function tagOf(n) { return isElement(n) ? N.name(n).toLowerCase() : ''; }
function parentElementOf(n) { var p = N.parent(n); return isElement(p) ? p : null; }
function node(n) {
  if (!isNode(n)) throw new TypeError('argument is not a node');
  return n;
}

Object.setPrototypeOf(elementProto, nodeProto);
Object.setPrototypeOf(document, nodeProto);

// Node
acc(nodeProto, 'nodeType', function () { return N.type(this); });
acc(nodeProto, 'nodeName', function () { return N.name(this); });
function dataGet() { var t = N.type(this); return t === 3 || t === 8 ? N.data(this) : null; }
function dataSet(v) { var t = N.type(this); if (t === 3 || t === 8) N.setData(this, v === null ? '' : String(v)); }
acc(nodeProto, 'nodeValue', dataGet, dataSet);
acc(nodeProto, 'data', dataGet, dataSet);
acc(nodeProto, 'length', function () { var d = dataGet.call(this); return d === null ? undefined : d.length; });
acc(nodeProto, 'textContent', function () {
  var t = N.type(this);
  if (t === 3 || t === 8) return N.data(this);
  if (t === 9) return null;
  var out = '', c = N.children(this);
  for (var i = 0; i < c.length; ++i) if (N.type(c[i]) !== 8) out += c[i].textContent;
  return out;
}, dataSet);
acc(nodeProto, 'parentNode', function () { return N.parent(this); });
acc(nodeProto, 'parentElement', function () { var p = N.parent(this); return isElement(p) ? p : null; });
acc(nodeProto, 'childNodes', function () { return list(N.children(this)); });
acc(nodeProto, 'firstChild', function () { return N.sibling(this, 0); });
acc(nodeProto, 'lastChild', function () { return N.sibling(this, 2); });
acc(nodeProto, 'nextSibling', function () { return N.sibling(this, 1); });
acc(nodeProto, 'previousSibling', function () { return N.sibling(this, -1); });
acc(nodeProto, 'ownerDocument', function () { return this === document ? null : document; });
method(nodeProto, 'appendChild', function (c) { return N.insert(this, node(c), null); });
method(nodeProto, 'insertBefore', function (c, ref) { return N.insert(this, node(c), ref ? node(ref) : null); });
method(nodeProto, 'removeChild', function (c) { return N.remove(this, node(c)); });
method(nodeProto, 'replaceChild', function (c, old) {
  node(c);
  if (node(old).parentNode !== this) throw domError('NotFoundError', 'the node is not a child');
  if (c === old) return old;
  N.insert(this, c, old);
  return N.remove(this, old);
});
method(nodeProto, 'cloneNode', function (deep) { return N.clone(this, !!deep); });
method(nodeProto, 'contains', function (n) { return n ? N.contains(this, n) : false; });
method(nodeProto, 'hasChildNodes', function () { return N.sibling(this, 0) !== null; });
method(nodeProto, 'appendData', function (s) { dataSet.call(this, dataGet.call(this) + String(s)); });
method(nodeProto, 'insertData', function (at, s) { var d = dataGet.call(this); dataSet.call(this, d.slice(0, at) + String(s) + d.slice(at)); });
method(nodeProto, 'deleteData', function (at, n) { var d = dataGet.call(this); dataSet.call(this, d.slice(0, at) + d.slice(at + n)); });
method(nodeProto, 'replaceData', function (at, n, s) { var d = dataGet.call(this); dataSet.call(this, d.slice(0, at) + String(s) + d.slice(at + n)); });
method(nodeProto, 'substringData', function (at, n) { return dataGet.call(this).substr(at, n); });
method(nodeProto, 'splitText', function (at) {
  var d = dataGet.call(this);
  var rest = document.createTextNode(d.slice(at));
  dataSet.call(this, d.slice(0, at));
  if (this.parentNode) this.parentNode.insertBefore(rest, this.nextSibling);
  return rest;
});
['ELEMENT_NODE', 1, 'TEXT_NODE', 3, 'COMMENT_NODE', 8, 'DOCUMENT_NODE', 9, 'DOCUMENT_FRAGMENT_NODE', 11].forEach(function (v, i, a) {
  if (i % 2 === 0) { nodeProto[v] = a[i + 1]; }
});
// The elements below `root` of a tag, as an array (the public method's list is live).
var byTagNative = elementProto.getElementsByTagName;
function byTag(root, tag) { return byTagNative.call(root, tag); }
// A live list: read again once the document changed (its version), so that
// reading it over an unchanged document costs one read; `first` is a read
// of the current version, when there is one.
function live(read, first) {
  var items = first || null, seen = first ? N.version() : -1;
  function current() {
    var v = N.version();
    if (items === null || v !== seen) { items = list(read()); seen = v; }
    return items;
  }
  return new Proxy({}, {
    get: function (t, key) { return current()[key]; },
    has: function (t, key) { return key in current(); }
  });
}
method(nodeProto, 'getElementsByClassName', function (names) {
  var root = this;
  return live(function () { return N.byClass(root, names); });
});
method(nodeProto, 'querySelector', function (s) { return N.select(this, String(s), true); });
method(nodeProto, 'querySelectorAll', function (s) { return list(N.select(this, String(s), false)); });

// Element
function elementSiblings(n, step) {
  for (n = N.sibling(n, step); n !== null && N.type(n) !== 1; n = N.sibling(n, step)) {}
  return n;
}
acc(elementProto, 'parentNode', function () { return N.parent(this); });
acc(elementProto, 'parentElement', function () { var p = N.parent(this); return isElement(p) ? p : null; });
acc(elementProto, 'nodeValue', function () { return null; }, function () {});
acc(elementProto, 'children', function () { return list(N.children(this).filter(isElement)); });
acc(elementProto, 'childElementCount', function () { return N.children(this).filter(isElement).length; });
acc(elementProto, 'firstElementChild', function () { var c = N.sibling(this, 0); return c && N.type(c) !== 1 ? elementSiblings(c, 1) : c; });
acc(elementProto, 'lastElementChild', function () { var c = N.sibling(this, 2); return c && N.type(c) !== 1 ? elementSiblings(c, -1) : c; });
acc(elementProto, 'nextElementSibling', function () { return elementSiblings(this, 1); });
acc(elementProto, 'previousElementSibling', function () { return elementSiblings(this, -1); });
acc(elementProto, 'localName', function () { return this.tagName.toLowerCase(); });
method(elementProto, 'matches', function (s) { return N.matches(this, String(s)); });
elementProto.msMatchesSelector = elementProto.webkitMatchesSelector = elementProto.matches;
method(elementProto, 'hasAttribute', function (n) { return this.getAttribute(n) !== null; });
method(elementProto, 'hasAttributes', function () { return N.attributes(this).length > 0; });
acc(elementProto, 'attributes', function () {
  return list(N.attributes(this).map(function (a) { return {name: a[0], value: a[1], nodeName: a[0], nodeValue: a[1], specified: true}; }));
});
acc(elementProto, 'outerHTML', Object.getOwnPropertyDescriptor(elementProto, 'outerHTML').get, function (html) {
  var parent = this.parentNode;
  if (!parent || parent === document) throw domError('NoModificationAllowedError', 'the element has no parent element');
  this.insertAdjacentHTML('beforebegin', String(html));
  parent.removeChild(this);
});
function reflect(name, attribute) {
  acc(elementProto, name, function () { var v = this.getAttribute(attribute); return v === null ? '' : v; },
      function (v) { this.setAttribute(attribute, String(v)); });
}
reflect('title', 'title'); reflect('lang', 'lang'); reflect('dir', 'dir'); reflect('src', 'src');
reflect('alt', 'alt'); reflect('rel', 'rel'); reflect('target', 'target'); reflect('action', 'action');
reflect('placeholder', 'placeholder'); reflect('htmlFor', 'for'); reflect('width', 'width');
reflect('height', 'height'); reflect('align', 'align'); reflect('method', 'method');
acc(elementProto, 'href', Object.getOwnPropertyDescriptor(elementProto, 'href').get, function (v) { this.setAttribute('href', String(v)); });
function reflectFlag(name, attribute) {
  acc(elementProto, name, function () { return this.getAttribute(attribute) !== null; },
      function (v) { if (v) { this.setAttribute(attribute, ''); } else { this.removeAttribute(attribute); } });
}
reflectFlag('disabled', 'disabled'); reflectFlag('readOnly', 'readonly'); reflectFlag('multiple', 'multiple');
reflectFlag('required', 'required'); reflectFlag('hidden', 'hidden'); reflectFlag('defaultChecked', 'checked');
function reflectNumber(name, attribute, fallback) {
  acc(elementProto, name, function () {
    var v = parseInt(this.getAttribute(attribute), 10);
    return isNaN(v) ? fallback : v;
  }, function (v) { this.setAttribute(attribute, String(v)); });
}
reflectNumber('colSpan', 'colspan', 1); reflectNumber('rowSpan', 'rowspan', 1); reflectNumber('tabIndex', 'tabindex', -1);
reflectNumber('maxLength', 'maxlength', -1); reflectNumber('size', 'size', 0); reflectNumber('rows', 'rows', 2);
acc(elementProto, 'type', function () {
  var v = this.getAttribute('type'), tag = tagOf(this);
  if (tag === 'input') return v === null ? 'text' : v.toLowerCase();
  if (tag === 'button') return v === null ? 'submit' : v.toLowerCase();
  if (tag === 'select') return this.multiple ? 'select-multiple' : 'select-one';
  if (tag === 'textarea') return 'textarea';
  return v === null ? '' : v;
}, function (v) { this.setAttribute('type', String(v)); });
// The space of the name: `rows` is also a table's collection.
var rowsSize = Object.getOwnPropertyDescriptor(elementProto, 'rows');

// Style: the style attribute through a proxy, properties in camel case.
function cssName(name) { return name.replace(/[A-Z]/g, function (c) { return '-' + c.toLowerCase(); }).replace(/^ms-/, '-ms-'); }
function declarations(text) {
  var out = [];
  String(text || '').split(';').forEach(function (item) {
    var colon = item.indexOf(':');
    if (colon < 0) return;
    var key = item.slice(0, colon).trim().toLowerCase(), value = item.slice(colon + 1).trim();
    if (!key) return;
    out = out.filter(function (d) { return d[0] !== key; });
    out.push([key, value]);
  });
  return out;
}
function styleText(list) { return list.map(function (d) { return d[0] + ': ' + d[1] + ';'; }).join(' '); }
function styleGet(el, key) {
  var found = '';
  declarations(el.getAttribute('style')).forEach(function (d) { if (d[0] === key) found = d[1]; });
  return found;
}
function styleSet(el, key, value) {
  value = value === null || value === undefined ? '' : String(value).trim();
  var list = declarations(el.getAttribute('style')).filter(function (d) { return d[0] !== key; });
  if (value !== '') list.push([key, value]);
  el.setAttribute('style', styleText(list));
}
var styleMethods = {
  getPropertyValue: function (el) { return function (k) { return styleGet(el, String(k).toLowerCase()); }; },
  setProperty: function (el) { return function (k, v) { styleSet(el, String(k).toLowerCase(), v); }; },
  removeProperty: function (el) { return function (k) { var old = styleGet(el, String(k).toLowerCase()); styleSet(el, String(k).toLowerCase(), ''); return old; }; },
  item: function (el) { return function (i) { var d = declarations(el.getAttribute('style'))[i]; return d ? d[0] : ''; }; }
};
acc(elementProto, 'style', function () {
  var el = this;
  if (this.__style) return this.__style;
  var style = new Proxy({}, {
    get: function (t, key) {
      if (typeof key !== 'string') return undefined;
      if (key === 'cssText') return styleText(declarations(el.getAttribute('style')));
      if (key === 'length') return declarations(el.getAttribute('style')).length;
      if (styleMethods.hasOwnProperty(key)) return styleMethods[key](el);
      if (key === 'cssFloat' || key === 'styleFloat') key = 'float';
      return styleGet(el, cssName(key));
    },
    set: function (t, key, value) {
      if (typeof key !== 'string') return true;
      if (key === 'cssText') {
        el.setAttribute('style', styleText(declarations(value)));
      } else {
        if (key === 'cssFloat' || key === 'styleFloat') key = 'float';
        styleSet(el, cssName(key), value);
      }
      return true;
    },
    has: function (t, key) { return typeof key === 'string'; }
  });
  hidden(this, '__style', style);
  return style;
});

// Classes
function classTokens(el) { return String(el.getAttribute('class') || '').split(/[ \t\n\f\r]+/).filter(function (t) { return t; }); }
function checkToken(t) {
  t = String(t);
  if (t === '') throw domError('SyntaxError', 'the token is empty');
  if (/[ \t\n\f\r]/.test(t)) throw domError('InvalidCharacterError', 'the token has a space');
  return t;
}
function ClassList(el) { hidden(this, '__el', el); }
acc(ClassList.prototype, 'length', function () { return classTokens(this.__el).length; });
method(ClassList.prototype, 'item', function (i) { var t = classTokens(this.__el); return i < t.length ? t[i] : null; });
method(ClassList.prototype, 'contains', function (t) { return classTokens(this.__el).indexOf(String(t)) >= 0; });
method(ClassList.prototype, 'add', function () {
  var tokens = classTokens(this.__el);
  for (var i = 0; i < arguments.length; ++i) { var t = checkToken(arguments[i]); if (tokens.indexOf(t) < 0) tokens.push(t); }
  this.__el.setAttribute('class', tokens.filter(function (t, i) { return tokens.indexOf(t) === i; }).join(' '));
});
method(ClassList.prototype, 'remove', function () {
  var removing = [];
  for (var i = 0; i < arguments.length; ++i) removing.push(checkToken(arguments[i]));
  var tokens = classTokens(this.__el).filter(function (t) { return removing.indexOf(t) < 0; });
  this.__el.setAttribute('class', tokens.filter(function (t, i) { return tokens.indexOf(t) === i; }).join(' '));
});
method(ClassList.prototype, 'toggle', function (t, force) {
  t = checkToken(t);
  var has = this.contains(t);
  if (force === undefined ? has : !force) { if (has) this.remove(t); return false; }
  this.add(t);
  return true;
});
method(ClassList.prototype, 'toString', function () { return String(this.__el.getAttribute('class') || ''); });
acc(elementProto, 'classList', function () {
  // A proxy, so that classList[i] reads the i-th token as item(i) does.
  if (!this.__classList) {
    hidden(this, '__classList', new Proxy(new ClassList(this), {
      get: function (t, key) {
        if ((typeof key === 'string' || typeof key === 'number') && /^(0|[1-9][0-9]*)$/.test(String(key))) { var v = t.item(Number(key)); return v === null ? undefined : v; }
        return t[key];
      }
    }));
  }
  return this.__classList;
});

// data-* attributes through a proxy
function dataName(key) { return 'data-' + key.replace(/[A-Z]/g, function (c) { return '-' + c.toLowerCase(); }); }
acc(elementProto, 'dataset', function () {
  var el = this;
  if (this.__dataset) return this.__dataset;
  var keys = function () {
    return N.attributes(el).map(function (a) { return a[0]; }).filter(function (n) { return n.indexOf('data-') === 0; })
      .map(function (n) { return n.slice(5).replace(/-([a-z])/g, function (m, c) { return c.toUpperCase(); }); });
  };
  var set = new Proxy({}, {
    get: function (t, key) { if (typeof key !== 'string') return undefined; var v = el.getAttribute(dataName(key)); return v === null ? undefined : v; },
    set: function (t, key, value) { if (typeof key === 'string') el.setAttribute(dataName(key), String(value)); return true; },
    has: function (t, key) { return typeof key === 'string' && el.getAttribute(dataName(key)) !== null; },
    deleteProperty: function (t, key) { if (typeof key === 'string') el.removeAttribute(dataName(key)); return true; },
    ownKeys: function () { return keys(); },
    getOwnPropertyDescriptor: function (t, key) {
      var v = el.getAttribute(dataName(String(key)));
      return v === null ? undefined : {value: v, writable: true, enumerable: true, configurable: true};
    }
  });
  hidden(this, '__dataset', set);
  return set;
});

// Layout
function box(el) { return N.box(el); }
acc(elementProto, 'offsetWidth', function () { return box(this)[3]; });
acc(elementProto, 'offsetHeight', function () { return box(this)[4]; });
acc(elementProto, 'clientWidth', function () { return box(this)[5]; });
acc(elementProto, 'clientHeight', function () { return box(this)[6]; });
// The content's extent from the padding edge, at least the client area.
function scrollSize(el, axis) {
  var b = box(el), size = b[5 + axis], end = 0;
  if (!b[0]) return size;
  var start = b[1 + axis] + (b[3 + axis] - b[5 + axis]) / 2;
  byTag(el, '*').forEach(function (d) {
    var e = box(d);
    if (e[0]) end = Math.max(end, e[1 + axis] + e[3 + axis] - start);
  });
  // The end padding counts after the content, as a browser scrolls to it.
  return end > 0 ? Math.max(size, end + (parseFloat(N.style(el, axis ? 'padding-bottom' : 'padding-right')) || 0)) : size;
}
acc(elementProto, 'scrollWidth', function () { return scrollSize(this, 0); });
acc(elementProto, 'scrollHeight', function () { return scrollSize(this, 1); });
function offsetParent(el) {
  if (!box(el)[0] || tagOf(el) === 'body' || tagOf(el) === 'html') return null;
  for (var p = parentElementOf(el); p; p = parentElementOf(p)) {
    var tag = tagOf(p);
    if (tag === 'body' || tag === 'td' || tag === 'th' || tag === 'table') return p;
    var position = getComputedStyle(p).position;
    if (position && position !== 'static') return p;
  }
  return null;
}
acc(elementProto, 'offsetParent', function () { return offsetParent(this); });
acc(elementProto, 'offsetLeft', function () {
  var p = offsetParent(this), b = box(this);
  return p && tagOf(p) !== 'body' ? b[1] - box(p)[1] - (box(p)[3] - box(p)[5]) / 2 : b[1];
});
acc(elementProto, 'offsetTop', function () {
  var p = offsetParent(this), b = box(this);
  return p && tagOf(p) !== 'body' ? b[2] - box(p)[2] - (box(p)[4] - box(p)[6]) / 2 : b[2];
});
method(elementProto, 'getBoundingClientRect', function () {
  var b = box(this), x = b[1] - window.pageXOffset, y = b[2] - window.pageYOffset;
  return {left: x, top: y, right: x + b[3], bottom: y + b[4], width: b[3], height: b[4], x: x, y: y};
});
var scrolled = {};
function scrollProperty(axis) {
  return [function () {
    var tag = tagOf(this);
    return tag === 'html' || tag === 'body' ? (axis ? window.pageYOffset : window.pageXOffset) : (this.__scroll || [0, 0])[axis];
  }, function (v) {
    var tag = tagOf(this);
    v = Math.max(0, Number(v) || 0);
    if (tag === 'html' || tag === 'body') {
      window.scrollTo(axis ? window.pageXOffset : v, axis ? v : window.pageYOffset);
    } else {
      var s = this.__scroll || [0, 0];
      s[axis] = Math.min(v, Math.max(0, this.scrollHeight - this.clientHeight));
      hidden(this, '__scroll', s);
    }
  }];
}
acc.apply(null, [elementProto, 'scrollLeft'].concat(scrollProperty(0)));
acc.apply(null, [elementProto, 'scrollTop'].concat(scrollProperty(1)));
var computedNames = ['display', 'position', 'color', 'background-color', 'font-size', 'font-weight', 'font-style',
  'font-family', 'text-align', 'visibility', 'float', 'width', 'height', 'margin-top', 'margin-left', 'margin-right',
  'margin-bottom', 'padding-top', 'padding-left', 'padding-right', 'padding-bottom', 'overflow', 'line-height'];
function getComputedStyle(el) {
  if (!isElement(el)) throw new TypeError('argument is not an element');
  var read = function (name) {
    name = String(name).toLowerCase();
    var b = box(el);
    if (name === 'width' && b[0]) return (b[3] - (b[3] - b[5])) + 'px';
    if (name === 'height' && b[0]) return (b[4] - (b[4] - b[6])) + 'px';
    var v = N.style(el, name);
    if (name === 'display' && !v) return b[0] ? 'inline' : 'none';
    return v;
  };
  var style = {getPropertyValue: read};
  computedNames.forEach(function (name) {
    acc(style, name.replace(/-([a-z])/g, function (m, c) { return c.toUpperCase(); }), function () { return read(name); });
  });
  return style;
}
window.getComputedStyle = getComputedStyle;
acc(elementProto, 'currentStyle', function () { return getComputedStyle(this); });
acc(window, 'innerWidth', function () { return N.view()[0]; });
acc(window, 'innerHeight', function () { return N.view()[1]; });
acc(window, 'pageXOffset', function () { return N.view()[2] || 0; });
acc(window, 'pageYOffset', function () { return N.view()[3] || 0; });
acc(window, 'scrollX', function () { return window.pageXOffset; });
acc(window, 'scrollY', function () { return window.pageYOffset; });

// Forms
function optionsOf(select) { return byTag(select, 'option'); }
function optionValue(o) {
  var v = o.getAttribute('value');
  return v !== null ? v : o.textContent.replace(/[ \t\n\f\r]+/g, ' ').trim();
}
function selectedIndex(select) {
  var options = optionsOf(select);
  for (var i = 0; i < options.length; ++i) if (options[i].getAttribute('selected') !== null) return i;
  return options.length && !select.multiple && !(select.size > 1) ? 0 : -1;
}
var attributeValue = Object.getOwnPropertyDescriptor(elementProto, 'value');
// An input's or textarea's value, once set, is its own (kept on the node, so
// that the drawing and the form's submission show it): the attribute (and a
// textarea's text) stay its default value.
function keepsValue(el) {
  var tag = tagOf(el);
  return tag === 'textarea' || (tag === 'input' && ['checkbox', 'radio', 'file', 'image', 'submit', 'reset', 'button', 'hidden'].indexOf(el.type) < 0);
}
acc(elementProto, 'value', function () {
  var tag = tagOf(this), set = keepsValue(this) ? N.value(this) : null;
  if (set !== null) return set;
  if (tag === 'textarea') return this.textContent;
  if (tag === 'option') return optionValue(this);
  if (tag === 'select') { var i = selectedIndex(this); return i < 0 ? '' : optionValue(optionsOf(this)[i]); }
  var v = this.getAttribute('value');
  if (v === null && tag === 'input' && (this.type === 'checkbox' || this.type === 'radio')) return 'on';
  return v === null ? '' : v;
}, function (v) {
  var tag = tagOf(this);
  v = v === null || v === undefined ? '' : String(v);
  if (keepsValue(this)) {
    N.setValue(this, v);
    return;
  }
  if (tag === 'select') {
    var options = optionsOf(this);
    for (var i = 0; i < options.length; ++i) options[i].selected = optionValue(options[i]) === v && this.value !== v;
    return;
  }
  attributeValue.set.call(this, v);
});
acc(elementProto, 'defaultValue', function () { return tagOf(this) === 'textarea' ? this.textContent : (this.getAttribute('value') || ''); },
    function (v) { if (tagOf(this) === 'textarea') { this.textContent = String(v); } else { this.setAttribute('value', String(v)); } });
acc(elementProto, 'checked', function () { return this.getAttribute('checked') !== null; }, function (v) {
  if (!v) { this.removeAttribute('checked'); return; }
  this.setAttribute('checked', '');
  if (this.type === 'radio' && this.name) {
    var self = this, scope = this.form || document;
    byTag(scope, 'input').forEach(function (other) {
      if (other !== self && other.type === 'radio' && other.name === self.name && other.form === self.form) other.removeAttribute('checked');
    });
  }
});
acc(elementProto, 'selected', function () {
  var select = this.parentNode;
  while (select && tagOf(select) !== 'select') select = select.parentNode;
  return select ? optionsOf(select).indexOf(this) === selectedIndex(select) || this.getAttribute('selected') !== null : this.getAttribute('selected') !== null;
}, function (v) {
  var select = this.parentNode;
  while (select && tagOf(select) !== 'select') select = select.parentNode;
  if (v && select && !select.multiple) optionsOf(select).forEach(function (o) { o.removeAttribute('selected'); });
  if (v) { this.setAttribute('selected', ''); } else { this.removeAttribute('selected'); }
});
acc(elementProto, 'text', function () { return tagOf(this) === 'option' ? this.textContent.replace(/[ \t\n\f\r]+/g, ' ').trim() : this.textContent; },
    function (v) { this.textContent = String(v); });
acc(elementProto, 'index', function () {
  var select = this.parentNode;
  while (select && tagOf(select) !== 'select') select = select.parentNode;
  return select ? optionsOf(select).indexOf(this) : 0;
});
acc(elementProto, 'selectedIndex', function () { return tagOf(this) === 'select' ? selectedIndex(this) : undefined; }, function (v) {
  var options = optionsOf(this);
  options.forEach(function (o, i) { if (i === Number(v)) { o.setAttribute('selected', ''); } else { o.removeAttribute('selected'); } });
});
function selectAdd(select, option, before) {
  if (typeof before === 'number') before = optionsOf(select)[before] || null;
  if (before) { before.parentNode.insertBefore(option, before); } else { select.appendChild(option); }
}
acc(elementProto, 'options', function () {
  if (tagOf(this) !== 'select') return undefined;
  var select = this, options = list(optionsOf(this));
  method(options, 'add', function (o, before) { selectAdd(select, o, before); });
  method(options, 'remove', function (i) { select.remove(i); });
  method(options, 'namedItem', function (name) { return options.filter(function (o) { return o.id === name || o.name === name; })[0] || null; });
  return options;
});
acc(elementProto, 'length', function () {
  var tag = tagOf(this);
  if (tag === 'select') return optionsOf(this).length;
  if (tag === 'form') return this.elements.length;
  return undefined;
});
method(elementProto, 'add', function (o, before) { if (tagOf(this) === 'select') selectAdd(this, o, before); });
var removeNode = function (el) { if (el.parentNode) el.parentNode.removeChild(el); };
method(elementProto, 'remove', function (i) {
  if (tagOf(this) === 'select' && arguments.length) { var o = optionsOf(this)[i]; if (o) removeNode(o); return; }
  removeNode(this);
});
var controls = ['input', 'select', 'textarea', 'button', 'fieldset', 'object', 'output'];
// Items by id and name; several of one name answer as a list.
function named(items) {
  var map = namesOf(items);
  Object.keys(map).forEach(function (key) { if (!(key.slice(1) in items)) hidden(items, key.slice(1), map[key]); });
  method(items, 'namedItem', function (name) { return Object.prototype.hasOwnProperty.call(items, name) ? items[name] : null; });
  return list(items);
}
function listedControls(form) {
  return byTag(form, '*').filter(function (el) {
    return controls.indexOf(tagOf(el)) >= 0 && !(tagOf(el) === 'input' && el.type === 'image');
  });
}
acc(elementProto, 'elements', function () {
  if (tagOf(this) !== 'form' && tagOf(this) !== 'fieldset') return undefined;
  return named(listedControls(this));
});
// A form answers its controls (and images) by id and name, and its
// controls by index, before its interface's properties, as browsers do; its
// own properties come first. The names are read again once the document
// changed. Several of one name answer as a list with the checked one's value.
function formNames(form) {
  var v = N.version(), cache = form.__names;
  if (cache && cache.version === v) return cache;
  var items = listedControls(form);
  cache = {version: v, items: items, map: namesOf(items.concat(byTag(form, 'img')))};
  hidden(form, '__names', cache);
  return cache;
}
// '~' + id or name: the item, or the list of them where there are several.
function namesOf(items) {
  var map = {};
  items.forEach(function (el) {
    [el.getAttribute('id'), el.getAttribute('name')].forEach(function (name) {
      if (!name || /^[0-9]+$/.test(name)) return;
      var found = map['~' + name] || (map['~' + name] = []);
      if (found.indexOf(el) < 0) found.push(el);
    });
  });
  Object.keys(map).forEach(function (key) { map[key] = map[key].length === 1 ? map[key][0] : radioList(map[key]); });
  return map;
}
function radioList(items) {
  acc(items, 'value', function () {
    for (var i = 0; i < items.length; ++i) if (tagOf(items[i]) === 'input' && items[i].type === 'radio' && items[i].checked) return items[i].value;
    return '';
  });
  return list(items);
}
function formNamed(form, key) {
  if (typeof key === 'number') key = String(key);
  if (typeof key !== 'string' || Object.prototype.hasOwnProperty.call(form, key)) return undefined;
  var names = formNames(form);
  if (/^(0|[1-9][0-9]*)$/.test(key)) return names.items[Number(key)];
  return names.map['~' + key];
}
hidden(stash, 'formHandler', {
  get: function (t, key) { var c = formNamed(t, key); return c !== undefined ? c : t[key]; },
  has: function (t, key) { return key in t || formNamed(t, key) !== undefined; }
});
acc(elementProto, 'form', function () {
  if (controls.indexOf(tagOf(this)) < 0) return undefined;
  for (var p = parentElementOf(this); p; p = parentElementOf(p)) if (tagOf(p) === 'form') return p;
  return null;
});
method(elementProto, 'reset', function () {});
method(elementProto, 'focus', function () {});
method(elementProto, 'blur', function () {});
method(elementProto, 'select', function () {});

// Tables
function childrenTagged(el, tags) { return N.children(el).filter(function (c) { return tags.indexOf(tagOf(c)) >= 0; }); }
function tableRows(table) {
  var rows = [], sections = childrenTagged(table, ['thead', 'tbody', 'tfoot', 'tr']);
  var ordered = sections.filter(function (s) { return tagOf(s) === 'thead'; })
    .concat(sections.filter(function (s) { return tagOf(s) === 'tbody' || tagOf(s) === 'tr'; }))
    .concat(sections.filter(function (s) { return tagOf(s) === 'tfoot'; }));
  ordered.forEach(function (s) { if (tagOf(s) === 'tr') { rows.push(s); } else { rows = rows.concat(childrenTagged(s, ['tr'])); } });
  return rows;
}
acc(elementProto, 'rows', function () {
  var tag = tagOf(this);
  if (tag === 'table') return list(tableRows(this));
  if (tag === 'thead' || tag === 'tbody' || tag === 'tfoot') return list(childrenTagged(this, ['tr']));
  return rowsSize.get.call(this);
}, rowsSize.set);
acc(elementProto, 'cells', function () { return tagOf(this) === 'tr' ? list(childrenTagged(this, ['td', 'th'])) : undefined; });
acc(elementProto, 'tBodies', function () { return list(childrenTagged(this, ['tbody'])); });
acc(elementProto, 'tHead', function () { return childrenTagged(this, ['thead'])[0] || null; });
acc(elementProto, 'tFoot', function () { return childrenTagged(this, ['tfoot'])[0] || null; });
acc(elementProto, 'rowIndex', function () { var t = this.parentNode; while (t && tagOf(t) !== 'table') t = t.parentNode; return t ? tableRows(t).indexOf(this) : -1; });
acc(elementProto, 'sectionRowIndex', function () { return this.parentNode ? this.parentNode.rows.indexOf(this) : -1; });
acc(elementProto, 'cellIndex', function () { return this.parentNode && tagOf(this.parentNode) === 'tr' ? this.parentNode.cells.indexOf(this) : -1; });
function indexArgument(i, length) {
  i = i === undefined ? -1 : Number(i);
  if (i < -1 || i > length) throw domError('IndexSizeError', 'the index is out of range');
  return i;
}
method(elementProto, 'insertRow', function (i) {
  var tag = tagOf(this), row = document.createElement('tr');
  var rows = this.rows;
  i = indexArgument(i, rows.length);
  if (i === -1 || i === rows.length) {
    if (tag === 'table') {
      var parent = rows.length ? rows[rows.length - 1].parentNode : null;
      if (!parent || tagOf(parent) === 'thead' || tagOf(parent) === 'tfoot') {
        var bodies = this.tBodies;
        parent = bodies.length ? bodies[bodies.length - 1] : this.appendChild(document.createElement('tbody'));
      }
      parent.appendChild(row);
    } else {
      this.appendChild(row);
    }
  } else {
    rows[i].parentNode.insertBefore(row, rows[i]);
  }
  return row;
});
// Removes items[i], the last for -1.
function deleteAt(items, i) {
  i = Number(i);
  if (i === -1) i = items.length - 1;
  if (i < 0 || i >= items.length) throw domError('IndexSizeError', 'the index is out of range');
  removeNode(items[i]);
}
method(elementProto, 'deleteRow', function (i) { deleteAt(this.rows, i); });
method(elementProto, 'insertCell', function (i) {
  var cells = this.cells, cell = document.createElement('td');
  i = indexArgument(i, cells.length);
  this.insertBefore(cell, i === -1 || i === cells.length ? null : cells[i]);
  return cell;
});
method(elementProto, 'deleteCell', function (i) { deleteAt(this.cells, i); });
method(elementProto, 'createTHead', function () { return this.tHead || this.insertBefore(document.createElement('thead'), this.firstChild); });
method(elementProto, 'createTFoot', function () { return this.tFoot || this.appendChild(document.createElement('tfoot')); });
method(elementProto, 'createTBody', function () { return this.appendChild(document.createElement('tbody')); });

// Events
function Event(type, init) {
  init = init || {};
  this.type = String(type);
  this.bubbles = !!init.bubbles;
  this.cancelable = !!init.cancelable;
  this.detail = init.detail === undefined ? null : init.detail;
  this.target = this.currentTarget = this.srcElement = null;
  this.eventPhase = 0;
  this.defaultPrevented = false;
  this.returnValue = true;
  this.timeStamp = N.now();
  hidden(this, '__stop', false);
  hidden(this, '__stopNow', false);
}
method(Event.prototype, 'initEvent', function (type, bubbles, cancelable) {
  this.type = String(type);
  this.bubbles = !!bubbles;
  this.cancelable = !!cancelable;
});
method(Event.prototype, 'initCustomEvent', function (type, bubbles, cancelable, detail) {
  this.initEvent(type, bubbles, cancelable);
  this.detail = detail;
});
method(Event.prototype, 'initMouseEvent', function (type, bubbles, cancelable) { this.initEvent(type, bubbles, cancelable); });
method(Event.prototype, 'initUIEvent', function (type, bubbles, cancelable) { this.initEvent(type, bubbles, cancelable); });
method(Event.prototype, 'stopPropagation', function () { this.__stop = true; this.cancelBubble = true; });
method(Event.prototype, 'stopImmediatePropagation', function () { this.__stop = this.__stopNow = true; });
method(Event.prototype, 'preventDefault', function () { if (this.cancelable) { this.defaultPrevented = true; this.returnValue = false; } });
Event.NONE = 0; Event.CAPTURING_PHASE = 1; Event.AT_TARGET = 2; Event.BUBBLING_PHASE = 3;
function CustomEvent(type, init) { Event.call(this, type, init); }
CustomEvent.prototype = Object.create(Event.prototype);
window.Event = Event;
window.CustomEvent = CustomEvent;
method(document, 'createEvent', function (kind) {
  kind = String(kind).toLowerCase();
  var known = ['event', 'events', 'htmlevents', 'uievent', 'uievents', 'mouseevent', 'mouseevents', 'customevent', 'keyboardevent', 'keyboardevents'];
  if (known.indexOf(kind) < 0) throw domError('NotSupportedError', 'no events of that kind');
  return kind === 'customevent' ? new CustomEvent('') : new Event('');
});

function listeners(target, create) {
  target = N.own(target);
  if (!target.hasOwnProperty('__listeners')) {
    if (!create) return null;
    hidden(target, '__listeners', {});
  }
  return target.__listeners;
}
function addListener(type, fn, capture) {
  if (!fn) return;
  if (capture !== null && typeof capture === 'object') capture = capture.capture;
  var all = listeners(this, true), key = '~' + type, l = all[key] || (all[key] = []);
  capture = !!capture;
  for (var i = 0; i < l.length; ++i) if (l[i].fn === fn && l[i].capture === capture) return;
  l.push({fn: fn, capture: capture});
}
function removeListener(type, fn, capture) {
  if (capture !== null && typeof capture === 'object') capture = capture.capture;
  var all = listeners(this, false), key = '~' + type;
  if (!all || !all[key]) return;
  capture = !!capture;
  all[key] = all[key].filter(function (l) { return !(l.fn === fn && l.capture === capture); });
}
function handlerOf(target, type) {
  var self = N.own(target), own = self.hasOwnProperty('on' + type) ? self['on' + type] : null;
  if (typeof own === 'function') return own;
  if (target === window && type === 'load') return null;
  if (isElement(target)) {
    var code = target.getAttribute('on' + type);
    if (code !== null) return function (event) { return N.inline(target, code, event); };
  }
  return null;
}
function call(fn, target, event) {
  try {
    return typeof fn === 'function' ? fn.call(target, event) : fn.handleEvent(event);
  } catch (e) {
    N.report(e);
  }
}
function invoke(target, event, phase) {
  event.currentTarget = target;
  event.eventPhase = phase;
  if (phase !== 1) {
    var handler = handlerOf(target, event.type);
    if (handler) {
      window.event = event;
      var r = call(handler, target, event);
      if (r === false) event.preventDefault();
    }
  }
  var all = listeners(target, false), l = all && all['~' + event.type];
  if (!l) return;
  l = l.slice();
  for (var i = 0; i < l.length && !event.__stopNow; ++i) {
    if ((phase === 1 && !l[i].capture) || (phase === 3 && l[i].capture)) continue;
    call(l[i].fn, target, event);
  }
}
function dispatch(target, event) {
  if (!(event instanceof Event)) throw new TypeError('argument is not an event');
  event.target = event.srcElement = target;
  var path = [];
  if (target !== window) {
    for (var p = N.parent(target); p; p = N.parent(p)) path.push(p);
    if (path.length && path[path.length - 1] === document) path.push(window);
  }
  for (var i = path.length - 1; i >= 0 && !event.__stop; --i) invoke(path[i], event, 1);
  if (!event.__stop) invoke(target, event, 2);
  for (i = 0; i < path.length && event.bubbles && !event.__stop; ++i) invoke(path[i], event, 3);
  event.currentTarget = null;
  event.eventPhase = 0;
  window.event = undefined;
  return !event.defaultPrevented;
}
[nodeProto, window].forEach(function (target) {
  method(target, 'addEventListener', addListener);
  method(target, 'removeEventListener', removeListener);
  method(target, 'dispatchEvent', function (e) { return dispatch(this, e); });
  method(target, 'attachEvent', function (type, fn) { addListener.call(this, String(type).replace(/^on/, ''), fn, false); return true; });
  method(target, 'detachEvent', function (type, fn) { removeListener.call(this, String(type).replace(/^on/, ''), fn, false); });
});
method(document, 'createEventObject', function () { return new Event(''); });
method(elementProto, 'fireEvent', function (type) { var e = new Event(String(type).replace(/^on/, ''), {bubbles: true, cancelable: true}); return dispatch(this, e); });
// The engine's events: clicks, submits, the load.
// A page's own events go to the document (DOMContentLoaded) or the window.
hidden(stash, 'fire', function (target, type, bubbles) {
  if (target === null) target = type === 'DOMContentLoaded' ? document : window;
  return dispatch(target, new Event(type, {bubbles: bubbles, cancelable: true}));
});

// Document
method(document, 'createElement', function (tag) { return N.create(1, String(tag).toLowerCase()); });
method(document, 'createTextNode', function (text) { return N.create(3, String(text)); });
method(document, 'createComment', function (text) { return N.create(8, String(text)); });
method(document, 'createDocumentFragment', function () { return N.create(11, ''); });
method(document, 'getElementsByName', function (name) {
  name = String(name);
  return live(function () { return N.byAttribute(document, 'name', name); });
});
method(document, 'write', function () { N.write(Array.prototype.join.call(arguments, '')); });
method(document, 'writeln', function () { N.write(Array.prototype.join.call(arguments, '') + '\n'); });
method(document, 'open', function () { return document; });
method(document, 'close', function () {});
method(document, 'hasFocus', function () { return true; });
method(document, 'elementFromPoint', function () { return null; });
acc(document, 'head', function () { return document.documentElement ? byTag(document.documentElement, 'head')[0] || null : null; });
acc(document, 'forms', function () { return named(byTag(document, 'form')); });
acc(document, 'images', function () { return named(byTag(document, 'img')); });
acc(document, 'scripts', function () { return list(byTag(document, 'script')); });
acc(document, 'links', function () {
  return list(byTag(document, '*').filter(function (el) { return (tagOf(el) === 'a' || tagOf(el) === 'area') && el.hasAttribute('href'); }));
});
acc(document, 'anchors', function () {
  return list(byTag(document, 'a').filter(function (el) { return el.hasAttribute('name'); }));
});
acc(document, 'defaultView', function () { return window; });
acc(document, 'parentWindow', function () { return window; });
acc(document, 'readyState', function () { return 'complete'; });
acc(document, 'compatMode', function () { return 'CSS1Compat'; });
acc(document, 'documentMode', function () { return 11; });
acc(document, 'URL', function () { return N.url(); });
var titleGetter = Object.getOwnPropertyDescriptor(document, 'title').get;
acc(document, 'title', titleGetter, function (text) {
  var title = byTag(document, 'title')[0];
  if (!title) {
    var head = document.head;
    if (!head) return;
    title = head.appendChild(document.createElement('title'));
  }
  title.textContent = String(text);
  N.titleChanged();
});
acc(document, 'activeElement', function () { return document.body; });
window.document = document;
window.self = window.top = window.parent = window;
window.navigator = {userAgent: 'Mozilla/5.0 (compatible; platform browser engine)', appName: 'Netscape',
                    platform: 'Win32', language: 'en-US', cookieEnabled: false, onLine: true};
window.screen = {width: 1280, height: 1024, availWidth: 1280, availHeight: 1024, colorDepth: 24};
window.Option = function (text, value, defaultSelected, selected) {
  var o = document.createElement('option');
  if (text !== undefined) o.textContent = String(text);
  if (value !== undefined) o.setAttribute('value', String(value));
  if (defaultSelected || selected) o.setAttribute('selected', '');
  return o;
};
window.Image = function (width, height) {
  var img = document.createElement('img');
  if (width !== undefined) img.setAttribute('width', String(width));
  if (height !== undefined) img.setAttribute('height', String(height));
  return img;
};

// location: the hash changes the URL without a load; the rest as before.
var location = Object.getOwnPropertyDescriptor(window, 'location').get();
function urlPart(pattern, index) { var m = pattern.exec(N.url()); return m && m[index] ? m[index] : ''; }
// The engine fires hashchange.
acc(location, 'hash', function () { var h = urlPart(/#(.*)$/, 1); return h ? '#' + h : ''; }, function (v) {
  v = String(v);
  N.fragment(v.charAt(0) === '#' ? v.slice(1) : v);
});
acc(location, 'protocol', function () { return urlPart(/^([a-zA-Z][a-zA-Z0-9+.-]*:)/, 1); });
acc(location, 'host', function () { return urlPart(/^[a-zA-Z][a-zA-Z0-9+.-]*:\/\/([^\/?#]*)/, 1); });
acc(location, 'hostname', function () { return location.host.replace(/:[0-9]*$/, ''); });
acc(location, 'port', function () { return urlPart(/^[a-zA-Z][a-zA-Z0-9+.-]*:\/\/[^\/?#]*:([0-9]+)/, 1); });
acc(location, 'pathname', function () { return urlPart(/^[a-zA-Z][a-zA-Z0-9+.-]*:(\/\/[^\/?#]*)?([^?#]*)/, 2); });
acc(location, 'search', function () { var s = urlPart(/\?([^#]*)/, 1); return s ? '?' + s : ''; });
method(location, 'reload', function () { location.href = N.url(); });

// Timers: set by the page, run by the engine from the host's pump.
// `queue` holds the timers by due time, then by id; cleared ones stay in it
// until they come up.
var timers = {}, timerCount = 0, nextTimer = 1, pumpLimit = 1, recentRuns = [], queue = [];
function enqueue(t) {
  var low = 0, high = queue.length;
  while (low < high) {
    var mid = (low + high) >> 1, q = queue[mid];
    if (q.due < t.due || (q.due === t.due && q.id < t.id)) { low = mid + 1; } else { high = mid; }
  }
  queue.splice(low, 0, {id: t.id, due: t.due});
}
function setTimer(fn, ms, args, repeat) {
  if (timerCount >= N.maxTimers) return 0;
  ms = Math.max(0, Number(ms) || 0);
  if (repeat) ms = Math.max(ms, N.minInterval);
  var id = nextTimer++;
  timers[id] = {id: id, fn: fn, args: args, due: N.now() + ms, interval: repeat ? ms : -1};
  enqueue(timers[id]);
  ++timerCount;
  return id;
}
function clearTimer(id) {
  if (timers.hasOwnProperty(id)) {
    delete timers[id];
    --timerCount;
  }
}
window.setTimeout = function (fn, ms) { return setTimer(fn, ms, Array.prototype.slice.call(arguments, 2), false); };
window.setInterval = function (fn, ms) { return setTimer(fn, ms, Array.prototype.slice.call(arguments, 2), true); };
window.clearTimeout = window.clearInterval = clearTimer;
// Runs the earliest due timer set before this pump; false when none may run.
hidden(stash, 'runTimer', function (now, first) {
  if (first) pumpLimit = nextTimer;
  while (recentRuns.length && now - recentRuns[0] >= N.timerWindow) recentRuns.shift();
  if (recentRuns.length >= N.maxTimerRuns) return false;
  var chosen = null;
  for (var i = 0; i < queue.length && queue[i].due <= now; ++i) {
    var t = timers[queue[i].id];
    if (!t || t.due !== queue[i].due) {
      queue.splice(i--, 1);  // cleared, or queued again since
    } else if (t.id < pumpLimit) {
      chosen = t;
      queue.splice(i, 1);
      break;
    }
  }
  if (!chosen) return false;
  recentRuns.push(now);
  if (chosen.interval < 0) {
    clearTimer(chosen.id);
  } else {
    // Not again in this pump, however late it is.
    chosen.due = Math.max(chosen.due + chosen.interval, now + 1);
    enqueue(chosen);
  }
  if (typeof chosen.fn === 'function') {
    chosen.fn.apply(window, chosen.args);
  } else {
    (0, eval)(String(chosen.fn));
  }
  return true;
});

// Collections that browsers keep live. The prelude's own code reads the
// arrays underneath (byTag, N.children).
function liveAccessor(object, name) {
  var d = Object.getOwnPropertyDescriptor(object, name), key = '__live_' + name;
  acc(object, name, function () {
    var holder = N.own(this);
    if (Object.prototype.hasOwnProperty.call(holder, key)) return holder[key];
    var self = this, first = d.get.call(self);
    if (first === null || typeof first !== 'object') return first;
    var items = live(function () { return d.get.call(self); }, first);
    hidden(holder, key, items);
    return items;
  }, d.set);
}
liveAccessor(nodeProto, 'childNodes');
['children', 'elements', 'rows', 'cells', 'tBodies', 'options'].forEach(function (name) { liveAccessor(elementProto, name); });
['forms', 'images', 'links', 'anchors', 'scripts'].forEach(function (name) { liveAccessor(document, name); });
[elementProto, nodeProto, document].forEach(function (object) {
  method(object, 'getElementsByTagName', function (tag) {
    var root = this;
    tag = String(tag);
    return live(function () { return byTag(root, tag); });
  });
});
}
)JS";

}  // namespace platform::browser
