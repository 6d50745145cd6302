function double(a) { return a * 2; }
function set_x(value, time) {
  y = double(value) + n / 2;
  for (i = 0; i < 3; i++) { if (m[i] > 1) debug m[i]; else debug 'small'; }
  while (n > 5) { n = n - 1; }
}
function initialize() { debug Math.max(1, 2); debug Browser.getName(); v = new SFVec3f(1, 2, 3); }
