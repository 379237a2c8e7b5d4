#!/usr/bin/env python3
"""Per-table digests of a canonical export, apart from the code under test.

argv[2] is the file of rows one command-line tool exported as JSON: sqlite3 -json prints arrays
of objects, psql -At one json_build_array per line; each row starts with its table's name.
argv[1] is a JSON file {"table": {"kinds": [...], "key": [positions]}} naming each column's kind
in export order. Prints "table<TAB>rows<TAB>sha256" for every table of the file, so equal data
give equal lines whichever tool exported them.
"""
import decimal
import hashlib
import json
import sys

# decimal(32, 14) and wider: exact, never rounded by the context.
decimal.getcontext().prec = 100


def number(value, scale=None):
    if isinstance(value, bool):
        value = int(value)
    d = decimal.Decimal(str(value).strip().replace(",", "."))
    # A decimal the file keeps as a floating value carries the column's scale on the server.
    if scale is not None and not isinstance(value, str):
        d = d.quantize(decimal.Decimal(1).scaleb(-scale))
    text = format(d.normalize(), "f")
    return "0" if text in ("-0", "0") else text


def timestamp(value):
    text = value.strip().replace("T", " ")
    whole, _, fraction = text.partition(".")
    if len(whole) == 10:
        whole += " 00:00:00"
    fraction = fraction.rstrip("0")
    return whole + ("." + fraction if fraction else "")


def canonical(value, kind):
    """Numbers as exact decimal text, dates "yyyy-MM-dd HH:mm:ss", booleans true/false, bytes as
    lower-case hex, texts exactly (char(n) without its padding), null apart from ''."""
    if value is None:
        return None
    name, _, scale = kind.partition(":")
    if name == "integer":
        return number(value)
    if name == "numeric":
        return number(value, int(scale or 0))
    if name == "double":
        return repr(float(value))
    if name == "timestamp":
        return timestamp(value)
    if name == "date":
        return timestamp(value)[:10]
    if name == "boolean":
        return "true" if str(value).lower() in ("1", "t", "true", "y") else "false"
    if name == "bytea":
        return value.lower()
    if name == "bpchar":
        return value.rstrip(" ")
    return value


def sort_key(value, kind):
    # Nulls first, numbers by value, everything else by its UTF-8 bytes.
    if value is None:
        return (0, b"")
    if kind.split(":")[0] in ("integer", "numeric", "double"):
        return (1, decimal.Decimal(value))
    return (1, value.encode("utf-8"))


def main():
    with open(sys.argv[1], encoding="utf-8") as f:
        shapes = json.load(f)
    rows = {table: [] for table in shapes}
    with open(sys.argv[2], encoding="utf-8") as f:
        text = f.read()
    decoder = json.JSONDecoder(parse_float=decimal.Decimal,
                               object_pairs_hook=lambda pairs: [v for _, v in pairs])
    pos = 0
    while True:
        while pos < len(text) and text[pos] in " \t\r\n,":
            pos += 1
        if pos >= len(text):
            break
        item, pos = decoder.raw_decode(text, pos)
        for row in item if item and isinstance(item[0], list) else [item]:
            kinds = shapes[row[0]]["kinds"]
            rows[row[0]].append([canonical(v, k) for v, k in zip(row[1:], kinds)])
    for table, shape in sorted(shapes.items()):
        kinds, key = shape["kinds"], shape["key"] or range(len(shape["kinds"]))
        # In key order, compared as the values themselves: neither tool's collation decides.
        lines = sorted(rows[table], key=lambda r: [sort_key(r[i], kinds[i]) for i in key])
        digest = hashlib.sha256()
        for line in lines:
            digest.update(json.dumps(line, ensure_ascii=False).encode("utf-8") + b"\n")
        print(f"{table}\t{len(lines)}\t{digest.hexdigest()}")


main()
