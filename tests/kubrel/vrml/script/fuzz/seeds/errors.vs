function t(a, b) { x = "quoted"; z = 3++; q = g(1); r = Math.LOG2E; s = Browser.foo(); w = new SFBool(1); return; }
function initialize() { t(1); debug 1 != 2; debug -x * y; a = b = 3; }
