// Map, Set and WeakMap for the page's scripts (ES5), as browsers of the
// era had them, on two natives of ScriptCollections.cpp:
//   identity(value): a text naming an object or symbol while it lives;
//   hiddenKey(): a fresh property key no script can see or enumerate.
//
// The build embeds this file as the text of kCollections, which the engine
// compiles as one function; the file holds that function only.
function collections(N) {
var global = new Function('return this')();
var defineProperty = Object.defineProperty;
var state = N.hiddenKey();

function hidden(object, name, value) {
  defineProperty(object, name, {value: value, writable: true, configurable: true, enumerable: false});
}
function stateOf(object, kind) {
  var s = object !== null && typeof object === 'object' ? object[state] : undefined;
  if (!s || s.kind !== kind) {
    throw new TypeError('Method ' + kind + '.prototype function called on incompatible receiver');
  }
  return s;
}
function construct(self, kind, s) {
  if (!(self instanceof global[kind]) || self[state] !== undefined) {
    throw new TypeError("Constructor " + kind + " requires 'new'");
  }
  s.kind = kind;
  hidden(self, state, s);
}
function define(kind, ctor, methods) {
  hidden(global, kind, ctor);
  var proto = ctor.prototype;
  for (var name in methods) {
    if (name === 'size') {
      defineProperty(proto, name, {get: methods.size, configurable: true, enumerable: false});
    } else {
      hidden(proto, name, methods[name]);
    }
  }
  defineProperty(proto, Symbol.toStringTag, {value: kind, configurable: true});
}

// Entries in the order they were added, linked, so that a walk under way
// goes on past entries deleted behind it and reaches those added before it
// ends. A deleted entry is unlinked once another follows it and keeps its
// `next`, so a walk standing on it finds its way on; the last one stays
// linked (marked) until then.
function Entries() {
  this.head = {next: null, prev: null, removed: false};
  this.tail = this.head;
  this.byKey = Object.create(null);
  this.size = 0;
}
// Keys are the same as SameValueZero tells: NaN is NaN, 0 is -0.
function keyOf(key) {
  switch (typeof key) {
    case 'string': return 's' + key;
    case 'number': return 'n' + (key === 0 ? 0 : key);
    case 'boolean': return 'b' + key;
    case 'undefined': return 'u';
    default: return key === null ? 'l' : 'o' + N.identity(key);
  }
}
Entries.prototype.find = function (key) {
  return this.byKey[keyOf(key)];
};
Entries.prototype.add = function (key, value) {
  var k = keyOf(key), e = this.byKey[k];
  if (e) {
    e.value = value;
    return;
  }
  e = {key: key, value: value, next: null, prev: this.tail, removed: false};
  this.tail.next = e;
  if (this.tail.removed) this.unlink(this.tail);
  this.tail = e;
  this.byKey[k] = e;
  this.size++;
};
Entries.prototype.unlink = function (e) {
  e.prev.next = e.next;
  if (e.next) e.next.prev = e.prev;
};
Entries.prototype.remove = function (key) {
  var k = keyOf(key), e = this.byKey[k];
  if (!e) return false;
  delete this.byKey[k];
  e.removed = true;
  e.key = e.value = undefined;
  if (e !== this.tail) this.unlink(e);
  this.size--;
  return true;
};
Entries.prototype.clear = function () {
  for (var e = this.head.next; e; e = e.next) {
    e.removed = true;
    e.key = e.value = undefined;
  }
  // Walks under way step through the cleared entries to what comes after.
  if (this.tail !== this.head) {
    this.head.next = this.tail;
    this.tail.prev = this.head;
  }
  this.byKey = Object.create(null);
  this.size = 0;
};
Entries.prototype.forEach = function (fn, self, target, pairs) {
  if (typeof fn !== 'function') throw new TypeError(fn + ' is not a function');
  for (var e = this.head.next; e; e = e.next) {
    if (!e.removed) fn.call(self, pairs ? e.value : e.key, e.key, target);
  }
};
// What a constructor is given: an array (of [key, value] pairs for a map),
// or another collection.
function fill(from, put) {
  if (from === undefined || from === null) return;
  if (Array.isArray(from)) {
    for (var i = 0; i < from.length; i++) put(from[i]);
  } else if (from !== null && typeof from === 'object' && typeof from.forEach === 'function' &&
             from[state] && from[state].kind !== 'WeakMap') {
    var pairs = from[state].kind === 'Map';
    from.forEach(function (value, key) { put(pairs ? [key, value] : value); });
  } else {
    throw new TypeError(from + ' is not iterable');
  }
}

// A constructor's filling of a map from [key, value] pairs.
function putPairs(map) {
  return function (pair) {
    if (pair === null || typeof pair !== 'object') throw new TypeError('Iterator value ' + pair + ' is not an entry object');
    map.set(pair[0], pair[1]);
  };
}
// The methods Map and Set share, with those of their own.
function entriesMethods(kind, own) {
  var pairs = kind === 'Map';
  own.has = function (key) { return !!stateOf(this, kind).find(key); };
  own['delete'] = function (key) { return stateOf(this, kind).remove(key); };
  own.clear = function () { stateOf(this, kind).clear(); };
  own.forEach = function (fn, self) { stateOf(this, kind).forEach(fn, self, this, pairs); };
  own.size = function () { return stateOf(this, kind).size; };
  return own;
}

function Map(from) {
  construct(this, 'Map', new Entries());
  fill(from, putPairs(this));
}
define('Map', Map, entriesMethods('Map', {
  get: function (key) {
    var e = stateOf(this, 'Map').find(key);
    return e ? e.value : undefined;
  },
  set: function (key, value) {
    stateOf(this, 'Map').add(key, value);
    return this;
  }
}));

function Set(from) {
  construct(this, 'Set', new Entries());
  var self = this;
  fill(from, function (value) { self.add(value); });
}
define('Set', Set, entriesMethods('Set', {
  add: function (value) {
    var s = stateOf(this, 'Set');
    if (!s.find(value)) s.add(value, value);
    return this;
  }
}));

// A weak map keeps each value on its key, in a box under a key of the
// map's own, so that a value lives no longer than its key; a box outlives
// a freeze, so a deletion still takes. Keys that take no property (frozen,
// sealed) are held by the map itself.
function WeakMap(from) {
  construct(this, 'WeakMap', {key: N.hiddenKey(), fixed: new Entries()});
  fill(from, putPairs(this));
}
function isObject(key) { return key !== null && (typeof key === 'object' || typeof key === 'function'); }
var hasOwn = Object.prototype.hasOwnProperty;
// The key's box in the map, or its entry among the fixed keys.
function weakEntry(s, key) {
  if (!isObject(key)) return undefined;
  var box = hasOwn.call(key, s.key) ? key[s.key] : s.fixed.find(key);
  return box && !box.removed ? box : undefined;
}
define('WeakMap', WeakMap, {
  get: function (key) {
    var box = weakEntry(stateOf(this, 'WeakMap'), key);
    return box ? box.value : undefined;
  },
  set: function (key, value) {
    var s = stateOf(this, 'WeakMap');
    if (!isObject(key)) throw new TypeError('Invalid value used as weak map key');
    if (hasOwn.call(key, s.key)) {
      key[s.key].value = value;
      key[s.key].removed = false;
    } else if (Object.isExtensible(key)) {
      hidden(key, s.key, {value: value, removed: false});
    } else {
      s.fixed.add(key, value);
    }
    return this;
  },
  has: function (key) { return !!weakEntry(stateOf(this, 'WeakMap'), key); },
  'delete': function (key) {
    var s = stateOf(this, 'WeakMap');
    if (!isObject(key)) return false;
    if (!hasOwn.call(key, s.key)) return s.fixed.remove(key);
    var box = key[s.key], had = !box.removed;
    box.removed = true;
    box.value = undefined;
    return had;
  }
});
}
