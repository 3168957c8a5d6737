#!/usr/bin/python3
"""Writes and reads dBASE tables with python3-dbf, the independent implementation the
interop tests compare the engine against.

  interop.py write DIR     writes d3.dbf, d3memo.dbf (+ .dbt), fp.dbf (+ .fpt) and vfp.dbf (+ .fpt) into DIR
  interop.py check FILE    reads the table named in the JSON file FILE and compares its
                           live rows with the expected ones

Prints OK on success; otherwise one line per fault and exits non-zero. Exit code 3 means
python3-dbf is not installed for this interpreter.
"""
import datetime
import decimal
import json
import os
import sys

try:
    import dbf
except ImportError:
    print("MISSING: python3-dbf is not installed for %s (apt-get install python3-dbf)" % sys.executable)
    sys.exit(3)


def write(folder):
    # dBASE III: C, N with and without decimals, L, D; the third record is deleted.
    t = dbf.Table(os.path.join(folder, 'd3.dbf'),
                  'name C(12); qty N(6,0); amt N(10,2); ok L; day D',
                  dbf_type='db3', codepage='cp936')
    t.open(dbf.READ_WRITE)
    t.append(('中职学校', 123, 4567.89, True, datetime.date(2024, 2, 29)))
    t.append(('abc 甲乙', -7, -0.05, False, None))
    t.append(('已删除', 1, 1, True, datetime.date(1999, 12, 31)))
    t.append(('', None, None, None, datetime.date(1900, 1, 1)))
    dbf.delete(t[2])
    t.close()

    # dBASE III with a .dbt memo file; the first record is deleted.
    t = dbf.Table(os.path.join(folder, 'd3memo.dbf'), 'code C(4); note M',
                  dbf_type='db3', codepage='cp936')
    t.open(dbf.READ_WRITE)
    t.append(('X0', '删除'))
    t.append(('X1', 'dBASE 备注' * 60))
    t.append(('X2', ''))
    dbf.delete(t[0])
    t.close()

    # FoxPro 2 with a memo file; the second record is deleted.
    t = dbf.Table(os.path.join(folder, 'fp.dbf'),
                  'code C(6); n N(8,3); note M',
                  dbf_type='fp', codepage='cp936')
    t.open(dbf.READ_WRITE)
    t.append(('A01', 1.5, '第一条备注'))
    t.append(('A02', 2, '删除的备注'))
    t.append(('A03', -3.125, ''))
    t.append(('A04', 0, '长备注' * 100))
    dbf.delete(t[1])
    t.close()

    # Visual FoxPro: nullable fields (first, so the null bit of a field is its position),
    # then I, Y, B, T that cannot be null. The third record is deleted.
    t = dbf.Table(os.path.join(folder, 'vfp.dbf'),
                  'name C(10) null; amt N(9,2) null; cnt I null; note M null; ok L null; '
                  'day D null; at T null; cur Y; dbl B',
                  dbf_type='vfp', codepage='cp936')
    t.open(dbf.READ_WRITE)
    t.append(('乙校', 12.5, 42, '备注甲', True, datetime.date(2020, 1, 2),
              datetime.datetime(2023, 5, 6, 7, 8, 9), decimal.Decimal('12.3456'), 2.25))
    t.append((dbf.Null, dbf.Null, dbf.Null, dbf.Null, dbf.Null, dbf.Null, dbf.Null,
              decimal.Decimal('-0.5'), -1024.75))
    t.append(('删', 1, 1, '删除', False, datetime.date(2001, 1, 1),
              datetime.datetime(2001, 1, 1), decimal.Decimal('1'), 1.0))
    t.append(('丙', -3.75, -2147483647, '', False, datetime.date(1999, 12, 31),
              datetime.datetime(1999, 12, 31, 23, 59, 59), decimal.Decimal('922337203685.4775'), 0.0))
    dbf.delete(t[2])
    t.close()
    print('OK')


def as_text(value, ftype):
    """The canonical text of a value as the expectations give it."""
    if value is None or value is dbf.Null:
        return ''
    if ftype in ('C', 'M'):
        if isinstance(value, bytes):
            value = value.decode('cp936')
        return str(value).rstrip(' ')
    if ftype in ('N', 'F'):
        return value  # compared as a number below
    if ftype == 'L':
        return 'T' if value else 'F'
    if ftype == 'D':
        return value.strftime('%Y%m%d')
    raise ValueError('unexpected field type ' + ftype)


def compare(t, expected):
    """Faults of table t against the expectations, one text each."""
    faults = []
    if t.codepage.name != 'cp936':
        faults.append('code page %s, expected cp936' % t.codepage.name)
    names = [n.lower() for n in t.field_names]
    if names != [n.lower() for n in expected['fields']]:
        return faults + ['fields %r, expected %r' % (names, expected['fields'])]
    types = [chr(t.field_info(n).field_type) for n in t.field_names]
    live = [r for r in t if not dbf.is_deleted(r)]
    if len(live) != len(expected['rows']):
        faults.append('%d live rows, expected %d' % (len(live), len(expected['rows'])))
    for i, (rec, want) in enumerate(zip(live, expected['rows'])):
        for name, ftype, w in zip(names, types, want):
            got = as_text(rec[name], ftype)
            if ftype in ('N', 'F'):
                ok = got == w == '' or (got != '' and w != '' and got == decimal.Decimal(w))
            else:
                ok = got == w
            if not ok:
                faults.append('row %d field %s: %r, expected %r' % (i + 1, name, got, w))
    return faults


def check(path):
    with open(path, encoding='utf-8') as f:
        expected = json.load(f)
    # Numbers are read from their text, exactly, not through binary floating point.
    exact = lambda b: decimal.Decimal(b.decode('ascii'))
    numbers = (exact, type(None))
    t = dbf.Table(expected['table'], default_data_types={'N': numbers, 'F': numbers})
    t.open(dbf.READ_ONLY)
    try:
        faults = compare(t, expected)
    finally:
        t.close()
    if faults:
        for line in faults:
            print('FAULT ' + line)
        sys.exit(1)
    print('OK')


if __name__ == '__main__':
    if len(sys.argv) != 3 or sys.argv[1] not in ('write', 'check'):
        print(__doc__)
        sys.exit(2)
    (write if sys.argv[1] == 'write' else check)(sys.argv[2])
