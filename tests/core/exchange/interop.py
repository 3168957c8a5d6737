#!/usr/bin/python3
"""Writes and reads exchange files with python3-dbf, the independent dBASE implementation the
exchange's interop tests compare against.

  interop.py write TABLES.json writes the tables the JSON file describes
  interop.py read FILE OUT       writes the live rows of a table file (memo included) as text:
                                 the field names, then one row a line, values tab-separated

The JSON file is a list of tables: {"path", "type" (db3, fp, vfp), "fields" (python3-dbf field definitions),
"rows" (lists of text, null for a null value), "deleted" (row numbers to mark deleted)}.
Prints OK on success. Exit code 3 means python3-dbf is not installed for this interpreter.
"""
import decimal
import json
import sys

try:
    import dbf
except ImportError:
    print("MISSING: python3-dbf is not installed for %s (apt-get install python3-dbf)" % sys.executable)
    sys.exit(3)


def value(field_type, text):
    if text is None:
        return None
    if field_type in ('N', 'F'):
        return decimal.Decimal(text) if text.strip() else None
    return text


def write(tables_path):
    with open(tables_path, encoding='utf-8') as f:
        tables = json.load(f)
    for t in tables:
        table = dbf.Table(t['path'], t['fields'], dbf_type=t['type'], codepage='cp936')
        table.open(dbf.READ_WRITE)
        types = [table.field_info(n)[0] for n in table.field_names]
        types = [chr(x) if isinstance(x, int) else str(x)[0] for x in types]
        for row in t['rows']:
            table.append(tuple(value(ft, v) for ft, v in zip(types, row)))
        for i in t.get('deleted', []):
            dbf.delete(table[i])
        table.close()
    print("OK")


def read(path, out_path):
    table = dbf.Table(path, codepage='cp936')
    table.open(dbf.READ_ONLY)
    lines = ['\t'.join(n.lower() for n in table.field_names)]
    for rec in table:
        if dbf.is_deleted(rec):
            continue
        row = []
        for n in table.field_names:
            v = rec[n]
            if v is None:
                row.append('')
            elif isinstance(v, str):
                row.append(v.rstrip())
            elif isinstance(v, bool):
                row.append('T' if v else 'F')
            else:
                row.append(str(v).strip())
        lines.append('\t'.join(row))
    table.close()
    with open(out_path, 'w', encoding='utf-8') as f:
        f.write('\n'.join(lines) + '\n')
    print("OK")


if __name__ == '__main__':
    if sys.argv[1] == 'write':
        write(sys.argv[2])
    else:
        read(sys.argv[2], sys.argv[3])
