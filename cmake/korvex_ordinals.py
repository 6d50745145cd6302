#!/usr/bin/env python3
"""Generates Korvex's export layer from the ordinal tables (runtime/*/*.ordinals).

Outputs, in the given folder:
  korvex/KorvexOrdinals.h      the consumer header: one extern "C" declaration
                               per ordinal and the sorted {ordinal, address} table
  <folder>_<table>_thunks.cpp  one file of thunks per table
  KorvexOrdinalTable.cpp       the exported table, sorted by ordinal

The grammar of a table is documented in runtime/CMakeLists.txt. A duplicate
ordinal, a malformed row or a repeated thunk name stops with an error naming
the file and line. Files are rewritten only when their text changes.
"""
import os
import re
import sys

SCALARS = {
    "void", "char", "signed char", "unsigned char", "char16_t", "wchar_t", "bool",
    "int", "unsigned", "short", "float", "double", "size_t", "uintptr_t", "intptr_t",
    "int8_t", "uint8_t", "int16_t", "uint16_t", "int32_t", "uint32_t", "int64_t", "uint64_t",
    "platform::BYTE", "platform::WORD", "platform::DWORD", "platform::LONG", "platform::UINT",
    "platform::BOOL", "platform::COLORREF", "platform::WCHAR",
}

ROW = re.compile(r"^(\d+)\s+(.+?)\s*\b((?:[A-Za-z_]\w*::)*~?[A-Za-z_]\w*)\s*\((.*?)\)\s*(?:=\s*(.+))?$")


class TableError(Exception):
    pass


def split_params(text):
    text = text.strip()
    if not text:
        return []
    params = []
    for part in text.split(","):
        m = re.match(r"^(.+?)\s*\b([A-Za-z_]\w*)(\??)$", part.strip())
        if not m:
            raise TableError("bad parameter '%s'" % part.strip())
        params.append((m.group(1).strip(), m.group(2), m.group(3) == "?"))
    return params


def is_record_pointer(ctype):
    """A pointer to a class or record: the thunk returns 0 when it is null."""
    if not ctype.endswith("*"):
        return False
    base = ctype[:-1].strip()
    if base.endswith("*"):
        return False
    base = re.sub(r"^const\s+", "", base)
    return base not in SCALARS


def parse_table(path):
    folder = os.path.basename(os.path.dirname(path))
    table = os.path.splitext(os.path.basename(path))[0]
    includes, classes, rows = [], [], []
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.split("#", 1)[0].strip() if not line.lstrip().startswith("#include") else line.strip()
            if not line:
                continue
            where = "%s:%d" % (path, number)
            if line.startswith("#include"):
                includes.append(line)
            elif line.startswith(("class ", "struct ", "using ", "namespace ")):
                classes.append(line)
            else:
                m = ROW.match(line)
                if not m:
                    raise TableError("%s: cannot read the row '%s'" % (where, line))
                try:
                    params = split_params(m.group(4))
                except TableError as e:
                    raise TableError("%s: %s" % (where, e))
                rows.append({
                    "ordinal": int(m.group(1)), "result": m.group(2).strip(),
                    "name": m.group(3), "params": params, "body": m.group(5),
                    "where": where,
                })
    return {"folder": folder, "table": table, "includes": includes,
            "classes": classes, "rows": rows}


def thunk_signature(row):
    name = row["name"]
    params = list(row["params"])
    if "::" in name:
        cls = name.rsplit("::", 1)[0]
        params.insert(0, (cls + "*", "self", False))
    text = ", ".join("%s %s" % (t, n) for t, n, _ in params)
    return params, "%s korvex_ord_%d(%s) noexcept" % (row["result"], row["ordinal"], text)


def thunk_body(row, params):
    name = row["name"]
    result = row["result"]
    checked = [n for t, n, nullable in params if not nullable and is_record_pointer(t)]
    args = ", ".join(n for t, n, _ in row["params"])
    lines = []
    if checked:
        fail = "return;" if result == "void" else "return %s{};" % result
        if "*" in result:
            fail = "return nullptr;"
        lines.append("  if (%s) %s" % (" || ".join("!" + n for n in checked), fail))
    if row["body"]:
        call = row["body"]
    elif "::" in name:
        cls, member = name.rsplit("::", 1)
        short = cls.rsplit("::", 1)[-1]
        if member == short:
            lines.append("  new (self) %s(%s);" % (cls, args))
            lines.append("  return self;")
            return lines
        if member == "~" + short:
            lines.append("  self->~%s();" % short)
            return lines
        call = "self->%s(%s)" % (member, args)
    else:
        call = "%s(%s)" % (name, args)
    lines.append(("  %s;" if result == "void" else "  return %s;") % call)
    return lines


def write_if_changed(path, text):
    if os.path.exists(path):
        with open(path, encoding="utf-8") as f:
            if f.read() == text:
                return
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


def generate(out, tables):
    seen = {}
    for t in tables:
        for row in t["rows"]:
            if row["ordinal"] in seen:
                raise TableError("%s: ordinal %d is already given at %s"
                                 % (row["where"], row["ordinal"], seen[row["ordinal"]]))
            if not 1 <= row["ordinal"] <= 65535:
                raise TableError("%s: ordinal %d is out of range" % (row["where"], row["ordinal"]))
            seen[row["ordinal"]] = row["where"]

    header = [
        "// Generated from the ordinal tables runtime/*/*.ordinals; do not edit.",
        "// Korvex's exports: one extern \"C\" thunk per ordinal, members taking their",
        "// object first; a null object or record makes a thunk return 0 or null.",
        "#pragma once",
        "",
        "#include <cstdint>",
        "",
        "#include \"platform/base/Types.h\"",
        "",
        "#define KORVEX_API __attribute__((visibility(\"default\")))",
        "",
    ]
    declared = set()
    for t in tables:
        for c in t["classes"]:
            c = c.rstrip(";")
            if c not in declared:
                declared.add(c)
                header.append(c if c.endswith("}") else c + ";")
    header += [
        "",
        "struct KorvexOrdinal {",
        "  uint32_t ordinal;",
        "  void* address;",
        "};",
        "",
        "extern \"C\" {",
        "// Sorted by ordinal.",
        "KORVEX_API extern const KorvexOrdinal korvex_ordinals[];",
        "KORVEX_API extern const uint32_t korvex_ordinal_count;",
    ]
    for t in tables:
        header.append("")
        header.append("// %s/%s" % (t["folder"], t["table"]))
        for row in sorted(t["rows"], key=lambda r: r["ordinal"]):
            header.append("KORVEX_API %s;" % thunk_signature(row)[1])
    header += ["}  // extern \"C\"", ""]
    write_if_changed(os.path.join(out, "korvex", "KorvexOrdinals.h"), "\n".join(header))

    for t in tables:
        text = ["// Generated from runtime/%s/%s.ordinals; do not edit." % (t["folder"], t["table"]),
                "#include <new>", "",
                "#pragma GCC diagnostic ignored \"-Wunused-parameter\"", ""]
        text += t["includes"]
        text += ["#include \"korvex/KorvexOrdinals.h\"", ""]
        for row in t["rows"]:
            params, sig = thunk_signature(row)
            text.append("extern \"C\" KORVEX_API %s {" % sig)
            text += thunk_body(row, params)
            text.append("}")
            text.append("")
        write_if_changed(os.path.join(out, "%s_%s_thunks.cpp" % (t["folder"], t["table"])), "\n".join(text))

    table = ["// Generated from the ordinal tables; do not edit.",
             "#include \"korvex/KorvexOrdinals.h\"", "",
             "extern \"C\" {",
             "const KorvexOrdinal korvex_ordinals[] = {"]
    rows = sorted((r for t in tables for r in t["rows"]), key=lambda r: r["ordinal"])
    for row in rows:
        table.append("    {%d, reinterpret_cast<void*>(&korvex_ord_%d)}," % (row["ordinal"], row["ordinal"]))
    if not rows:
        table.append("    {0, nullptr},")
    table += ["};",
              "const uint32_t korvex_ordinal_count = %d;" % len(rows),
              "}", ""]
    write_if_changed(os.path.join(out, "KorvexOrdinalTable.cpp"), "\n".join(table))

    listing = "".join("%s_%s_thunks.cpp\n" % (t["folder"], t["table"]) for t in tables)
    write_if_changed(os.path.join(out, "thunks.txt"), listing)


def main():
    out = sys.argv[1]
    try:
        tables = [parse_table(p) for p in sorted(sys.argv[2:])]
        generate(out, tables)
    except TableError as e:
        sys.stderr.write("korvex ordinals: %s\n" % e)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
