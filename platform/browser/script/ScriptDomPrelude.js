// The script-side part of the page DOM (ES5, run once per page before its
// scripts): the node, element and document interfaces, style, classes,
// events, forms, tables and timers, built on the native primitives `N` of
// ScriptDom.cpp. It leaves `fire` (event dispatch) and `runTimer` in the
// stash for the engine.
//
// The build embeds this file as the text of kDomPrelude, which the engine
// compiles as one function; the file holds that function only.
function domPrelude(nodeProto, elementProto, N, stash) {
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

// Interface objects: elements take elementProto (HTMLElement's) over
// Element's over Node's; other nodes their kind's over Node's, so that
// what a script adds to any of them every node of the kind sees.
var htmlNs = 'http://www.w3.org/1999/xhtml', svgNs = 'http://www.w3.org/2000/svg';
var interfaces = {Node: nodeProto};
function iface(name, parent, proto) {
  proto = proto || Object.create(interfaces[parent]);
  if (parent) Object.setPrototypeOf(proto, interfaces[parent]);
  var ctor = function () { throw new TypeError('Illegal constructor'); };
  ctor.prototype = proto;
  hidden(proto, 'constructor', ctor);
  hidden(window, name, ctor);
  interfaces[name] = proto;
  return proto;
}
iface('Node', null, nodeProto);
iface('Element', 'Node');
iface('HTMLElement', 'Element', elementProto);
iface('CharacterData', 'Node');
hidden(stash, 'textProto', iface('Text', 'CharacterData'));
hidden(stash, 'commentProto', iface('Comment', 'CharacterData'));
hidden(stash, 'fragmentProto', iface('DocumentFragment', 'Node'));
iface('Document', 'Node');
Object.setPrototypeOf(document, iface('HTMLDocument', 'Document'));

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
acc(nodeProto, 'ownerDocument', function () {
  if (this === document) return null;
  return N.xml(this) ? xmlOwner(this) : document;
});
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
['ELEMENT_NODE', 1, 'TEXT_NODE', 3, 'COMMENT_NODE', 8, 'DOCUMENT_NODE', 9, 'DOCUMENT_FRAGMENT_NODE', 11,
 'DOCUMENT_POSITION_DISCONNECTED', 1, 'DOCUMENT_POSITION_PRECEDING', 2, 'DOCUMENT_POSITION_FOLLOWING', 4,
 'DOCUMENT_POSITION_CONTAINS', 8, 'DOCUMENT_POSITION_CONTAINED_BY', 16,
 'DOCUMENT_POSITION_IMPLEMENTATION_SPECIFIC', 32].forEach(function (v, i, a) {
  if (i % 2 === 0) { nodeProto[v] = window.Node[v] = a[i + 1]; }
});
// The node's ancestors from its tree's root down to the node itself.
function ancestry(n) {
  var chain = [];
  for (; n; n = n.parentNode) chain.unshift(n);
  return chain;
}
// Nodes of two trees are disconnected; their order is one fixed pick
// (preceding), as the order of such nodes is the implementation's.
method(nodeProto, 'compareDocumentPosition', function (other) {
  if (node(other) === this) return 0;
  var mine = ancestry(this), theirs = ancestry(other), i = 0;
  if (mine[0] !== theirs[0]) return 1 | 32 | 2;
  while (i < mine.length && i < theirs.length && mine[i] === theirs[i]) ++i;
  if (i === mine.length) return 16 | 4;
  if (i === theirs.length) return 8 | 2;
  for (var n = mine[i].nextSibling; n; n = n.nextSibling) if (n === theirs[i]) return 4;
  return 2;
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
acc(elementProto, 'localName', function () { return N.xml(this) ? this.tagName.replace(/^[^:]*:/, '') : this.tagName.toLowerCase(); });
method(elementProto, 'matches', function (s) { return N.matches(this, String(s)); });
elementProto.msMatchesSelector = elementProto.webkitMatchesSelector = elementProto.matches;
method(elementProto, 'hasAttribute', function (n) { return this.getAttribute(n) !== null; });
method(elementProto, 'hasAttributes', function () { return N.attributes(this).length > 0; });
// Attribute nodes: views of one attribute of their element.
var attrProto = iface('Attr', 'Node', Object.create(nodeProto));
// An attribute node reads and writes its element's attribute; one made by
// createAttribute keeps its value itself until setAttributeNode gives it an
// element.
function attrNode(el, name) {
  var a = Object.create(attrProto);
  hidden(a, '__el', el);
  hidden(a, '__name', name);
  hidden(a, '__value', '');
  return a;
}
function attrValue() {
  if (!this.__el) return this.__value;
  var v = this.__el.getAttribute(this.__name);
  return v === null ? '' : v;
}
function setAttrValue(v) {
  if (this.__el) { this.__el.setAttribute(this.__name, String(v)); } else { this.__value = String(v); }
}
['name', 'nodeName', 'localName'].forEach(function (k) { acc(attrProto, k, function () { return this.__name; }); });
acc(attrProto, 'value', attrValue, setAttrValue);
acc(attrProto, 'nodeValue', attrValue, setAttrValue);
acc(attrProto, 'textContent', attrValue, setAttrValue);
acc(attrProto, 'nodeType', function () { return 2; });
acc(attrProto, 'specified', function () { return true; });
acc(attrProto, 'ownerElement', function () { return this.__el; });
acc(attrProto, 'parentNode', function () { return null; });
acc(attrProto, 'childNodes', function () { return list([]); });
acc(attrProto, 'namespaceURI', function () { return null; });
method(elementProto, 'setAttributeNode', function (a) {
  if (!a || Object.getPrototypeOf(a) !== attrProto) throw new TypeError('argument is not an attribute');
  if (a.__el === this) return a;
  if (a.__el) throw domError('InUseAttributeError', 'the attribute belongs to another element');
  var old = this.getAttributeNode(a.__name), value = a.__value;
  if (old) old.__value = old.value;
  if (old) old.__el = null;
  this.setAttribute(a.__name, value);
  a.__el = this;
  return old;
});
method(elementProto, 'getAttributeNode', function (name) {
  name = String(name).toLowerCase();
  return this.getAttribute(name) === null ? null : attrNode(this, name);
});
acc(elementProto, 'attributes', function () {
  var el = this, items = list(N.attributes(this).map(function (a) { return attrNode(el, a[0]); }));
  items.forEach(function (a) { if (!(a.name in items)) hidden(items, a.name, a); });
  method(items, 'getNamedItem', function (name) { return el.getAttributeNode(name); });
  return items;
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
reflect('title', 'title'); reflect('lang', 'lang'); reflect('dir', 'dir');
// src reads as an absolute URL, resolved as a link's href is.
var urlResolver = null;
function absoluteUrl(v) {
  if (v === null) return '';
  urlResolver = urlResolver || document.createElement('a');
  urlResolver.setAttribute('href', v);
  return urlResolver.href;
}
acc(elementProto, 'src', function () { return absoluteUrl(this.getAttribute('src')); },
    function (v) { this.setAttribute('src', String(v)); });
// An object's data, as its src is read; on other elements an own property,
// as scripts keep their data there.
acc(elementProto, 'data', function () {
  return tagOf(this) === 'object' ? absoluteUrl(this.getAttribute('data')) : undefined;
}, function (v) {
  if (tagOf(this) === 'object') return this.setAttribute('data', String(v));
  Object.defineProperty(this, 'data', { value: v, writable: true, enumerable: true, configurable: true });
});
reflect('alt', 'alt'); reflect('rel', 'rel'); reflect('target', 'target'); reflect('action', 'action');
reflect('placeholder', 'placeholder'); reflect('htmlFor', 'for'); reflect('width', 'width');
reflect('height', 'height'); reflect('align', 'align');
['cellSpacing', 'cellPadding'].forEach(function (name) {
  acc(elementProto, name, function () {
    return tagOf(this) === 'table' ? (this.getAttribute(name.toLowerCase()) || '') : undefined;
  }, function (v) { this.setAttribute(name.toLowerCase(), String(v)); });
});
// An attribute of a few keywords: any case of one reads as the keyword, and
// a missing or unknown value as the first.
function reflectKeyword(name, attribute, keywords) {
  acc(elementProto, name, function () {
    var v = this.getAttribute(attribute), at = v === null ? -1 : keywords.indexOf(v.toLowerCase());
    return keywords[at < 0 ? 0 : at];
  }, function (v) { this.setAttribute(attribute, String(v)); });
}
reflectKeyword('method', 'method', ['get', 'post', 'dialog']);
reflectKeyword('enctype', 'enctype', ['application/x-www-form-urlencoded', 'multipart/form-data', 'text/plain']);
acc(elementProto, 'encoding', Object.getOwnPropertyDescriptor(elementProto, 'enctype').get,
    Object.getOwnPropertyDescriptor(elementProto, 'enctype').set);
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
}, function (v) {
  this.setAttribute('type', String(v));
});
// The space of the name: `rows` is also a table's collection.
var rowsSize = Object.getOwnPropertyDescriptor(elementProto, 'rows');

// Style: the style attribute through a proxy, properties in camel case.
// The properties a style object answers for: the standard ones, and the
// prefixed forms of WebKit and IE 10-11 that pages test for; any other name
// reads undefined, as browsers give it.
var cssProperties = {};
('align-content align-items align-self animation animation-delay animation-direction animation-duration ' +
 'animation-fill-mode animation-iteration-count animation-name animation-play-state animation-timing-function ' +
 'backface-visibility background background-attachment background-clip background-color background-image ' +
 'background-origin background-position background-position-x background-position-y background-repeat ' +
 'background-size border border-bottom border-bottom-color border-bottom-left-radius border-bottom-right-radius ' +
 'border-bottom-style border-bottom-width border-collapse border-color border-image border-image-outset ' +
 'border-image-repeat border-image-slice border-image-source border-image-width border-left border-left-color ' +
 'border-left-style border-left-width border-radius border-right border-right-color border-right-style ' +
 'border-right-width border-spacing border-style border-top border-top-color border-top-left-radius ' +
 'border-top-right-radius border-top-style border-top-width border-width bottom box-shadow box-sizing ' +
 'break-after break-before break-inside caption-side clear clip clip-path clip-rule color column-count ' +
 'column-fill column-gap column-rule column-rule-color column-rule-style column-rule-width column-span ' +
 'column-width columns content counter-increment counter-reset cursor direction display empty-cells fill ' +
 'fill-opacity fill-rule filter flex flex-basis flex-direction flex-flow flex-grow flex-shrink flex-wrap float ' +
 'flood-color flood-opacity font font-family font-feature-settings font-size font-stretch font-style ' +
 'font-variant font-weight gap grid grid-area grid-column grid-column-end grid-column-start grid-row ' +
 'grid-row-end grid-row-start grid-template grid-template-areas grid-template-columns grid-template-rows height ' +
 'hyphens justify-content left letter-spacing lighting-color line-height list-style list-style-image ' +
 'list-style-position list-style-type margin margin-bottom margin-left margin-right margin-top marker ' +
 'marker-end marker-mid marker-start mask max-height max-width min-height min-width object-fit object-position ' +
 'opacity order orphans outline outline-color outline-offset outline-style outline-width overflow overflow-wrap ' +
 'overflow-x overflow-y padding padding-bottom padding-left padding-right padding-top page-break-after ' +
 'page-break-before page-break-inside perspective perspective-origin pointer-events position quotes resize ' +
 'right row-gap stop-color stop-opacity stroke stroke-dasharray stroke-dashoffset stroke-linecap ' +
 'stroke-linejoin stroke-miterlimit stroke-opacity stroke-width tab-size table-layout text-align ' +
 'text-align-last text-anchor text-decoration text-indent text-overflow text-shadow text-transform ' +
 'text-underline-position top touch-action transform transform-origin transform-style transition ' +
 'transition-delay transition-duration transition-property transition-timing-function unicode-bidi user-select ' +
 'vertical-align visibility white-space widows width word-break word-spacing word-wrap writing-mode z-index zoom ' +
 '-ms-transform -ms-transform-origin -ms-flex -ms-flex-align -ms-flex-direction -ms-flex-flow ' +
 '-ms-flex-item-align -ms-flex-line-pack -ms-flex-negative -ms-flex-order -ms-flex-pack -ms-flex-positive ' +
 '-ms-flex-preferred-size -ms-flex-wrap -ms-grid-column -ms-grid-column-align -ms-grid-column-span ' +
 '-ms-grid-columns -ms-grid-row -ms-grid-row-align -ms-grid-row-span -ms-grid-rows -ms-user-select ' +
 '-ms-touch-action -ms-content-zooming -ms-overflow-style -ms-filter -ms-interpolation-mode ' +
 '-ms-text-size-adjust -ms-hyphens -ms-word-break -ms-word-wrap -ms-text-overflow -ms-box-sizing ' +
 '-ms-writing-mode -ms-high-contrast-adjust -ms-scroll-snap-type -ms-wrap-flow ' +
 '-webkit-transform -webkit-transform-origin -webkit-transform-style -webkit-transition ' +
 '-webkit-transition-delay -webkit-transition-duration -webkit-transition-property ' +
 '-webkit-transition-timing-function -webkit-animation -webkit-animation-delay -webkit-animation-direction ' +
 '-webkit-animation-duration -webkit-animation-fill-mode -webkit-animation-iteration-count ' +
 '-webkit-animation-name -webkit-animation-play-state -webkit-animation-timing-function -webkit-perspective ' +
 '-webkit-perspective-origin -webkit-backface-visibility -webkit-border-radius ' +
 '-webkit-border-top-left-radius -webkit-border-top-right-radius -webkit-border-bottom-left-radius ' +
 '-webkit-border-bottom-right-radius -webkit-box-shadow -webkit-box-sizing -webkit-flex -webkit-flex-basis ' +
 '-webkit-flex-direction -webkit-flex-flow -webkit-flex-grow -webkit-flex-shrink -webkit-flex-wrap ' +
 '-webkit-align-content -webkit-align-items -webkit-align-self -webkit-justify-content -webkit-order ' +
 '-webkit-box-align -webkit-box-direction -webkit-box-flex -webkit-box-ordinal-group -webkit-box-orient ' +
 '-webkit-box-pack -webkit-box-reflect -webkit-appearance -webkit-user-select -webkit-text-size-adjust ' +
 '-webkit-column-count -webkit-column-gap -webkit-column-rule -webkit-column-width -webkit-columns ' +
 '-webkit-mask -webkit-mask-image -webkit-filter -webkit-clip-path -webkit-tap-highlight-color ' +
 '-webkit-text-fill-color -webkit-text-stroke -webkit-line-clamp -webkit-hyphens -webkit-writing-mode'
).split(' ').forEach(function (name) {
  cssProperties[name] = name;
  var camel = name.replace(/^-ms-/, 'ms-').replace(/^-/, '').replace(/-([a-z])/g, function (m, c) { return c.toUpperCase(); });
  cssProperties[camel] = name;
  // WebKit's also answer with a capital (WebkitTransform).
  if (/^webkit/.test(camel)) cssProperties['W' + camel.slice(1)] = name;
});
cssProperties.cssFloat = cssProperties.styleFloat = 'float';
function cssPropertyOf(key) { return Object.prototype.hasOwnProperty.call(cssProperties, key) ? cssProperties[key] : null; }
// Style attributes are read and written by the engine's CSS reader.
function declarations(text) { return N.styleDeclarations(String(text || '')); }
// A longhand's value in a shorthand written in the same style: its side
// of margin, padding, border-width/style/color, or its part of border and
// border-<side>, a part it leaves out at its initial value; null when the
// shorthand does not hold it.
var boxSides = ['top', 'right', 'bottom', 'left'];
function sideOf(values, side) {
  var i = boxSides.indexOf(side);
  return values[[0, [0, 1][i % 2], [0, 1, 2, 1][i], i][values.length - 1]] || '';
}
function borderPart(value, part) {
  var words = value.split(/\s+(?![^(]*\))/), found = {width: 'medium', style: 'none', color: 'currentcolor'};
  var styles = /^(none|hidden|dotted|dashed|solid|double|groove|ridge|inset|outset)$/;
  words.forEach(function (w) {
    if (styles.test(w)) found.style = w;
    else if (/^(thin|medium|thick|0|[-+]?[0-9.]+[a-z%]+)$/i.test(w)) found.width = w;
    else if (w) found.color = w;
  });
  return found[part];
}
function longhandOf(name, shorthand, value) {
  var m = /^(margin|padding)-(top|right|bottom|left)$/.exec(name);
  if (m) return shorthand === m[1] ? sideOf(value.split(/\s+/), m[2]) : null;
  m = /^border-(top|right|bottom|left)-(width|style|color)$/.exec(name);
  if (!m) return null;
  if (shorthand === 'border-' + m[2]) return sideOf(value.split(/\s+(?![^(]*\))/), m[1]);
  if (shorthand === 'border' || shorthand === 'border-' + m[1]) return borderPart(value, m[2]);
  return null;
}
function styleGet(el, key) {
  var found = N.styleProperty(el.getAttribute('style'), key);
  if (/^(margin|padding|border)-/.test(key)) {
    // The last of the longhand and its shorthands written holds.
    declarations(el.getAttribute('style')).forEach(function (d) {
      var part = d[0] === key ? d[1] : longhandOf(key, d[0], String(d[1]).trim());
      if (part !== null) found = part;
    });
  }
  // Browsers give numbers back in their shortest form (".55" reads "0.55").
  if (key === 'opacity' && /^[+-]?([0-9]+\.?[0-9]*|\.[0-9]+)$/.test(found)) found = String(Number(found));
  return found;
}
// The values of properties that take keywords only; a value that is none
// of them, or only blanks, leaves the style as it was.
var keywordValues = {
  position: 'static relative absolute fixed sticky -webkit-sticky',
  display: 'none block inline inline-block list-item table inline-table table-row-group table-header-group ' +
           'table-footer-group table-row table-cell table-column-group table-column table-caption flex ' +
           'inline-flex -ms-flexbox -ms-inline-flexbox -webkit-box -webkit-inline-box -webkit-flex ' +
           '-webkit-inline-flex grid inline-grid -ms-grid -ms-inline-grid run-in flow-root contents',
  'float': 'left right none', clear: 'left right both none', visibility: 'visible hidden collapse',
  overflow: 'visible hidden scroll auto', 'overflow-x': 'visible hidden scroll auto',
  'overflow-y': 'visible hidden scroll auto', 'box-sizing': 'content-box border-box',
  'white-space': 'normal pre nowrap pre-wrap pre-line', 'border-collapse': 'separate collapse',
  'table-layout': 'auto fixed', 'font-style': 'normal italic oblique', direction: 'ltr rtl',
  'text-transform': 'none capitalize uppercase lowercase'
};
// The value as the style keeps it (keywords in lower case); null where it
// is not one the property takes.
function acceptedValue(key, value) {
  var v = value.replace(/^[ \t\n\f\r]+|[ \t\n\f\r]+$/g, ''), lower = v.toLowerCase();
  if (v === '') return value === '' ? value : null;
  if (lower === 'inherit' || lower === 'initial' || lower === 'unset') return lower;
  if (!keywordValues.hasOwnProperty(key)) return value;
  return (' ' + keywordValues[key] + ' ').indexOf(' ' + lower + ' ') >= 0 ? lower : null;
}
function styleSet(el, key, value) {
  value = acceptedValue(key, value === null || value === undefined ? '' : String(value));
  if (value === null) return;
  el.setAttribute('style', N.setStyleProperty(el.getAttribute('style'), key, value));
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
  // Other names are the object's own, as on any object.
  var style = new Proxy({}, {
    get: function (t, key) {
      if (typeof key !== 'string') return t[key];
      if (key === 'cssText') return N.styleText(el.getAttribute('style'));
      if (key === 'length') return declarations(el.getAttribute('style')).length;
      if (styleMethods.hasOwnProperty(key)) return styleMethods[key](el);
      var name = cssPropertyOf(key);
      return name ? styleGet(el, name) : t[key];
    },
    set: function (t, key, value) {
      var name = typeof key === 'string' ? cssPropertyOf(key) : null;
      if (key === 'cssText') {
        el.setAttribute('style', N.styleText(value));
      } else if (name) {
        styleSet(el, name, value);
      } else {
        t[key] = value;
      }
      return true;
    },
    has: function (t, key) {
      return typeof key === 'string' && (key === 'cssText' || key === 'length' || styleMethods.hasOwnProperty(key) ||
                                         cssPropertyOf(key) !== null) || key in t;
    }
  });
  hidden(this, '__style', style);
  return style;
});

// Style sheets of style and link elements: rules read from the sheet's text
// and written back in the form browsers serialise them. A rule inserted or
// deleted rewrites a style element's text, so that layout follows it.
// The sheet's top-level items as [prelude, block, at-keyword, the prelude
// after it] (block null for a statement, keyword '' for a rule), comments
// left out, as the engine's CSS reader reads them.
function cssItems(text) { return N.cssItems(String(text)); }
function squeeze(text) { return String(text).replace(/\s+/g, ' ').trim(); }
// Declarations of the properties the engine knows (or of a font's
// descriptors), as "name: value;" items.
var fontDescriptors = {'font-family': 1, src: 1, 'font-style': 1, 'font-weight': 1, 'font-stretch': 1,
  'unicode-range': 1, 'font-display': 1, 'font-feature-settings': 1};
function ruleDeclarations(block, font) {
  var out = [];
  declarations(block).forEach(function (d) {
    if (font ? !fontDescriptors.hasOwnProperty(d[0]) : !/^--/.test(d[0]) && cssPropertyOf(d[0]) !== d[0]) return;
    var value = squeeze(d[1]);
    if (value !== '' && value !== '!important') out.push(d[0] + ': ' + value + ';');
  });
  return out.join(' ');
}
var ruleTypes = {'import': 3, media: 4, 'font-face': 5, page: 6, keyframes: 7, '-webkit-keyframes': 7, supports: 12};
function cssRule(item, sheet, parent) {
  var prelude = squeeze(item[0]), block = item[1], rule = {parentStyleSheet: sheet, parentRule: parent || null};
  if (!item[2]) {
    if (block === null || prelude === '') return null;
    var selector = N.cssList(prelude).map(squeeze).join(', ');
    var body = ruleDeclarations(block);
    rule.type = 1;
    rule.selectorText = selector;
    rule.cssText = selector + ' { ' + (body ? body + ' ' : '') + '}';
    return rule;
  }
  var keyword = item[2], rest = squeeze(item[3]);
  rule.type = ruleTypes.hasOwnProperty(keyword) ? ruleTypes[keyword] : 0;
  if (!rule.type || (keyword === 'import') !== (block === null)) return null;
  if (keyword === 'import') {
    var href = N.cssReference(rest);
    rule.href = href;
    rule.cssText = '@import url("' + href + '");';
  } else if (keyword === 'font-face' || keyword === 'page') {
    var text = ruleDeclarations(block, keyword === 'font-face');
    rule.cssText = '@' + keyword + (rest ? ' ' + rest : '') + ' { ' + (text ? text + ' ' : '') + '}';
  } else {
    // Group rules hold rules of their own, one per line.
    var inner = keyword === 'media' || keyword === 'supports' ? cssRules(block, sheet, rule) :
      cssItems(block).map(function (frame) {
        var t = ruleDeclarations(frame[1] || '');
        return {type: 8, keyText: squeeze(frame[0]), cssText: squeeze(frame[0]) + ' { ' + (t ? t + ' ' : '') + '}'};
      });
    if (keyword === 'media') rule.media = list([rest]);
    else if (keyword === 'supports') rule.conditionText = rest;
    else rule.name = rest;
    rule.cssRules = list(inner);
    rule.cssText = '@' + keyword + ' ' + rest + ' {\n' +
      inner.map(function (r) { return '  ' + r.cssText.replace(/\n/g, '\n  ') + '\n'; }).join('') + '}';
  }
  return rule;
}
function cssRules(text, sheet, parent) {
  var others = false;
  return cssItems(text).map(function (item) { return cssRule(item, sheet, parent); })
    .filter(function (rule) {
      // Imports stand only before every other rule.
      if (rule === null || (rule.type === 3 && others)) return false;
      others = others || rule.type !== 3;
      return true;
    });
}
// The sheet of a style element in the document or of a loaded linked sheet; null otherwise.
function sheetText(el) {
  var tag = tagOf(el);
  if (!N.contains(document, el)) return null;
  if (tag === 'style') {
    var type = el.getAttribute('type');
    return type && type.trim().toLowerCase() !== 'text/css' ? null : el.textContent;
  }
  return tag === 'link' ? N.sheetText(el) : null;
}
acc(elementProto, 'sheet', function () {
  var el = this, tag = tagOf(el);
  if (tag !== 'style' && tag !== 'link') return undefined;
  var text = sheetText(el), kept = el.__sheet;
  if (text === null) return null;
  if (kept && kept.text === text) return kept.sheet;
  var sheet = kept ? kept.sheet : {type: 'text/css', ownerNode: el, parentStyleSheet: null, ownerRule: null, disabled: false};
  sheet.href = tag === 'link' ? el.href : null;
  sheet.title = el.getAttribute('title');
  sheet.media = list(el.getAttribute('media') ? [el.getAttribute('media')] : []);
  var rules = list(cssRules(text, sheet));
  var written = function () {
    var now = rules.map(function (r) { return r.cssText; }).join('\n');
    if (tag === 'style') el.textContent = now;
    hidden(el, '__sheet', {text: tag === 'style' ? now : text, sheet: sheet});
  };
  sheet.cssRules = sheet.rules = rules;
  method(sheet, 'insertRule', function (ruleText, index) {
    index = index === undefined ? 0 : index >>> 0;
    if (index > rules.length) throw domError('IndexSizeError', 'the index is out of range');
    var made = cssRules(ruleText, sheet);
    if (made.length !== 1) throw domError('SyntaxError', 'the rule is not valid');
    rules.splice(index, 0, made[0]);
    written();
    return index;
  });
  method(sheet, 'deleteRule', function (index) {
    index = index >>> 0;
    if (index >= rules.length) throw domError('IndexSizeError', 'the index is out of range');
    rules.splice(index, 1);
    written();
  });
  hidden(el, '__sheet', {text: text, sheet: sheet});
  return sheet;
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
// The root's client area is the view's, whatever the page's size.
function isRoot(el) { return el === el.ownerDocument.documentElement; }
acc(elementProto, 'clientWidth', function () { return isRoot(this) ? N.view()[0] : box(this)[5]; });
acc(elementProto, 'clientHeight', function () { return isRoot(this) ? N.view()[1] : box(this)[6]; });
acc(elementProto, 'clientLeft', function () { return isRoot(this) ? 0 : box(this)[7]; });
acc(elementProto, 'clientTop', function () { return isRoot(this) ? 0 : box(this)[8]; });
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
function positionOf(el) { return N.style(el, 'position') || 'static'; }
// The nearest positioned ancestor, or the body; a table or its cell for a
// box in the flow. None for the root, the body, a fixed box and what is
// not laid out.
function offsetParent(el) {
  var tag = tagOf(el), position = positionOf(el);
  if (!box(el)[0] || tag === 'body' || tag === 'html' || position === 'fixed') return null;
  for (var p = parentElementOf(el); p; p = parentElementOf(p)) {
    tag = tagOf(p);
    if (tag === 'body' || positionOf(p) !== 'static') return p;
    if (position === 'static' && (tag === 'td' || tag === 'th' || tag === 'table')) return p;
  }
  return null;
}
acc(elementProto, 'offsetParent', function () { return offsetParent(this); });
// From the offset parent's padding edge; from a positioned body's border
// edge; past a static body, from the root's border edge, or for an absolute
// box the page's origin (unless the root is positioned); a fixed box from
// the view's origin. The body's own is 0.
function offsetFrom(el, axis) {
  var p = offsetParent(el), b = box(el), root = document.documentElement;
  if (tagOf(el) === 'body') return 0;
  if (p && tagOf(p) !== 'body') {
    var q = box(p);
    return b[1 + axis] - q[1 + axis] - (q[3 + axis] - q[5 + axis]) / 2;
  }
  if (p && positionOf(p) !== 'static') return b[1 + axis] - box(p)[1 + axis];
  if (p && root && (positionOf(el) !== 'absolute' || positionOf(root) !== 'static')) return b[1 + axis] - box(root)[1 + axis];
  return b[1 + axis] - (b[0] && positionOf(el) === 'fixed' ? (axis ? window.pageYOffset : window.pageXOffset) : 0);
}
acc(elementProto, 'offsetLeft', function () { return offsetFrom(this, 0); });
acc(elementProto, 'offsetTop', function () { return offsetFrom(this, 1); });
// How far the boxes an element is inside have scrolled it, on each axis.
function scrolledBy(el) {
  var by = [0, 0];
  for (var p = parentElementOf(el); p; p = parentElementOf(p)) {
    if (p.__scroll) { by[0] += p.__scroll[0]; by[1] += p.__scroll[1]; }
  }
  return by;
}
method(elementProto, 'getBoundingClientRect', function () {
  var b = box(this), by = b[0] ? scrolledBy(this) : [0, 0];
  var x = b[1] - window.pageXOffset - by[0], y = b[2] - window.pageYOffset - by[1];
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
      var s = this.__scroll || [0, 0], was = s[axis], el = this;
      s[axis] = Math.min(v, Math.max(0, axis ? this.scrollHeight - this.clientHeight : this.scrollWidth - this.clientWidth));
      hidden(this, '__scroll', s);
      // A box that moved hears of it after the script, as after a user's scroll.
      if (s[axis] !== was) window.setTimeout(function () { dispatch(el, new Event('scroll')); }, 0);
    }
  }];
}
acc.apply(null, [elementProto, 'scrollLeft'].concat(scrollProperty(0)));
acc.apply(null, [elementProto, 'scrollTop'].concat(scrollProperty(1)));
var computedNames = ['display', 'position', 'color', 'background-color', 'font-size', 'font-weight', 'font-style',
  'font-family', 'text-align', 'visibility', 'float', 'width', 'height', 'margin-top', 'margin-left', 'margin-right',
  'margin-bottom', 'padding-top', 'padding-left', 'padding-right', 'padding-bottom', 'overflow', 'line-height'];
// Lengths in px as browsers print them, without the layout's float noise.
function pxText(n) { return String(Math.round(n * 10000) / 10000) + 'px'; }
function pxOf(v) { return parseFloat(v) || 0; }
var fontKeywords = {'xx-small': 9, 'x-small': 10, small: 13, medium: 16, large: 18, 'x-large': 24, 'xx-large': 32};
// An element's font size in px; what is not laid out (under display: none)
// has its declared size, relative ones against its parent's.
function fontSizePx(el) {
  var v = String(N.style(el, 'font-size') || ''), parent = parentElementOf(el);
  var inherited = function () { return parent ? fontSizePx(parent) : 16; };
  if (fontKeywords.hasOwnProperty(v)) return fontKeywords[v];
  if (v === 'smaller' || v === 'larger') return v === 'larger' ? inherited() * 1.2 : inherited() / 1.2;
  var m = /^([0-9.]+)(px|em|%|rem|pt)$/.exec(v);
  if (!m) return inherited();
  var n = parseFloat(m[1]);
  if (m[2] === 'em') return n * inherited();
  if (m[2] === '%') return n * inherited() / 100;
  if (m[2] === 'rem') return n * (document.documentElement && el !== document.documentElement ? fontSizePx(document.documentElement) : 16);
  return m[2] === 'pt' ? n * 4 / 3 : n;
}
// A laid-out box's width or height as its box-sizing counts it; else the
// declared length (em in px), or auto.
function boxLength(el, b, horizontal) {
  if (b[0]) {
    if (N.style(el, 'box-sizing') === 'border-box') return pxText(b[horizontal ? 3 : 4]);
    var padding = horizontal ? pxOf(N.style(el, 'padding-left')) + pxOf(N.style(el, 'padding-right'))
                             : pxOf(N.style(el, 'padding-top')) + pxOf(N.style(el, 'padding-bottom'));
    return pxText(Math.max(0, b[horizontal ? 5 : 6] - padding));
  }
  // A column, never laid out, has the width its style gives it.
  var v = N.style(el, horizontal ? 'width' : 'height') || el.style[horizontal ? 'width' : 'height'];
  var m = /^([0-9.]+)em$/.exec(v || '');
  return m ? pxText(parseFloat(m[1]) * fontSizePx(el)) : v || 'auto';
}
// A side of the background's position (0: x, 1: y), as its own property
// or the shorthand sets it; keywords as percentages.
var positionKeywords = {left: '0%', center: '50%', right: '100%', top: '0%', bottom: '100%'};
function backgroundPositionSide(el, axis) {
  var own = N.style(el, axis ? 'background-position-y' : 'background-position-x');
  if (own) return positionKeywords[own] || own;
  var words = String(N.style(el, 'background-position') || '0% 0%').trim().split(/\s+/);
  if (words.length === 1) words.push('center');
  if (/^(top|bottom)$/.test(words[0]) || /^(left|right)$/.test(words[1])) words.reverse();
  return positionKeywords[words[axis]] || words[axis];
}
// The value of the property `name` (lower case) the layout gives `el`.
function laidOutValue(el, name) {
  if (name === 'background-position-x') return backgroundPositionSide(el, 0);
  if (name === 'background-position-y') return backgroundPositionSide(el, 1);
  // Only what the layout placed asks for a box: other reads need no layout.
  if (name === 'width' || name === 'height') return boxLength(el, box(el), name === 'width');
  if (name === 'font-size') return pxText(fontSizePx(el));
  var v = N.style(el, name);
  if (name === 'display' && !v) return box(el)[0] ? 'inline' : 'none';
  return /^-?[0-9]*\.[0-9]+px$/.test(v) ? pxText(parseFloat(v)) : v;
}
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
// Checked (selected) as a script or click set it, else as the markup says.
function isChecked(el) {
  var state = N.checkedness(el);
  return state < 0 ? el.getAttribute(tagOf(el) === 'option' ? 'selected' : 'checked') !== null : state === 1;
}
// A single select shows its first option when none is selected, unless a
// script unselected them.
function selectedIndex(select) {
  var options = optionsOf(select), set = false;
  for (var i = 0; i < options.length; ++i) {
    if (isChecked(options[i])) return i;
    set = set || N.checkedness(options[i]) >= 0;
  }
  return options.length && !set && !select.multiple && !(select.size > 1) ? 0 : -1;
}
function selectOptions(select, chosen) {
  optionsOf(select).forEach(function (o, i) { N.checkedness(o, chosen(o, i) ? 1 : 0); });
}
var attributeValue = Object.getOwnPropertyDescriptor(elementProto, 'value');
// An input's or textarea's value, once set, is its own (kept on the node, so
// that the drawing and the form's submission show it): the attribute (and a
// textarea's text) stay its default value.
function keepsValue(el) {
  var tag = tagOf(el);
  return tag === 'textarea' || (tag === 'input' && ['checkbox', 'radio', 'file', 'image', 'submit', 'reset', 'button', 'hidden'].indexOf(el.type) < 0);
}
// A progress or meter element's value is a number within its range.
function numberAttribute(el, name, fallback) {
  var v = el.getAttribute(name) === null ? NaN : parseFloat(el.getAttribute(name));
  return isFinite(v) ? v : fallback;
}
function rangeValue(el, tag) {
  var min = tag === 'meter' ? numberAttribute(el, 'min', 0) : 0;
  var max = numberAttribute(el, 'max', 1);
  if (tag === 'progress' && max <= 0) max = 1;
  max = Math.max(min, max);
  return Math.min(max, Math.max(min, numberAttribute(el, 'value', 0)));
}
acc(elementProto, 'value', function () {
  var tag = tagOf(this), set = keepsValue(this) ? N.value(this) : null;
  if (set !== null) return set;
  if (tag === 'progress' || tag === 'meter') return rangeValue(this, tag);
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
    var found = false;
    selectOptions(this, function (o) { var hit = !found && optionValue(o) === v; found = found || hit; return hit; });
    return;
  }
  attributeValue.set.call(this, v);
});
acc(elementProto, 'defaultValue', function () { return tagOf(this) === 'textarea' ? this.textContent : (this.getAttribute('value') || ''); },
    function (v) { if (tagOf(this) === 'textarea') { this.textContent = String(v); } else { this.setAttribute('value', String(v)); } });
// The checked and selected properties are the control's state; the
// attributes stay its default (defaultChecked, defaultSelected).
acc(elementProto, 'checked', function () { return isChecked(this); }, function (v) {
  N.checkedness(this, v ? 1 : 0);
  if (v && this.type === 'radio' && this.name) {
    var self = this, scope = this.form || document;
    byTag(scope, 'input').forEach(function (other) {
      if (other !== self && other.type === 'radio' && other.name === self.name && other.form === self.form) N.checkedness(other, 0);
    });
  }
});
function selectOf(option) {
  var select = option.parentNode;
  while (select && tagOf(select) !== 'select') select = select.parentNode;
  return select;
}
acc(elementProto, 'selected', function () {
  var select = selectOf(this);
  return select ? optionsOf(select).indexOf(this) === selectedIndex(select) || isChecked(this) : isChecked(this);
}, function (v) {
  var select = selectOf(this), self = this;
  if (v && select && !select.multiple) {
    selectOptions(select, function (o) { return o === self; });
  } else {
    N.checkedness(this, v ? 1 : 0);
  }
});
reflectFlag('defaultSelected', 'selected');
acc(elementProto, 'text', function () { return tagOf(this) === 'option' ? this.textContent.replace(/[ \t\n\f\r]+/g, ' ').trim() : this.textContent; },
    function (v) { this.textContent = String(v); });
acc(elementProto, 'index', function () {
  var select = this.parentNode;
  while (select && tagOf(select) !== 'select') select = select.parentNode;
  return select ? optionsOf(select).indexOf(this) : 0;
});
acc(elementProto, 'selectedIndex', function () { return tagOf(this) === 'select' ? selectedIndex(this) : undefined; }, function (v) {
  selectOptions(this, function (o, i) { return i === Number(v); });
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
// Only a form has submit(): libraries call the member of that name where it is there.
var formSubmit = elementProto.submit;
acc(elementProto, 'submit', function () { return tagOf(this) === 'form' ? formSubmit : undefined; },
    function (v) { hidden(this, 'submit', v); });
// A form's reset: its controls back to their defaults.
method(elementProto, 'reset', function () {
  if (tagOf(this) !== 'form') return;
  listedControls(this).forEach(function (el) {
    N.setValue(el, null);
    N.checkedness(el, -1);
    if (tagOf(el) === 'select') optionsOf(el).forEach(function (o) { N.checkedness(o, -1); });
  });
});
// Focus: one element of the document's at a time, the body when none. The
// element that loses it hears blur then focusout, the one that gains it
// focus then focusin, as they change hands.
var focused = null;
function focusable(el) {
  var tag = tagOf(el);
  if (/^(input|select|textarea|button)$/.test(tag)) {
    if (el.hasAttribute('disabled') || (tag === 'input' && String(el.getAttribute('type')).toLowerCase() === 'hidden')) return false;
  } else if (!((tag === 'a' || tag === 'area') && el.hasAttribute('href')) && tag !== 'iframe' &&
             !el.hasAttribute('tabindex') && !el.hasAttribute('contenteditable')) {
    return false;
  }
  return N.contains(document, el) && box(el)[0] !== 0;
}
function activeElement() {
  if (focused && !N.contains(document, focused)) focused = null;
  return focused || document.body || document.documentElement;
}
function focusEvent(target, type, bubbles, related) {
  var e = new Event(type, {bubbles: bubbles});
  e.relatedTarget = related;
  dispatch(target, e);
}
function moveFocus(to) {
  var from = focused && N.contains(document, focused) ? focused : null;
  focused = null;
  if (from) {
    focusEvent(from, 'blur', false, to);
    focusEvent(from, 'focusout', true, to);
  }
  // Unless a handler of those moved it on.
  if (to && focused === null) {
    focused = to;
    focusEvent(to, 'focus', false, from);
    focusEvent(to, 'focusin', true, from);
  }
}
method(elementProto, 'focus', function () {
  if (this !== activeElement() && focusable(this)) moveFocus(this);
});
method(elementProto, 'blur', function () {
  if (this === focused) moveFocus(null);
});
acc(document, 'activeElement', activeElement);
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
  // One removed while an event runs is not called after, by that event either.
  all[key] = all[key].filter(function (l) {
    var same = l.fn === fn && l.capture === capture;
    if (same) l.removed = true;
    return !same;
  });
}
// Handler properties (onclick ...): what a script set, else the element's
// attribute compiled; the body's attributes of window events are the
// window's. One set to null hides the attribute until it is set again.
// focusin and focusout have none: libraries take "onfocusin" in window for
// a browser that fires them before focus and blur.
var handlerTypes = ('abort blur change click contextmenu dblclick drag dragend dragenter dragleave dragover dragstart drop ' +
  'error focus input keydown keypress keyup load mousedown mouseenter mouseleave mousemove mouseout ' +
  'mouseover mouseup mousewheel paste copy cut reset resize scroll select submit unload beforeunload hashchange ' +
  'message readystatechange popstate wheel').split(' ');
var windowTypes = ['load', 'unload', 'beforeunload', 'resize', 'scroll', 'hashchange', 'popstate', 'message', 'error'];
function inlineHandler(el, type) {
  var code = isElement(el) ? el.getAttribute('on' + type) : null;
  return code === null ? null : function (event) { return N.inline(el, code, event); };
}
function handlerGet(type) {
  return function () {
    var h = N.own(this).__handlers;
    if (h && Object.prototype.hasOwnProperty.call(h, type)) return h[type];
    if (this === window) return windowTypes.indexOf(type) >= 0 && document.body ? inlineHandler(document.body, type) : null;
    return inlineHandler(this, type);
  };
}
function handlerSet(type) {
  return function (fn) {
    var self = N.own(this);
    if (!Object.prototype.hasOwnProperty.call(self, '__handlers')) hidden(self, '__handlers', {});
    self.__handlers[type] = typeof fn === 'function' ? fn : null;
  };
}
handlerTypes.forEach(function (type) {
  [nodeProto, window].forEach(function (target) { acc(target, 'on' + type, handlerGet(type), handlerSet(type)); });
});
function handlerOf(target, type) {
  var self = N.own(target), h = self['on' + type];
  if (typeof h === 'function') return h;
  return handlerTypes.indexOf(type) < 0 ? inlineHandler(target, type) : null;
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
    if ((phase === 1 && !l[i].capture) || (phase === 3 && l[i].capture) || l[i].removed) continue;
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
// The old event model's methods do not read as native code: script loaders
// take a native attachEvent for that browser's and wait for its script
// events.
function attachEvent(type, fn) { addListener.call(this, String(type).replace(/^on/, ''), fn, false); return true; }
function detachEvent(type, fn) { removeListener.call(this, String(type).replace(/^on/, ''), fn, false); }
[attachEvent, detachEvent].forEach(function (fn) {
  method(fn, 'toString', function () { return 'function () { [ecmascript code] }'; });
});
[nodeProto, window].forEach(function (target) {
  method(target, 'addEventListener', addListener);
  method(target, 'removeEventListener', removeListener);
  method(target, 'dispatchEvent', function (e) { return dispatch(this, e); });
  method(target, 'attachEvent', attachEvent);
  method(target, 'detachEvent', detachEvent);
});
method(document, 'createEventObject', function () { return new Event(''); });
method(elementProto, 'fireEvent', function (type) { var e = new Event(String(type).replace(/^on/, ''), {bubbles: true, cancelable: true}); return dispatch(this, e); });
// The engine's events: clicks, submits, the load.
// A page's own events go to the document (DOMContentLoaded) or the window.
// A load's own events move the document's state first.
var readyState = 'loading';
hidden(stash, 'fire', function (target, type, bubbles) {
  if (target === null && (type === 'DOMContentLoaded' || type === 'load')) {
    readyState = type === 'load' ? 'complete' : 'interactive';
    dispatch(document, new Event('readystatechange'));
  }
  if (target === null) target = type === 'DOMContentLoaded' ? document : window;
  return dispatch(target, new Event(type, {bubbles: bubbles, cancelable: true}));
});

// Document
method(document, 'createElement', function (tag) { return N.create(1, String(tag).toLowerCase()); });
method(document, 'createTextNode', function (text) { return N.create(3, String(text)); });
method(document, 'createAttribute', function (name) { return attrNode(null, String(name).toLowerCase()); });
method(document, 'importNode', function (n, deep) {
  if (node(n) === document) throw domError('NotSupportedError', 'a document cannot be imported');
  return N.clone(n, !!deep);
});
method(document, 'createComment', function (text) { return N.create(8, String(text)); });
method(document, 'createDocumentFragment', function () { return N.create(11, ''); });
method(document, 'getElementsByName', function (name) {
  name = String(name);
  return live(function () { return N.byAttribute(document, 'name', name); });
});
method(document, 'write', function () { N.write(Array.prototype.join.call(arguments, '')); });
method(document, 'writeln', function () { N.write(Array.prototype.join.call(arguments, '') + '\n'); });
method(document, 'open', function () { N.open(); return document; });
// A document written anew loads as a page does, then its frame's element.
method(document, 'close', function () {
  if (!N.close()) return;
  stash.fire(null, 'DOMContentLoaded', true);
  stash.fire(null, 'load', false);
  N.closed();
});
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
acc(document, 'readyState', function () { return readyState; });
method(document, 'createElementNS', function (ns, name) {
  ns = ns === null || ns === undefined || ns === '' ? null : String(ns);
  var el = N.create(1, ns === htmlNs ? String(name).toLowerCase() : String(name));
  hidden(el, '__ns', ns);
  return el;
});
// Elements not made with a namespace are HTML's, but in an <svg>.
acc(nodeProto, 'namespaceURI', function () { return null; });
acc(elementProto, 'namespaceURI', function () {
  if (N.xml(this)) return xmlNamespace(this);
  for (var el = this; el; el = parentElementOf(el)) {
    if (Object.prototype.hasOwnProperty.call(el, '__ns')) return el === this || el.__ns === svgNs ? el.__ns : htmlNs;
    if (tagOf(el) === 'svg') return svgNs;
  }
  return htmlNs;
});
// An XML element's: the xmlns (or xmlns:prefix) in force where it stands.
function xmlNamespace(el) {
  var m = /^([^:]*):/.exec(N.name(el)), attribute = m ? 'xmlns:' + m[1] : 'xmlns';
  for (var p = el; p && isElement(p); p = N.parent(p)) {
    if (Object.prototype.hasOwnProperty.call(p, '__ns')) return p.__ns;
    var v = p.getAttribute(attribute);
    if (v !== null) return v || null;
  }
  return null;
}
// An <svg> element makes the rectangles its pictures use; others have no such member.
acc(elementProto, 'createSVGRect', function () {
  if (tagOf(this) !== 'svg' || this.namespaceURI !== svgNs) return undefined;
  return function () { return {x: 0, y: 0, width: 0, height: 0}; };
});
// A document of its own for parsing: its nodes are this one's, unconnected.
function htmlDocument(title) {
  var d = Object.create(document), html = document.createElement('html');
  var head = html.appendChild(document.createElement('head')), body = html.appendChild(document.createElement('body'));
  if (title !== undefined) head.appendChild(document.createElement('title')).textContent = String(title);
  [['documentElement', html], ['head', head], ['body', body], ['nodeType', 9], ['nodeName', '#document'],
   ['parentNode', null], ['readyState', 'complete']].forEach(function (p) { hidden(d, p[0], p[1]); });
  method(d, 'getElementById', function (id) { return N.select(html, '[id="' + String(id).replace(/["\\]/g, '\\$&') + '"]', true); });
  method(d, 'getElementsByTagName', function (tag) { return html.getElementsByTagName(tag); });
  method(d, 'querySelector', function (s) { return html.querySelector(s); });
  method(d, 'querySelectorAll', function (s) { return html.querySelectorAll(s); });
  return d;
}
// XML documents: the nodes of the page's tree marked xml, under a fragment
// that stands as their document; their names keep their case.
var xmlDocumentProto = iface('XMLDocument', 'Document');
function xmlOwner(n) {
  if (Object.prototype.hasOwnProperty.call(n, '__xmlDocument')) return null;
  for (var p = N.parent(n); p; p = N.parent(p)) if (Object.prototype.hasOwnProperty.call(p, '__xmlDocument')) return p;
  return n.__owner || document;
}
function xmlCreated(d, type, text) {
  var n = N.create(type, String(text), true);
  hidden(n, '__owner', d);
  return n;
}
function xmlDocument(root) {
  var d = Object.setPrototypeOf(root, xmlDocumentProto);
  [['__xmlDocument', true], ['nodeType', 9], ['nodeName', '#document'], ['defaultView', null]].forEach(function (p) { hidden(d, p[0], p[1]); });
  acc(d, 'documentElement', function () { return N.children(d).filter(isElement)[0] || null; });
  method(d, 'createElement', function (tag) { return xmlCreated(d, 1, tag); });
  method(d, 'createElementNS', function (ns, tag) {
    var el = xmlCreated(d, 1, tag);
    if (ns !== null && ns !== undefined && ns !== '') hidden(el, '__ns', String(ns));
    return el;
  });
  method(d, 'createTextNode', function (text) { return xmlCreated(d, 3, text); });
  method(d, 'createCDATASection', function (text) { return xmlCreated(d, 3, text); });
  method(d, 'createComment', function (text) { return xmlCreated(d, 8, text); });
  method(d, 'createDocumentFragment', function () { return xmlCreated(d, 11, ''); });
  method(d, 'getElementById', function (id) { return N.select(d, '[id="' + String(id).replace(/["\\]/g, '\\$&') + '"]', true); });
  return d;
}
function parseXml(text) { return xmlDocument(N.parseXml(String(text))); }
function DOMParser() {}
method(DOMParser.prototype, 'parseFromString', function (text, type) {
  type = String(type);
  if (type === 'text/html') {
    var d = htmlDocument();
    d.documentElement.innerHTML = String(text).replace(/^\s*<!doctype[^>]*>/i, '');
    return d;
  }
  if (['text/xml', 'application/xml', 'application/xhtml+xml', 'image/svg+xml'].indexOf(type) < 0) {
    throw new TypeError('the type is not one DOMParser reads');
  }
  return parseXml(text);
});
hidden(window, 'DOMParser', DOMParser);
acc(document, 'implementation', function () {
  return {hasFeature: function () { return true; }, createHTMLDocument: htmlDocument,
          createDocument: function () { return htmlDocument(); }};
});
acc(document, 'compatMode', function () { return N.quirks() ? 'BackCompat' : 'CSS1Compat'; });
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
window.document = document;
window.self = window.top = window.parent = window;
window.navigator = {userAgent: 'Mozilla/5.0 (compatible; platform browser engine)', appName: 'Netscape',
                    platform: 'Win32', language: 'en-US', cookieEnabled: false, onLine: true};
// A window's name: a frame's starts as its element's.
var windowName = null;
acc(window, 'name', function () {
  if (windowName !== null) return windowName;
  var frame = window.frameElement;
  return frame ? frame.getAttribute('name') || '' : '';
}, function (v) { windowName = String(v); });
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
// `queue` holds the timers set, by due time, then by id; a cleared one
// leaves it at once, so that it stays within the page's count of timers.
var timers = {}, timerCount = 0, nextTimer = 1, pumpLimit = 1, recentRuns = [], queue = [];
function queuePlace(t) {
  var low = 0, high = queue.length;
  while (low < high) {
    var mid = (low + high) >> 1, q = queue[mid];
    if (q.due < t.due || (q.due === t.due && q.id < t.id)) { low = mid + 1; } else { high = mid; }
  }
  return low;
}
function enqueue(t) { queue.splice(queuePlace(t), 0, {id: t.id, due: t.due}); }
function dequeue(t) {
  var at = queuePlace(t);
  if (at < queue.length && queue[at].id === t.id) queue.splice(at, 1);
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
    dequeue(timers[id]);
    delete timers[id];
    --timerCount;
  }
}
window.setTimeout = function (fn, ms) { return setTimer(fn, ms, Array.prototype.slice.call(arguments, 2), false); };
window.setInterval = function (fn, ms) { return setTimer(fn, ms, Array.prototype.slice.call(arguments, 2), true); };
window.clearTimeout = window.clearInterval = clearTimer;
// postMessage: the message event comes as a task of its own, with a copy of
// the data. A frame of the same origin calls this page's function, so the
// origin is this page's; the source is this window, the sender's when it
// posts to itself (a frame's own window does not cross back).
function cloneData(v) {
  return v !== null && typeof v === 'object' ? JSON.parse(JSON.stringify(v)) : v;
}
window.postMessage = function (data, targetOrigin) {
  var origin = location.protocol + '//' + location.host;
  targetOrigin = targetOrigin === undefined ? '/' : String(targetOrigin);
  data = cloneData(data);
  if (targetOrigin !== '*' && targetOrigin !== '/' && targetOrigin.replace(/\/$/, '') !== origin) return;
  setTimer(function () {
    var e = new Event('message');
    e.data = data;
    e.origin = origin;
    e.source = window;
    e.lastEventId = '';
    e.ports = [];
    dispatch(window, e);
  }, 0, [], false);
};
// Frames every 16 ms of the page's clock, their time from the page's start;
// the page is always shown, so libraries that ask for frames get them.
var framesStart = N.now();
window.requestAnimationFrame = function (fn) {
  return setTimer(function () { fn(N.now() - framesStart); }, 16, [], false);
};
window.cancelAnimationFrame = clearTimer;
acc(document, 'hidden', function () { return false; });
acc(document, 'visibilityState', function () { return 'visible'; });
// Runs the earliest due timer set before this pump and from timer `since`
// on; false when none may run.
hidden(stash, 'runTimer', function (now, first, since) {
  if (first) pumpLimit = nextTimer;
  while (recentRuns.length && now - recentRuns[0] >= N.timerWindow) recentRuns.shift();
  if (recentRuns.length >= N.maxTimerRuns) return false;
  var chosen = null;
  for (var i = 0; i < queue.length && queue[i].due <= now; ++i) {
    var t = timers[queue[i].id];
    if (!t || t.due !== queue[i].due) {
      queue.splice(i--, 1);  // cleared, or queued again since
    } else if (t.id < pumpLimit && t.id >= since) {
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
hidden(stash, 'nextTimer', function () { return nextTimer; });

// Requests: XMLHttpRequest, and script elements scripts add. `pending`
// holds what waits for the engine's arrived(id, result) by id.
var pending = {};
hidden(stash, 'arrived', function (id, result) {
  var p = pending[id];
  delete pending[id];
  if (p) p(result);
});
function XMLHttpRequest() {
  this.readyState = 0;
  this.status = 0;
  this.statusText = '';
  this.responseText = '';
  this.response = '';
  this.responseXML = null;
  this.responseType = '';
  this.timeout = 0;
  this.withCredentials = false;
  hidden(this, '__id', 0);
  hidden(this, '__sent', false);
  hidden(this, '__headers', []);
  hidden(this, '__responseHeaders', '');
  hidden(this, '__mime', '');
}
['UNSENT', 'OPENED', 'HEADERS_RECEIVED', 'LOADING', 'DONE'].forEach(function (name, i) { XMLHttpRequest[name] = XMLHttpRequest.prototype[name] = i; });
var xhrProto = XMLHttpRequest.prototype;
['readystatechange', 'loadstart', 'progress', 'load', 'error', 'abort', 'timeout', 'loadend'].forEach(function (type) {
  xhrProto['on' + type] = null;
});
method(xhrProto, 'addEventListener', function (type, fn) {
  if (!this.hasOwnProperty('__listeners')) hidden(this, '__listeners', {});
  var l = this.__listeners[type] || (this.__listeners[type] = []);
  if (fn && l.indexOf(fn) < 0) l.push(fn);
});
method(xhrProto, 'removeEventListener', function (type, fn) {
  var l = this.__listeners && this.__listeners[type];
  if (l && l.indexOf(fn) >= 0) l.splice(l.indexOf(fn), 1);
});
function xhrFire(x, type) {
  var e = new Event(type);
  e.target = e.currentTarget = e.srcElement = x;
  if (typeof x['on' + type] === 'function') call(x['on' + type], x, e);
  var l = x.__listeners && x.__listeners[type];
  if (l) l.slice().forEach(function (fn) { call(fn, x, e); });
}
function xhrState(x, state) {
  x.readyState = state;
  xhrFire(x, 'readystatechange');
}
function xhrReset(x) {
  x.status = 0;
  x.statusText = x.responseText = x.response = '';
  x.__responseHeaders = '';
}
method(xhrProto, 'open', function (verb, url, async) {
  if (arguments.length < 2) throw new TypeError('open needs a method and a URL');
  verb = String(verb);
  if (!/^[!#$%&'*+.^_`|~0-9A-Za-z-]+$/.test(verb)) throw domError('SyntaxError', 'the method is not valid');
  if (/^(connect|trace|track)$/i.test(verb)) throw domError('SecurityError', 'the method is not allowed');
  if (/^(delete|get|head|options|post|put)$/i.test(verb)) verb = verb.toUpperCase();
  if (this.__id) { N.abort(this.__id); delete pending[this.__id]; }
  this.__id = 0;
  this.__method = verb;
  this.__url = String(url);
  this.__async = async === undefined ? true : !!async;
  this.__sent = false;
  this.__headers = [];
  xhrReset(this);
  xhrState(this, 1);
});
method(xhrProto, 'setRequestHeader', function (name, value) {
  if (this.readyState !== 1 || this.__sent) throw domError('InvalidStateError', 'the request is not open');
  name = String(name);
  value = String(value);
  if (!/^[!#$%&'*+.^_`|~0-9A-Za-z-]+$/.test(name) || /[\r\n]/.test(value)) throw domError('SyntaxError', 'the header is not valid');
  for (var i = 0; i < this.__headers.length; ++i) {
    if (this.__headers[i][0].toLowerCase() === name.toLowerCase()) { this.__headers[i][1] += ', ' + value; return; }
  }
  this.__headers.push([name, value]);
});
method(xhrProto, 'overrideMimeType', function (mime) {
  if (this.readyState >= 3) throw domError('InvalidStateError', 'the response is loading');
  this.__mime = String(mime);
});
function xhrDone(x, r) {
  x.__id = 0;
  if (r.error) {
    xhrReset(x);
    xhrState(x, 4);
    xhrFire(x, r.error);
    xhrFire(x, 'loadend');
    return;
  }
  x.status = r.status;
  x.statusText = r.statusText;
  x.__responseHeaders = r.headers;
  // A handler that aborts or opens again leaves the state it was told of.
  xhrState(x, 2);
  if (x.readyState !== 2) return;
  x.responseText = r.text;
  x.response = x.responseType === 'arraybuffer' ? r.bytes : r.text;
  xhrState(x, 3);
  if (x.readyState !== 3) return;
  xhrState(x, 4);
  xhrFire(x, 'load');
  xhrFire(x, 'loadend');
}
method(xhrProto, 'send', function (body) {
  if (this.readyState !== 1 || this.__sent) throw domError('InvalidStateError', 'the request is not open');
  body = body === undefined || body === null || this.__method === 'GET' || this.__method === 'HEAD' ? '' : String(body);
  var headers = this.__headers.slice();
  if (body && !headers.some(function (h) { return h[0].toLowerCase() === 'content-type'; })) {
    headers.push(['Content-Type', 'text/plain;charset=UTF-8']);
  }
  var x = this;
  this.__sent = true;
  if (!this.__async) {
    var r;
    try {
      r = N.send(this.__method, this.__url, headers, body, true, this.timeout, this.__mime);
    } catch (e) {
      if (/^NetworkError/.test(e.message)) { xhrDone(x, {error: 'error'}); throw domError('NetworkError', 'the request failed'); }
      throw e;
    }
    xhrDone(x, r);
    if (r.error) throw domError(r.error === 'timeout' ? 'TimeoutError' : 'NetworkError', 'the request failed');
    return;
  }
  this.__id = N.send(this.__method, this.__url, headers, body, false, this.timeout, this.__mime);
  pending[this.__id] = function (r) { xhrDone(x, r); };
  xhrFire(this, 'loadstart');
});
method(xhrProto, 'abort', function () {
  if (this.__id) { N.abort(this.__id); delete pending[this.__id]; this.__id = 0; }
  var sending = this.__sent && this.readyState > 0 && this.readyState < 4;
  xhrReset(this);
  if (sending) {
    xhrState(this, 4);
    xhrFire(this, 'abort');
    xhrFire(this, 'loadend');
  }
  // One opened and not sent stays open.
  if (this.__sent) this.readyState = 0;
  this.__sent = false;
});
function headerLines(x) {
  return x.readyState < 2 ? [] : x.__responseHeaders.split('\r\n').filter(function (l) { return l.indexOf(':') > 0; });
}
method(xhrProto, 'getResponseHeader', function (name) {
  name = String(name).toLowerCase();
  var found = headerLines(this).filter(function (l) { return l.slice(0, l.indexOf(':')).trim().toLowerCase() === name; })
    .map(function (l) { return l.slice(l.indexOf(':') + 1).trim(); });
  return found.length ? found.join(', ') : null;
});
method(xhrProto, 'getAllResponseHeaders', function () {
  return headerLines(this).map(function (l) { return l + '\r\n'; }).join('');
});
window.XMLHttpRequest = XMLHttpRequest;

// Script elements a script made run once they are in the document: an
// inline one at once, an external one when it arrives (those with async
// false in the order they were added), then its load or error event.
var freshScripts = 0, orderedScripts = [];
var createElementNative = document.createElement;
function freshScript(el) {
  if (tagOf(el) === 'script') { hidden(el, '__fresh', true); hidden(el, '__forceAsync', true); ++freshScripts; }
  return el;
}
method(document, 'createElement', function (tag) { return freshScript(createElementNative.call(document, tag)); });
var createElementNSNative = document.createElementNS;
method(document, 'createElementNS', function (ns, name) { return freshScript(createElementNSNative.call(document, ns, name)); });
acc(elementProto, 'async', function () {
  return this.hasOwnProperty('__async') ? this.__async : this.getAttribute('async') !== null || this.__forceAsync === true;
}, function (v) { hidden(this, '__async', !!v); });
function runScriptText(text) {
  try { (0, eval)(text); } catch (e) { N.report(e); }
}
// Runs an arrived script (one the server refused does not run), then its event.
function scriptArrived(s, r) {
  var ok = !r.error && r.status >= 200 && r.status < 300;
  if (ok) runScriptText(r.text);
  dispatch(s, new Event(ok ? 'load' : 'error'));
}
function runOrdered() {
  while (orderedScripts.length && orderedScripts[0].result) {
    var o = orderedScripts.shift();
    scriptArrived(o.script, o.result);
  }
}
function startScript(s) {
  var src = s.getAttribute('src'), type = s.getAttribute('type');
  if (src === null && !s.text) return;
  s.__fresh = false;
  --freshScripts;
  if (type !== null && type !== '' && !/^(text|application)\/(javascript|ecmascript|jscript)$/i.test(type.trim())) return;
  if (src === null) { runScriptText(s.text); return; }
  var id = N.send('GET', src, [], '', false, 0, 'script');
  if (s.async) {
    pending[id] = function (r) { scriptArrived(s, r); };
  } else {
    var o = {script: s, result: null};
    orderedScripts.push(o);
    pending[id] = function (r) { o.result = r; runOrdered(); };
  }
}
function startInserted(candidates) {
  candidates.forEach(function (s) { if (s.__fresh === true && N.contains(document, s)) startScript(s); });
}
function scriptsIn(c) {
  if (freshScripts === 0 || !isNode(c)) return [];
  if (tagOf(c) === 'script') return [c];
  var t = N.type(c);
  return t === 1 || t === 11 ? byTag(c, 'script') : [];
}
['appendChild', 'insertBefore', 'replaceChild'].forEach(function (name) {
  var edit = nodeProto[name];
  method(nodeProto, name, function (c) {
    var scripts = scriptsIn(c), r = edit.apply(this, arguments);
    if (scripts.length) startInserted(scripts);
    return r;
  });
});
var srcAccessor = Object.getOwnPropertyDescriptor(elementProto, 'src');
acc(elementProto, 'src', srcAccessor.get, function (v) {
  srcAccessor.set.call(this, v);
  if (this.__fresh === true) startInserted([this]);
});

// Layout boxes as lists, and computed values in the forms browsers give.
method(elementProto, 'getClientRects', function () {
  return list(box(this)[0] ? [this.getBoundingClientRect()] : []);
});
['top', 'right', 'bottom', 'left'].forEach(function (side) {
  ['width', 'style', 'color'].forEach(function (part) { computedNames.push('border-' + side + '-' + part); });
  computedNames.push(side);
});
computedNames.push('opacity', 'z-index', 'min-width', 'max-width', 'min-height', 'max-height', 'white-space',
  'vertical-align', 'text-decoration', 'cursor', 'box-sizing', 'overflow-x', 'overflow-y', 'text-transform',
  'letter-spacing', 'word-spacing', 'text-indent', 'clear', 'list-style-type', 'direction');
var zeroLengths = /^(margin|padding)-|^border-.*-width$/;
var computedDefaults = {position: 'static', 'float': 'none', opacity: '1', 'z-index': 'auto', 'min-width': '0px', 'min-height': '0px', 'max-width': 'none',
  'max-height': 'none', top: 'auto', right: 'auto', bottom: 'auto', left: 'auto', 'white-space': 'normal',
  'vertical-align': 'baseline', cursor: 'auto', 'box-sizing': 'content-box', 'text-transform': 'none',
  'letter-spacing': 'normal', 'word-spacing': '0px', 'text-indent': '0px', clear: 'none', direction: 'ltr',
  'background-position': '0% 0%', 'background-image': 'none', 'background-repeat': 'repeat', order: '0',
  'fill-opacity': '1', color: 'rgb(0, 0, 0)', 'background-color': 'rgba(0, 0, 0, 0)'};
// A computed style answers each property as getPropertyValue does. Scripts
// ask for one at every step of an animation: its named properties are
// accessors of one prototype, not made again for each.
var computedProto = {};
computedNames.forEach(function (name) {
  acc(computedProto, name.replace(/-([a-z])/g, function (m, c) { return c.toUpperCase(); }),
      function () { return this.getPropertyValue(name); });
});
acc(computedProto, 'cssFloat', function () { return this.getPropertyValue('float'); });
acc(computedProto, 'length', function () { return computedNames.length; });
// Every other property the engine knows reads as getPropertyValue does.
var computedHandler = {
  get: function (t, key) {
    if (typeof key !== 'string' || key in t) return t[key];
    var name = cssPropertyOf(key);
    return name ? t.getPropertyValue(name) : undefined;
  },
  has: function (t, key) { return key in t || (typeof key === 'string' && cssPropertyOf(key) !== null); }
};
var getComputedStyle = function (el) {
  // Another frame's element is styled by its own window.
  var view = !isElement(el) && el !== null && typeof el === 'object' && el.ownerDocument && el.ownerDocument.defaultView;
  if (view && view !== window && typeof view.getComputedStyle === 'function') return view.getComputedStyle(el);
  if (!isElement(el)) throw new TypeError('argument is not an element');
  var normal = function (name) {
    // An element out of the document has no computed style: every value is
    // empty, and libraries fall back to its own style.
    if (!N.contains(document, el)) return '';
    name = String(name).toLowerCase();
    var v = laidOutValue(el, name);
    if (v === '' || v === undefined || v === null) {
      if (zeroLengths.test(name)) {
        var side = /^border-(top|right|bottom|left)-width$/.exec(name);
        var drawn = side && laidOutValue(el, 'border-' + side[1] + '-style');
        return drawn && drawn !== 'none' ? '3px' : '0px';
      }
      if (/^border-.*-style$/.test(name)) return 'none';
      if (/^border-.*-color$/.test(name)) return laidOutValue(el, 'color') || 'rgb(0, 0, 0)';
      if (name === 'overflow-x' || name === 'overflow-y') return laidOutValue(el, 'overflow') || 'visible';
      return computedDefaults.hasOwnProperty(name) ? computedDefaults[name] : '';
    }
    // Numbers as the shortest text ("0.5"); lengths in whole or fractional px as laid out.
    if (name === 'opacity' || name === 'z-index') return /^-?[0-9.]+$/.test(v) ? String(Number(v)) : v;
    if (v === '0' && zeroLengths.test(name)) return '0px';
    return String(v);
  };
  var out = Object.create(computedProto);
  hidden(out, 'getPropertyValue', normal);
  return new Proxy(out, computedHandler);
};
window.getComputedStyle = getComputedStyle;
acc(elementProto, 'currentStyle', function () { return getComputedStyle(this); });

// A fragment's text set empties it.
var nodeText = Object.getOwnPropertyDescriptor(nodeProto, 'textContent');
acc(nodeProto, 'textContent', nodeText.get, function (v) {
  if (N.type(this) !== 11) { nodeText.set.call(this, v); return; }
  while (N.sibling(this, 0)) N.remove(this, N.sibling(this, 0));
  v = v === null || v === undefined ? '' : String(v);
  if (v !== '') N.insert(this, document.createTextNode(v), null);
});

// The parts of a link's URL, as location gives the page's.
function linkPart(pattern, index) {
  return function () { var m = pattern.exec(this.href || ''); return m && m[index] ? m[index] : ''; };
}
acc(elementProto, 'hash', function () { var h = linkPart(/#(.*)$/, 1).call(this); return h ? '#' + h : ''; });
acc(elementProto, 'protocol', linkPart(/^([a-zA-Z][a-zA-Z0-9+.-]*:)/, 1));
acc(elementProto, 'host', linkPart(/^[a-zA-Z][a-zA-Z0-9+.-]*:\/\/([^\/?#]*)/, 1));
acc(elementProto, 'hostname', function () { return this.host.replace(/:[0-9]*$/, ''); });
acc(elementProto, 'port', linkPart(/^[a-zA-Z][a-zA-Z0-9+.-]*:\/\/[^\/?#]*:([0-9]+)/, 1));
acc(elementProto, 'pathname', linkPart(/^[a-zA-Z][a-zA-Z0-9+.-]*:(\/\/[^\/?#]*)?([^?#]*)/, 2));
acc(elementProto, 'search', function () { var s = linkPart(/\?([^#]*)/, 1).call(this); return s ? '?' + s : ''; });

// history: moves within the page (its fragment) and the state they carry.
var historyState = null;
function historyMove(state, title, url) {
  if (url !== undefined && url !== null) {
    var target = String(url), here = N.url().replace(/#.*$/, '');
    var hash = target.indexOf('#');
    if (hash < 0 || (hash > 0 && target.slice(0, hash) !== here && target.slice(0, hash) !== here.replace(/^.*\//, ''))) {
      throw domError('SecurityError', 'only the fragment of the page may change');
    }
    N.fragment(target.slice(hash + 1));
  }
  historyState = state === undefined ? null : state;
}
window.history = {pushState: historyMove, replaceState: historyMove};
acc(window.history, 'state', function () { return historyState; });

// localStorage, sessionStorage: the origin's areas, also by property name.
function Storage() { throw new TypeError('Illegal constructor'); }
var storageMethods = ['getItem', 'setItem', 'removeItem', 'clear', 'key', 'length'];
function storageArea(session) {
  var area = Object.create(Storage.prototype);
  hidden(area, '__session', session);
  return new Proxy(area, {
    get: function (t, key) {
      if (typeof key !== 'string' || key in t) return t[key];
      var v = N.storage(session, 'get', key);
      return v === null ? undefined : v;
    },
    set: function (t, key, value) {
      if (typeof key !== 'string' || storageMethods.indexOf(key) >= 0) { t[key] = value; } else { N.storage(session, 'set', key, String(value)); }
      return true;
    },
    has: function (t, key) { return key in t || (typeof key === 'string' && N.storage(session, 'get', key) !== null); },
    deleteProperty: function (t, key) { if (typeof key === 'string') N.storage(session, 'remove', key); return true; },
    ownKeys: function () {
      var keys = [];
      for (var i = 0, n = N.storage(session, 'length'); i < n; ++i) keys.push(N.storage(session, 'key', i));
      return keys;
    },
    getOwnPropertyDescriptor: function (t, key) {
      var v = typeof key === 'string' ? N.storage(session, 'get', key) : null;
      return v === null ? undefined : {value: v, writable: true, enumerable: true, configurable: true};
    }
  });
}
method(Storage.prototype, 'getItem', function (k) { return N.storage(this.__session, 'get', String(k)); });
method(Storage.prototype, 'setItem', function (k, v) { N.storage(this.__session, 'set', String(k), String(v)); });
method(Storage.prototype, 'removeItem', function (k) { N.storage(this.__session, 'remove', String(k)); });
method(Storage.prototype, 'clear', function () { N.storage(this.__session, 'clear'); });
method(Storage.prototype, 'key', function (i) { return N.storage(this.__session, 'key', Number(i)); });
acc(Storage.prototype, 'length', function () { return N.storage(this.__session, 'length'); });
hidden(Storage.prototype, Symbol.toStringTag, 'Storage');
hidden(window, 'Storage', Storage);
var storages = [];
acc(window, 'localStorage', function () { return storages[0] || (storages[0] = storageArea(false)); });
acc(window, 'sessionStorage', function () { return storages[1] || (storages[1] = storageArea(true)); });
acc(document, 'styleSheets', function () {
  return list(byTag(document, '*').map(function (el) { var t = tagOf(el); return t === 'style' || t === 'link' ? el.sheet : null; })
    .filter(function (sheet) { return sheet; }));
});

// console: what pages log goes nowhere.
window.console = {};
['log', 'info', 'warn', 'error', 'debug', 'dir', 'trace', 'group', 'groupCollapsed', 'groupEnd', 'time', 'timeEnd',
 'assert', 'count', 'clear', 'table'].forEach(function (name) { window.console[name] = function () {}; });

// Built-ins as browsers have them: dates in the forms pages write ("2011/03/05",
// "March 5, 2011", "Sat Mar 05 2011 10:00:00 GMT+0100") and print; splice()
// of no arguments removes nothing; slice() keeps trailing holes; JSON leaves
// U+2028 and U+2029 as they are.
var NativeDate = Date, nativeParse = Date.parse;
var monthNames = ['Jan', 'Feb', 'Mar', 'Apr', 'May', 'Jun', 'Jul', 'Aug', 'Sep', 'Oct', 'Nov', 'Dec'];
var dayNames = ['Sun', 'Mon', 'Tue', 'Wed', 'Thu', 'Fri', 'Sat'];
function parseDate(text) {
  text = String(text);
  var t = nativeParse(text);
  if (!isNaN(t)) return t;
  var m, month = -1, day, year, rest = '';
  if ((m = /^\s*(\d{4})\/(\d{1,2})\/(\d{1,2})(.*)$/.exec(text))) {
    year = +m[1]; month = m[2] - 1; day = +m[3]; rest = m[4];
  } else if ((m = /^\s*(\d{1,2})\/(\d{1,2})\/(\d{4})(.*)$/.exec(text))) {
    year = +m[3]; month = m[1] - 1; day = +m[2]; rest = m[4];
  } else if ((m = /^\s*(?:[A-Za-z]+,?\s+)?([A-Za-z]+)\.?\s+(\d{1,2}),?\s+(\d{4})(.*)$/.exec(text)) ||
             (m = /^\s*(?:[A-Za-z]+,?\s+)?(\d{1,2})\s+([A-Za-z]+)\.?,?\s+(\d{4})(.*)$/.exec(text))) {
    var name = /^\d/.test(m[1]) ? m[2] : m[1];
    day = /^\d/.test(m[1]) ? +m[1] : +m[2];
    year = +m[3]; rest = m[4];
    for (var i = 0; i < 12; ++i) if (name.slice(0, 3).toLowerCase() === monthNames[i].toLowerCase()) month = i;
  }
  if (month < 0 || month > 11 || day < 1 || day > 31) return NaN;
  var time = /^\s*(?:(\d{1,2}):(\d{2})(?::(\d{2}))?)?\s*(?:(?:GMT|UTC|Z)?\s*([+-])(\d{2}):?(\d{2}))?\s*(GMT|UTC|Z)?\s*(\(.*\))?\s*$/.exec(rest);
  if (!time) return NaN;
  var h = +(time[1] || 0), mi = +(time[2] || 0), sec = +(time[3] || 0);
  if (time[4] || time[7]) {
    var offset = time[4] ? (time[4] === '-' ? -1 : 1) * (time[5] * 60 + +time[6]) : 0;
    return NativeDate.UTC(year, month, day, h, mi, sec) - offset * 60000;
  }
  return new NativeDate(year, month, day, h, mi, sec).getTime();
}
function two(n) { return (n < 10 ? '0' : '') + n; }
function zone(d) {
  var o = -d.getTimezoneOffset();
  return 'GMT' + (o < 0 ? '-' : '+') + two(Math.floor(Math.abs(o) / 60)) + two(Math.abs(o) % 60) +
         (o === 0 ? ' (Coordinated Universal Time)' : '');
}
function dateText(d) { return dayNames[d.getDay()] + ' ' + monthNames[d.getMonth()] + ' ' + two(d.getDate()) + ' ' + d.getFullYear(); }
function timeText(d) { return two(d.getHours()) + ':' + two(d.getMinutes()) + ':' + two(d.getSeconds()) + ' ' + zone(d); }
function BrowserDate(a, b, c, d, e, f, g) {
  if (!(this instanceof BrowserDate)) return new NativeDate().toString();
  var n = arguments.length;
  if (n === 1 && typeof a === 'string') return new NativeDate(parseDate(a));
  if (n === 0) return new NativeDate();
  if (n === 1) return new NativeDate(a);
  return new NativeDate(a, b, n > 2 ? c : 1, n > 3 ? d : 0, n > 4 ? e : 0, n > 5 ? f : 0, n > 6 ? g : 0);
}
BrowserDate.prototype = NativeDate.prototype;
hidden(NativeDate.prototype, 'constructor', BrowserDate);
hidden(BrowserDate, 'UTC', NativeDate.UTC);
hidden(BrowserDate, 'now', NativeDate.now);
hidden(BrowserDate, 'parse', parseDate);
method(NativeDate.prototype, 'toString', function () { return isNaN(this.getTime()) ? 'Invalid Date' : dateText(this) + ' ' + timeText(this); });
method(NativeDate.prototype, 'toDateString', function () { return isNaN(this.getTime()) ? 'Invalid Date' : dateText(this); });
method(NativeDate.prototype, 'toTimeString', function () { return isNaN(this.getTime()) ? 'Invalid Date' : timeText(this); });
hidden(window, 'Date', BrowserDate);
// slice() counts the holes at the end of its part too.
var nativeSlice = Array.prototype.slice;
function relativeIndex(v, length, fallback) {
  var n = v === undefined ? fallback : Number(v) || 0;
  n = n < 0 ? Math.ceil(n) : Math.floor(n);
  return n < 0 ? Math.max(length + n, 0) : Math.min(n, length);
}
method(Array.prototype, 'slice', function (start, end) {
  var out = nativeSlice.apply(this, arguments), length = this.length >>> 0;
  var count = relativeIndex(end, length, length) - relativeIndex(start, length, 0);
  if (out.length < count) out.length = count;
  return out;
});
// sort() keeps equal items in the order they had, as browsers' sorts do
// (libraries test for it and then count on it); the engine's own does not:
// each item is sorted with its place, which breaks ties.
var nativeSort = Array.prototype.sort;
method(Array.prototype, 'sort', function (compare) {
  if (compare !== undefined && typeof compare !== 'function') throw new TypeError('the comparison is not a function');
  var o = Object(this), n = o.length >>> 0, items = [], undefinedCount = 0, i;
  for (i = 0; i < n; ++i) {
    if (!(i in o)) continue;
    if (o[i] === undefined) ++undefinedCount; else items.push([o[i], items.length]);
  }
  nativeSort.call(items, function (a, b) {
    var r = compare ? Number(compare(a[0], b[0])) : (String(a[0]) < String(b[0]) ? -1 : String(a[0]) > String(b[0]) ? 1 : 0);
    return r || a[1] - b[1];
  });
  for (i = 0; i < items.length; ++i) o[i] = items[i][0];
  for (; i < items.length + undefinedCount; ++i) o[i] = undefined;
  for (; i < n; ++i) delete o[i];
  return o;
});
var nativeSplice = Array.prototype.splice;
method(Array.prototype, 'splice', function () { return arguments.length ? nativeSplice.apply(this, arguments) : []; });
var nativeStringify = JSON.stringify;
method(JSON, 'stringify', function () {
  var text = nativeStringify.apply(JSON, arguments);
  return typeof text !== 'string' || text.indexOf('\\u202') < 0 ? text : text.replace(/(\\+)u(2028|2029)/g, function (m, slashes, code) {
    return slashes.length % 2 ? slashes.slice(1) + String.fromCharCode(parseInt(code, 16)) : m;
  });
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
